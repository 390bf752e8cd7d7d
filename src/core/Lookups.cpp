/*
 * Answers small questions about colours, work posts, calendar days and postal codes, and fills the
 * employee, section and belong boxes. The look-ups in the shared tables of dm1 go through
 * lookupIn, whose invalid QVariant stands for a closed table, a missing row or a failed read
 * alike; the callers turn it into their own default. Questions about stored data run a DbQuery on
 * dm1's database instead. Employee items carry a TMyObj with the code: the fillers delete the old
 * objects before they clear a box, and comboObject and listObject find the object of an item
 * again.
 */
#include "core/Lookups.h"

#include "core/ErrorReporter.h"
#include "core/ShellHooks.h"
#include "core/SmallRoutines.h"
#include "core/StaffQueries.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <functional>

namespace {

constexpr int White = 16777215;

// The value of one column of the first row whose key matches, read from an
// open shared component without moving it; invalid when the component is
// closed or has no such row.
QVariant lookupIn(DbTable *table, const char *keyField, const QVariant &key, const char *resultField)
{
    if (!table || !table->isActive())
        return QVariant();
    try {
        return table->lookup(QString::fromLatin1(keyField), {key}, QString::fromLatin1(resultField));
    } catch (const std::exception &e) {
        // The error is shown here, so callers see a failed read as a missing row and need no
        // handler of their own.
        ShowDatabaseError(e);
        return QVariant();
    }
}

// A work post's colour by slot code. Posts without a name are no posts
// (the shared component's filter "Name<>null"), whether or not the filter is
// switched on at the moment.
QVariant workPostColour(DbTable *work, int code, const char *field)
{
    // Name and colour come from one look-up, for example "Name;Color1", so a row found gives a
    // list of two values. A missing row gives an invalid value, whose empty list fails the size
    // test below.
    const QVariant row = lookupIn(work, "TagNo", code, QByteArray("Name;").append(field).constData());
    const QVariantList values = row.toList();
    if (values.size() != 2 || values.at(0).toString().isEmpty())
        return QVariant();
    return values.at(1);
}

// The fallback stands in for a missing value only; a valid value that holds no number becomes 0
// through toInt.
int colourOr(const QVariant &value, int fallback)
{
    return value.isValid() ? value.toInt() : fallback;
}

// Takes a member pointer instead of a table so that dm1 is tested before it is dereferenced.
// Callers thus get nullptr, and from it their default, while there is no data module.
DbTable *shared(DbTable *Tdm1::*member)
{
    return dm1 ? dm1->*member : nullptr;
}

// Accepts a date or a text that starts with one: "2024-03-05 00:00:00" is cut to "2024-03-05" and
// read as 5 March 2024. An empty value gives an invalid date, which GetDataRanges takes as an
// empty table.
QDate dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Fills a box with allText and then the Name of each row, and selects the item whose text is
// stored under key in the settings. With nothing stored, or a name that is no longer listed,
// allText at index 0 is chosen.
void loadNameCombo(QComboBox *box, DbTable *table, const QString &allText, const char *key)
{
    if (!box)
        return;
    // Blocked until the end, so that no slot runs on a half-filled box or on the interim choice of
    // index 0.
    QSignalBlocker blocker(box);
    box->clear();
    box->addItem(allText);
    box->setCurrentIndex(0);
    if (table && table->isActive()) {
        try {
            for (int row = 0; row < table->recordCount(); ++row)
                box->addItem(table->valueAt(row, table->fieldByName(QStringLiteral("Name"))->index()).toString());
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    const QString remembered = IniSettings ? IniSettings->readString(QStringLiteral("Display"),
                                                                     QString::fromLatin1(key), allText)
                                           : allText;
    const int index = box->findText(remembered, Qt::MatchExactly);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

TMyObj *comboObject(const QComboBox *box, int index)
{
    if (!box || index < 0 || index >= box->count())
        return nullptr;
    // An item without an object, as FreeComboObjects leaves it, gives nullptr here.
    return qobject_cast<TMyObj *>(box->itemData(index).value<QObject *>());
}

TMyObj *listObject(const QListWidget *box, int index)
{
    if (!box || index < 0 || index >= box->count())
        return nullptr;
    return qobject_cast<TMyObj *>(box->item(index)->data(Qt::UserRole).value<QObject *>());
}

// Codes 1 to 16 are work posts, 80 to 95 rows of tbEtcColor. Both tables must be open even though
// a code needs just one of them; otherwise the answer is white.
int GetSlotFontColor(int code)
{
    DbTable *work = shared(&Tdm1::tbWorkPost), *etc = shared(&Tdm1::tbEtcColor);
    if (!work || !etc || !work->isActive() || !etc->isActive())
        return White;
    if (code >= 1 && code <= 16)
        return colourOr(workPostColour(work, code, "Color1"), White);
    if (code >= 80 && code <= 95)
        return colourOr(lookupIn(etc, "TagNo", code, "Color1"), White);
    return White;
}

int GetSlotBrushColor(int code)
{
    DbTable *work = shared(&Tdm1::tbWorkPost), *etc = shared(&Tdm1::tbEtcColor);
    if (!work || !etc || !work->isActive() || !etc->isActive())
        return 0;
    if (code >= 1 && code <= 16)
        return colourOr(workPostColour(work, code, "Color2"), 0);
    // The gap is wanted by the ranges: code 87 gets a font colour from the table in
    // GetSlotFontColor, but 0 as its brush.
    if ((code >= 80 && code <= 84) || (code >= 90 && code <= 95))
        return colourOr(lookupIn(etc, "TagNo", code, "Color2"), 0);
    return 0;
}

// Codes 1 to 90 share the colour of row 90, so 12 and 90 look the same; 91 to 95 have a row each.
int GetWishSlotColor(int code)
{
    DbTable *etc = shared(&Tdm1::tbEtcColor);
    if (code >= 1 && code <= 90)
        return colourOr(lookupIn(etc, "TagNo", 90, "Color2"), 0);
    if (code >= 91 && code <= 95)
        return colourOr(lookupIn(etc, "TagNo", code, "Color2"), 0);
    return 0;
}

// Codes 1 to 30 are the ID of a belong; 80 takes its colour from tbEtcColor, the same row as in
// GetSlotBrushColor.
int GetBelongSlotColor(int code)
{
    if (code >= 1 && code <= 30)
        return colourOr(lookupIn(shared(&Tdm1::tbBelong), "ID", code, "Color2"), 0);
    if (code == 80)
        return colourOr(lookupIn(shared(&Tdm1::tbEtcColor), "TagNo", 80, "Color2"), 0);
    return 0;
}

void GetPatternColors(const QString &patternName, int &fontColor, int &brushColor)
{
    // Set before the look-up, so that each way out without a row leaves the defaults in both
    // outputs.
    fontColor = 0;
    brushColor = White;
    DbTable *pattern = shared(&Tdm1::tbPattern);
    const QVariant both = patternName.isEmpty() ? QVariant() : lookupIn(pattern, "Name", patternName, "Color1;Color2");
    if (!both.isValid())
        return;
    const QVariantList pair = both.toList();
    if (pair.size() == 2) {
        fontColor = pair.at(0).toInt();
        brushColor = pair.at(1).toInt();
    }
}

QString GetWorkPostName(int tagNo)
{
    return lookupIn(shared(&Tdm1::tbWorkPost), "TagNo", tagNo, "Name").toString();
}

int GetWorkPostTagNo(const QString &name)
{
    if (name.isEmpty())
        return 0;
    // An invalid result becomes 0 through toInt, the same answer as for an empty name.
    return lookupIn(shared(&Tdm1::tbWorkPost), "Name", name, "TagNo").toInt();
}

// Walks the rows instead of using lookupIn, because the posts are chosen by position and not by a
// key. An error on the way is shown, and the posts found until then are returned.
TTwoShiftPosts GetTwoShiftPostTagNos()
{
    TTwoShiftPosts posts;
    DbTable *work = shared(&Tdm1::tbWorkPost);
    if (!work || !work->isActive())
        return posts;
    try {
        const int nameField = work->fieldByName(QStringLiteral("Name"))->index();
        const int tagField = work->fieldByName(QStringLiteral("TagNo"))->index();
        int found = 0;
        // Rows with the names "", "Early", "", "Late" give first the TagNo of row 1 and second
        // that of row 3. The loop ends as soon as two are found.
        for (int row = 0; row < work->recordCount() && found < 2; ++row) {
            if (work->valueAt(row, nameField).toString().isEmpty())
                continue;
            (found++ == 0 ? posts.first : posts.second) = work->valueAt(row, tagField).toInt();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return posts;
}

bool IsCalendarHoliday(const QDate &date)
{
    // A date without a calendar row gives an invalid value and so counts as no holiday.
    return lookupIn(shared(&Tdm1::tbCalendar), "Date", date, "Holiday").toBool();
}

// Errors are not caught here, so a failed read reaches the caller, whose transaction is under way,
// instead of passing for an ordinary day.
bool WageDayIsHoliday(const QDate &date, bool shown)
{
    DbDatabase *database = dm1 ? dm1->dbDatabase1 : nullptr;
    if (!database || !database->inTransaction())
        return shown;
    // Held before the SELECT: the other way round, a calendar save could come in between and the
    // wage would rest on a flag already replaced.
    HoldDayKinds(*database);
    DbQuery q(database);
    q.setSqlText(QStringLiteral("SELECT Holiday FROM Calendar WHERE Date=?"));
    q.params(0).setAsDate(date);
    q.open();
    // Within a transaction a day without a stored row is no holiday, whatever shown says.
    return !q.isEmpty() && q.field(0)->asBoolean();
}

void HoldDayKinds(DbDatabase &database, bool alone)
{
    database.holdUntilCommit(QStringLiteral("Calendar.Holiday"), alone);
}

bool GetCalendarEvent(const QDate &date, bool &holiday, QDate &start, QDate &end, QString &memo)
{
    // Reset first, so that a day without a row does not keep the values of the day asked before.
    holiday = false;
    start = QDate();
    end = QDate();
    memo.clear();
    // Date is the key and is asked for again as the first result, so that a valid value there
    // shows that a row was found.
    const QVariant row = lookupIn(shared(&Tdm1::tbCalendar), "Date", date, "Date;Holiday;SDate1;EDate1;Memo1");
    const QVariantList values = row.toList();
    if (values.size() != 5 || !values.at(0).isValid())
        return false;
    holiday = values.at(1).toBool();
    start = values.at(2).toDate();
    end = values.at(3).toDate();
    memo = values.at(4).toString();
    return true;
}

bool LookupZipCode(const QString &zipCode, QString &prefecture, QString &address)
{
    try {
        // Thrown to be caught below, so that a missing data module is shown in the same way as a
        // failed query.
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        DbQuery q(dm1->dbDatabase1);
        // Joining with NULL by || gives NULL, so without COALESCE an address with one half missing
        // would be lost whole.
        q.add(QStringLiteral("SELECT Address0, COALESCE(Address1, '') || COALESCE(Address2, '') AS Address"));
        q.add(QStringLiteral("FROM  clsZipDic"));
        q.add(QStringLiteral("WHERE ZipCode=:ZipCode"));
        q.paramByName(QStringLiteral("ZipCode")).setValue(NormalizeZipCode(zipCode));
        q.open();
        // An unknown code is no error: nothing is shown, and both outputs keep what the caller had
        // in them.
        if (q.isEmpty())
            return false;
        prefecture = q.fieldByName(QStringLiteral("Address0"))->asString();
        address = q.fieldByName(QStringLiteral("Address"))->asString();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

int CountPatternsWithHours()
{
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        DbQuery q(dm1->dbDatabase1);
        // A comparison with NULL takes the ELSE branch, so patterns with Atime 8, 0 and NULL count
        // as 1.
        q.add(QStringLiteral("SELECT SUM(CASE WHEN Atime>0 THEN 1 ELSE 0 END) FROM clsPattern"));
        q.open();
        return q.field(0)->asInteger();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return 0;
    }
}

// The calendar's last day replaces today, even when it is earlier. If today is 10 May, the
// calendar ends on 31 March and scheSpec on 30 April, the result goes from 10 May to 31 March and
// then to 30 April.
QDate GetDataRanges(QDate &calendarFirst, QDate &calendarLast, QDate &hopeFirst, QDate &hopeLast,
                    QDate &specFirst, QDate &specLast, QDate &cardFirst, QDate &cardLast)
{
    QDate result = Clock::today();
    struct Range {
        const char *table;
        QDate *first;
        QDate *last;
    };
    // Calendar has to stay first: its last day overwrites the result without a comparison, and
    // further down it would discard what a schedule had set.
    const Range ranges[] = {{"Calendar", &calendarFirst, &calendarLast},
                            {"scheHope", &hopeFirst, &hopeLast},
                            {"scheSpec", &specFirst, &specLast},
                            {"scheCard", &cardFirst, &cardLast}};
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        DbQuery q(dm1->dbDatabase1);
        q.setProgressHandler([](int percent) {
            if (ShellHooks::progressWindow.setPosition)
                ShellHooks::progressWindow.setPosition(percent);
            return true;
        });
        for (const Range &r : ranges) {
            q.close();
            q.clearSql();
            q.add(QStringLiteral("SELECT MIN(Date) AS SDate"));
            q.add(QStringLiteral(",MAX(Date) AS EDate"));
            q.add(QStringLiteral("FROM ") + QString::fromLatin1(r.table));
            q.open();
            const QDate first = dateOf(q.fieldByName(QStringLiteral("SDate"))->value());
            const QDate last = dateOf(q.fieldByName(QStringLiteral("EDate"))->value());
            q.close();
            // MIN and MAX over no rows are NULL. The pair is then made invalid and the result
            // stays as it is, so an empty calendar leaves today as the starting point.
            if (!first.isValid()) {
                *r.first = QDate();
                *r.last = QDate();
                continue;
            }
            *r.first = first;
            *r.last = last;
            // The calendar sets the answer (it may end before today); the
            // schedules only push it later.
            if (r.first == &calendarFirst || last > result)
                result = last;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    return result;
}

bool ReadBackupInfo(const QString &fileName, QString &description, QDateTime &backupDate, QStringList &tables)
{
    if (fileName.isEmpty())
        return false;
    try {
        // The outputs are assigned after the header has been read, so that an exception in reading
        // it leaves them untouched.
        const DbBackupInfo info = DbDatabase::backupInfo(fileName);
        description = info.description;
        backupDate = info.time;
        tables = info.tables;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {

// Calls add(name, code) for every employee that the shared employee table's
// filter lets through; the table's own filtering switch is given back after.
void forEachFilteredEmployee(const std::function<void(const QString &, const QString &)> &add)
{
    DbTable *employees = shared(&Tdm1::tbEmployee);
    if (!employees || !employees->isActive())
        return;
    // The table is shared with other users of dm1, so its switch is remembered here and put back
    // on both ways out.
    const bool wasFiltered = employees->filtered();
    try {
        employees->setFiltered(true);
        const int name = employees->fieldByName(QStringLiteral("Name"))->index();
        const int code = employees->fieldByName(QStringLiteral("Code"))->index();
        for (int row = 0; row < employees->recordCount(); ++row)
            add(employees->valueAt(row, name).toString(), employees->valueAt(row, code).toString());
        employees->setFiltered(wasFiltered);
    } catch (const std::exception &e) {
        // Putting the switch back can throw as well; that second error is dropped so that the
        // first one is still shown.
        try {
            employees->setFiltered(wasFiltered);
        } catch (...) {
        }
        ShowDatabaseError(e);
    }
}

} // namespace

// Lets database errors through to its caller, unlike most of the routines here;
// forEachListedEmployee shows them for the boxes. Without a data module or a database the list is
// empty.
QList<QPair<QString, QString>> EmployeesWorkingFrom(const QDate &day)
{
    QList<QPair<QString, QString>> found;
    if (!dm1 || !dm1->dbDatabase1)
        return found;
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT Name, Code FROM Employee1 WHERE %1 ORDER BY Code")
                     .arg(EmployedOnDay(QString(), QStringLiteral(":Day"))));
    q.paramByName(QStringLiteral("Day")).setAsDate(day);
    for (q.open(); !q.eof(); q.next())
        found.append(
            {q.fieldByName(QStringLiteral("Name"))->asString(), q.fieldByName(QStringLiteral("Code"))->asString()});
    return found;
}

namespace {

// The employees a box lists: without a day those the shared employee table's
// filter lets through, given one those who work on it or later.
void forEachListedEmployee(const QDate &workingFrom, const std::function<void(const QString &, const QString &)> &add)
{
    if (!workingFrom.isValid()) {
        forEachFilteredEmployee(add);
        return;
    }
    try {
        // The list is read completely before the first add, so a failed query adds nobody instead
        // of part of the employees.
        for (const auto &[name, code] : EmployeesWorkingFrom(workingFrom))
            add(name, code);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

} // namespace

void FillEmployeeCombo(QComboBox *box, const QDate &workingFrom)
{
    if (!box)
        return;
    const TMyObj *chosen = comboObject(box, box->currentIndex());
    // The code is copied because FreeComboObjects deletes the object that chosen points to; chosen
    // must not be used after that.
    const QString shown = chosen ? chosen->Code : QString();
    int keep = 0;
    {
        // Covers the new choice too, so no signal tells that another employee is now selected; a
        // caller that depends on it has to read the box afterwards.
        QSignalBlocker blocker(box);
        FreeComboObjects(box);
        box->clear();
        forEachListedEmployee(workingFrom, [box, &shown, &keep](const QString &name, const QString &code) {
            // The count before addItem is the index the new item is about to get. When the code
            // does not turn up, keep stays 0 and the first employee is chosen.
            if (!shown.isEmpty() && code == shown)
                keep = box->count();
            box->addItem(name, QVariant::fromValue<QObject *>(new TMyObj(code, box)));
        });
        box->setCurrentIndex(box->count() > 0 ? keep : -1);
    }
}

void FillEmployeeList(QListWidget *box, const QDate &workingFrom)
{
    if (!box)
        return;
    {
        QSignalBlocker blocker(box);
        FreeListObjects(box);
        box->clear();
        const auto add = [box](const QString &name, const QString &code) {
            auto *item = new QListWidgetItem(name, box);
            item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(new TMyObj(code, box)));
        };
        forEachListedEmployee(workingFrom, add);
    }
    // Outside the blocked part, so choosing the first row does send the list's signals, unlike in
    // the combo box, unless the caller has blocked them.
    if (box->count() > 0)
        box->setCurrentRow(0);
}

void RefillEmployeeList(QListWidget *box, const QDate &workingFrom, const QString &keptCode)
{
    if (!box)
        return;
    // Blockers nest: the one inside FillEmployeeList restores the blocked state it found, so the
    // signals stay off until this one ends.
    const QSignalBlocker quiet(box);
    FillEmployeeList(box, workingFrom);
    // Row 0 is already selected, so an empty code, or one no longer listed, leaves the first
    // employee chosen.
    for (int i = 0; i < box->count() && !keptCode.isEmpty(); ++i) {
        if (const TMyObj *obj = listObject(box, i); obj && obj->Code == keptCode) {
            box->setCurrentRow(i);
            break;
        }
    }
}

void FreeComboObjects(QComboBox *box)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        delete comboObject(box, i);
        // The pointer goes together with its object, so comboObject cannot return a deleted one
        // and a second call finds nothing to delete.
        box->setItemData(i, QVariant());
    }
}

void FreeListObjects(QListWidget *box)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        delete listObject(box, i);
        // Cleared for the same reason as in FreeComboObjects, here for listObject.
        box->item(i)->setData(Qt::UserRole, QVariant());
    }
}

void LoadSectionCombo(QComboBox *box)
{
    loadNameCombo(box, shared(&Tdm1::tbSection), QStringLiteral("<全部門>"), "Spec SectionItem");
}

void LoadBelongCombo(QComboBox *box)
{
    loadNameCombo(box, shared(&Tdm1::tbBelong), QStringLiteral("<全所属>"), "Spec BelongItem");
}

bool ReloadComboKeepingChoice(QComboBox *box, const std::function<void(QComboBox *)> &load)
{
    const auto texts = [box] {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    };
    QSignalBlocker block(box);
    // Texts and index are taken before load, which empties the box and makes a choice of its own.
    const QStringList before = texts();
    const int index = box->currentIndex();
    load(box);
    const QStringList after = texts();
    if (before.isEmpty())
        return !after.isEmpty();
    // With the same number of items the place counts: if "B" at index 2 was renamed "C", index 2
    // stays chosen. With one item more or fewer "B" is searched by name, and the -1 of a missing
    // name is raised to 0, the first item.
    if (after.size() == before.size())
        box->setCurrentIndex(index);
    else
        box->setCurrentIndex(qMax(0, int(after.indexOf(before.value(index)))));
    return after != before;
}
