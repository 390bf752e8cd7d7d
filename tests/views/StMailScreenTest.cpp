/*
 * Drives the shift mail screen through its own widgets and checks what the user sees: check marks,
 * counts, enabled buttons, stored texts and the report file. The fixture starts each test with
 * three recipients who have one planned shift each, and build() turns these into the mail rows
 * that the tests then click, count or drop. Rows exist only after a build, so tests about the
 * first state of the screen leave it out. BusyFlag, the ini settings and the current directory
 * reach beyond one widget, so a test that changes the flag or the directory puts it back itself.
 */
#include "StMailFixture.h"

#include "core/Globals.h"
#include "shell/uOption.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The planned shifts and the calls of build(Mon, Mon) share this one day, so each recipient has a
// shift inside the built range. The screen is also expected to open with it in both date fields.
const QDate Mon(2024, 5, 20);

} // namespace

class StMailScreenTest : public StMailFixture
{
protected:
    void SetUp() override
    {
        StMailFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the lines below would go on with a screen that may not have been set up.
        if (HasFatalFailure())
            return;
        for (int i = 1; i <= 3; ++i) {
            // The two fixed zeros give a three-digit code, 001 to 003, as long as i has a single
            // digit.
            const QString code = QStringLiteral("00%1").arg(i);
            addRecipient(code, QStringLiteral("社員%1").arg(i), QStringLiteral("e%1@example.com").arg(i));
            addPlanned(code, Mon, QStringLiteral("早番"), 9, 18, 8);
        }
    }

    void clickCheck(int row)
    {
        // visualRect() and the click both use viewport coordinates, so the centre of the cell
        // needs no mapping. The click goes to the viewport because that is the widget of an item
        // view that takes the mouse.
        TDBGridEx *g = screen->DBGridEx1;
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        // A row that is not there gives an invalid rectangle, whose centre would send the click to
        // some other place. The assertion ends this helper only; the calling test goes on.
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Red pixels in the check cell of the row.
    int redPixels(int row)
    {
        TDBGridEx *g = screen->DBGridEx1;
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        const QImage shot = g->viewport()->grab(cell).toImage();
        // Only pure red counts, so edge pixels blended with the background are left out. The
        // number therefore depends on how the mark is drawn, and the tests ask only whether it is
        // zero or more.
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    ++red;
        return red;
    }
};

TEST_F(StMailScreenTest, ShownFromTheMainWindowWithTodayAndWithoutRegisterCancelPrint)
{
    EXPECT_EQ(screen->tpSDate->date(), Mon);
    EXPECT_EQ(screen->tpEDate->date(), Mon);
    EXPECT_FALSE(fmAMain->ePost->isEnabled());
    EXPECT_FALSE(fmAMain->eCancel->isEnabled());
    EXPECT_FALSE(fmAMain->ePrint->isEnabled());
    EXPECT_FALSE(screen->eMailSend->isEnabled());
    EXPECT_FALSE(screen->eDiscont->isEnabled());
    EXPECT_EQ(screen->Subject->text(), QStringLiteral("○○店　勤務シフト　10/17～10/23"));
    EXPECT_EQ(screen->header->text(), QStringLiteral("確定シフト"));
    EXPECT_EQ(screen->footer->text(), QStringLiteral("○△人事部"));
    EXPECT_TRUE(screen->CheckBox2->isChecked());
    EXPECT_TRUE(screen->CheckBox3->isChecked());
    EXPECT_TRUE(screen->Gauge1->isHidden());
    // The counts have their bare captions until the first build.
    EXPECT_EQ(screen->GradLabel1->Caption(), QStringLiteral("作成数"));
    EXPECT_EQ(screen->GradLabel2->Caption(), QStringLiteral("対象数"));
    // Every column of the rows shows whole, "結果" the last.
    QApplication::processEvents();
    // Section 3 is the last column. Its left edge plus its width is the right edge of the whole
    // row, which must not pass the viewport, or the result would be cut off.
    const QHeaderView *columns = screen->DBGridEx1->horizontalHeader();
    EXPECT_LE(columns->sectionViewportPosition(3) + columns->sectionSize(3), screen->DBGridEx1->viewport()->width());
}

TEST_F(StMailScreenTest, CheckColumnClicksToggleRecountAndPaint)
{
    build(Mon, Mon);
    ASSERT_EQ(rows().size(), 3);
    EXPECT_TRUE(screen->eMailSend->isEnabled());
    // A freshly built row starts checked, which shows as red in its first cell. This is the state
    // the zero after the click is compared with.
    EXPECT_GT(redPixels(1), 0);

    clickCheck(1);
    EXPECT_FALSE(rows()[1].ck);
    EXPECT_EQ(screen->TargetCount, 2);
    EXPECT_EQ(screen->GradLabel2->Caption(), QStringLiteral("対象数=  2"));
    EXPECT_EQ(redPixels(1), 0);
    // The neighbouring row keeps its mark, so the click changed its own row and did not clear the
    // whole column.
    EXPECT_GT(redPixels(0), 0);
    // The box is drawn either way: black on white.
    {
        TDBGridEx *g = screen->DBGridEx1;
        const QRect cell = g->visualRect(g->model()->index(1, 0));
        const QImage shot = g->viewport()->grab(cell).toImage();
        // The box is 12 pixels square and centred in the cell. In a cell of 40 by 20 its corner is
        // at (14, 4), and 6 further each way is the middle of the box, (20, 10), which is white
        // once the mark is gone.
        const QPoint box((cell.width() - 12) / 2, (cell.height() - 12) / 2);
        EXPECT_EQ(shot.pixelColor(box), QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(box + QPoint(6, 6)), QColor(Qt::white));
    }

    // Row 1 is already off, so these two clicks take the count from 2 to 0. With no target left,
    // both the send and the stop button must be disabled.
    clickCheck(0);
    clickCheck(2);
    EXPECT_EQ(screen->TargetCount, 0);
    EXPECT_FALSE(screen->eMailSend->isEnabled());
    EXPECT_FALSE(screen->eDiscont->isEnabled());

    clickCheck(2);
    EXPECT_EQ(screen->TargetCount, 1);
    EXPECT_TRUE(screen->eMailSend->isEnabled());
    EXPECT_TRUE(screen->eDiscont->isEnabled());
    EXPECT_TRUE(rows()[2].ck);
    // A click elsewhere moves only.
    TDBGridEx *g = screen->DBGridEx1;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
    EXPECT_FALSE(rows()[0].ck);
    EXPECT_EQ(screen->TargetCount, 1);
}

TEST_F(StMailScreenTest, WorkLocksToolBarAndTabsAndHonoursBusyFlag)
{
    bool checked = false;
    // A timer of 0 fires as soon as events are processed, which happens inside build() because the
    // screen handles events while it works. The checks thus see the locked state from within the
    // run.
    QTimer::singleShot(0, screen, [&] {
        checked = true;
        EXPECT_TRUE(BusyFlag);
        EXPECT_FALSE(screen->eMailmaking->isEnabled());
        EXPECT_FALSE(screen->eProperty->isEnabled());
        EXPECT_FALSE(screen->PageControl1->tabBar()->isEnabled());
        EXPECT_FALSE(screen->Gauge1->isHidden());
        // The main window refuses another screen meanwhile.
        fmAMain->eCalendarExecute();
        EXPECT_EQ(fmAMain->CurrentForm(), screen);
    });
    build(Mon, Mon);
    // Without this line a build that never processed events would skip the checks in the timer and
    // the test would still pass.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(BusyFlag);
    EXPECT_TRUE(screen->eMailmaking->isEnabled());
    EXPECT_TRUE(screen->PageControl1->tabBar()->isEnabled());
    EXPECT_TRUE(screen->Gauge1->isHidden());

    // The flag is set by hand to stand for other work in progress. Recipient 009 would become a
    // fourth row if the build ran, and a sending would leave text in the report, so 3 rows and an
    // empty memo show that both were refused.
    BusyFlag = true;
    addRecipient(QStringLiteral("009"), QStringLiteral("新人"), QStringLiteral("new@example.com"));
    addPlanned(QStringLiteral("009"), Mon, QStringLiteral("早番"), 9, 18, 8);
    screen->eMailmaking->trigger();
    screen->eMailSend->trigger();
    BusyFlag = false;
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(screen->Memo1->toPlainText().isEmpty());
}

TEST_F(StMailScreenTest, MailTextsAreWrittenAfterBuildingAndOnClose)
{
    screen->Subject->setText(QStringLiteral("５月の勤務"));
    screen->header->setText(QStringLiteral("お知らせ"));
    screen->footer->setText(QStringLiteral("店長"));
    build(Mon, Mon);
    EXPECT_EQ(IniSettings->readString(QStringLiteral("SMTP"), QStringLiteral("Subject"), QString()),
        QStringLiteral("５月の勤務"));
    EXPECT_EQ(IniSettings->readString(QStringLiteral("SMTP"), QStringLiteral("Header"), QString()),
        QStringLiteral("お知らせ"));
    EXPECT_EQ(
        IniSettings->readString(QStringLiteral("SMTP"), QStringLiteral("Footer"), QString()), QStringLiteral("店長"));
    // The bodies must exist here, or their absence after closing would prove nothing.
    ASSERT_TRUE(membodyExists());

    // This change comes after the build has stored the texts, so only leaving the screen can write
    // it. Opening the calendar is what takes the screen away.
    screen->footer->setText(QStringLiteral("本部"));
    fmAMain->eCalendarExecute();
    ASSERT_NE(fmAMain->CurrentForm(), screen);
    EXPECT_EQ(
        IniSettings->readString(QStringLiteral("SMTP"), QStringLiteral("Footer"), QString()), QStringLiteral("本部"));
    // Closing drops the bodies; showing again reads the texts back.
    EXPECT_FALSE(membodyExists());
    fmAMain->eShiftMailExecute();
    ASSERT_EQ(fmAMain->CurrentForm(), screen);
    EXPECT_EQ(screen->footer->text(), QStringLiteral("本部"));
    // The rows went with the bodies, so there is nothing to send until the next build, although
    // the texts came back.
    EXPECT_EQ(rows().size(), 0);
    EXPECT_FALSE(screen->eMailSend->isEnabled());

    // Quitting the program while the screen is shown keeps what was typed.
    screen->Subject->setText(QStringLiteral("６月の勤務"));
    ASSERT_TRUE(fmAMain->close());
    EXPECT_EQ(IniSettings->readString(QStringLiteral("SMTP"), QStringLiteral("Subject"), QString()),
        QStringLiteral("６月の勤務"));
}

TEST_F(StMailScreenTest, ServerPropertiesOpenTheMailPageOfTheOptions)
{
    ASSERT_NE(fmOption, nullptr);
    int page = -1;
    // The runner stands in for the modal loop, so the trigger does not block. The page is read
    // while the dialog would be open; page stays -1 if the options were not the dialog that was
    // run.
    fmAMain->setModalRunner([&](QDialog *d) {
        if (d == fmOption)
            page = fmOption->PageControl1->currentIndex();
        return 0;
    });
    screen->eProperty->trigger();
    EXPECT_EQ(page, 4);
}

TEST_F(StMailScreenTest, ReportIsSavedToAndLoadedFromSmtpmailLog)
{
    QTemporaryDir dir;
    // The report is saved under a bare file name, so the current directory decides where it goes.
    // That directory belongs to the whole process and has to be set back for the tests that
    // follow.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    screen->PageControl1->setCurrentIndex(1);
    screen->Memo1->setPlainText(QStringLiteral("山田 : 成功 \n鈴木 : アドレス無し"));
    screen->ToolButton5->click();
    QFile saved(dir.filePath(QStringLiteral("smtpmail.log")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Saving turns each line end into CR LF, adds one after the last line and writes code page
    // 932. Loading takes the added one off again, so the memo shows the same text as before.
    EXPECT_EQ(Codec::fromCp932(saved.readAll()), QStringLiteral("山田 : 成功 \r\n鈴木 : アドレス無し\r\n"));
    saved.close();

    screen->Memo1->clear();
    screen->ToolButton6->click();
    EXPECT_EQ(screen->Memo1->toPlainText(), QStringLiteral("山田 : 成功 \n鈴木 : アドレス無し"));

    // A file that cannot be read or written says so and leaves the report.
    QFile::remove(saved.fileName());
    screen->ToolButton6->click();
    EXPECT_EQ(screen->Memo1->toPlainText(), QStringLiteral("山田 : 成功 \n鈴木 : アドレス無し"));
    // A directory of the same name cannot be opened as a file for writing, whatever rights the
    // user has. The log had to be removed first, or mkdir would fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("smtpmail.log")));
    screen->ToolButton5->click();
    EXPECT_EQ(screen->Memo1->toPlainText(), QStringLiteral("山田 : 成功 \n鈴木 : アドレス無し"));
    const QStringList shown = m_responder->shownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ファイル smtpmail.log を読み込めません。")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("ファイル smtpmail.log を保存できません。")));
    // This comes before the temporary directory is destroyed at the end of the test; Windows does
    // not remove a directory that is still current.
    QDir::setCurrent(old);
}

TEST_F(StMailScreenTest, TheCheckColumnShowsItsWholeCaption)
{
    TDBGridEx *g = screen->DBGridEx1;
    ASSERT_TRUE(g->isVisible());
    const QString caption = QStringLiteral("送信");
    // The caption has to fit in the title font and in the grid's own font, with 4 pixels to spare,
    // so the wider of the two sets the least width.
    for (const QFont &f : {g->TitleFont(), g->font()})
        EXPECT_GE(g->columnWidth(0), QFontMetrics(f).horizontalAdvance(caption) + 4);
}
