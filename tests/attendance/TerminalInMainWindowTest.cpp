// The terminal as the main window opens it: as the begin screen and by its
// action, with the punch log's headers following the window's toggle.
#include "shell/ShellFixture.h"

#include "TimeClockFixture.h"

#include "attendance/uTimeClock.h"
#include "core/DbSchema.h"
#include "support/OtherPc.h"
#include "support/PrivateServer.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QTreeWidget>

// Runs the terminal inside the main window. The library name is a static setting of TPCSCRaw and
// outlives a test, so TearDown puts the usual name back once the base class has finished its own
// teardown.
class TerminalInMainWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerTimeClock();
        // These tests need no card reader.
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
    }
};

TEST_F(TerminalInMainWindowTest, BeginScreenOneOpensTheTerminalWhoseHeadersFollowTheToggle)
{
    // The settings are written before start, because they decide what opens: BeginForm 1 brings up
    // the terminal.
    writeSettings([](TMemIniFile &ini) {
        ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 1);
        ini.writeBool(QStringLiteral("Display"), QStringLiteral("TimeClock ColumnHeaders"), true);
    });
    start();
    EXPECT_TRUE(fmAMain->windowTitle().startsWith(QStringLiteral("ベロトリム 【タイムレコーダー】 - ")))
        << fmAMain->windowTitle().toStdString();
    auto *clock = dynamic_cast<TfmTimeClock *>(fmTimeClock);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(fmAMain->CurrentForm(), clock);
    QTreeWidget *view = clock->TimeRecorderView();
    EXPECT_FALSE(view->isHeaderHidden());
    const QStringList captions
        = {QStringLiteral("名前"), QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("区分")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->headerItem()->text(i), captions.at(i));
    // Hours run on past midnight: 38:00 is 14:00 of the next day (38 - 24), the time shown after
    // the star.
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("時間範囲：8:00～38:00 (*14:00)"));
    action("eTimeClockColumnHeaders")->trigger();
    EXPECT_TRUE(view->isHeaderHidden());

    // Another screen frees the terminal; its action makes a new one.
    QPointer<QWidget> first = clock;
    action("eCalendar")->trigger();
    EXPECT_EQ(fmTimeClock, nullptr);
    // fmTimeClock is cleared at once, but the widget itself is deleted later, from the event
    // queue. Sending the deferred deletions by hand lets the QPointer show that the old terminal
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    action("eTimeClock")->trigger();
    ASSERT_NE(fmTimeClock, nullptr);
    // The new terminal opens with its headers hidden although the settings began with them shown,
    // so the toggle outlasts the closed screen.
    EXPECT_TRUE(fmTimeClock->TimeRecorderView()->isHeaderHidden());
}

// Another PC restores the server database while this PC's terminal is away
// from the server (it restarted). The punch that finds it is refused, on the
// terminal's own message line and without a box; the terminal stays on
// show, reads the restored data and takes the next punch.
class TerminalRestoredElsewhereTest : public OnPrivateServer<TerminalInMainWindowTest>
{
};

TEST_F(TerminalRestoredElsewhereTest, TheTerminalSaysItOnItsLineReloadsAndTakesPunches)
{
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    // Runs on every way out, a failed ASSERT included, so the fixed time does not leak into later
    // tests.
    auto clockBack = qScopeGuard([] { Clock::reset(); });
    const QString shop = folder(QStringLiteral("shop"));
    const QString file = folder(QStringLiteral("shop.bkp"));
    buildDatabase(shop, [&](DbDatabase &db) {
        run(db, QStringLiteral("UPDATE BasicInf SET Starttime = 8"));
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls, UsrPassword) VALUES ('001', '山田', "
                           "'在職', '1111')"));
        db.closeDataSets();
        // The backup is taken between the two inserts: it holds 001 only, while the live database
        // has 001 and 002. The length of the employee list therefore tells which data the terminal
        // shows, 2 before the restore and 1 after.
        db.backup(file, QStringLiteral("test"), db.tableNames(), 1);
        run(db,
            QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls, UsrPassword) VALUES ('002', '佐藤', "
                           "'在職', '2222')"));
    });
    writeSettings([&](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), shop);
        ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 1);
    });
    start();
    auto *clock = dynamic_cast<TfmTimeClock *>(fmTimeClock);
    ASSERT_NE(clock, nullptr);
    auto *employees = clock->findChild<QListWidget *>(QStringLiteral("DBLookupListBox1"));
    ASSERT_TRUE(employees);
    ASSERT_EQ(employees->count(), 2);

    ASSERT_TRUE(m_server->restart());
    {
        // The other PC exists only in this block, so its session is gone before the punch.
        OtherPc other(shop);
        other.locks->close();
        other.db->runAlone(
            [&] { other.db->restore(file, DbDatabase::backupInfo(file).tables, {}, ProgramTableLayout); });
    }
    chooseModeOn(clock, 1);
    // 002 is still in the list on show but not in the restored data. The message must be the one
    // about the restore, not one about an unknown employee or a wrong password.
    EXPECT_FALSE(clock->Punch(TfmTimeClock::KeypadSource, QStringLiteral("002"), QStringLiteral("2222")));
    const QString told = DbDatabase::restoredElsewhereText();
    EXPECT_EQ(clock->pendingMessageText(), told);
    auto *line = clock->findChild<QLabel *>(QStringLiteral("CommentPanel"));
    ASSERT_TRUE(line);
    // The text on the line and the reloaded list may come only after Punch has returned, so the
    // test waits for both together.
    ASSERT_TRUE(waitUntil([&] { return line->text() == told && employees->count() == 1; }));
    EXPECT_EQ(fmTimeClock, clock);
    EXPECT_EQ(fmAMain->CurrentForm(), clock);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();

    chooseModeOn(clock, 1);
    EXPECT_TRUE(clock->Punch(TfmTimeClock::KeypadSource, QStringLiteral("001"), QStringLiteral("1111")));
    // Read straight from the server, not through the program's own session: the accepted punch is
    // stored for 001 with the fixed 10:30 in kstime.
    EXPECT_EQ(ServerDb::detail::adminValue(
                  QStringLiteral("SELECT code || ' ' || kstime FROM scheCard"), ServerDb::databaseFor(shop)),
        QStringLiteral("001 10:30"));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'|').toStdString();
}
