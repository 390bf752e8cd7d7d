#include "StSpecFixture.h"

#include "attendance/AttendanceScreens.h"
#include "attendance/uTimeCard.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/WorkBandNotice.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "support/GridTyping.h"
#include "support/OtherPc.h"
#include "support/QuickDrag.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <iostream>

namespace {

const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

class StSpecEditTest : public SpecFixture
{
protected:
    static void press(
        TStrGridEx *g, int c, int r, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouseOnCell(g, QEvent::MouseButtonPress, c, r, b, b, mods);
    }
    static void move(TStrGridEx *g, int c, int r, Qt::MouseButtons held)
    {
        mouseOnCell(g, QEvent::MouseMove, c, r, Qt::NoButton, held);
    }
    static void release(TStrGridEx *g, int c, int r, Qt::MouseButton b = Qt::LeftButton)
    {
        mouseOnCell(g, QEvent::MouseButtonRelease, c, r, b, Qt::NoButton);
    }
    // A whole left drag along a row, from c1 to c2.
    static void drag(TStrGridEx *g, int r, int c1, int c2, int moveRow = -1)
    {
        press(g, c1, r);
        for (int c = c1 + 1; c <= c2; ++c)
            move(g, c, moveRow < 0 ? r : moveRow, Qt::LeftButton);
        release(g, c2, moveRow < 0 ? r : moveRow);
    }

    static int paletteRow(TfmStSpec *s, const QString &code)
    {
        for (int r = 0; r < s->WorkBtnPanel->RowCount(); ++r)
            if (s->WorkBtnPanel->Cells(2, r) == code)
                return r;
        return -1;
    }

    static QColor pixel(TStrGridEx *g, int x, int y)
    {
        const QImage image = g->viewport()->grab().toImage();
        return image.pixelColor(x, y);
    }

    static QImage image(TStrGridEx *g) { return g->viewport()->grab().toImage(); }

    static QColor colorOf(TColor c) { return toQColor(c); }
};

} // namespace

// ---------------------------------------------------------------------------
// Drawing

TEST_F(StSpecEditTest, TimeBarBandsSitAtTheirPixelRows)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001"));
    ASSERT_GE(a, 0);
    // Work mode with all posts: the plan band is the post's colour (レジ,
    // TagNo 3, colour 2), the actual band the actual-line colour (255), the
    // wish band the wish-line colour (blue).
    chooseItem(s->WSchItem, QStringLiteral("作業"));
    s->EditGrid2->setCells(12, a, QStringLiteral("80"));
    const QColor plan = colorOf(2);
    const QColor actual = colorOf(255);
    const QColor wish = colorOf(16711680);
    const QColor brk = colorOf(8421504);
    struct Case
    {
        int hope, jitu;
    };
    for (const Case &k : {Case {2, 2}, Case {0, 0}, Case {4, 1}, Case {1, 4}}) {
        SCOPED_TRACE(QStringLiteral("hope %1 jitu %2").arg(k.hope).arg(k.jitu).toStdString());
        s->HopeLineWidth = k.hope;
        s->JituLineWidth = k.jitu;
        const QRect rect = s->EditGrid2->CellRect(10, a);
        const int x = rect.left() + rect.width() / 2;
        const int t = rect.top();
        const QImage img = image(s->EditGrid2);
        const QColor column = colorOf(s->EditGrid2->GridColumns()->GetItem(10)->Color());
        for (int y = t; y < t + 20; ++y) {
            QColor expected = column;
            if (y >= t + 1 && y < t + 1 + k.jitu)
                expected = actual;
            if (y >= t + k.jitu + 2 && y < t + 18 - k.hope)
                expected = plan;
            if (y >= t + 19 - k.hope && y < t + 19)
                expected = wish;
            EXPECT_EQ(img.pixelColor(x, y), expected) << "y " << y - t;
        }
        // The break band starts one pixel lower.
        const QRect breakRect = s->EditGrid2->CellRect(12, a);
        const int bx = breakRect.left() + 1;
        EXPECT_NE(img.pixelColor(bx, t + k.jitu + 2), brk);
        EXPECT_EQ(img.pixelColor(bx, t + k.jitu + 3), brk);
    }

    // Belong mode: the row's belong colour; one chosen post greys the others.
    s->HopeLineWidth = 2;
    s->JituLineWidth = 2;
    const QRect rect = s->EditGrid2->CellRect(10, a);
    const QPoint band(rect.left() + 2, rect.top() + 8);
    chooseItem(s->WSchItem, QStringLiteral("所属"));
    EXPECT_EQ(image(s->EditGrid2).pixelColor(band), colorOf(255)); // ホール
    chooseItem(s->WSchItem, QStringLiteral("作業"));
    chooseItem(s->WorkItem, QStringLiteral("品出し"));
    EXPECT_EQ(image(s->EditGrid2).pixelColor(band), colorOf(0xDDDDDD));
    chooseItem(s->WorkItem, QStringLiteral("レジ"));
    EXPECT_EQ(image(s->EditGrid2).pixelColor(band), plan);
    // Code 70 (no post) is drawn black with all posts.
    chooseItem(s->WorkItem, QStringLiteral("<全作業>"));
    s->EditGrid2->setCells(10, a, QStringLiteral("70"));
    EXPECT_EQ(image(s->EditGrid2).pixelColor(band), colorOf(0));
}

TEST_F(StSpecEditTest, WishHatchMarkerLinesAndTimeClasses)
{
    m_display = {{QStringLiteral("HopeDiagCross"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001"));
    // The hatch: slots wished with 90 show the wish colour in a cross
    // pattern over the column colour.
    const QRect wished = s->EditGrid2->CellRect(8, a);
    const QImage img = image(s->EditGrid2);
    int hatched = 0;
    // Between the bands the hatch shows.
    for (int y : {wished.top(), wished.top() + 3, wished.top() + 16})
        for (int x = wished.left(); x <= wished.right(); ++x)
            if (img.pixelColor(x, y) == colorOf(16711680))
                ++hatched;
    EXPECT_GT(hatched, 0);
    s->HopeLineWidth = 0;
    const QImage plain = image(s->EditGrid2);
    int still = 0;
    for (int x = wished.left(); x <= wished.right(); ++x)
        if (plain.pixelColor(x, wished.top() + 1 + s->JituLineWidth) == colorOf(16711680))
            ++still;
    EXPECT_EQ(still, 0);
    s->HopeLineWidth = 2;

    // Marker lines: line 1 at 12:00 (slot 16) width 3, line 2 at 11:00
    // width 1, line 3 without a width, line 4 without an hour.
    const TColor green = 0x00FF00;
    const TColor blue = 0xFF0000;
    MarkerLines[1] = {12, int(green), 3, 16};
    MarkerLines[2] = {11, int(blue), 1, 12};
    MarkerLines[3] = {10, int(blue), 0, 8};
    MarkerLines[4] = {0, int(blue), 2, 0};
    const int empty = rowOf(s, QStringLiteral("E005"));
    const QImage lines = image(s->EditGrid2);
    const QRect before = s->EditGrid2->CellRect(15, empty);
    const int r = before.left() + before.width();
    const int y = before.top() + 10;
    EXPECT_EQ(lines.pixelColor(r - 1, y), colorOf(green));
    EXPECT_EQ(lines.pixelColor(r, y), colorOf(green));
    EXPECT_EQ(lines.pixelColor(r + 1, y), colorOf(green)); // the extra left line of slot 16
    EXPECT_NE(lines.pixelColor(r - 2, y), colorOf(green));
    const QRect second = s->EditGrid2->CellRect(11, empty);
    const int r2 = second.left() + second.width();
    EXPECT_EQ(lines.pixelColor(r2, y), colorOf(blue));
    EXPECT_NE(lines.pixelColor(r2 + 1, y), colorOf(blue));
    // No line at 10:00 (width 0) nor at slot 0 (hour 0).
    const QRect third = s->EditGrid2->CellRect(7, empty);
    EXPECT_NE(lines.pixelColor(third.left() + third.width(), y), colorOf(blue));
    const QRect first = s->EditGrid2->CellRect(0, empty);
    EXPECT_NE(lines.pixelColor(first.left(), y), colorOf(blue));
    MarkerLines = {};

    // The time-class strip.
    s->TimebarGrid2->setCells(0, 0, QStringLiteral("1"));
    s->TimebarGrid2->setCells(1, 0, QStringLiteral("3"));
    s->TimebarGrid2->setCells(2, 0, QStringLiteral("0"));
    const QImage strip = image(s->TimebarGrid2);
    auto at = [&](int c) { return strip.pixelColor(s->TimebarGrid2->CellRect(c, 0).center()); };
    EXPECT_EQ(at(0), colorOf(0xDFC220));
    EXPECT_EQ(at(1), colorOf(0x0080FF));
    EXPECT_EQ(at(2), colorOf(clWhite));
}

TEST_F(StSpecEditTest, PerPersonTodayIsInvertedAndLockedRowsAreMarked)
{
    m_display = {
        {QStringLiteral("Spec View"), QStringLiteral("1")}, {QStringLiteral("CellLockColor"), QStringLiteral("65280")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->ViewMode(), 1);
    chooseItem(s->EmpItem, QString::fromUtf8(QuotedName));
    int today = -1;
    for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
        if (s->RowDate(r) == QDate(2024, 5, 20))
            today = r;
    ASSERT_GE(today, 0);
    s->EditGrid1->setTopRow(today - 1);
    const QImage img = image(s->EditGrid1);
    // Monday: black background and white text for today, tint and black
    // text for the other days.
    const QRect cell = s->EditGrid1->CellRect(0, today);
    EXPECT_EQ(img.pixelColor(cell.left() + 1, cell.top() + 1), colorOf(clBlack));
    const QRect other = s->EditGrid1->CellRect(0, today + 1);
    const QColor tint = colorOf(BlendColor(150, clWhite, s->EditGrid1->FixBorderColor()));
    EXPECT_EQ(img.pixelColor(other.left() + 1, other.top() + 1), tint);
    int white = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            white += img.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 10);

    // A locked row: the corner triangle in the lock colour.
    (*s->rowData(today))[TMyData::RecogFlg] = QStringLiteral("True");
    const QRect pattern = s->EditGrid1->CellRect(2, today);
    EXPECT_EQ(image(s->EditGrid1).pixelColor(pattern.left() + 1, pattern.top() + 1), colorOf(65280));
}

TEST_F(StSpecEditTest, ChartScaleAndStepLines)
{
    m_display = {
        {QStringLiteral("ExcessChk"), QStringLiteral("1")}, {QStringLiteral("NumChartColor2"), QStringLiteral("255")}};
    buildShop([](DbDatabase &db) {
        // Standard staffing for special days (the shown Monday is one): 2
        // persons in hour 1.
        run(db,
            QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people, n1) "
                           "VALUES ('本店', 'ホール', '', 9, 50000, 6, 2)"));
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->GraphChk->click();
    s->CheckBox2->setChecked(true);
    s->CheckBox2Click();
    // Many persons in slot 4: the chart grows to 22 rows with two scales.
    for (int r = 0; r < s->EditGrid2->RowCount(); ++r)
        s->EditGrid2->setCells(4, r, QStringLiteral("3"));
    s->RecalcTotals();
    EXPECT_EQ(s->totalGrid2->Cells(1, 1), QStringLiteral("2"));
    ASSERT_EQ(s->StrGridEx1->RowCount(), 12);
    EXPECT_TRUE(s->LineCaption5->isVisibleTo(s) && s->LineCaption10->isVisibleTo(s));
    EXPECT_FALSE(s->LineCaption15->isVisibleTo(s));
    const int height = s->StrGridEx1->RowCount() * s->StrGridEx1->DefaultRowHeight();
    EXPECT_EQ(s->LineCaption5->y(), height - 25 - 6);
    const QImage img = image(s->StrGridEx1);
    // The standard line of hour 1 at 2 persons, 10 pixels above the bottom.
    const int w = s->StrGridEx1->DefaultColWidth() + 1;
    const int x = -1 + 4 * 1 * w + w * 2 + 2;
    EXPECT_EQ(img.pixelColor(x, height - 10), colorOf(255));
    // The required staff of the man-hour grid, drawn with "人時管理".
    s->Visitor->click();
    s->CheckBox1->setChecked(true);
    s->NinjiGrid2->setCells(2, 6, QStringLiteral("1"));
    const int x2 = -1 + 4 * 2 * w + w * 2 + 2;
    EXPECT_EQ(image(s->StrGridEx1).pixelColor(x2, height - 5), colorOf(0x008000));
    // The scale line at 5 persons in silver.
    const QRect slot = s->StrGridEx1->CellRect(9, 0);
    EXPECT_EQ(img.pixelColor(slot.left() + 1, height - 25), QColor(Qt::lightGray));
    EXPECT_EQ(img.pixelColor(slot.left() + 1, height - 50), QColor(Qt::gray));
}

// ---------------------------------------------------------------------------
// Mouse painting

// A quick drag, its moves further apart than a slot is wide, paints every
// slot it passes: no gap becomes a break, and the day's hours are those of
// the whole span. Either way and with either button.
TEST_F(StSpecEditTest, AQuickDragPaintsEverySlotItPasses)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int b = rowOf(s, QStringLiteral("E005")); // no plan
    ASSERT_GE(b, 0);
    s->WorkBtnPanel->FocusCell(1, paletteRow(s, QStringLiteral("3")));
    TStrGridEx *g = s->EditGrid2;
    const int step = g->ColWidths(8) + 2;
    // 10:00 to 15:00 with the day from 8:00.
    QuickDragAlongRow(g, b, 8, 27, step);
    for (int c = 8; c <= 27; ++c)
        EXPECT_EQ(g->Cells(c, b), QStringLiteral("3")) << c;
    // Start, end, break and the day's total.
    const QStringList day = {QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("0"), QStringLiteral("5")};
    for (int c = 0; c < day.size(); ++c)
        EXPECT_EQ(s->EditGrid3->Cells(c, b), day.at(c)) << c;

    // 12:00 to 13:00 taken out from right to left: the right press empties
    // its slot, the moves write "0".
    QuickDragAlongRow(g, b, 19, 16, step, Qt::RightButton);
    for (int c = 15; c <= 20; ++c)
        EXPECT_EQ(g->Cells(c, b), QStringList({"3", "0", "0", "0", "", "3"}).at(c - 15)) << c;
    EXPECT_EQ(s->EditGrid3->Cells(3, b), QStringLiteral("4"));
}

// A new shop's 就業時間 band is empty, so planned hours earn nothing by the
// hour: the first wage computed says so, and what to set in 基本情報; later
// rows and 賃金再計算 say nothing more. Painted, the band pays the hours.
TEST_F(StSpecEditTest, AnEmptyTimeBandIsNamedOnceWherePlannedWagesAreComputed)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET worksch=NULL")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E005"));
    const int b = rowOf(s, QStringLiteral("E002")); // 950 an hour
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    s->WorkBtnPanel->FocusCell(1, paletteRow(s, QStringLiteral("3")));
    m_responder->answer(Dialogs::mrOk);
    drag(s->EditGrid2, a, 4, 11);
    drag(s->EditGrid2, b, 4, 11);
    s->eCalc->trigger();
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(m_responder->shown().first().text, EmptyWorkBandText());
    EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Information);
    EXPECT_EQ(s->EditGrid3->Cells(3, b), QStringLiteral("2"));
    EXPECT_EQ(s->EditGrid3->Cells(4, b), QStringLiteral("0"));

    // The band painted in 基本情報 (every slot of the first class) pays.
    DbTable &basic = *dm1->tbBasicInf;
    basic.first();
    basic.edit();
    basic.fieldByName(QStringLiteral("worksch"))->setAsBytes(QByteArray(120, '\1'));
    basic.post();
    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    s->eCalc->trigger();
    EXPECT_EQ(m_responder->shown().size(), 1) << m_responder->lastText().toStdString();
    EXPECT_EQ(s->EditGrid3->Cells(4, b), QStringLiteral("1900"));
}

TEST_F(StSpecEditTest, LeftDragPaintsOnlyItsRowAndMouseUpRecomputes)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E005")); // no stored plan, no post
    const int b = rowOf(s, QStringLiteral("E002"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const int regi = paletteRow(s, QStringLiteral("3"));
    s->WorkBtnPanel->FocusCell(1, regi);
    // Slots 4 to 11 (9:00-11:00 with the day from 8:00), the pointer
    // wandering into another row.
    drag(s->EditGrid2, a, 4, 11, b);
    for (int c = 4; c <= 11; ++c)
        EXPECT_EQ(s->EditGrid2->Cells(c, a), QStringLiteral("3")) << c;
    EXPECT_EQ(s->EditGrid2->Cells(3, a), QString());
    EXPECT_EQ(s->EditGrid2->Cells(6, b), QString());
    EXPECT_EQ(s->rowData(a)->PlanSlots[4], 3);
    EXPECT_EQ(s->EditGrid3->Cells(0, a), QStringLiteral("9"));
    EXPECT_EQ(s->EditGrid3->Cells(1, a), QStringLiteral("11"));
    EXPECT_EQ(s->EditGrid3->Cells(3, a), QStringLiteral("2"));
    EXPECT_EQ(s->EditGrid1->Cells(4, a), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
    // The hour totals follow.
    // E001, E003 and E005 in hour 9.
    EXPECT_EQ(s->totalGrid2->Cells(1, 0), QStringLiteral("3"));
    EXPECT_FALSE(s->Painting);

    // Right click empties, a right drag writes "0"; both are no plan.
    press(s->EditGrid2, 11, a, Qt::RightButton);
    EXPECT_EQ(s->EditGrid2->Cells(11, a), QString());
    move(s->EditGrid2, 10, a, Qt::RightButton);
    move(s->EditGrid2, 9, a, Qt::RightButton);
    release(s->EditGrid2, 9, a, Qt::RightButton);
    EXPECT_EQ(s->EditGrid2->Cells(10, a), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid2->Cells(9, a), QStringLiteral("0"));
    EXPECT_EQ(s->EditGrid3->Cells(1, a), QStringLiteral("10.25"));
}

TEST_F(StSpecEditTest, CtrlPicksAndNoChoicePaintsEachRowsDefault)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001")); // post レジ (3), plan 4-39 with 3
    const int e = rowOf(s, QStringLiteral("E005")); // no post
    const int shelf = paletteRow(s, QStringLiteral("7"));
    s->WorkBtnPanel->FocusCell(1, shelf);
    // Ctrl+click on a painted cell: its code becomes the palette's choice.
    press(s->EditGrid2, 10, a, Qt::LeftButton, Qt::ControlModifier);
    release(s->EditGrid2, 10, a);
    EXPECT_EQ(s->WorkBtnPanel->Row(), paletteRow(s, QStringLiteral("3")));
    EXPECT_EQ(s->EditGrid2->Cells(10, a), QStringLiteral("3"));
    // Ctrl+click on an empty cell paints it with the choice.
    press(s->EditGrid2, 2, a, Qt::LeftButton, Qt::ControlModifier);
    release(s->EditGrid2, 2, a);
    EXPECT_EQ(s->EditGrid2->Cells(2, a), QStringLiteral("3"));

    // "<無指定>": each row its own default work, 70 without a post.
    s->WorkBtnPanel->FocusCell(1, 0);
    press(s->EditGrid2, 1, a);
    release(s->EditGrid2, 1, a);
    press(s->EditGrid2, 1, e);
    release(s->EditGrid2, 1, e);
    EXPECT_EQ(s->EditGrid2->Cells(1, a), QStringLiteral("3"));
    EXPECT_EQ(s->EditGrid2->Cells(1, e), QStringLiteral("70"));
}

TEST_F(StSpecEditTest, ThePalettesChoiceOutlivesAVisitToTheTimeCard)
{
    buildShop();
    registerAttendanceScreens();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int e = rowOf(s, QStringLiteral("E005"));
    const int regi = paletteRow(s, QStringLiteral("3"));
    ASSERT_GT(regi, 1);
    clickCell(s->WorkBtnPanel, 1, regi);
    ASSERT_EQ(s->WorkBtnPanel->Row(), regi);

    // A look at the actual times, then a punch typed into the time card and
    // saved there: the planned shifts are read again on the way back.
    QTest::mouseClick(s->Btn_Kin, Qt::LeftButton);
    action("eTimeCard")->trigger();
    auto *card = dynamic_cast<TfmTimeCard *>(fmTimeCard);
    ASSERT_TRUE(card);
    ASSERT_EQ(fmAMain->CurrentForm(), card);
    TStrGridEx *punches = card->TimeCardGrid;
    int day = -1;
    for (int r = 0; r < punches->RowCount() && day < 0; ++r)
        if (punches->Cells(0, r) == QStringLiteral("2024/05/20"))
            day = r;
    ASSERT_GE(day, 0);
    TypeIntoGridCell(punches, 4, day, QStringLiteral("1000"));
    punches->FocusCell(5, day);
    fmAMain->ePost->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(ViewFresh[ViewIndex::PlannedShift]);
    action("eShiftSpec")->trigger();
    QTest::mouseClick(s->Btn_Shift, Qt::LeftButton);

    EXPECT_EQ(s->WorkBtnPanel->Row(), regi);
    drag(s->EditGrid2, e, 40, 43);
    for (int c = 40; c <= 43; ++c)
        EXPECT_EQ(s->EditGrid2->Cells(c, e), QStringLiteral("3")) << c;
}

// A dialog of the screen that leaves the edit lock held (指定日貼付 closed
// without 実行) gives the window back with the focus in the date box: that
// is no entering the box and asks nothing; moving into it asks.
TEST_F(StSpecEditTest, FocusGivenBackToTheDateBoxAsksNothing)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->WorkBtnPanel->FocusCell(1, paletteRow(s, QStringLiteral("3")));
    drag(s->EditGrid2, rowOf(s, QStringLiteral("E005")), 4, 6);
    ASSERT_TRUE(HoldsEditLock(*dm1->tbTables));
    m_responder->clear();
    for (Qt::FocusReason back : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent in(QEvent::FocusIn, back);
        QApplication::sendEvent(s->SpecDaysPicker, &in);
    }
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    m_responder->answer(Dialogs::mrCancel);
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(s->SpecDaysPicker, &tab);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {QStringLiteral("編集中のデータを登録しますか？")});
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(StSpecEditTest, LockedRowsAndTheReadOnlySettingTakeNoPaint)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int e = rowOf(s, QStringLiteral("E005"));
    s->WorkBtnPanel->FocusCell(1, paletteRow(s, QStringLiteral("3")));
    (*s->rowData(e))[TMyData::RecogFlg] = QStringLiteral("True");
    drag(s->EditGrid2, e, 4, 6);
    EXPECT_EQ(s->EditGrid2->Cells(4, e), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    (*s->rowData(e))[TMyData::RecogFlg] = QStringLiteral("False");
    CurrentBasicInf.Lock_04 = true;
    drag(s->EditGrid2, e, 4, 6);
    EXPECT_EQ(s->EditGrid2->Cells(4, e), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    CurrentBasicInf.Lock_04 = false;
    // Painted and emptied again: an empty row without a stored row is no
    // change and takes no lock through the recomputation.
    s->RecalcRow(e);
    EXPECT_EQ(s->EditGrid1->Cells(4, e), QString());
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(StSpecEditTest, AViewShownReadOnlyTakesNoPaint)
{
    // The per-person view without an employee: the days are listed, and
    // nothing in them can be planned or saved.
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("1")}};
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職'")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->EditState(), 1);
    ASSERT_GT(s->EditGrid1->RowCount(), 1);
    s->WorkBtnPanel->FocusCell(1, 1); // the break
    drag(s->EditGrid2, 1, 4, 6);
    for (int c = 4; c <= 6; ++c)
        EXPECT_EQ(s->EditGrid2->Cells(c, 1), QString()) << c;
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_FALSE(s->Painting);
}

TEST_F(StSpecEditTest, ALockHeldElsewhereOrAnotherPcsSaveStopsThePaint)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int e = rowOf(s, QStringLiteral("E005"));
    s->WorkBtnPanel->FocusCell(1, paletteRow(s, QStringLiteral("3")));
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        m_responder->answer(Dialogs::mrOk);
        drag(s->EditGrid2, e, 4, 6);
        EXPECT_EQ(m_responder->lastText(), HeldText);
        EXPECT_EQ(s->EditGrid2->Cells(4, e), QString());
        EXPECT_EQ(s->EditGrid1->Cells(4, e), QString());

        // The other PC saves a plan for E005; this PC still has the old
        // lock row.
        Clock::setFixed(Clock::now().addSecs(60));
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            run(*other.db,
                QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch) "
                               "VALUES (?, 'E005', '遅番', 17, 26, 9, ?)"),
                {QDate(2024, 5, 20), slotBytes(36, 71, 7)});
        }));
    }
    m_responder->answer(Dialogs::mrYes);
    press(s->EditGrid2, 4, e);
    release(s->EditGrid2, 4, e);
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    // The other PC's rows are shown; nothing was painted.
    EXPECT_EQ(s->EditGrid1->Cells(2, e), QStringLiteral("遅番"));
    EXPECT_EQ(s->EditGrid2->Cells(36, e), QStringLiteral("7"));
    EXPECT_EQ(s->EditGrid2->Cells(4, e), QStringLiteral("0"));
    EXPECT_TRUE(s->ReloadNeeded);
    // Now the lock is free and current: the next paint takes it.
    press(s->EditGrid2, 4, e);
    release(s->EditGrid2, 4, e);
    EXPECT_EQ(s->EditGrid2->Cells(4, e), QStringLiteral("3"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(StSpecEditTest, NotesAndManHoursPutBackTheirTextWithoutTheLock)
{
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("INSERT INTO clsNotes (ID, Name, Color1) VALUES (1, '早退', 255)"));
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int a = rowOf(s, QStringLiteral("E001"));
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        m_responder->answer(Dialogs::mrOk);
        s->OldCellText = QStringLiteral("メモ");
        s->EditGrid3->SetEditText(10, a, QStringLiteral("メモ２"));
        EXPECT_EQ(s->EditGrid3->Cells(10, a), QStringLiteral("メモ"));
        EXPECT_EQ(s->EditGrid1->Cells(4, a), QString());
        m_responder->answer(Dialogs::mrOk);
        s->OldManHourText = QStringLiteral("120");
        s->NinjiGrid2->SetEditText(0, 2, QStringLiteral("130"));
        EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("120"));
        // The same text again asks nothing.
        const int shown = int(m_responder->shown().size());
        s->EditGrid3->SetEditText(10, a, QStringLiteral("メモ"));
        s->NinjiGrid2->SetEditText(0, 2, QStringLiteral("120"));
        EXPECT_EQ(int(m_responder->shown().size()), shown);
    }
    // Free again: a picked note takes the lock, its colour and the mark.
    s->OldCellText = QStringLiteral("メモ");
    s->EditGrid3ListBoxClick(10, a, QStringLiteral("早退"));
    EXPECT_EQ((*s->rowData(a))[TMyData::Note], QStringLiteral("早退"));
    EXPECT_EQ((*s->rowData(a))[TMyData::NoteRGB], QStringLiteral("255"));
    EXPECT_EQ(s->EditGrid1->Cells(4, a), QStringLiteral("*"));
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
}

TEST_F(StSpecEditTest, CopyTicksRowMovesAndScrollingInStep)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int rows = s->EditGrid1->RowCount();
    ASSERT_GE(rows, 4);
    auto ticks = [&] {
        QString out;
        for (int r = 0; r < rows; ++r)
            out += s->EditGrid1->Cells(6, r) == QStringLiteral("1") ? QLatin1Char('1') : QLatin1Char('.');
        return out;
    };
    press(s->EditGrid1, 1, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(ticks(), QStringLiteral(".1.."));
    press(s->EditGrid1, 1, 3, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(ticks(), QStringLiteral(".111"));
    press(s->EditGrid1, 1, 0);
    EXPECT_EQ(ticks(), QStringLiteral("...."));
    // Shift on the only ticked row: every row from the top down to it.
    press(s->EditGrid1, 1, 2, Qt::LeftButton, Qt::ControlModifier);
    press(s->EditGrid1, 1, 2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(ticks(), QStringLiteral("111."));

    // A row moved in the name grid moves in the other two with its object.
    const TMyData *first = s->rowData(0);
    const QString firstPlan = s->EditGrid2->Cells(4, 0);
    const QString firstStart = s->EditGrid3->Cells(0, 0);
    s->EditGrid1->MoveRow(0, 2);
    s->EditGrid1RowMoved(0, 2);
    EXPECT_EQ(s->rowData(2), first);
    EXPECT_EQ(s->EditGrid2->Cells(4, 2), firstPlan);
    EXPECT_EQ(s->EditGrid3->Cells(0, 2), firstStart);
    EXPECT_TRUE(s->EditGrid1->Options() & goRowMoving);

    // Scrolling: the hour totals carry the slot grids four columns an hour.
    s->totalGrid2->setLeftCol(3);
    EXPECT_EQ(s->CaptionGrid2->LeftCol(), 3);
    EXPECT_EQ(s->workGrid2->LeftCol(), 3);
    EXPECT_EQ(s->NinjiGrid2->LeftCol(), 3);
    EXPECT_EQ(s->EditGrid2->LeftCol(), 12);
    EXPECT_EQ(s->TimebarGrid2->LeftCol(), 12);
    EXPECT_EQ(s->StrGridEx1->LeftCol(), 12);
    s->workGrid2->setLeftCol(1);
    EXPECT_EQ(s->totalGrid2->LeftCol(), 1);
    EXPECT_EQ(s->EditGrid2->LeftCol(), 4);
    // Rows: one grid's top row moves the other two.
    s->EditGrid3->setTopRow(2);
    EXPECT_EQ(s->EditGrid1->TopRow(), s->EditGrid3->TopRow());
    EXPECT_EQ(s->EditGrid2->TopRow(), s->EditGrid3->TopRow());

    // The per-person view moves no rows.
    s->RadioButton2->click();
    EXPECT_FALSE(s->EditGrid1->Options() & goRowMoving);
}

TEST_F(StSpecEditTest, LackExcessAndHiddenWagesInTheFigures)
{
    m_display = {{QStringLiteral("ExcessChk"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // Planned 3 against 4 is lack (blue), against 2 excess (red).
    s->totalGrid2->setCells(0, 0, QStringLiteral("3"));
    s->totalGrid2->setCells(0, 1, QStringLiteral("4"));
    s->totalGrid2->setCells(1, 0, QStringLiteral("3"));
    s->totalGrid2->setCells(1, 1, QStringLiteral("2"));
    s->totalGrid2->setCells(2, 0, QStringLiteral("3"));
    s->totalGrid2->setCells(2, 1, QStringLiteral("3"));
    const QImage img = image(s->totalGrid2);
    auto count = [&](int c, auto test) {
        const QRect rect = s->totalGrid2->CellRect(c, 0);
        int n = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                n += test(img.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto blue = [](const QColor &p) { return p.blue() > 180 && p.red() < 80 && p.green() < 80; };
    auto red = [](const QColor &p) { return p.red() > 180 && p.blue() < 80 && p.green() < 80; };
    EXPECT_GT(count(0, blue), 0);
    EXPECT_EQ(count(0, red), 0);
    EXPECT_GT(count(1, red), 0);
    EXPECT_EQ(count(1, blue), 0);
    EXPECT_EQ(count(2, red) + count(2, blue), 0);

    // Hidden wages: a wage shows "---" instead of its figure, a wage of 0
    // shows nothing.
    const int a = rowOf(s, QStringLiteral("E001"));
    const int e = rowOf(s, QStringLiteral("E005"));
    auto cellImage = [&](int row) { return image(s->EditGrid3).copy(s->EditGrid3->CellRect(4, row)); };
    const QImage shown = cellImage(a);
    const QImage empty = cellImage(e);
    CurrentBasicInf.Lock_05 = true;
    const QImage hidden = cellImage(a);
    EXPECT_NE(hidden, shown);
    EXPECT_EQ(cellImage(e), empty);
    // "---" is centred: its ink starts well inside the cell.
    int firstInk = hidden.width();
    for (int x = 0; x < hidden.width(); ++x)
        for (int y = 0; y < hidden.height(); ++y)
            if (hidden.pixelColor(x, y).lightness() < 128)
                firstInk = qMin(firstInk, x);
    EXPECT_GT(firstInk, 2);
    EXPECT_LT(firstInk, hidden.width() / 2);
    CurrentBasicInf.Lock_05 = false;
}
