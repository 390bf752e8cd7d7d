/*
 * Drives the pattern chooser and the colour list with simulated clicks and keys, and checks both
 * how each dialog finishes and what it hands back. The chooser reports through two channels, its
 * dialog result and the global SelectedPatternName, so its cases go through one helper that resets
 * the name, shows the dialog, acts and hides it. The colour list is read back with Selected()
 * after it finishes. Both tests build the shop and call start() before touching the dialogs, which
 * are reached through global pointers.
 */
#include "StSpecFixture.h"

#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/db/DbQuery.h"
#include "shiftplan/uColorDlg.h"
#include "shiftplan/uSelectptn.h"

#include <QListWidget>
#include <QTest>

namespace {

// The cast in chooser() gives null if the global holds no TfmSelectptn, so the test asserts it
// once before the helpers dereference it.
class SelectptnTest : public SpecFixture
{
protected:
    static TfmSelectptn *chooser() { return dynamic_cast<TfmSelectptn *>(fmSelectptn); }

    // Shows the chooser as its callers do and returns its result once the
    // events in between have run.
    int runChooser(const std::function<void(TfmSelectptn &)> &act)
    {
        // A name left by the preceding run would otherwise pass for this run's answer, and the
        // cases expecting an empty name would fail.
        SelectedPatternName.clear();
        chooser()->setGeometry(100, 100, 160, 300);
        chooser()->show();
        QCoreApplication::processEvents();
        // -1 is neither Rejected (0) nor Accepted (1), so it means the dialog was still open when
        // the action and its events were done.
        int result = -1;
        QObject::connect(
            chooser(), &QDialog::finished, chooser(), [&](int r) { result = r; }, Qt::SingleShotConnection);
        act(*chooser());
        QCoreApplication::processEvents();
        chooser()->hide();
        return result;
    }

    // The rectangle's centre is used as a viewport position, so clicks must be sent to the grid's
    // viewport and not to the grid itself.
    QPoint cellCentre(int col, int row) { return chooser()->StrGridEx1->CellRect(col, row).center(); }
};

} // namespace

TEST_F(SelectptnTest, ChooserListsPatternsAndReturnsTheChosenName)
{
    buildShop();
    start();
    ASSERT_NE(chooser(), nullptr);
    ASSERT_NE(fmColorDlg, nullptr);
    EXPECT_EQ(chooser()->parent(), fmAMain);
    EXPECT_EQ(chooser()->windowTitle(), QStringLiteral("勤務パターン"));

    // An empty action just shows the dialog, which brings the grid up to date with the patterns.
    runChooser([](TfmSelectptn &) {});
    TStrGridEx *g = chooser()->StrGridEx1;
    // The clicks below rely on this order: row 0 is 早番, row 1 休み, row 2 遅番.
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("早番"));
    EXPECT_EQ(g->Cells(1, 0), QStringLiteral(" 9:00-18:00"));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("255"));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("65535"));
    EXPECT_EQ(g->Cells(1, 1), QString()); // a day off without times
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("17:00-26:00"));
    // The caller's bounds stay.
    EXPECT_EQ(chooser()->geometry().topLeft(), QPoint(100, 100));

    // Painted in the pattern's colours.
    const QImage image = g->viewport()->grab().toImage();
    const QRect cell = g->CellRect(0, 0);
    // 65535 is 0x00FFFF with red in the lowest byte: red 255, green 255, blue 0.
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), QColor(255, 255, 0)); // Color2 65535

    // With Later set, an end past midnight is shown as clock time: 26:00 becomes 26 - 24 = 2,
    // padded to " 2:00". The grid picks this up at the next showing.
    CurrentBasicInf.Later = true;
    EXPECT_EQ(runChooser([](TfmSelectptn &) {}), -1);
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("17:00- 2:00"));

    // A double click on the time column returns the name.
    EXPECT_EQ(runChooser([this](TfmSelectptn &c) {
        QTest::mouseClick(c.StrGridEx1->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 2));
        QTest::mouseDClick(c.StrGridEx1->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 2));
    }),
        QDialog::Accepted);
    EXPECT_EQ(SelectedPatternName, QStringLiteral("遅番"));

    // A plain click only selects; Ctrl with the left button chooses.
    EXPECT_EQ(runChooser([this](TfmSelectptn &c) {
        QTest::mouseClick(c.StrGridEx1->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 1));
    }),
        -1);
    // Empty together with -1 proves that the click neither closed the dialog nor set a name.
    EXPECT_EQ(SelectedPatternName, QString());
    EXPECT_EQ(runChooser([this](TfmSelectptn &c) {
        QTest::mouseClick(c.StrGridEx1->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(0, 1));
    }),
        QDialog::Accepted);
    EXPECT_EQ(SelectedPatternName, QStringLiteral("休み"));

    EXPECT_EQ(runChooser([](TfmSelectptn &c) { QTest::keyClick(c.StrGridEx1, Qt::Key_Escape); }), QDialog::Rejected);
    EXPECT_EQ(SelectedPatternName, QString());

    // Enter takes the row selected by the keyboard, as a list dialog does.
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        EXPECT_EQ(runChooser([enter](TfmSelectptn &c) {
            c.StrGridEx1->setFocus();
            // Starting from row 0, two Down keys reach row 2. The explicit start keeps the second
            // pass from depending on where the first one ended.
            c.StrGridEx1->setRow(0);
            QTest::keyClick(c.StrGridEx1, Qt::Key_Down);
            QTest::keyClick(c.StrGridEx1, Qt::Key_Down);
            QTest::keyClick(c.StrGridEx1, enter);
        }),
            QDialog::Accepted);
        EXPECT_EQ(SelectedPatternName, QStringLiteral("遅番"));
    }

    // With every pattern deleted, nothing of an earlier showing is offered.
    DbQuery del(dm1->dbDatabase1);
    del.setSqlText(QStringLiteral("DELETE FROM clsPattern"));
    del.execSql();
    runChooser([this](TfmSelectptn &c) {
        QTest::mouseDClick(c.StrGridEx1->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 0));
    });
    // All four columns of the first row must be blank, the two colour columns included.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g->Cells(c, 0), QString()) << c;
    EXPECT_EQ(SelectedPatternName, QString());
}

TEST_F(SelectptnTest, ColourListConfirmsEveryPick)
{
    buildShop();
    start();
    ASSERT_NE(fmColorDlg, nullptr);
    TfmColorDlg &d = *fmColorDlg;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("カラー"));
    d.setSelected(clRed);
    EXPECT_EQ(d.ColorListBox1->item(d.ColorListBox1->currentRow())->text(), QStringLiteral("Red"));

    struct Case
    {
        int row; // 0: the custom entry
        QColor dialog; // the colour dialog's answer; invalid: cancelled
        TColor expected;
    };
    // Row 3 is a listed colour and needs no colour dialog. Row 0 takes the dialog's answer, and
    // when that is cancelled the list still finishes as accepted, with black.
    const Case cases[] = {{3, QColor(), clGreen}, {0, QColor(10, 20, 30), RGB(10, 20, 30)}, {0, QColor(), clBlack}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // Yellow is none of the expected colours, so a pick that changed nothing would be noticed.
        d.setSelected(clYellow);
        if (c.row == 0)
            m_responder->answerColor(c.dialog);
        d.show();
        int result = -1;
        QObject::connect(
            &d, &QDialog::finished, &d, [&](int r) { result = r; }, Qt::SingleShotConnection);
        QListWidget *list = d.ColorListBox1;
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(c.row)).center());
        // No events are processed in between, so the dialog has to finish during the click itself.
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(d.Selected(), c.expected);
    }
    // A selection moved by the keys picks as a click does.
    {
        d.setSelected(clYellow);
        const int yellow = d.ColorListBox1->currentRow();
        // The expected colour is read from the row below yellow, so the check does not depend on
        // which colour is listed there.
        const TColor next = TColor(d.ColorListBox1->item(yellow + 1)->data(Qt::UserRole).toInt());
        d.show();
        int result = -1;
        QObject::connect(
            &d, &QDialog::finished, &d, [&](int r) { result = r; }, Qt::SingleShotConnection);
        QTest::keyClick(d.ColorListBox1, Qt::Key_Down);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(d.Selected(), next);
    }
    d.show();
    int result = -1;
    QObject::connect(
        &d, &QDialog::finished, &d, [&](int r) { result = r; }, Qt::SingleShotConnection);
    QTest::keyClick(d.ColorListBox1, Qt::Key_Escape);
    EXPECT_EQ(result, QDialog::Rejected);
    // Two answers were queued, one for each row 0 case; zero left shows that both were used.
    EXPECT_EQ(m_responder->pendingAnswers(), 0);
}
