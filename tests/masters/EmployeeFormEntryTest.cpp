// The employee form used with the keyboard as its user does: whole dates
// typed over the date boxes and the wage grid's start date, Tab through the
// wage row, and captions that show whole.
#include "EmployeeFixture.h"

#include "controls/LabelBtn.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

class EmployeeFormEntryTest : public EmployeeFixture
{
protected:
    void SetUp() override
    {
        EmployeeFixture::SetUp();
        showLedgerWindow();
        screen->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
    }

    void showPage(int page)
    {
        screen->PageControl2->setCurrentIndex(page);
        QApplication::processEvents();
    }
};

} // namespace

// Select all, type a whole date, Tab: the date typed is the one stored.
TEST_F(EmployeeFormEntryTest, WholeDatesTypedOverTheDateBoxesAreKept)
{
    showPage(0);
    QDateEdit *birthday = screen->DateTimePicker2;
    ASSERT_TRUE(birthday->isVisible());
    birthday->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(birthday, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(birthday, QStringLiteral("1990/04/01"));
    QTest::keyClick(birthday, Qt::Key_Tab);
    EXPECT_EQ(birthday->date(), QDate(1990, 4, 1));
    EXPECT_EQ(field("Birthday"), QStringLiteral("1990/04/01"));
    EXPECT_FALSE(birthday->hasFocus());

    // A date that does not exist is refused with a word and stores nothing.
    QDateEdit *entrance = screen->DateTimePicker3;
    const QDate before = entrance->date();
    entrance->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(entrance, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entrance, QStringLiteral("2024/02/30"));
    QTest::keyClick(entrance, Qt::Key_Tab);
    EXPECT_EQ(entrance->date(), before);
    EXPECT_TRUE(entrance->hasFocus());
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("有効な日付ではありません")));
}

// The start date typed over in its editor, then Tab and the rate: both land
// in their own cells of the row.
TEST_F(EmployeeFormEntryTest, TabLeavesTheStartDateForTheFirstRate)
{
    showPage(1);
    TStrGridEx *g = screen->SalaryGrid;
    ASSERT_TRUE(g->isVisible());
    g->setFocus();
    g->FocusCell(WageGridCell::Payday, 1, true);
    QTest::keyClick(g, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    ASSERT_TRUE(g->EditorMode());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("2025/10/01"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), WageGridCell::FirstRate);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Cells(WageGridCell::Payday, 1), QStringLiteral("2025/10/01"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1250"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(g->Cells(WageGridCell::FirstRate, 1), QStringLiteral("1250"));
    EXPECT_EQ(g->Cells(WageGridCell::Payday, 1), QStringLiteral("2025/10/01"));
    EXPECT_EQ(g->Col(), WageGridCell::FirstRate + 1);
    // Shift+Tab goes back along the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(g->Col(), WageGridCell::FirstRate);
    const QString code = field("Code");
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code = ? AND Payday = '2025-10-01'"), {code})
                  .toInt(),
        1250);
}

// Another PC saved the employee and his wages: the first key typed into a
// wage cell asks whether to show them. The keys typed while the question is
// up go to it (Enter answers はい); none of them, nor the key that asked,
// reaches a cell, which then shows the stored wages, and nothing is in edit.
TEST_F(EmployeeFormEntryTest, KeysTypedBeforeTheChangedRowQuestionIsAnsweredReachNoCell)
{
    addEmployee(QStringLiteral("050"), QStringLiteral("林"), QString(), QString(), QString());
    addWage(QStringLiteral("050"), QDate(2024, 4, 1), 1100, 300);
    emp().refresh();
    ASSERT_TRUE(emp().locate(QStringLiteral("Code"), QStringLiteral("050")));
    showPage(1);
    TStrGridEx *g = screen->SalaryGrid;
    ASSERT_EQ(g->Cells(WageGridCell::Transport, 1), QStringLiteral("300"));
    // The other PC's save: the rows change behind the screen's back.
    execWith(QStringLiteral("UPDATE Employee1 SET Tel = '03-0000-0050' WHERE Code = '050'"), {});
    execWith(QStringLiteral("UPDATE Employee2 SET ComExp = 500 WHERE Code = '050'"), {});
    g->setFocus();
    g->FocusCell(WageGridCell::Transport, 1, true);
    // The real box, answered by keys as its user does.
    Dialogs::setResponder(nullptr);
    QString asked;
    QTimer answerer;
    int tries = 0;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++tries > 500) {
                answerer.stop();
                ADD_FAILURE() << "no question";
            }
            return;
        }
        answerer.stop();
        asked = box->text();
        QTest::keyClicks(box, QStringLiteral("50"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start(10);
    QTest::keyClick(g, Qt::Key_3);
    answerer.stop();
    Dialogs::setResponder(m_responder.get());
    EXPECT_EQ(asked, QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？"));
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(WageGridCell::Transport, 1), QStringLiteral("500"));
    EXPECT_EQ(emp().state(), DbState::Browse);
    // Enter, pressed after the answer, leaves the cell as stored.
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(emp().state(), DbState::Browse);
    EXPECT_EQ(g->Cells(WageGridCell::Transport, 1), QStringLiteral("500"));
    EXPECT_EQ(stored(QStringLiteral("SELECT ComExp FROM Employee2 WHERE Code = '050'")).toInt(), 500);
}

// Every caption of the form shows whole at the default font: the labels,
// the label buttons ("パスワード", "UID　クリア") and the radio buttons of
// "在籍区分", which also do not overlap one another.
TEST_F(EmployeeFormEntryTest, EveryCaptionFitsItsWidget)
{
    showPage(0);
    QWidget *panel = screen->EmpBasePanel;
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    for (TLabelBtn *button : {screen->LabelBtn1, screen->LabelBtn2}) {
        ASSERT_TRUE(button->isVisible());
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 2, button->width())
            << button->Caption().toStdString();
        EXPECT_GE(button->height(), QFontMetrics(button->font()).height());
    }
    QList<QRect> radios;
    for (int i = 0; i < 3; ++i) {
        QRadioButton *radio = screen->DBRadioGroup1->button(i);
        ASSERT_TRUE(radio->isVisible());
        EXPECT_GE(radio->height(), radio->sizeHint().height()) << i;
        EXPECT_GE(radio->width(), radio->sizeHint().width()) << i;
        const QRect at = radio->geometry();
        EXPECT_TRUE(screen->DBRadioGroup1->contentsRect().contains(at)) << i;
        for (const QRect &other : radios)
            EXPECT_FALSE(at.intersects(other)) << i;
        radios << at;
    }
}

// A date typed and not yet taken when キャンセル drops the edit goes with it:
// leaving the box afterwards neither takes it (the form editing again) nor
// refuses it.
TEST_F(EmployeeFormEntryTest, CancelDropsADateTypedAndNotYetTaken)
{
    showPage(0);
    QDateEdit *entrance = screen->DateTimePicker3;
    const QString stored = field("EntranceDay");
    QWidget *cancel = fmAMain->ToolBar1->widgetForAction(fmAMain->eCancel);
    ASSERT_NE(cancel, nullptr);
    for (const char *typed : {"2024/02/28", "2024/02/30"}) {
        SCOPED_TRACE(typed);
        // An edit under way, then a date typed over the box.
        screen->DBEdit21->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(screen->DBEdit21, Qt::Key_End);
        QTest::keyClicks(screen->DBEdit21, QStringLiteral("x"));
        ASSERT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
        entrance->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(entrance, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(entrance, QString::fromLatin1(typed));
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_EQ(fmAMain->panelText(5), QString());
        EXPECT_EQ(entrance->text(), stored);

        screen->DBEdit21->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(fmAMain->panelText(5), QString());
        EXPECT_FALSE(fmAMain->eCancel->isEnabled());
        EXPECT_EQ(field("EntranceDay"), stored);
        EXPECT_TRUE(m_responder->shown().isEmpty());
    }
}
