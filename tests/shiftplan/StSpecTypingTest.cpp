#include "StSpecFixture.h"

#include "controls/StrGridExEditor.h"
#include "core/EditLocks.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

namespace {

// Figures and dates typed on the planned-shift screen as a user types them:
// clicks on the cells, keys to whatever holds the focus.
class StSpecTypingTest : public SpecFixture
{
protected:
    TfmStSpec *openManHours()
    {
        buildShop();
        TfmStSpec *s = openScreen();
        if (!s)
            return nullptr;
        QApplication::setActiveWindow(fmAMain);
        s->Visitor->click();
        QApplication::processEvents();
        return s;
    }

    static void click(TStrGridEx *g, int c, int r)
    {
        const QRect rect = g->CellRect(c, r);
        ASSERT_FALSE(rect.isEmpty()) << c << "," << r;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
};

} // namespace

// Tab moves from hour to hour, Enter takes a figure and the next click
// another cell; the focus never wanders to the date box (which asks about
// the pending edit on entry) and no digit is lost.
TEST_F(StSpecTypingTest, ManHourFiguresTypedThroughTabEnterAndClicks)
{
    TfmStSpec *s = openManHours();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->NinjiGrid2;
    bool pickerEntered = false;
    QObject::connect(qApp, &QApplication::focusChanged, s,
        [&](QWidget *, QWidget *now) { pickerEntered = pickerEntered || now == s->SpecDaysPicker; });
    click(g, 1, 2);
    keysToFocus(QStringLiteral("150"));
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("160"));
    keyToFocus(Qt::Key_Return);
    click(g, 3, 4);
    keysToFocus(QStringLiteral("17"));
    keyToFocus(Qt::Key_Return);
    click(g, 2, 4);
    keysToFocus(QStringLiteral("12"));
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("150"));
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("160"));
    EXPECT_EQ(g->Cells(3, 4), QStringLiteral("17"));
    EXPECT_EQ(g->Cells(2, 4), QStringLiteral("12"));
    // The day's actual visitors follow the typed figures.
    EXPECT_EQ(s->NinjiGrid0->Cells(3, 2), QStringLiteral("29"));
    // At the last hour on view Tab goes on to the next typed row, past the
    // computed planned visitors; Shift+Tab comes back.
    const int last = g->LeftCol() + g->VisibleColCount() - 1;
    click(g, last, 2);
    keysToFocus(QStringLiteral("100"));
    keyToFocus(Qt::Key_Tab);
    keysToFocus(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(g->Cells(last, 2), QStringLiteral("100"));
    EXPECT_EQ(g->Cells(g->LeftCol(), 4), QStringLiteral("3"));
    EXPECT_EQ(g->Cells(g->LeftCol(), 3), QString());
    EXPECT_EQ(g->Col(), last);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_FALSE(pickerEntered);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 20));
    s->NinjiGrid2->HideEditor();
    m_responder->answer(Dialogs::mrNo);
}

// The computed rows (the forecasts, the planned and, unless typed by hand,
// the required staff) refuse a typed digit with the tip a refused keystroke
// gets, and Tab goes on along the row the user is in.
TEST_F(StSpecTypingTest, ComputedManHourRowsRefuseDigitsWithATipAndTabStaysInTheRow)
{
    TfmStSpec *s = openManHours();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->NinjiGrid2;
    const struct
    {
        int row;
        QString tip;
    } rows[] = {
        {1, QStringLiteral("予定は過去の実績の平均です。実績の行に入力してください。")},
        {3, QStringLiteral("予定は過去の実績の平均です。実績の行に入力してください。")},
        {5, QStringLiteral("予定人員は予定シフトから計算されます。")},
        {6, QStringLiteral("必要人員は基本情報の人時管理の設定から計算されます。")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        QToolTip::hideText();
        const int c = g->LeftCol() + 1;
        const QString before = g->Cells(c, r.row);
        click(g, c, r.row);
        keysToFocus(QStringLiteral("50"));
        EXPECT_EQ(g->Cells(c, r.row), before);
        EXPECT_FALSE(g->EditorMode());
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), r.tip);
        keyToFocus(Qt::Key_Tab);
        EXPECT_EQ(g->Row(), r.row);
        EXPECT_EQ(g->Col(), c + 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(g->Row(), r.row);
        EXPECT_EQ(g->Col(), c);
    }
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
}

// A five-digit amount shows whole while it is typed in its narrow hour cell.
TEST_F(StSpecTypingTest, AFiveDigitAmountShowsWholeWhileTyped)
{
    TfmStSpec *s = openManHours();
    ASSERT_NE(s, nullptr);
    TStrGridEx *g = s->NinjiGrid2;
    click(g, 4, 2);
    keysToFocus(QStringLiteral("12000"));
    TInplaceEdit3D *editor = g->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("12000"));
    // Painted as on the screen, the first digit sits at the editor's left
    // edge: nothing is scrolled away.
    editor->grab();
    EXPECT_EQ(editor->cursorPositionAt(QPoint(editor->textMargins().left() + 3, editor->height() / 2)), 0);
    keyToFocus(Qt::Key_Return);
    EXPECT_EQ(g->Cells(4, 2), QStringLiteral("12000"));
    m_responder->answer(Dialogs::mrNo);
}

// A digit typed after a plain click in the date box (the caret somewhere in
// its text, nothing selected) starts a whole typed date.
TEST_F(StSpecTypingTest, DatePickerTakesADateTypedAfterAPlainClick)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    QApplication::setActiveWindow(fmAMain);
    QLineEdit *text = s->SpecDaysPicker->findChild<QLineEdit *>();
    ASSERT_TRUE(text);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(text->width() / 3, text->height() / 2));
    ASSERT_FALSE(text->hasSelectedText());
    keysToFocus(QStringLiteral("2024/05/22"));
    keyToFocus(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 22));
    EXPECT_EQ(s->SpecDaysPicker->text(), QStringLiteral("2024/05/22 (水)"));
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
}
