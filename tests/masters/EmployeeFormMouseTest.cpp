// The employee form under the mouse and the keys as its user gives them: the
// wheel over boxes that were not clicked into, new wage periods, and dates
// typed after a click or a double-click.
#include "EmployeeFixture.h"

#include "support/UserInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

namespace {

class EmployeeFormMouseTest : public EmployeeFixture
{
protected:
    void SetUp() override
    {
        EmployeeFixture::SetUp();
        showLedgerWindow();
        QApplication::processEvents();
        // 佐藤 of the shop the program starts on, with dates, a class and
        // two wage periods of our own.
        execWith(QStringLiteral("DELETE FROM clsWorker"), {});
        for (const char *employ : {"アルバイト", "パート", "社員"})
            execWith(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES ((SELECT COALESCE(MAX(ID), 0) + 1 FROM "
                                    "clsWorker), ?)"),
                {QString::fromUtf8(employ)});
        dm1->tbEmpClass->refresh();
        execWith(QStringLiteral("UPDATE Employee1 SET Birthday = '1983-04-10', EntranceDay = '2025-03-13',"
                                " Employ = 'パート', Commtime = '30分', RetiCls = '在職' WHERE Code = ?"),
            {Sato});
        execWith(QStringLiteral("DELETE FROM Employee2 WHERE Code = ?"), {Sato});
        addWage(Sato, QDate(2024, 4, 1), 1000);
        addWage(Sato, QDate(2025, 2, 13), 1100);
        show();
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), Sato));
        screen->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
    }

    const QString Sato = QStringLiteral("0002");

    void showPage(int page)
    {
        screen->PageControl2->setCurrentIndex(page);
        QApplication::processEvents();
    }

    // One notch of the wheel (down by default) over the middle of a box.
    static void wheelOver(QWidget *widget, int notches = -1)
    {
        const QPoint at = widget->rect().center();
        QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        QApplication::processEvents();
    }

    int wageRowOf(const QString &payday) const
    {
        for (int r = 1; r < screen->SalaryGrid->RowCount(); ++r)
            if (screen->SalaryGrid->Cells(WageGridCell::Payday, r) == payday)
                return r;
        return -1;
    }
};

} // namespace

// The wheel over a date box or a combo box that was not clicked into changes
// nothing and scrolls the form; once the box has the focus it steps as
// before.
TEST_F(EmployeeFormMouseTest, TheWheelChangesOnlyAFocusedBox)
{
    showPage(0);
    ASSERT_EQ(field("Code"), Sato);
    // A screen small enough that the form scrolls.
    fmAMain->setMinimumSize(0, 0);
    fmAMain->resize(1280, 420);
    QApplication::processEvents();
    auto *scroll = screen->EmpBasePanel->parentWidget()->parentWidget();
    auto *area = qobject_cast<QScrollArea *>(scroll);
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    screen->DBEdit20->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    struct Box
    {
        QWidget *widget;
        std::function<QString()> value;
    };
    const QList<Box> boxes = {
        {screen->DateTimePicker2, [this] { return screen->DateTimePicker2->date().toString(Qt::ISODate); }},
        {screen->DateTimePicker3, [this] { return screen->DateTimePicker3->date().toString(Qt::ISODate); }},
        {screen->DBComboBox8, [this] { return screen->DBComboBox8->currentText(); }},
        {screen->DBComboBox3, [this] { return screen->DBComboBox3->currentText(); }},
    };
    const QStringList before = {
        QStringLiteral("1983-04-10"), QStringLiteral("2025-03-13"), QStringLiteral("パート"), QStringLiteral("30分")};
    for (int i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i].widget->objectName().toStdString());
        EXPECT_EQ(boxes[i].widget->focusPolicy(), Qt::StrongFocus);
        ASSERT_EQ(boxes[i].value(), before[i]);
        area->ensureWidgetVisible(boxes[i].widget);
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2);
        QApplication::processEvents();
        const int scrolled = bar->value();
        wheelOver(boxes[i].widget);
        EXPECT_EQ(boxes[i].value(), before[i]);
        EXPECT_FALSE(boxes[i].widget->hasFocus());
        EXPECT_GT(bar->value(), scrolled) << "the form scrolls under the wheel";
    }
    EXPECT_EQ(panel(5), QString()) << "no edit started";
    ASSERT_TRUE(fmAMain->PostCurrentForm());
    EXPECT_EQ(stored(QStringLiteral("SELECT Birthday FROM Employee1 WHERE Code = '0002'")).toString(),
        QStringLiteral("1983-04-10"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Employ FROM Employee1 WHERE Code = '0002'")).toString(),
        QStringLiteral("パート"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Commtime FROM Employee1 WHERE Code = '0002'")).toString(),
        QStringLiteral("30分"));

    // Tabbed into, the box takes the wheel.
    QDateEdit *birthday = screen->DateTimePicker2;
    area->ensureWidgetVisible(birthday);
    birthday->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(birthday->hasFocus());
    wheelOver(birthday, 1);
    EXPECT_NE(birthday->date(), QDate(1983, 4, 10));
}

// A plain QComboBox and QSpinBox made by any screen follow the same rule.
TEST_F(EmployeeFormMouseTest, PlainBoxesOfAnyScreenFollowTheRule)
{
    QWidget window;
    auto *combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto *spin = new QSpinBox(&window);
    spin->setValue(5);
    auto *other = new QLineEdit(&window);
    combo->move(0, 0);
    spin->move(0, 40);
    other->move(0, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);
    wheelOver(combo);
    wheelOver(spin);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 5);
    spin->setFocus(Qt::TabFocusReason);
    wheelOver(spin, 1);
    EXPECT_EQ(spin->value(), 6);
}

// A click below the last wage row, or 行追加, makes a new row current before
// anything is typed: the date and rate typed go there, and every period
// stored before stays.
TEST_F(EmployeeFormMouseTest, ANewWagePeriodNeverOverwritesTheCurrentOne)
{
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "行追加" : "click below the rows");
        ASSERT_TRUE(emp().locate(QStringLiteral("Code"), Sato));
        showPage(1);
        TStrGridEx *g = screen->SalaryGrid;
        ASSERT_EQ(g->RowCount(), 3);
        const int kept = wageRowOf(QStringLiteral("2025/02/13"));
        ASSERT_GT(kept, 0);
        // The stored period is the current row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(2, kept).center());
        ASSERT_EQ(g->Row(), kept);
        const QRect last = g->CellRect(WageGridCell::Payday, g->RowCount() - 1);
        if (byMenu) {
            // The grid's menu item, with the stored period current.
            ASSERT_TRUE(g->actions().contains(screen->ePayInsert));
            screen->ePayInsert->trigger();
        } else {
            QTest::mouseClick(
                g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(last.center().x(), last.bottom() + 8));
        }
        ASSERT_EQ(g->RowCount(), 4);
        EXPECT_EQ(g->Row(), 3);
        EXPECT_EQ(g->Col(), WageGridCell::Payday);
        keysToFocus(QStringLiteral("2026/12/10"));
        keyToFocus(Qt::Key_Tab);
        keysToFocus(QStringLiteral("1200"));
        keyToFocus(Qt::Key_Tab);
        EXPECT_EQ(g->Cells(WageGridCell::Payday, kept), QStringLiteral("2025/02/13"));
        EXPECT_EQ(g->Cells(WageGridCell::FirstRate, kept), QStringLiteral("1100"));
        EXPECT_EQ(g->Cells(WageGridCell::Payday, 3), QStringLiteral("2026/12/10"));
        EXPECT_EQ(g->Cells(WageGridCell::FirstRate, 3), QStringLiteral("1200"));
        if (!byMenu) {
            ASSERT_TRUE(fmAMain->PostCurrentForm());
            EXPECT_EQ(count(QStringLiteral("Employee2"), Sato), 3);
            EXPECT_EQ(
                stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code = '0002' AND Payday = '2025-02-13'"))
                    .toInt(),
                1100);
            EXPECT_EQ(
                stored(QStringLiteral("SELECT Hourpay1 FROM Employee2 WHERE Code = '0002' AND Payday = '2026-12-10'"))
                    .toInt(),
                1200);
            execWith(QStringLiteral("DELETE FROM Employee2 WHERE Payday = '2026-12-10'"), {});
            screen->FormShow();
        }
    }
}

// After a click or a double-click anywhere in a date, the date typed is taken
// whole: in a date box and in the wage grid's start date.
TEST_F(EmployeeFormMouseTest, ADateTypedAfterAClickOrADoubleClickIsTakenWhole)
{
    enum Click { Single, Double };
    for (const Click click : {Single, Double}) {
        SCOPED_TRACE(click == Single ? "click" : "double-click");
        const auto clickAt = [click](QWidget *w, QPoint at) {
            if (click == Single)
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
            else
                QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
        };
        showPage(0);
        QDateEdit *entrance = screen->DateTimePicker3;
        QLineEdit *text = entrance->findChild<QLineEdit *>();
        ASSERT_NE(text, nullptr);
        // In the month, and at the end of the text.
        for (const int x : {text->width() / 5, text->width() - 4}) {
            entrance->setFocus(Qt::MouseFocusReason);
            clickAt(text, QPoint(x, text->height() / 2));
            keysToFocus(QStringLiteral("2026/12/31"));
            keyToFocus(Qt::Key_Tab);
            EXPECT_EQ(entrance->date(), QDate(2026, 12, 31)) << x;
            entrance->setDate(QDate(2025, 3, 13));
        }

        showPage(1);
        TStrGridEx *g = screen->SalaryGrid;
        const int row = wageRowOf(QStringLiteral("2025/02/13"));
        ASSERT_GT(row, 0);
        // Click the cell once to make it current and again to open its editor.
        const QPoint cell = g->CellRect(WageGridCell::Payday, row).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        ASSERT_TRUE(g->EditorMode());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        clickAt(editor, QPoint(editor->width() / 3, editor->height() / 2));
        keysToFocus(QStringLiteral("2026/04/01"));
        keyToFocus(Qt::Key_Tab);
        EXPECT_EQ(g->Cells(WageGridCell::Payday, row), QStringLiteral("2026/04/01"));
        fmAMain->eCancel->trigger();
        QApplication::processEvents();
    }
}
