// The terminal as the main window opens it: as the begin screen and by its
// action, with the punch log's headers following the window's toggle.
#include "shell/ShellFixture.h"

#include "attendance/uTimeClock.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>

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
    EXPECT_EQ(fmAMain->panelText(0), QStringLiteral("時間範囲：8:00～38:00 (*14:00)"));
    action("eTimeClockColumnHeaders")->trigger();
    EXPECT_TRUE(view->isHeaderHidden());

    // Another screen frees the terminal; its action makes a new one.
    QPointer<QWidget> first = clock;
    action("eCalendar")->trigger();
    EXPECT_EQ(fmTimeClock, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    action("eTimeClock")->trigger();
    ASSERT_NE(fmTimeClock, nullptr);
    EXPECT_TRUE(fmTimeClock->TimeRecorderView()->isHeaderHidden());
}
