/*
 * Drives the grid's cell editor with simulated keys and mouse events, then compares the stored
 * cell text with what the editor shows, as the two may differ while typing. EditorGrid supplies a
 * shown, editable grid with the focus; column settings choose the data type and the button before
 * the editor opens. The middle tests cover the spin, list, ellipsis, check box and calendar
 * buttons, including which of press and release acts. The later ones send keys to whichever widget
 * has the focus, so a focus that strays shows up as text missing from a cell.
 */
#include "GridTestSupport.h"

#include "controls/MOInplaceCalender.h"
#include "controls/StrGridExEditor.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "support/ScriptedResponder.h"
#include "support/UserInput.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Types into the grid's current cell the way a user does: the first key on
// the grid opens the editor, the rest go to the editor.
void typeInto(TStrGridEx *g, const QString &keys)
{
    // With no keys nothing would open the editor, and the check on EditorMode would fail.
    if (keys.isEmpty())
        return;
    // QTest sends keys to the widget it is given, so the first goes to the grid and the rest have
    // to be addressed to the editor. A failed ASSERT here leaves only this helper; the calling
    // test runs on.
    QTest::keyClicks(g, keys.left(1));
    ASSERT_TRUE(g->EditorMode());
    QTest::keyClicks(g->InplaceEditor(), keys.mid(1));
}

// A shown grid made editable and focused. The editor is fetched from the grid at each use, and the
// button positions are in the editor's own coordinates, which is what the mouse calls on it
// expect.
struct EditorGrid : ShownGrid
{
    explicit EditorGrid(QSize size = QSize(420, 260), QPoint at = QPoint(10, 10))
        : ShownGrid(size, at)
    {
        // goEditing is added to the options already set, so the grid's other behaviour stays as it
        // was.
        grid->setOptions(grid->Options() | goEditing);
        grid->setFocus();
    }
    TInplaceEdit3D *editor() const { return grid->InplaceEditor(); }
    void openEditorOn(int col, int row)
    {
        grid->setCol(col);
        grid->setRow(row);
        grid->ShowEditor();
    }
    QPoint buttonCentre() const { return editor()->ButtonRect().center(); }
    void clickButton() const { QTest::mouseClick(editor(), Qt::LeftButton, Qt::NoModifier, buttonCentre()); }
};

// One typing run with both results. They differ where the text is unfinished: "1." stays in the
// editor so that decimals can follow, while the cell already holds "1".
struct TypedCase {
    TInputDataType type;
    const char *typed;
    const char *cell;   // stored text
    const char *editor; // what the editor shows
};

} // namespace

TEST(EditorInplace, TypedTextIsCleanedByDataType)
{
    // Refused characters are missing from both columns: "+12" leaves "12", and the second point of
    // "1.2." is dropped. Of eleven nines typed, nine are kept. A lone "-" is stored as "-0" and a
    // fraction without its second part as "2/0", while the editor goes on showing what was typed.
    const TypedCase cases[] = {
        {dtInteger, "-", "-0", "-"},
        {dtInteger, "-5", "-5", "-5"},
        {dtInteger, "007", "7", "007"},
        {dtInteger, "+12", "12", "12"},
        {dtInteger, "12a", "12", "12"},
        {dtInteger, "99999999999", "999999999", "999999999"},
        {dtFloat, "-.5", "-0.5", "-.5"},
        {dtFloat, ".5", "0.5", ".5"},
        {dtFloat, "2.50", "2.5", "2.50"},
        {dtFloat, "1.", "1", "1."},
        {dtFloat, "1.2.", "1.2", "1.2"},
        {dtFloatStr, "2/", "2/0", "2/"},
        {dtFloatStr, "1.50/2", "1.5/2", "1.50/2"},
        {dtFloatStr, "/", "", ""},
        {dtFloatStr, "-", "-0", "-"},
        {dtString, "ab-", "ab-", "ab-"},
    };
    for (const TypedCase &c : cases) {
        EditorGrid s;
        s.grid->GridColumns()->GetItem(2)->setDataType(c.type);
        std::vector<QString> seen;
        s.grid->OnSetEditText = [&](TStrGridEx *, int, int, const QString &value) { seen.push_back(value); };
        // Only the column is set; the typing is expected in row 1, the row the new grid stands on.
        s.grid->setCol(2);
        typeInto(s.grid, QString::fromLatin1(c.typed));
        EXPECT_EQ(s.grid->Cells(2, 1), QString::fromLatin1(c.cell)) << c.typed;
        EXPECT_EQ(s.editor()->text(), QString::fromLatin1(c.editor)) << c.typed;
        // When no key is accepted, as with "/", there may be no notification at all, so an empty
        // list passes.
        if (!seen.empty()) {
            EXPECT_EQ(seen.back(), s.grid->Cells(2, 1)) << c.typed; // handlers see the normalised text
        }
    }
}

TEST(EditorInplace, RefusedKeystrokePutsCaretBack)
{
    EditorGrid s;
    s.grid->GridColumns()->GetItem(1)->setDataType(dtInteger);
    typeInto(s.grid, QStringLiteral("12"));
    // The caret now stands at 1 rather than at the end, so putting it back after the refused "x"
    // can be told from simply moving it to 2.
    QTest::keyClick(s.editor(), Qt::Key_Left); // caret between 1 and 2
    QTest::keyClicks(s.editor(), QStringLiteral("x"));
    EXPECT_EQ(s.editor()->text(), QStringLiteral("12"));
    EXPECT_EQ(s.editor()->cursorPosition(), 1);
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("12"));
    // Leaving the editor keeps the cell; a column that may not be edited takes no typing.
    QTest::keyClick(s.editor(), Qt::Key_Down);
    EXPECT_FALSE(s.grid->EditorMode());
    EXPECT_EQ(s.grid->Row(), 2);
    s.grid->GridColumns()->GetItem(1)->setCanEdit(false);
    // The locked column still takes text set by the program. The key typed next opens the editor
    // but must leave the "5" alone.
    s.grid->setCells(1, 2, QStringLiteral("5"));
    QTest::keyClicks(s.grid, QStringLiteral("7"));
    EXPECT_TRUE(s.grid->EditorMode());
    EXPECT_EQ(s.grid->Cells(1, 2), QStringLiteral("5"));
}

TEST(EditorInplace, SpinButtons)
{
    struct Case {
        int minValue, maxValue;
        const char *start;
        bool up;
        const char *result;
    };
    // 10 stays at its maximum. An empty cell counts as 0, and the step down to -1 is held at the
    // minimum 0. Equal bounds mean no limit, so 0 goes down to -1. Text that is not a number stays
    // unchanged.
    const Case cases[] = {
        {0, 10, "10", true, "10"}, {0, 10, "", false, "0"},   {0, 0, "0", false, "-1"},
        {0, 0, "abc", true, "abc"}, {-5, 5, "4", true, "5"},  {0, 10, "3", false, "2"},
    };
    for (const Case &c : cases) {
        EditorGrid s;
        TGridColumn *column = s.grid->GridColumns()->GetItem(1);
        column->setButtonStyle(cbsSpin);
        column->setDataType(dtString); // lets "abc" stand in the cell
        // The maximum comes before the minimum here, the reverse of the order in Case.
        column->setSpinButtonOption({1, c.maxValue, c.minValue});
        s.grid->setCells(1, 1, QString::fromLatin1(c.start));
        s.openEditorOn(1, 1);
        ASSERT_TRUE(s.editor()->SpinButton());
        ASSERT_TRUE(s.editor()->SpinButton()->isVisible());
        QWidget *button = c.up ? static_cast<QWidget *>(s.editor()->SpinButton()->upButton())
                               : static_cast<QWidget *>(s.editor()->SpinButton()->downButton());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(s.grid->Cells(1, 1), QString::fromLatin1(c.result)) << c.start << (c.up ? " up" : " down");
    }
}

TEST(EditorInplace, HeldSpinButtonStopsRepeatingWhenAHandlerFails)
{
    ScriptedResponder responder;
    // The failing handler leads to a message; the answer is prepared beforehand so that the
    // message does not wait for a user.
    responder.answer(Dialogs::mrOk);
    EditorGrid s;
    s.grid->GridColumns()->GetItem(1)->setButtonStyle(cbsSpin);
    s.grid->setCells(1, 1, QStringLiteral("3"));
    s.openEditorOn(1, 1);
    int calls = 0;
    s.grid->OnSetEditText = [&calls](TStrGridEx *, int, int, const QString &) {
        ++calls;
        throw EDatabaseError(QStringLiteral("更新できません"));
    };
    QAbstractButton *up = s.editor()->SpinButton()->upButton();
    // Pressed without a release, so the button's own repeat does the stepping.
    QTest::mousePress(up, Qt::LeftButton);
    // The first repeat fails and lifts the button, which ends the repeats:
    // a button still held after that would go on failing.
    ASSERT_TRUE(QTest::qWaitFor([up] { return !up->isDown(); }, 30000));
    // A single call means that no second repeat followed the one that failed.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(responder.shownTexts(), QStringList{QStringLiteral("更新できません")});
    QTest::mouseRelease(up, Qt::LeftButton);
    // calls is destroyed before s, so the handler that refers to it is removed while both still
    // exist.
    s.grid->OnSetEditText = nullptr;
}

TEST(EditorInplace, ListDropsDownAndPicks)
{
    EditorGrid s;
    TGridColumn *column = s.grid->GridColumns()->GetItem(1);
    column->setButtonStyle(cbsList);
    column->setListStrings({QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("名古屋")});
    std::vector<QString> clicked;
    s.grid->OnListBoxClick = [&](TStrGridEx *, int, int, QString &str) { clicked.push_back(str); };
    // A text that is not in the list: opening the list must leave it in the cell until an item is
    // picked.
    s.grid->setCells(1, 1, QStringLiteral("札幌"));
    s.openEditorOn(1, 1);

    // Press and release are sent separately because the list opens on the press, and the release
    // that follows must not close it again.
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    TPopListBox *list = s.editor()->PickList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(s.editor()->ListVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isWindow());
    EXPECT_EQ(list->currentRow(), -1); // the current text is not preselected
    // Three items take the height of four: the list is one item height taller than the rows it
    // shows.
    EXPECT_EQ(list->height(), 4 * list->ItemHeight());
    EXPECT_EQ(list->x(), s.editor()->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(list->y(), s.editor()->mapToGlobal(QPoint(0, s.editor()->height())).y());
    EXPECT_TRUE(s.editor()->hasFocus()); // the list does not take the focus
    QTest::mouseRelease(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    EXPECT_TRUE(s.editor()->ListVisible()); // the list opens on the press and stays

    // Item rectangles are relative to the list's viewport, so the click goes there and not to the
    // list itself.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_FALSE(s.editor()->ListVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("大阪"));
    EXPECT_EQ(s.editor()->text(), QStringLiteral("大阪"));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], QStringLiteral("大阪"));

    // A press on the button while open closes without a choice.
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    QTest::mouseRelease(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    // The first press reopens the list and this second one closes it. The handler still runs, with
    // an empty text, so an empty text means that nothing was chosen and the cell keeps its value.
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    EXPECT_FALSE(s.editor()->ListVisible());
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[1], QString());
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("大阪"));
}

TEST(EditorInplace, ListHeightsAndOutsideClick)
{
    struct Case {
        int items;
        int dropDownCount;
        int heightInItems;
    };
    // The height is the number of rows shown plus one: 50 items are cut to the drop-down count of
    // 30 and give 31, and 5 items cut to 3 give 4. An empty list still gets one row, which makes
    // 2.
    const Case cases[] = {{0, 30, 2}, {50, 30, 31}, {5, 3, 4}};
    for (const Case &c : cases) {
        EditorGrid s;
        QWidget outside;
        outside.setGeometry(600, 10, 100, 100);
        outside.show();
        TGridColumn *column = s.grid->GridColumns()->GetItem(2);
        column->setButtonStyle(cbsDropList);
        column->setDropDownCount(c.dropDownCount);
        for (int i = 0; i < c.items; ++i)
            column->ListStrings().append(QStringLiteral("item %1").arg(i));
        int closes = 0;
        s.grid->OnListBoxClick = [&](TStrGridEx *, int, int, QString &) { ++closes; };
        s.grid->setCells(2, 1, QStringLiteral("keep"));
        s.openEditorOn(2, 1);
        // A drop list takes no typing, so its text can only come from the items.
        EXPECT_TRUE(s.editor()->isReadOnly());
        QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); // whole editor is the button
        ASSERT_TRUE(s.editor()->ListVisible());
        EXPECT_EQ(s.editor()->PickList()->height(), c.heightInItems * s.editor()->PickList()->ItemHeight());
        QTest::mouseRelease(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        // A click in another window closes the list as well; the handler hears of it once and the
        // cell keeps its text.
        QTest::mouseClick(&outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_FALSE(s.editor()->ListVisible()) << c.items;
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(s.grid->Cells(2, 1), QStringLiteral("keep"));
    }
}

TEST(EditorInplace, PopupsOpenAboveNearTheScreenBottom)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The grid starts 60 pixels above the bottom of the screen, which leaves no room for a popup
    // below the cell.
    EditorGrid s(QSize(300, 60), QPoint(10, screen.bottom() - 60));
    TGridColumn *list = s.grid->GridColumns()->GetItem(1);
    list->setButtonStyle(cbsList);
    list->setListStrings({QStringLiteral("a"), QStringLiteral("b")});
    s.grid->GridColumns()->GetItem(2)->setButtonStyle(cbsCalendar);
    s.openEditorOn(1, 1);
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    ASSERT_TRUE(s.editor()->ListVisible());
    const int editorTop = s.editor()->mapToGlobal(QPoint(0, 0)).y();
    // QRect's bottom is the last row inside the popup, so one more is the row where the editor
    // must begin: they touch without overlapping.
    EXPECT_EQ(s.editor()->PickList()->geometry().bottom() + 1, editorTop);
    s.editor()->closePopups();

    s.openEditorOn(2, 1);
    // A full click this time, since the calendar opens on the release, while the press alone was
    // enough for the list.
    s.clickButton();
    ASSERT_TRUE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.editor()->CalendarPopup()->geometry().bottom() + 1, s.editor()->mapToGlobal(QPoint(0, 0)).y());
    s.editor()->closePopups();
}

TEST(EditorInplace, EllipsisButtonFiresAndWritesBack)
{
    EditorGrid s;
    s.grid->GridColumns()->GetItem(3)->setButtonStyle(cbsEllipsis);
    s.grid->setCells(3, 2, QStringLiteral("before"));
    QString seen;
    // The handler gets the cell text by reference; what it leaves in str goes to the cell and the
    // editor.
    s.grid->OnEditButtonClick = [&](TStrGridEx *, int c, int r, QString &str) {
        seen = QStringLiteral("%1,%2:%3").arg(c).arg(r).arg(str);
        str = QStringLiteral("after");
    };
    s.openEditorOn(3, 2);
    // A press on the button that is released elsewhere does nothing.
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    // The point (2, 2) is in the text area, off the button, so the press is dropped and seen stays
    // empty.
    QTest::mouseRelease(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(seen.isEmpty());
    s.clickButton();
    EXPECT_EQ(seen, QStringLiteral("3,2:before"));
    EXPECT_EQ(s.grid->Cells(3, 2), QStringLiteral("after"));
    EXPECT_EQ(s.editor()->text(), QStringLiteral("after"));
    // The three dots are drawn on the button.
    const QImage img = s.editor()->grab().toImage();
    const QRect button = s.editor()->ButtonRect();
    int dark = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            dark += qGray(img.pixel(x, y)) < 60;
    // At least one dark pixel for each dot; the limit is low so that the size of the dots does not
    // matter.
    EXPECT_GE(dark, 3);
}

TEST(EditorInplace, CheckBoxEditorTogglesAndNotifiesFocus)
{
    EditorGrid s;
    s.grid->GridColumns()->GetItem(1)->setButtonStyle(cbsCheckBox);
    int focusIns = 0;
    QObject::connect(s.grid, &TStrGridEx::editorFocusIn, [&] { ++focusIns; });
    std::vector<bool> checks;
    s.grid->OnCheckCellClick = [&](TStrGridEx *, int, int, bool check) { checks.push_back(check); };
    s.openEditorOn(1, 1);
    EXPECT_GE(focusIns, 1);
    EXPECT_EQ(s.editor()->EditStyle(), TEditStyle::esCheckBox);
    EXPECT_EQ(s.editor()->text(), QString());
    QTest::mouseClick(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A checked cell is stored as "-1" and an unchecked one as "0"; the empty cell at the start
    // counts as unchecked.
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("-1"));
    EXPECT_TRUE(s.editor()->Checked());
    QTest::mouseClick(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("0"));
    EXPECT_EQ(checks, (std::vector<bool>{true, false}));
    // The check box editor shows an empty text, so hiding it must not write that text over the "0"
    // in the cell.
    s.grid->HideEditor();
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("0"));
}

// Fixes today at 2024/05/20 for the calendar tests. The clock is shared by the whole program, so
// TearDown resets it; googletest runs TearDown even after a failed ASSERT in the test body.
class EditorCalendar : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0))); }
    void TearDown() override { Clock::reset(); }
};

TEST_F(EditorCalendar, PickStepAndToday)
{
    EditorGrid s;
    s.grid->GridColumns()->GetItem(2)->setButtonStyle(cbsCalendar);
    s.grid->setCells(2, 1, QStringLiteral("2024/03/15"));
    s.openEditorOn(2, 1);
    EXPECT_EQ(s.editor()->text(), QStringLiteral("2024/03/15"));

    // The calendar opens on the release over the button.
    QTest::mousePress(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    EXPECT_FALSE(s.editor()->CalendarVisible());
    QTest::mouseRelease(s.editor(), Qt::LeftButton, Qt::NoModifier, s.buttonCentre());
    ASSERT_TRUE(s.editor()->CalendarVisible());
    TMOPopupPanel *popup = s.editor()->CalendarPopup();
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->size(), QSize(162, 142));
    EXPECT_TRUE(s.editor()->hasFocus());
    TMOInplaceCalender *cal = s.editor()->Calendar();
    EXPECT_EQ(cal->Date(), QDate(2024, 3, 15));
    EXPECT_EQ(s.editor()->MonthLabel()->text(), QStringLiteral("2024年3月"));
    EXPECT_EQ(s.editor()->StatusPanel()->text(), QStringLiteral("今日: 2024/05/20"));

    // The step buttons are addressed by index: 0 is the previous year, 2 the next month and 3 the
    // next year. A step changes the shown date and keeps the day, here the 15th.
    QTest::mouseClick(s.editor()->StepButton(2), Qt::LeftButton); // next month
    EXPECT_EQ(cal->Date(), QDate(2024, 4, 15));
    EXPECT_EQ(s.editor()->MonthLabel()->text(), QStringLiteral("2024年4月"));
    QTest::mouseClick(s.editor()->StepButton(0), Qt::LeftButton); // previous year
    EXPECT_EQ(cal->Date(), QDate(2023, 4, 15));

    // Choosing today moves the calendar but leaves it open; the pick below needs it still on
    // screen.
    QTest::mouseClick(s.editor()->StatusPanel(), Qt::LeftButton);
    EXPECT_EQ(cal->Date(), QDate(2024, 5, 20));
    EXPECT_EQ(s.editor()->MonthLabel()->text(), QStringLiteral("2024年5月"));

    // Picking the 7th closes the popup and writes the date.
    int c = -1, r = -1;
    // The day is looked up by its exact text, so "17" and "27" do not match. The search skips row
    // 0 and stops after the first row with a hit.
    for (int row = 1; row < 7 && c < 0; ++row)
        for (int col = 0; col < 7; ++col)
            if (cal->GetCellText(col, row) == QLatin1String("7")) {
                c = col;
                r = row;
            }
    ASSERT_GE(c, 0);
    QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, cal->CellRect(c, r).center());
    EXPECT_FALSE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.grid->Cells(2, 1), QStringLiteral("2024/05/07"));
    EXPECT_EQ(s.editor()->text(), QStringLiteral("2024/05/07"));
}

TEST_F(EditorCalendar, OutsideClickStillWritesAndEmptyDates)
{
    EditorGrid s;
    QWidget outside;
    outside.setGeometry(600, 300, 100, 100);
    outside.show();
    TGridColumn *column = s.grid->GridColumns()->GetItem(1);
    column->setButtonStyle(cbsCalendar);
    column->setDateFormat(dtLong);
    s.openEditorOn(1, 1);
    // The editor shows the blanks and date signs of its mask, while the cell stays really empty;
    // the mask must never be stored as text.
    EXPECT_EQ(s.editor()->editText(), QStringLiteral("    年  月  日"));
    EXPECT_EQ(s.grid->Cells(1, 1), QString());
    s.clickButton();
    ASSERT_TRUE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.editor()->Calendar()->Date(), QDate(2024, 5, 20)); // empty cell: today
    QTest::mouseClick(s.editor()->StepButton(3), Qt::LeftButton); // next year
    // No day was picked, yet closing writes the date reached by stepping, 2025/05/20. This differs
    // from the list, where an outside click leaves the cell as it was.
    QTest::mouseClick(&outside, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("2025年05月20日"));

    // Clearing the date in the editor stores an empty text.
    s.editor()->setFocus();
    s.editor()->selectAll();
    // Deleting everything takes out the digits and leaves the mask's own signs standing.
    QTest::keyClick(s.editor(), Qt::Key_Backspace);
    EXPECT_EQ(s.editor()->editText(), QStringLiteral("    年  月  日"));
    EXPECT_EQ(s.grid->Cells(1, 1), QString());
}

TEST_F(EditorCalendar, ShortDateEditorMaskAndTyping)
{
    EditorGrid s;
    s.grid->GridColumns()->GetItem(3)->setButtonStyle(cbsCalendar);
    s.openEditorOn(3, 2);
    EXPECT_EQ(s.editor()->editText(), QStringLiteral("    /  /  "));
    // Typing has to begin at the first blank of the year. The eight digits then fill the mask past
    // the slashes: 2024, 01, 01.
    s.editor()->setCursorPosition(0);
    QTest::keyClicks(s.editor(), QStringLiteral("20240101"));
    EXPECT_EQ(s.grid->Cells(3, 2), QStringLiteral("2024/01/01"));
    s.clickButton();
    ASSERT_TRUE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.editor()->Calendar()->Date(), QDate(2024, 5, 20)); // the editor's date, not the typed text
    // Closing writes the calendar's date, so the typed 2024/01/01 is replaced by 2024/05/20.
    QTest::mouseClick(s.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); // any release on the editor closes
    EXPECT_FALSE(s.editor()->CalendarVisible());
    EXPECT_EQ(s.grid->Cells(3, 2), QStringLiteral("2024/05/20"));
}

// ---------------------------------------------------------------------------
// Typing that must not get lost: keys go to whatever has the focus.

// When the editor closed while it had the focus, the focus went on to the
// control after it in the window's chain (here a box made after the editor)
// before the grid took it back: a date box there asked about pending edits,
// and the keys typed next went astray.
TEST(EditorInplace, TabEnterAndClicksKeepTheFocusInTheGrid)
{
    // Set from focusChanged, so that even a short visit of the focus to the box is noticed; a look
    // at the focus at the end would miss it.
    bool boxEntered = false;
    EditorGrid s;
    // Opening and hiding the editor once makes sure it exists before the box is created, which
    // puts the box after it in the focus chain.
    s.openEditorOn(1, 1);
    s.grid->HideEditor();
    auto *box = new QLineEdit(s.window.get());
    box->setGeometry(0, 200, 80, 20);
    box->show();
    s.grid->setOptions(s.grid->Options() | goTabs);
    QObject::connect(qApp, &QApplication::focusChanged, box,
        [&](QWidget *, QWidget *now) { boxEntered = boxEntered || now == box; });
    s.click(1, 1);
    keysToFocus(QStringLiteral("12"));
    // Tab takes "12" into its cell and moves on to column 2, where the next keys must open the
    // editor again without a click.
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("34"));
    keyToFocus(Qt::Key_Return);
    s.click(1, 2);
    keysToFocus(QStringLiteral("56"));
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("12"));
    EXPECT_EQ(s.grid->Cells(2, 1), QStringLiteral("34"));
    EXPECT_EQ(s.grid->Cells(1, 2), QStringLiteral("56"));
    EXPECT_FALSE(boxEntered);
    EXPECT_EQ(QApplication::focusWidget(), s.grid);
}

// Tab passes over the columns that take no typing; Shift+Tab too.
TEST(EditorInplace, TabPassesOverColumnsThatTakeNoTyping)
{
    EditorGrid s;
    // Columns 2 and 3 are locked between 1 and 4, so one Tab has to pass over two neighbours at
    // once, and the way back does the same.
    s.grid->setColCount(6);
    s.grid->setOptions(s.grid->Options() | goTabs);
    s.grid->GridColumns()->GetItem(2)->setCanEdit(false);
    s.grid->GridColumns()->GetItem(3)->setCanEdit(false);
    s.click(1, 1);
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(s.grid->Col(), 4);
    keyToFocus(Qt::Key_Backtab);
    EXPECT_EQ(s.grid->Col(), 1);
}

TEST(EditorInplace, RefusedKeystrokeSaysWhatTheCellTakes)
{
    const struct
    {
        TInputDataType type;
        const char *typed;
        const char *kept;
        const char *said;
    } cases[] = {{dtInteger, "12a", "12", "整数を入力してください。"},
        {dtFloat, "1.5x", "1.5", "数値を入力してください。"}, {dtFloatStr, "/", "", "数値を入力してください。"}};
    for (const auto &c : cases) {
        EditorGrid s;
        // The tooltip belongs to the whole application. One left from the case before would make
        // the visibility check pass without a new message.
        QToolTip::hideText();
        s.grid->GridColumns()->GetItem(1)->setDataType(c.type);
        typeInto(s.grid, QString::fromLatin1(c.typed));
        EXPECT_EQ(s.grid->Cells(1, 1), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_TRUE(QToolTip::isVisible()) << c.typed;
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.said)) << c.typed;
        // The editor keeps the keyboard: typing goes on.
        EXPECT_EQ(QApplication::focusWidget(), s.editor()) << c.typed;
    }
    QToolTip::hideText();
}

// A text wider than a narrow cell shows whole while it is typed, also in
// the last column at the grid's edge.
TEST(EditorInplace, ALongTextShowsWholeInANarrowCell)
{
    EditorGrid s(QSize(200, 120));
    s.grid->setColCount(5);
    for (int c = 1; c < 5; ++c)
        s.grid->setColWidths(c, 27);
    // Column 1 has room to its right, while column 4 is the last one, where a widened editor could
    // run past the grid.
    for (int col : {1, 4}) {
        s.grid->setCol(col);
        typeInto(s.grid, QStringLiteral("123456"));
        TInplaceEdit3D *editor = s.editor();
        editor->grab(); // painted as on the screen, scrolled to its caret
        // The point just inside the left margin maps to caret position 0 only if the start of the
        // text is in view and not scrolled away.
        EXPECT_EQ(editor->cursorPositionAt(QPoint(editor->textMargins().left() + 3, editor->height() / 2)), 0) << col;
        EXPECT_LE(editor->geometry().right(), s.grid->viewport()->width()) << col;
        EXPECT_EQ(editor->y(), s.grid->CellRect(col, 1).y()) << col;
        keyToFocus(Qt::Key_Return);
        EXPECT_EQ(s.grid->Cells(col, 1), QStringLiteral("123456")) << col;
    }
}

// A grid's own menu acts on the current row: a right-click makes the row
// under the pointer current first. A read-only editor's menu is the grid's
// too, not one offering only copying.
TEST(EditorInplace, RightClickMenuActsOnThePointedRow)
{
    EditorGrid s;
    s.grid->setRowCount(6);
    // Under this policy Qt turns a right-click into the customContextMenuRequested signal instead
    // of opening a menu itself.
    s.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    std::vector<int> menuRows;
    // The row is noted at the moment the signal arrives, so the row must have changed before the
    // menu is asked for, not after.
    QObject::connect(s.grid, &QWidget::customContextMenuRequested, s.grid,
        [&](const QPoint &) { menuRows.push_back(s.grid->Row()); });
    // Row 4 refuses selection; the right-click there must then add nothing to menuRows.
    s.grid->OnSelectCell = [](TStrGridEx *, int, int row, bool &can) { can = row != 4; };
    s.click(2, 1);
    rightClick(s.grid->viewport(), s.centreOf(2, 3));
    rightClick(s.grid->viewport(), s.centreOf(0, 2)); // the fixed column: the row, the current column
    EXPECT_EQ(s.grid->Col(), 2);
    rightClick(s.grid->viewport(), s.centreOf(2, 4)); // refused: no menu for the wrong row
    EXPECT_EQ(menuRows, (std::vector<int> {3, 2}));

    // A locked column makes the editor read-only; a right-click on it must reach the grid's
    // handler, which adds row 1.
    s.grid->GridColumns()->GetItem(1)->setCanEdit(false);
    s.openEditorOn(1, 1);
    ASSERT_TRUE(s.editor()->isReadOnly());
    rightClick(s.editor(), QPoint(5, 5));
    EXPECT_EQ(menuRows, (std::vector<int> {3, 2, 1}));
    // An open popup here would be the line edit's own menu.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// An editor that is always shown follows the current cell with the focus.
TEST(EditorInplace, AnAlwaysShownEditorMovesWithTheCell)
{
    EditorGrid s;
    s.grid->setOptions(s.grid->Options() | goAlwaysShowEditor);
    s.click(1, 1);
    ASSERT_TRUE(s.grid->EditorMode());
    keysToFocus(QStringLiteral("12"));
    // Down stores the text of row 1 and moves to row 2, but unlike an ordinary editor this one
    // stays open, keeps the focus and takes its place over the new cell.
    keyToFocus(Qt::Key_Down);
    EXPECT_EQ(s.grid->Cells(1, 1), QStringLiteral("12"));
    EXPECT_TRUE(s.grid->EditorMode());
    EXPECT_EQ(QApplication::focusWidget(), s.editor());
    EXPECT_EQ(s.editor()->geometry().topLeft(), s.grid->CellRect(1, 2).topLeft());
    // No click or opening key comes in between: the keys go straight to the editor that moved
    // along.
    keysToFocus(QStringLiteral("34"));
    EXPECT_EQ(s.grid->Cells(1, 2), QStringLiteral("34"));
}
