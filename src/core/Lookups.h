#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DbDatabase;
class QComboBox;
class QListWidget;

// Small look-ups in the data module's open table components (colours of
// slot codes, calendar facts, addresses, counts) and the fillers of the
// employee, section and belong selectors. They keep no state of their own.

// The employee behind an item of an employee combo or list box. The box owns
// it (it is the box's child); the fillers and the Free... routines free it.
class TMyObj : public QObject
{
    Q_OBJECT

public:
    explicit TMyObj(const QString &code, QObject *owner = nullptr) : QObject(owner), Code(code) {}
    QString Code;
};

// The object of item index, or nullptr.
TMyObj *comboObject(const QComboBox *box, int index);
TMyObj *listObject(const QListWidget *box, int index);

// Colours (Windows colour values) of the 120-slot codes.
int GetSlotFontColor(int code);   // white when unknown
int GetSlotBrushColor(int code);  // black when unknown
int GetWishSlotColor(int code);
int GetBelongSlotColor(int code);
// Text and background colour of a pattern; 0 and white when there is none.
void GetPatternColors(const QString &patternName, int &fontColor, int &brushColor);

// Work posts in the data module's work-post table (`clsWorkplace`); a post's
// slot code is its `TagNo`. The name of the post with that number, empty when
// none; the number of the post with that name, 0 when none (or the name is
// empty).
QString GetWorkPostName(int tagNo);
int GetWorkPostTagNo(const QString &name);

// The two posts of the two-shift mode: the first two named posts in key order
// (the work-post table as its "Name<>null" filter shows it, whether or not
// the filter is on at the moment), the same two the planned-shift palette
// shows. Their `TagNo` values, 0 for a post that does not exist; give them to
// GetPostTimeRanges.
struct TTwoShiftPosts
{
    int first = 0;
    int second = 0;
};
TTwoShiftPosts GetTwoShiftPostTagNos();

// The day's holiday flag as the shared Calendar component holds it: a copy
// for showing.
bool IsCalendarHoliday(const QDate &date);
// The day's holiday flag that sets a wage computed on this PC. Inside a
// transaction (a write under way) it is read as stored now, so that the wage
// written is that of the day's kind at the write, whatever the screen read
// before; outside one, `shown` (the screen's copy) is given back.
bool WageDayIsHoliday(const QDate &date, bool shown);
// Keeps the stored holiday flags as the caller's transaction reads them
// until it ends: every write of wages holds them (shared) before it reads a
// day's kind, and a calendar save that changes a flag holds them alone
// (PlannedDaysOfChangedKind) before it looks for the plans of the day. A
// calendar save then waits for the writes of wages under way, and they for
// it, and each meets what the other stored. Nothing outside a transaction.
void HoldDayKinds(DbDatabase &database, bool alone = false);
// The calendar row of a date: holiday flag, event start and end, memo.
bool GetCalendarEvent(const QDate &date, bool &holiday, QDate &start, QDate &end, QString &memo);

// The prefecture and address of a postal code ("123-45" is searched as
// "1234500").
bool LookupZipCode(const QString &zipCode, QString &prefecture, QString &address);
// Number of patterns with hours above 0.
int CountPatternsWithHours();
// First and last Date of Calendar, scheHope, scheSpec and scheCard (invalid
// dates for an empty table); returns the latest of today, the calendar's last
// day and the other tables' last days.
QDate GetDataRanges(QDate &calendarFirst, QDate &calendarLast, QDate &hopeFirst, QDate &hopeLast,
                    QDate &specFirst, QDate &specLast, QDate &cardFirst, QDate &cardLast);

// The header of a backup file: its description, the date and time it was
// taken and the tables it holds. False (the outputs untouched) for an empty
// name, a missing or unreadable file, a file that is no backup and a cut or
// damaged header; nothing is shown.
bool ReadBackupInfo(const QString &fileName, QString &description, QDateTime &backupDate, QStringList &tables);

// Employees not retired, by code, named in the box; the first selected.
// Given a day, the employees who work on it or later instead: also one
// retired on that day or after it (see EmployedOnDay). A box given the first
// day of the period it shows thus lists whoever works on a day of it. The
// combo box keeps the employee chosen while he is listed.
void FillEmployeeCombo(QComboBox *box, const QDate &workingFrom = {});
void FillEmployeeList(QListWidget *box, const QDate &workingFrom = {});
// The list filled again for a period starting on workingFrom, without its
// signals: the employee of keptCode stays chosen while he is listed.
void RefillEmployeeList(QListWidget *box, const QDate &workingFrom, const QString &keptCode);
// Name and code of each employee who works on the day or later, by code.
QList<QPair<QString, QString>> EmployeesWorkingFrom(const QDate &day);
void FreeComboObjects(QComboBox *box);
void FreeListObjects(QListWidget *box);
// "<全部門>" / "<全所属>" and every section / belong; selects the item the
// settings remember ([Display] "Spec SectionItem" / "Spec BelongItem").
void LoadSectionCombo(QComboBox *box);
void LoadBelongCombo(QComboBox *box);
// Fills a name box again through load (one of the loaders above, or a
// screen's own), keeping the item chosen. The lists are in the order of
// their IDs, which a rename keeps: with as many items as before the chosen
// place stays chosen (under its new name when renamed); otherwise the item
// of the chosen name, or the first. A box that was empty keeps what load
// chose. No signal of the box is sent; True when its items changed.
bool ReloadComboKeepingChoice(QComboBox *box, const std::function<void(QComboBox *)> &load);
