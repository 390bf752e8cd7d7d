/*
 * Prepares a small shop for tests of the planned-shift screen and drives the program against it.
 * SetUp pins the clock and registers the screens, buildShop writes the database and the settings
 * that point to it, and openScreen starts the program and hands back the form. The m_display and
 * m_layout entries are read while buildShop runs, so a test fills them beforehand. TearDown puts
 * the shared factory tables and the clock back, so one test leaves nothing of these to the next.
 */
#pragma once

#include "shell/ShellFixture.h"

#include "controls/StrGridEx.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/db/DbField.h"
#include "shiftplan/ShiftPlanRegistration.h"
#include "shiftplan/uStSpec.h"
#include "support/InjectedFailure.h"
#include "support/RawSql.h"
#include "support/SlotRows.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QDateTime>

// The program started on a small shop with the planned-shift screen
// registered: two sections, two belongs, named work posts with gaps in their
// ids, employees (two of one name, one with quotes in the name, one retired),
// wages changing in the middle of May 2024, patterns, plans, wishes, a time
// card, holidays, a special day and man-hour figures. "Today" is 2024-05-20.
class SpecFixture : public ShellFixture
{
public:
    // Holds a single quote, double quotes and non-ASCII text. It reaches the database as a bound
    // value, so the quotes cannot end an SQL literal.
    static constexpr const char *QuotedName = "O'Neil \"ジョ\"";

    void SetUp() override
    {
        ShellFixture::SetUp();
        // Both tables are copied before the registration below, since TearDown restores these
        // copies to undo it.
        m_startup = startupDialogs();
        m_shiftPlan = shiftPlanScreens();
        registerShiftPlanScreens();
        // 20 May lies after the wage change of 16 May and inside the calendar month the screen
        // opens on.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    }

    void TearDown() override
    {
        // The base class closes down first, while the factories and the fixed clock are still in
        // place.
        ShellFixture::TearDown();
        startupDialogs() = m_startup;
        shiftPlanScreens() = m_shiftPlan;
        Clock::reset();
    }

    // The shop, then `more` for a test's own rows and settings.
    void buildShop(const std::function<void(DbDatabase &)> &more = {})
    {
        // Every build is a new shop folder.
        m_shop = folder(QStringLiteral("shop%1").arg(++m_builds));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db, QStringLiteral("INSERT INTO clsSection (ID, Name) VALUES (1, '本店'), (2, '支店')"));
            run(db,
                QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES "
                               "(1, 'ホール', 0, 255), (2, 'キッチン', 0, 65280), (45, '倉庫', 0, 0)"));
            run(db, QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (1, '正社員'), (2, 'パート')"));
            // These three are updates, so they rely on a new database already having rows 3, 7 and
            // 12; a missing row would be skipped without an error. The ids differ from list
            // positions, so code that mixes up index and id shows wrong work codes.
            run(db, QStringLiteral("UPDATE clsWorkplace SET Name='レジ', Color1=1, Color2=2 WHERE ID=3"));
            run(db, QStringLiteral("UPDATE clsWorkplace SET Name='品出し', Color1=3, Color2=4 WHERE ID=7"));
            run(db, QStringLiteral("UPDATE clsWorkplace SET Name='清掃', Color1=5, Color2=6 WHERE ID=12"));
            // Values follow the column order of the INSERT below up to Sex; RetiCls is worked out
            // from the code. E002 and E003 share a name, so only the code tells them apart.
            const char *employees[][7] = {
                {"E001", QuotedName, "本店", "ホール", "レジ", "正社員", "男"},
                {"E002", "山田 花子", "本店", "キッチン", "品出し", "パート", "女"},
                {"E003", "山田 花子", "支店", "", "", "パート", "女"},
                {"E004", "退職 太郎", "本店", "ホール", "レジ", "パート", "男"},
                {"E005", "倉庫 次郎", "本店", "倉庫", "", "パート", "男"},
            };
            for (const auto &e : employees)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Employ, Sex, "
                                   "RetiCls) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromUtf8(e[0]), QString::fromUtf8(e[1]), QString::fromUtf8(e[2]), QString::fromUtf8(e[3]),
                        QString::fromUtf8(e[4]), QString::fromUtf8(e[5]), QString::fromUtf8(e[6]),
                        QString::fromUtf8(QByteArray(e[0]) == "E004" ? "退職" : "在職")});
            const QString wage = QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) "
                                                "VALUES (?, ?, ?, ?)");
            run(db, wage, {QStringLiteral("E001"), QDate(2024, 4, 1), 1000, 300});
            // From this date E001 earns 1100 with 400 ComExp. The plans below follow it: 8 hours
            // on 20 May give 8800, and 4 hours on 21 May give 4400.
            run(db, wage, {QStringLiteral("E001"), QDate(2024, 5, 16), 1100, 400});
            run(db, wage, {QStringLiteral("E002"), QDate(2024, 4, 1), 950, 0});
            // Hours run past 24 for a shift that ends after midnight: 17 to 26 is 17:00 to 02:00
            // the next day.
            run(db,
                QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime) VALUES "
                               "(1, '早番', 255, 65535, 9, 18), (2, '休み', 0, 12632256, 0, 0), "
                               "(3, '遅番', 16711680, 16777215, 17, 26)"));
            const QString plan = QStringLiteral(
                "INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, BreakTime, TotalTime, Wages, ComExp, "
                "Note, KStartTime, KEndTime, KBreakTime, KTotalTime, worksch) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Slots are quarter hours and slot 4 is 9:00, so 4 to 39 are 36 slots, the 9 hours up
            // to 18:00 with the break included. The value 3 is the id of レジ. The K columns hold a
            // shorter day: 9 to 17.5 less a 1 hour break is 7.5.
            run(db, plan,
                {QDate(2024, 5, 20), QStringLiteral("E001"), QStringLiteral("早番"), 9, 18, 1, 8, 8800, 400,
                    QStringLiteral("メモ"), 9, 17.5, 1, 7.5, slotBytes(4, 39, 3)});
            run(db, plan,
                {QDate(2024, 5, 20), QStringLiteral("E002"), QStringLiteral("休み"), 0, 0, 0, 0, 0, 0, QVariant(), 0, 0,
                    0, 0, QVariant()});
            run(db, plan,
                {QDate(2024, 5, 21), QStringLiteral("E001"), QStringLiteral("早番"), 9, 13, 0, 4, 4400, 400, QVariant(),
                    0, 0, 0, 0, slotBytes(4, 19, 3)});
            // E003 has no Employee2 row, and this hour carries no wages. Slots 4 to 7 hold 70, the
            // palette's code for <無指定>, as this employee has no work post.
            run(db, plan,
                {QDate(2024, 5, 20), QStringLiteral("E003"), QStringLiteral("早番"), 9, 10, 0, 1, 0, 0, QVariant(), 0,
                    0, 0, 0, slotBytes(4, 7, 70)});
            // Same employee and day as the 休み plan above.
            run(db, QStringLiteral("INSERT INTO scheCard (Date, Code, Vacation) VALUES (?, ?, ?)"),
                {QDate(2024, 5, 20), QStringLiteral("E002"), QStringLiteral("有給")});
            const QString hope
                = QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, TotalTime, worksch) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)");
            // The wishes differ from the plans in hours and slot value, so a copied wish can be
            // told from the plan: here 9 to 15 against the planned 9 to 18.
            run(db, hope,
                {QStringLiteral("E001"), QDate(2024, 5, 20), QStringLiteral("早番"), 9, 15, 6, slotBytes(4, 27, 90)});
            run(db, hope,
                {QStringLiteral("E001"), QDate(2024, 5, 21), QStringLiteral("早番"), 9, 14, 5, slotBytes(4, 23, 90)});
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday, Memo1) VALUES (?, ?, ?, ?)"),
                {QDate(2024, 5, 20), false, true, QStringLiteral("棚卸し")});
            // A calendar May contains this holiday but not the one of 3 June; a period from 16 May
            // to 15 June contains only the June one.
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday) VALUES (?, ?, ?)"),
                {QDate(2024, 5, 3), true, false});
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday) VALUES (?, ?, ?)"),
                {QDate(2024, 6, 3), true, false});
            run(db, QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, A02) VALUES (?, ?, ?, ?, ?)"),
                {QDate(2024, 5, 20), QStringLiteral("<全部門>"), 2, 120, 0});
            // The shop has painted its 就業時間 band: every slot earns the
            // first hourly rate.
            run(db, QStringLiteral("UPDATE BasicInf SET worksch=?"), {QByteArray(120, '\1')});
            // Runs last, so a test can change the rows above as well as add its own. Calling an
            // empty std::function would throw, hence the check.
            if (more)
                more(db);
        });
        writeSettings([this](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), m_shop);
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
            // Written after the fixed keys, so an entry here can replace BeginForm.
            for (const auto &[key, value] : m_display)
                ini.writeString(QStringLiteral("Display"), key, value);
            for (const auto &[key, value] : m_layout)
                ini.writeString(QStringLiteral("Layout"), key, value);
        });
    }

    // Part-timers E<first>..E<last>, named 社員<n>, at work in 本店's ホール.
    static void addStaff(DbDatabase &db, int first, int last)
    {
        // Both ends are included and numbers are not padded: 10 to 12 adds E10, E11 and E12. They
        // get no wage rows.
        for (int e = first; e <= last; ++e)
            run(db,
                QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Employ, RetiCls) VALUES "
                               "(?, ?, '本店', 'ホール', 'パート', '在職')"),
                {QStringLiteral("E%1").arg(e), QStringLiteral("社員%1").arg(e)});
    }

    // SQL on the shop's database file itself, past the engine (triggers);
    // on the server database standing for it under the server switch.
    void rawSql(const QString &sql)
    {
        if (ServerDb::active())
            ServerDb::runRawSql(m_shop, sql);
        else
            RunRawSql(m_shop + QStringLiteral("/zavurad.db"), sql);
    }

    // Changes the shop built last while the program is not running.
    void alterShop(const std::function<void(DbDatabase &)> &change) { buildDatabase(m_shop, change); }

    // Starts the program and opens the planned shifts.
    TfmStSpec *openScreen()
    {
        // Needs a shop from buildShop, as the program finds its database through the settings
        // written there.
        start();
        action("eShiftSpec")->trigger();
        return screen();
    }

    // Null when no such form exists. Fetch it again after destroyStartupForms, as an earlier
    // pointer is then stale.
    TfmStSpec *screen() const { return dynamic_cast<TfmStSpec *>(fmStSpec); }

    // The daily row of an employee, -1 when none.
    static int rowOf(TfmStSpec *s, const QString &code)
    {
        // Rows without data are skipped, and the code is compared because names repeat.
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->rowData(r) && (*s->rowData(r))[TMyData::Code] == code)
                return r;
        return -1;
    }

    static int rowCount(TStrGridEx *g) { return g->RowCount(); }

    std::vector<std::pair<QString, QString>> m_display;
    std::vector<std::pair<QString, QString>> m_layout;
    StartupDialogFactories m_startup;
    ShiftPlanScreenFactories m_shiftPlan;
    // Empty until the first buildShop; rawSql and alterShop act on this folder.
    QString m_shop;
    // Raised before use, so two builds in one test give shop1 and shop2.
    int m_builds = 0;
};
