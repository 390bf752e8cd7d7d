#include "core/PunchWages.h"

#include "core/ActualTimes.h"
#include "core/DayWage.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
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

#include <initializer_list>
#include <vector>

namespace {

// One pending time-card row, read completely before anything is written.
struct PendingPunch
{
    QVariant date; // as read, so it binds back exactly
    QString code;
    QString vacation;
    TPunches punches;
    bool holiday = false;
    bool blank = false; // no leave, punch or reason: nothing to keep once applied
};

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

// Four decimals, as the money columns are read.
long double money(const DbDataSet &row, int field)
{
    return RoundDigits(4, row.field(field)->asFloat());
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

// The columns of the planned row and of the pay rates, in the order the
// statements below select them.
enum PlannedColumn { PlannedStart, PlannedEnd, PlannedSlots, PlannedShift, PlannedTotal, PlannedNote };
enum PayColumn {
    PayAdjust,
    PayComExp,
    PayAdjust2,
    PayHour1,
    PayHour2,
    PayHour3,
    PayHour4,
    PayDaily,
    PayHour11,
    PayHour22,
    PayHour33,
    PayHour44,
    PayDaily2
};

// The statements of one run, each prepared once and reopened per row. Their
// parameters are positional ("?"), bound in order: the run binds some
// thirty values a row, and finding each by its name cost more than the
// SQL itself. Every statement that addresses one row takes its date and code
// last.
struct RunStatements
{
    explicit RunStatements(DbDatabase *db)
        : pending(db),
          planned(db),
          pay(db),
          update(db),
          insert(db),
          clearActual(db),
          remove(db),
          unmark(db),
          removeCard(db)
    {
        pending.add(QStringLiteral("SELECT A.*, B.Holiday FROM scheCard A"));
        pending.add(QStringLiteral(" LEFT JOIN Calendar B ON(A.Date=B.Date)"));
        pending.add(QStringLiteral("WHERE flgSpec=true"));

        planned.add(QStringLiteral("SELECT StartTime, EndTime, worksch, Shift, TotalTime, Note"));
        planned.add(QStringLiteral("FROM scheSpec WHERE Date=? AND Code=?"));

        // Named parameters, bound by position: Code (both places), Payday.
        pay.add(QStringLiteral("SELECT Adjustme, ComExp, Adjustme2,"));
        pay.add(QStringLiteral("Hourpay1, Hourpay2, Hourpay3, Hourpay4, Dailywag,"));
        pay.add(QStringLiteral("Hourpay11, Hourpay22, Hourpay33, Hourpay44, Dailywag2"));
        pay.add(QStringLiteral("FROM Employee2"));
        pay.add(QStringLiteral("WHERE Code=:Code "));
        pay.add(QStringLiteral(" AND Payday IN ("));
        pay.add(QStringLiteral(" SELECT MAX(Payday)"));
        pay.add(QStringLiteral(" FROM Employee2"));
        pay.add(QStringLiteral(" WHERE Payday<=:Payday AND Code=:Code)"));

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

    DbQuery pending, planned, pay, update, insert, clearActual, remove, unmark, removeCard;
};

std::vector<PendingPunch> readPending(DbQuery &pending)
{
    std::vector<PendingPunch> rows;
    pending.open();
    rows.reserve(size_t(pending.recordCount()));
    // A field read by its name is found once: the fields stay while the
    // rows are walked.
    auto field = [&](const char *name) { return pending.fieldByName(QString::fromLatin1(name)); };
    const DbField *date = field("Date"), *code = field("Code"), *vacation = field("Vacation"), *in = field("KSTime"),
                  *out = field("KETime"), *break1Out = field("KTime0"), *break1Back = field("KTime1"),
                  *break2Out = field("KTime2"), *break2Back = field("KTime3"), *break3Out = field("KTime4"),
                  *break3Back = field("KTime5"), *holiday = field("Holiday"), *reason = field("Reason");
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
// computed (the row then stays pending).
bool applyOne(RunStatements &s, const PendingPunch &p, const QVariant &now)
{
    if (!readablePunches(p.punches))
        return false;
    bindInOrder(s.planned, {p.date, p.code});
    s.planned.open();
    const bool exists = !s.planned.isEmpty();
    long double plannedStart = 0, plannedEnd = 0;
    // The slot column's bytes are the codes; a NULL column is no plan.
    TSlotCodes plannedCodes {};
    bool hasPlannedSlots = false;
    bool hasContent = false;
    if (exists) {
        plannedStart = s.planned.field(PlannedStart)->asFloat();
        plannedEnd = s.planned.field(PlannedEnd)->asFloat();
        const QByteArray slotBytes = s.planned.field(PlannedSlots)->asBytes();
        hasPlannedSlots = !slotBytes.isEmpty();
        plannedCodes = slotCodesFromBytes(slotBytes);
        hasContent = !s.planned.field(PlannedShift)->asString().isEmpty()
            || s.planned.field(PlannedTotal)->asFloat() > 0 || !s.planned.field(PlannedNote)->asString().isEmpty();
    }
    s.planned.close();

    TActualTimes actual;
    if (!CalcActualWorkTimes(
            CurrentBasicInf, plannedCodes, hasPlannedSlots, plannedStart, plannedEnd, p.punches, actual))
        return false;

    TDayWage wage;
    if (actual.WorkTotal > 0) {
        bindInOrder(s.pay, {p.code, p.date});
        s.pay.open();
        if (!s.pay.isEmpty()) {
            TPayRates r;
            r.H1 = money(s.pay, PayHour1);
            r.H2 = money(s.pay, PayHour2);
            r.H3 = money(s.pay, PayHour3);
            r.H4 = money(s.pay, PayHour4);
            r.D = money(s.pay, PayDaily);
            r.T = money(s.pay, PayComExp);
            r.A = money(s.pay, PayAdjust);
            r.G1 = money(s.pay, PayHour11);
            r.G2 = money(s.pay, PayHour22);
            r.G3 = money(s.pay, PayHour33);
            r.G4 = money(s.pay, PayHour44);
            r.D2 = money(s.pay, PayDaily2);
            r.A2 = money(s.pay, PayAdjust2);
            TDayWage computed;
            CalcDayWage(
                CurrentBasicInf, p.holiday, actual.Class1, actual.Class2, actual.Class3, actual.Class4, r, computed);
            wage = computed;
        }
        s.pay.close();
    }

    if (!p.vacation.isEmpty() || actual.WorkTotal > 0) {
        DbQuery &w = exists ? s.update : s.insert;
        const long double values[] = {actual.BreakTotal, actual.WorkTotal, actual.Break1, actual.Break2, actual.Break3,
            actual.Late, actual.EarlyLeave, actual.EarlyArrival, actual.Overtime, actual.Class1, actual.Class2,
            actual.Class3, actual.Class4, wage.Jikyu, wage.Nikyu, wage.Pay, wage.ComExp, wage.Adjust, wage.Wages};
        static_assert(std::size(values) == std::size(actualFields));
        int i = 0;
        w.params(i++).setValue(int(VacationCode(p.vacation)));
        w.params(i++).setValue(hoursOrNull(actual.Start));
        w.params(i++).setValue(hoursOrNull(actual.End));
        for (long double value : values)
            w.params(i++).setValue(double(value));
        w.params(i++).setValue(now);
        w.params(i++).setValue(p.date);
        w.params(i++).setValue(p.code);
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
    DbQuery &done = p.blank ? s.removeCard : s.unmark;
    bindInOrder(done, {p.date, p.code});
    done.execSql();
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
            // updates never disturb the rows still to be read.
            const std::vector<PendingPunch> rows = readPending(s.pending);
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
            for (const PendingPunch &p : rows) {
                applyOne(s, p, now);
                if (++n == int(rows.size()) || sinceShown.hasExpired(progressInterval)) {
                    progressPosition(n);
                    sinceShown.restart();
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
