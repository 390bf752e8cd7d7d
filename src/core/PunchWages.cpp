#include "core/PunchWages.h"
#include "core/StaffQueries.h"

#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/ShellHooks.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <deque>
#include <initializer_list>
#include <vector>

namespace {

// One pending time-card row with its planned row and the pay rates valid
// on its day, read completely before anything is written. A row writes only
// its own day's planned row, so what is read for one row never changes
// before its turn. Numbers are kept as read (a month of rows is held: the
// rates are rounded when the row is worked).
struct PendingPunch
{
    QVariant date; // as read, so it binds back exactly
    QString code;
    QString vacation;
    TPunches punches;
    bool holiday = false;
    bool blank = false; // no leave, punch or reason: nothing to keep once applied
    bool planned = false; // a planned row of the day exists
    bool hasContent = false; // it holds a shift, planned hours or a note
    double plannedStart = 0;
    double plannedEnd = 0;
    QByteArray plannedSlots; // the slot column's bytes, the codes; empty for none
    bool paid = false; // a wage row is valid on the day
    // The wage row's money columns as read, in the order of TPayRates.
    std::array<double, 13> rates {};
};

// Four decimals, as the money columns are read.
TPayRates payRatesOf(const std::array<double, 13> &read)
{
    TPayRates r;
    long double *fields[] = {&r.H1, &r.H2, &r.H3, &r.H4, &r.D, &r.T, &r.A, &r.G1, &r.G2, &r.G3, &r.G4, &r.D2, &r.A2};
    static_assert(std::size(fields) == std::tuple_size_v<std::array<double, 13>>);
    for (size_t i = 0; i < read.size(); ++i)
        *fields[i] = RoundDigits(4, read[i]);
    return r;
}

QVariant hoursOrNull(long double hours)
{
    return hours > 0 ? QVariant(double(hours)) : QVariant();
}

// Binds values to a statement's "?" parameters in order.
void bindInOrder(DbQuery &q, std::initializer_list<QVariant> values)
{
    int i = 0;
    for (const QVariant &value : values)
        q.params(i++).setValue(value);
}

void progressLabel(const QString &text)
{
    if (ShellHooks::progressWindow.setLabel1)
        ShellHooks::progressWindow.setLabel1(text);
}

void progressMaximum(int maximum)
{
    if (ShellHooks::progressWindow.setMaximum)
        ShellHooks::progressWindow.setMaximum(maximum);
}

// Milliseconds between two moves of the gauge.
constexpr qint64 progressInterval = 40;

void progressPosition(int position)
{
    if (ShellHooks::progressWindow.setPosition)
        ShellHooks::progressWindow.setPosition(position);
    QCoreApplication::processEvents();
}

const char *const actualFields[] = {"KBreakTime", "KTotalTime", "KBreak1", "KBreak2", "KBreak3", "G1", "G2", "G3", "G4",
    "KAllo1Time", "KAllo2Time", "KAllo3Time", "KAllo4Time", "KJikyu", "KNikyu", "KPay", "KComExp", "KAdjust", "KWages"};

// The statements of one run, each prepared once and reopened per row. Their
// parameters are positional ("?"), bound in order: the run binds some
// thirty values a row, and finding each by its name cost more than the
// SQL itself. Every statement that addresses one row takes its date and code
// last.
struct RunStatements
{
    explicit RunStatements(DbDatabase *db)
        : pending(db),
          update(db),
          insert(db),
          clearActual(db),
          remove(db),
          unmark(db),
          unmarkAll(db),
          removeCard(db)
    {
        // Each pending row (the time-card columns the run reads) comes with
        // its day's planned row and the wage row valid on its day (the
        // latest on or before it): one statement rather than two more a row.
        // Both are found by their keys, so neither join repeats a row.
        pending.add(QStringLiteral("SELECT A.Date, A.Code, A.Vacation, A.KSTime, A.KETime, A.KTime0, A.KTime1,"));
        pending.add(QStringLiteral(" A.KTime2, A.KTime3, A.KTime4, A.KTime5, A.Reason, B.Holiday,"));
        pending.add(QStringLiteral(" S.Code AS PlanCode, S.StartTime AS PlanStart, S.EndTime AS PlanEnd,"));
        pending.add(QStringLiteral(" S.worksch AS PlanSlots, S.Shift AS PlanShift, S.TotalTime AS PlanTotal,"));
        pending.add(QStringLiteral(" S.Note AS PlanNote,"));
        pending.add(QStringLiteral(" E.Code AS PayCode, E.Adjustme, E.ComExp, E.Adjustme2,"));
        pending.add(QStringLiteral(" E.Hourpay1, E.Hourpay2, E.Hourpay3, E.Hourpay4, E.Dailywag,"));
        pending.add(QStringLiteral(" E.Hourpay11, E.Hourpay22, E.Hourpay33, E.Hourpay44, E.Dailywag2"));
        pending.add(QStringLiteral("FROM scheCard A"));
        pending.add(QStringLiteral(" LEFT JOIN Calendar B ON(A.Date=B.Date)"));
        pending.add(QStringLiteral(" LEFT JOIN scheSpec S ON(S.Date=A.Date AND S.Code=A.Code)"));
        pending.add(QStringLiteral(" LEFT JOIN Employee2 E ON(E.Code=A.Code AND E.Payday IN ("));
        pending.add(QStringLiteral("  SELECT MAX(F.Payday) FROM Employee2 F"));
        pending.add(QStringLiteral("  WHERE F.Payday<=A.Date AND F.Code=A.Code))"));
        // A card kept on a day after the employee's 退職日 is passed by (its
        // mark is cleared with the others): the plans of such a day are
        // neither written nor counted.
        pending.add(QStringLiteral(" LEFT JOIN Employee1 W ON(W.Code=A.Code)"));
        pending.add(
            QStringLiteral("WHERE A.flgSpec=true AND ") + EmployedOnDay(QStringLiteral("W"), QStringLiteral("A.Date")));
        // Read once from first to last: the rows come as they are walked,
        // none held twice.
        pending.setForwardOnly(true);

        // The written columns, bound in this order by applyOne, then Date and
        // Code.
        QStringList sets, marks;
        for (const QString &f : writtenFields()) {
            sets << f + QStringLiteral("=?");
            marks << QStringLiteral("?");
        }
        update.add(QStringLiteral("UPDATE scheSpec SET ") + sets.join(QStringLiteral(", ")));
        update.add(QStringLiteral("WHERE Date=? AND Code=?"));
        insert.add(QStringLiteral("INSERT INTO scheSpec (") + writtenFields().join(QStringLiteral(", "))
            + QStringLiteral(", Date, Code)"));
        insert.add(QStringLiteral("VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(", ?, ?)"));

        // Parameters: KStartTime, KEndTime, LastTime, Date, Code.
        QStringList cleared;
        for (const QString &f : fieldList())
            cleared << f + QStringLiteral("=NULL");
        clearActual.add(QStringLiteral("UPDATE scheSpec SET Vacation=NULL, KStartTime=?, KEndTime=?, LastTime=?,"));
        clearActual.add(cleared.join(QStringLiteral(", ")));
        clearActual.add(QStringLiteral("WHERE Date=? AND Code=?"));

        remove.add(QStringLiteral("DELETE FROM scheSpec WHERE Date=? AND Code=?"));
        unmark.add(QStringLiteral("UPDATE scheCard SET flgSpec=FALSE WHERE Date=? AND Code=?"));
        unmarkAll.add(QStringLiteral("UPDATE scheCard SET flgSpec=FALSE WHERE flgSpec=TRUE"));
        removeCard.add(QStringLiteral("DELETE FROM scheCard WHERE Date=? AND Code=?"));
    }

    static QStringList fieldList()
    {
        QStringList list;
        for (const char *f : actualFields)
            list << QString::fromLatin1(f);
        return list;
    }

    // Vacation, KStartTime, KEndTime, the actual fields, LastTime.
    static QStringList writtenFields()
    {
        return QStringList {QStringLiteral("Vacation"), QStringLiteral("KStartTime"), QStringLiteral("KEndTime")}
        + fieldList() + QStringList {QStringLiteral("LastTime")};
    }

    DbQuery pending, update, insert, clearActual, remove, unmark, unmarkAll, removeCard;
};

// In a deque: a month of rows is never moved to grow.
std::deque<PendingPunch> readPending(DbQuery &pending)
{
    std::deque<PendingPunch> rows;
    pending.open();
    // A field read by its name is found once: the fields stay while the
    // rows are walked.
    auto field = [&](const char *name) { return pending.fieldByName(QString::fromLatin1(name)); };
    const DbField *date = field("Date"), *code = field("Code"), *vacation = field("Vacation"), *in = field("KSTime"),
                  *out = field("KETime"), *break1Out = field("KTime0"), *break1Back = field("KTime1"),
                  *break2Out = field("KTime2"), *break2Back = field("KTime3"), *break3Out = field("KTime4"),
                  *break3Back = field("KTime5"), *holiday = field("Holiday"), *reason = field("Reason"),
                  *planCode = field("PlanCode"), *planStart = field("PlanStart"), *planEnd = field("PlanEnd"),
                  *planSlots = field("PlanSlots"), *planShift = field("PlanShift"), *planTotal = field("PlanTotal"),
                  *planNote = field("PlanNote"), *payCode = field("PayCode"), *adjust = field("Adjustme"),
                  *comExp = field("ComExp"), *adjust2 = field("Adjustme2"), *hour1 = field("Hourpay1"),
                  *hour2 = field("Hourpay2"), *hour3 = field("Hourpay3"), *hour4 = field("Hourpay4"),
                  *daily = field("Dailywag"), *hour11 = field("Hourpay11"), *hour22 = field("Hourpay22"),
                  *hour33 = field("Hourpay33"), *hour44 = field("Hourpay44"), *daily2 = field("Dailywag2");
    for (pending.first(); !pending.eof(); pending.next()) {
        PendingPunch p;
        p.date = date->value();
        p.code = code->asString();
        p.vacation = vacation->asString();
        p.punches.InPunch = in->asString();
        p.punches.OutPunch = out->asString();
        p.punches.Break1Out = break1Out->asString();
        p.punches.Break1Back = break1Back->asString();
        p.punches.Break2Out = break2Out->asString();
        p.punches.Break2Back = break2Back->asString();
        p.punches.Break3Out = break3Out->asString();
        p.punches.Break3Back = break3Back->asString();
        p.holiday = holiday->asBoolean();
        p.blank = p.vacation.trimmed().isEmpty() && reason->asString().trimmed().isEmpty();
        for (const QString *text :
            {&p.punches.InPunch, &p.punches.OutPunch, &p.punches.Break1Out, &p.punches.Break1Back, &p.punches.Break2Out,
                &p.punches.Break2Back, &p.punches.Break3Out, &p.punches.Break3Back})
            p.blank = p.blank && text->trimmed().isEmpty();
        p.planned = !planCode->isNull();
        if (p.planned) {
            p.plannedStart = planStart->asFloat();
            p.plannedEnd = planEnd->asFloat();
            p.plannedSlots = planSlots->asBytes();
            p.hasContent = !planShift->asString().isEmpty() || planTotal->asFloat() > 0
                || !planNote->asString().isEmpty();
        }
        p.paid = !payCode->isNull();
        if (p.paid) {
            // In the order of TPayRates.
            const DbField *rates[] = {
                hour1, hour2, hour3, hour4, daily, comExp, adjust, hour11, hour22, hour33, hour44, daily2, adjust2};
            for (size_t i = 0; i < p.rates.size(); ++i)
                p.rates[i] = rates[i]->asFloat();
        }
        rows.push_back(std::move(p));
    }
    pending.close();
    return rows;
}

// A punch the run can read: none (blank), or a clock text of one to four
// digits with ":" or "." and the next-day mark "*". Anything else would be
// read as midnight and paid as hours worked.
bool readablePunch(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    int digits = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c != u':' && c != u'.' && c != u'*')
            return false;
    }
    return digits > 0 && digits <= 4;
}

bool readablePunches(const TPunches &p)
{
    for (const QString *text : {&p.InPunch, &p.OutPunch, &p.Break1Out, &p.Break1Back, &p.Break2Out, &p.Break2Back,
             &p.Break3Out, &p.Break3Back})
        if (!readablePunch(*text))
            return false;
    return true;
}

// Works one pending row into scheSpec; false when its times could not be
// computed (the row then stays pending). An emptied row is removed here; the
// mark of any other is left for the caller to clear.
bool applyOne(RunStatements &s, const PendingPunch &p, const QVariant &now)
{
    if (!readablePunches(p.punches))
        return false;
    const bool exists = p.planned;
    const bool hasContent = p.hasContent;
    // The slot column's bytes are the codes; a NULL column is no plan.
    const bool hasPlannedSlots = !p.plannedSlots.isEmpty();
    const TSlotCodes plannedCodes = slotCodesFromBytes(p.plannedSlots);

    TActualTimes actual;
    if (!CalcActualWorkTimes(
            CurrentBasicInf, plannedCodes, hasPlannedSlots, p.plannedStart, p.plannedEnd, p.punches, actual))
        return false;

    TDayWage wage;
    if (actual.WorkTotal > 0 && p.paid) {
        TDayWage computed;
        CalcDayWage(CurrentBasicInf, p.holiday, actual.Class1, actual.Class2, actual.Class3, actual.Class4,
            payRatesOf(p.rates), computed);
        wage = computed;
    }

    if (!p.vacation.isEmpty() || actual.WorkTotal > 0) {
        DbQuery &w = exists ? s.update : s.insert;
        const long double values[] = {actual.BreakTotal, actual.WorkTotal, actual.Break1, actual.Break2, actual.Break3,
            actual.Late, actual.EarlyLeave, actual.EarlyArrival, actual.Overtime, actual.Class1, actual.Class2,
            actual.Class3, actual.Class4, wage.Jikyu, wage.Nikyu, wage.Pay, wage.ComExp, wage.Adjust, wage.Wages};
        static_assert(std::size(values) == std::size(actualFields));
        // The parameters are found once (the last of them checks their
        // count) and each value is moved in, not copied: some thirty a row.
        constexpr int count = 3 + int(std::size(values)) + 3;
        w.params(count - 1);
        DbParam *param = &w.params(0);
        param++->setValue(int(VacationCode(p.vacation)));
        for (long double hours : {actual.Start, actual.End}) {
            if (hours > 0)
                param++->setAsFloat(double(hours));
            else
                param++->clear();
        }
        for (long double value : values)
            param++->setAsFloat(double(value));
        param++->setValue(now);
        param++->setValue(p.date);
        param++->setAsString(p.code);
        w.execSql();
    } else if (hasContent) {
        // The plan stays; a lone clock-in still shows.
        bindInOrder(s.clearActual, {hoursOrNull(actual.Start), hoursOrNull(actual.End), now, p.date, p.code});
        s.clearActual.execSql();
    } else if (exists) {
        bindInOrder(s.remove, {p.date, p.code});
        s.remove.execSql();
    }

    // An emptied day keeps no row once its actual times are cleared.
    if (p.blank) {
        bindInOrder(s.removeCard, {p.date, p.code});
        s.removeCard.execSql();
    }
    return true;
}

// The shared components show the new rows; one in the middle of an edit is
// left to its screen.
void refreshIfBrowsing(DbDataSet &ds)
{
    if (ds.isActive() && ds.state() == DbState::Browse) {
        try {
            ds.refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
}

} // namespace

bool ApplyPendingPunches(DbTable &tablelist, DbTable &scheduleTable, DbTable &timeCardTable)
{
    // A lock held here belongs to a screen with pending edits: posting it
    // would save or drop them behind the user's back.
    if (HoldsEditLock(tablelist))
        return false;
    if (!LockScheduleTable(tablelist, &scheduleTable))
        return false;

    // One transaction stamps the lock and commits the rows. Nobody stands
    // behind this run to post or cancel later, so a failed run releases the
    // lock and the planned shifts stay editable on every PC.
    const bool saved = SaveUnderEditLock(
        tablelist,
        [&tablelist] {
            progressLabel(QStringLiteral("丸め・賃金計算"));
            progressPosition(0);
            RunStatements s(tablelist.database());
            // Everything pending is read before the first write, so the
            // updates never disturb the rows still to be read; the day
            // kinds read with them stay as read until the commit.
            HoldDayKinds(*tablelist.database());
            const std::deque<PendingPunch> rows = readPending(s.pending);
            if (rows.empty())
                return;
            progressMaximum(int(rows.size()));
            // The time stamp of every row, in its stored form: written as
            // text once, not once a row.
            DbFieldDef stampField;
            stampField.type = DbFieldType::Timestamp;
            const QVariant now = DbField::toStorage(stampField, Clock::now());
            // The gauge moves a few dozen times a second and at the end: the
            // events each move lets run cost more than a row.
            QElapsedTimer sinceShown;
            sinceShown.start();
            int n = 0;
            std::vector<const PendingPunch *> applied;
            applied.reserve(rows.size());
            bool all = true;
            for (const PendingPunch &p : rows) {
                if (applyOne(s, p, now)) {
                    if (!p.blank)
                        applied.push_back(&p);
                } else {
                    all = false;
                }
                if (++n == int(rows.size()) || sinceShown.hasExpired(progressInterval)) {
                    progressPosition(n);
                    sinceShown.restart();
                }
            }
            // The marks are cleared together when every row went in: the
            // rows still marked within this transaction are then just those
            // applied. A row that could not be worked keeps its mark.
            if (all) {
                s.unmarkAll.execSql();
            } else {
                for (const PendingPunch *p : applied) {
                    bindInOrder(s.unmark, {p->date, p->code});
                    s.unmark.execSql();
                }
            }
        },
        {}, TLockOnFailure::Release);
    if (!saved)
        return false;
    refreshIfBrowsing(scheduleTable);
    refreshIfBrowsing(timeCardTable);
    return true;
}

bool ApplyPendingPunches()
{
    if (!dm1) {
        ShowDatabaseError(EDatabaseError(QStringLiteral("データモジュールがありません。")));
        return false;
    }
    return ApplyPendingPunches(*dm1->tbTables, *dm1->tbSftSpec, *dm1->tbTimeCard);
}

bool PendingPunchDays(QDate &first, QDate &last)
{
    if (!dm1 || !dm1->dbDatabase1)
        return false;
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT MIN(Date), MAX(Date) FROM scheCard WHERE flgSpec=true"));
    q.open();
    if (q.isEmpty() || q.field(0)->isNull())
        return false;
    first = q.field(0)->asDate();
    last = q.field(1)->asDate();
    return true;
}

void GetDayWageSql(QString &text)
{
    text = QStringLiteral(
        "DROP TABLE IF EXISTS \"\\MEMORY\\MPaytemp\"; "
        "CREATE TABLE \"\\MEMORY\\MPaytemp\" AS SELECT Code, MAX(Payday) AS Payday FROM Employee2 "
        "WHERE Payday<=:Days GROUP BY Code; "
        "SELECT A.Date, A.Code, A.worksch, B.Vacation, B.KSTime, B.KETime, B.KTime0, B.KTime1, B.KTime2, "
        "B.KTime3, B.KTime4, B.KTime5, C.Holiday, E.Hourpay1, E.Hourpay2, E.Hourpay3, E.Hourpay4, E.Dailywag, "
        "E.Adjustme, E.ComExp, E.Hourpay11, E.Hourpay22, E.Hourpay33, E.Hourpay44, E.Dailywag2, E.Adjustme2 "
        "FROM scheSpec A "
        " LEFT OUTER JOIN scheCard B ON (A.Date=B.Date AND A.Code=B.Code) "
        " LEFT OUTER JOIN Calendar C ON (A.Date=C.Date) "
        " LEFT OUTER JOIN \"\\MEMORY\\MPaytemp\" D ON (A.Code=D.Code) "
        " LEFT OUTER JOIN Employee2 E ON (A.Code=E.Code AND D.Payday=E.Payday) "
        "WHERE A.Date=:Days "
        "ORDER BY A.Code");
}
