#pragma once

#include "core/EmployeeNotes.h"

#include <QDate>
#include <QHash>
#include <QString>

class DbDatabase;
class DbQuery;

// The staff and schedule queries that several screens share. Each fills a
// query component of the caller (closing it and clearing its SQL first) on
// the data module's database, or works on temporary queries; intermediate
// results go to in-memory tables rebuilt on every call. Names and codes are
// always bound as parameters.
//
// A section "<全部門>", a belong "<全所属>" and a work post "<全作業>" mean all.
// Staff lists keep employees "在職"; given a period (or a day), also a retired
// employee with a saved plan or time card on a day of it on or before the
// retirement date, so what was saved stays shown and counted.
//
// Sort types (BasicInf.StaffSort): 0 section, 1 belong, 2 work post,
// 3 employment class, 4 code; each orders by the classification ids from its
// level down, then by code.
//
// Every routine reports its errors through the error reporter and then
// returns 0 or False.

// The one rule for retired staff, which every screen, summary, report and
// the time clock follow: an employee works, is planned, punches and counts on
// the days up to and including his 退職日 (LeavingDay); one marked 退職
// without a 退職日 on no day. Other statuses (在職, 休職, none) leave the days
// alone here; the day view (OpenDayShifts) also leaves out staff on leave
// (休職) or with no status. An SQL condition on the employee row of `alias`
// (the Employee1 table's name or alias, empty for an unqualified column) and
// the day `dayExpr` (a column or a parameter such as ":Day"); an employee a
// LEFT JOIN does not find counts.
QString EmployedOnDay(const QString &alias, const QString &dayExpr);
// The same as a column "Working" (1 or 0) of a query of Employee1.
QString EmployedOnDayColumn(const QString &dayExpr);
// The refusal for one who is not employed on a day: his name, his 退職日
// (when stored) and what he was refused.
QString LeftEmployeeText(const QString &name, const QDate &leavingDay, const QString &refused);
// The rule held at every write of a day, whoever writes it: the database
// refuses a row of the time cards (scheCard), the planned shifts (scheSpec)
// or the wishes (scheHope) that an insert stores, or an update changes, on a
// day the employee is not employed on as his row is stored at that moment,
// inside the writer's transaction, with LeftEmployeeText naming him and the
// day ("吉田さんは2026/12/16に退職しているため、2026/12/20のタイムカードは
// 登録できません。", RowRefused). The employee's row stays as read until the
// writer commits: a 退職日 saved at the same time on another PC (which looks
// for the punches after it once its row is written) and a write of a day
// after it never both land. Deleting such rows, and the marks of the punches
// still to take over (scheCard.flgSpec), stay free, so that rows a user kept
// after a 退職日 hinder no other work. Made on the database when
// missing (every open does this; a folder that cannot be written is left
// alone); throws on failure.
void EnsureEmployedDayChecks(DbDatabase &database);

// The writers of plans (a paste over a period, the month view, an import)
// write none for a day the employee is not employed on (EmployedOnDay), and
// when done name the employees whose days they left out, in one message.
class TEmployedDays
{
public:
    TEmployedDays();
    // True when the employee is employed on the day; an employee the table
    // does not hold counts. Reads the staff gone on each day once.
    bool employedOn(const QString &code, const QDate &day) const;
    // Reads the staff gone on each day of a period at once (one read
    // instead of one a day); a failed read throws and is kept for no day.
    void readDays(const QDate &first, const QDate &last);
    // The same, noting the day as left out when he is not.
    bool admit(const QString &code, const QDate &day);
    // Why he is not employed on the day: "退職日 yyyy/MM/dd" (or "退職日なし"
    // for one marked 退職 without a date); empty when he is.
    QString goneNote(const QString &code, const QDate &day) const;
    bool leftOutAny() const { return !m_leftOut.isEmpty(); }
    // The employees whose days were left out, with their 退職日 (information,
    // OK); nothing when none was. The next run starts with none.
    void tellLeftOut();
    QString leftOutText() const { return m_leftOut.text(); }

private:
    struct Gone
    {
        QString name;
        QDate leavingDay;
    };
    const QHash<QString, Gone> &goneOn(const QDate &day) const;
    static QHash<QString, Gone> readGone(const QDate &day);

    mutable QHash<QDate, QHash<QString, Gone>> m_goneByDay;
    TEmployeeNotes m_leftOut;
};

// The days of a shown period that one employee may be given: every day, or,
// when he is gone by the period's last day, those up to his 退職日 (none for
// one marked 退職 without a 退職日). A screen showing one employee's period
// reads it with its data, to refuse and draw apart the days the database's
// check would refuse at the save.
class TEmployedPeriod
{
public:
    // His row as stored now; throws on failure (nothing is then refused).
    void read(const QString &code, const QDate &first, const QDate &last);
    void clear();
    // True for a day he may be given; an invalid day counts.
    bool offers(const QDate &day) const;
    // Why a day is not offered: "<name>さんは<退職日>に退職しているため、
    // <day>の<what>は入力できません。"
    QString refusal(const QDate &day, const QString &what) const;

private:
    QString m_name;
    QDate m_leavingDay;
    QDate m_closedFrom;
};

inline const QString AllSections = QStringLiteral("<全部門>");
inline const QString AllBelongs = QStringLiteral("<全所属>");
inline const QString AllWorkPosts = QStringLiteral("<全作業>");

// Active employees of a section with their section, belong and work-post
// ids and colours. Returns the record count.
int OpenActiveEmployees(
    int sortType, const QString &section, DbQuery &query, const QDate &first = {}, const QDate &last = {});
// The same filtered also by belong, with the work post's slot code DTagNo.
int OpenActiveEmployeesBy(int sortType, const QString &section, const QString &belong, DbQuery &query,
    const QDate &first = {}, const QDate &last = {});
// Active employees of a section and belong with the pay rates valid on the
// date (latest wage row not after it) and that day's wished shift.
int OpenStaffForDay(int sortType, const QString &section, const QString &belong, DbQuery &query,
                    const QDate &date);
// Counts of each planned shift name per day (MonthTateNum) or per employee
// (MonthYokoNum) from first to last; the caller's query is left open and
// editable on the in-memory table. Returns the number of groups.
int CountShiftsPerDay(const QString &section, DbQuery &query, const QDate &first, const QDate &last);
int CountShiftsPerEmployee(const QString &section, DbQuery &query, const QDate &first, const QDate &last);
// The planned rows with hours of one day, with names, belong colours, wished
// slots, calendar memo and pattern colours.
bool OpenDayShifts(const QString &section, DbQuery &query, const QDate &date);
// One row per day from first to last on which the employee is employed
// (EmployedOnDay), with the pay rates
// valid on each day, the calendar, the wished and planned shift and the
// punches. Returns the record count.
int OpenEmployeeDays(const QString &code, DbQuery &query, const QDate &first, const QDate &last);
// Employees (retired ones too) without a belong, or without a work post, in
// a section; a chosen belong or work post makes the count 0.
int CountEmployeesWithoutBelong(const QString &section, const QString &belong);
int CountEmployeesWithoutWorkPost(const QString &section, const QString &workPost);
