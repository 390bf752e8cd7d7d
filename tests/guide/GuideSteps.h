#pragma once

#include "ProgramScreens.h"
#include "shell/ShellFixture.h"
#include "support/EngineTestSupport.h"
#include "support/GridTyping.h"
#include "support/QuickDrag.h"
#include "support/RawSql.h"
#include "support/UserInput.h"

#include "attendance/uTimeCard.h"
#include "controls/DBCtrls.h"
#include "controls/StrGridEx.h"
#include "core/Globals.h"
#include "core/udm1.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/db/DbQuery.h"
#include "shiftplan/uStSpec.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>

// The guide's text, as its HTML.
inline QString guideText()
{
    QFile file(QStringLiteral(GUIDE_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << GUIDE_FILE;
    return QString::fromUtf8(file.readAll());
}

// The program as main() starts it, in a temporary home, "today" Monday
// 2026-04-06; and the guide's steps as a user takes them, through the menus,
// buttons, clicks, drags and keys the guide names.
class GuideSteps : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerProgramScreens();
        Clock::setFixed(QDateTime(QDate(2026, 4, 6), QTime(10, 0)));
        // A dialog is shown, then answered by the next step queued for it.
        m_modal = [this](QDialog *d) {
            if (m_dialogSteps.empty()) {
                ADD_FAILURE() << "no step for dialog " << d->objectName().toStdString();
                return int(QDialog::Rejected);
            }
            const auto step = m_dialogSteps.front();
            m_dialogSteps.pop_front();
            d->show();
            settle();
            const int result = step(d);
            d->hide();
            return result;
        };
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_dialogSteps.empty()) << "dialogs that never came: " << m_dialogSteps.size();
        ShellFixture::TearDown();
        Clock::reset();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void onDialog(std::function<int(QDialog *)> step) { m_dialogSteps.push_back(std::move(step)); }

    void trigger(const char *name)
    {
        QAction *a = action(name);
        ASSERT_TRUE(a) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        settle();
    }

    // Widgets and buttons by what the user sees: an object name, or a
    // button's caption.
    template<typename T = QWidget> static T *find(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    static void clickButton(QWidget *parent, const char *caption)
    {
        const QString text = QString::fromUtf8(caption);
        for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().trimmed() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                settle();
                return;
            }
        ADD_FAILURE() << "no button " << caption;
    }

    static void typeInto(QWidget *parent, const char *name, const QString &text)
    {
        auto *edit = find<QLineEdit>(parent, name);
        if (!edit)
            return;
        edit->setFocus();
        edit->selectAll();
        edit->insert(text); // as typed, or through the input method
        settle();
    }

    // A click on a check box's square, which a box wider than its caption
    // does not have in its middle.
    static void tick(QAbstractButton *box)
    {
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        settle();
    }

    static int tabIndex(QTabWidget *tabs, const QString &caption)
    {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                return i;
        ADD_FAILURE() << "no tab " << caption.toStdString();
        return 0;
    }

    // Types into a grid cell through its editor, then leaves it as on Enter.
    static void typeIntoCell(TStrGridEx *g, int col, int row, const QString &text)
    {
        g->setFocus();
        TypeIntoGridCell(g, col, row, text);
        g->HideEditor();
        settle();
    }

    static void rightClickCell(TStrGridEx *g, int col, int row)
    {
        ASSERT_FALSE(g->CellRect(col, row).isEmpty());
        rightClick(g->viewport(), g->CellRect(col, row).center());
        settle();
    }

    static void doubleClickCell(TStrGridEx *g, int col, int row)
    {
        const QPoint at = g->CellRect(col, row).center();
        ASSERT_FALSE(g->CellRect(col, row).isEmpty());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    static void clickMenuItem(QMenu *menu, const QString &caption)
    {
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                settle();
                return;
            }
        ADD_FAILURE() << "no menu item " << caption.toStdString();
    }

    // The row of a grid whose first column shows the date.
    static int dayRow(TStrGridEx *g, const QDate &date)
    {
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (QDate::fromString(g->Cells(0, r).left(10), shortDateFormat()) == date)
                return r;
        return -1;
    }

    // The first row of a grid whose column shows text.
    static int rowWith(TStrGridEx *g, int col, const QString &text)
    {
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->Cells(col, r) == text)
                return r;
        return -1;
    }

    // A drag along a slot grid's row as a steady hand makes it: a move on
    // every slot passed.
    static void drag(TStrGridEx *g, int row, int firstCol, int lastCol, Qt::MouseButton button = Qt::LeftButton)
    {
        QuickDragAlongRow(g, row, firstCol, lastCol, 2, button);
        settle();
    }

    // The shop made last; each new shop of a test gets a folder of its own.
    QString shopFolder() const
    {
        return folder(QStringLiteral("tanaka/シフト/本店") + (m_shops > 1 ? QString::number(m_shops) : QString()));
    }
    int m_shops = 0;

    // 1. 保守 → 新規作成: the folder typed, 実行, and the end confirmed.
    void newShop()
    {
        ++m_shops;
        start();
        settle();
        onDialog([this](QDialog *d) {
            auto *combo = find<QComboBox>(d, "AvailableDatabasesComboBox");
            if (!combo)
                return int(QDialog::Rejected);
            combo->setEditText(shopFolder());
            clickButton(d, "実行");
            return d->result();
        });
        m_responder->answer(Dialogs::mrOk);
        trigger("edbNew");
        ASSERT_EQ(m_responder->lastText(), QStringLiteral("データベースの作成が完了しました。"));
        ASSERT_EQ(dm1->dbDatabase1->directory(), shopFolder());
    }

    // The program closed and started again on the shop it had open, for a
    // step taken once more on a fresh shop.
    void restart()
    {
        destroyStartupForms();
        QDir(shopFolder()).removeRecursively();
        newShop();
    }

    // 2. ファイル → 基本情報: 時間１ along the whole 就業時間 band, 休憩を労働時間に
    // 含めない on その他 and ４打刻制 on 実績時間（勤怠） as asked, OK.
    void setUpBasicInf(bool breaksNotWork, bool fourPunches = false)
    {
        onDialog([breaksNotWork, fourPunches](QDialog *d) {
            auto *first = find<QRadioButton>(d, "RadioButton1");
            auto *band = find<TStrGridEx>(d, "TimeGrid");
            if (!first || !band)
                return int(QDialog::Rejected);
            QTest::mouseClick(first, Qt::LeftButton);
            drag(band, 0, 0, band->ColCount() - 1);
            const auto tickOnTab = [d](const QString &tab, const char *box) {
                auto *tabs = find<QTabWidget>(d, "PageControl1");
                tabs->setCurrentIndex(tabIndex(tabs, tab));
                settle();
                tick(find<QCheckBox>(d, box));
            };
            if (breaksNotWork)
                tickOnTab(QStringLiteral("その他"), "BTimeFlg");
            if (fourPunches)
                tickOnTab(QStringLiteral("実績時間（勤怠）"), "yondakoku");
            clickButton(d, "OK");
            return d->result();
        });
        trigger("eBasicInf");
    }

    // A new shop as the guide's first steps make it: the band and 休憩を労働時間に
    // 含めない (and ４打刻制 as asked), the post レジ, the pattern 早番 (9:00～17:00
    // with a break from 12:00) and 田中 一郎 at 1,000 yen from 2026/04/01.
    void shopWithOneEmployee(bool fourPunches = false)
    {
        newShop();
        setUpBasicInf(true, fourPunches);
        addWorkPost(QStringLiteral("レジ"));
        addPattern(QStringLiteral("早番"), QStringLiteral("レジ"), 9, 17, 12);
        addEmployee(QStringLiteral("101"), QStringLiteral("田中 一郎"), QStringLiteral("タナカ イチロ"),
            QStringLiteral("2026/04/01"), QStringLiteral("1000"));
    }

    // The same shop with 田中 一郎 on 早番 today, saved from 予定シフト.
    void shopWithOneShiftToday()
    {
        shopWithOneEmployee();
        TfmStSpec *spec = openPlannedShifts();
        ASSERT_TRUE(spec);
        choosePatternByDoubleClicks(spec, QStringLiteral("早番"));
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    // マスタ → 作業: the name in the first row's 作業名, 登録.
    void addWorkPost(const QString &name)
    {
        onDialog([name](QDialog *d) {
            auto *grid = find<TStrGridEx>(d, "WorkGrid");
            if (!grid)
                return int(QDialog::Rejected);
            typeIntoCell(grid, 1, 1, name);
            clickButton(d, "登録");
            if (d->isVisible())
                clickButton(d, "ｷｬﾝｾﾙ");
            return d->result();
        });
        trigger("eMtWorkPost");
        EXPECT_EQ(stored(QStringLiteral("SELECT Name FROM clsWorkplace WHERE TagNo = 1")).toString(), name);
    }

    // マスタ → 勤務パターン: the name in 勤務, the post chosen and painted from
    // `from` to `to` o'clock, <休憩> over the hour from `breakAt`, 登録.
    void addPattern(const QString &name, const QString &post, int from, int to, int breakAt)
    {
        trigger("eMtPattern");
        auto *screen = dynamic_cast<TfmMtPattern *>(fmAMain->CurrentForm());
        ASSERT_TRUE(screen);
        const int start = CurrentBasicInf.Starttime;
        typeIntoCell(screen->EditGrid1, 1, 0, name);
        const auto choose = [screen](const QString &caption) {
            const int r = rowWith(screen->WorkBtnGrid, 1, caption);
            ASSERT_GT(r, 0) << caption.toStdString();
            QTest::mouseClick(screen->WorkBtnGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                screen->WorkBtnGrid->CellRect(1, r).center());
        };
        choose(post);
        drag(screen->EditGrid2, 0, (from - start) * 4, (to - start) * 4 - 1);
        choose(QStringLiteral("<休憩>"));
        drag(screen->EditGrid2, 0, (breakAt - start) * 4, (breakAt - start) * 4 + 3);
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    // マスタ → 従業員台帳: 新規, the three names on 従業員, the first wage row on
    // 賃金, 登録.
    void addEmployee(
        const QString &code, const QString &name, const QString &kana, const QString &payday, const QString &rate)
    {
        trigger("eMtEmployee");
        auto *screen = dynamic_cast<TfmMtEmployee *>(fmAMain->CurrentForm());
        ASSERT_TRUE(screen);
        screen->eInsert->trigger();
        settle();
        screen->PageControl2->setCurrentIndex(tabIndex(screen->PageControl2, QStringLiteral("従業員")));
        for (const auto &[edit, text] :
            {std::pair {screen->DBEdit1, code}, {screen->DBEdit20, name}, {screen->DBEdit21, kana}}) {
            edit->setFocus();
            edit->insert(text);
        }
        screen->PageControl2->setCurrentIndex(tabIndex(screen->PageControl2, QStringLiteral("賃金")));
        settle();
        typeIntoCell(screen->SalaryGrid, 0, 1, payday);
        typeIntoCell(screen->SalaryGrid, 1, 1, rate);
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    // マスタ → 従業員台帳, the employee shown on 明細 and its tab.
    TfmMtEmployee *openLedgerDetail(const QString &tab)
    {
        trigger("eMtEmployee");
        auto *screen = dynamic_cast<TfmMtEmployee *>(fmAMain->CurrentForm());
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        screen->PageControl1->setCurrentIndex(tabIndex(screen->PageControl1, QStringLiteral("明細")));
        screen->PageControl2->setCurrentIndex(tabIndex(screen->PageControl2, tab));
        settle();
        return screen;
    }

    // A raise: right-click on the wage rows → 行追加, the new row's date and
    // rate, 登録. The employee shown is the one added last.
    void addWagePeriod(const QString &payday, const QString &rate)
    {
        TfmMtEmployee *screen = openLedgerDetail(QStringLiteral("賃金"));
        ASSERT_TRUE(screen);
        TStrGridEx *g = screen->SalaryGrid;
        // The grid's menu is its actions (Qt::ActionsContextMenu): 行追加 is
        // the one the right-click offers.
        EXPECT_EQ(g->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction *add = nullptr;
        for (QAction *a : g->actions())
            if (a->text() == QStringLiteral("行追加"))
                add = a;
        ASSERT_TRUE(add);
        const int before = filledWageRows(g);
        add->trigger();
        settle();
        const int row = before + 1;
        ASSERT_LT(row, g->RowCount());
        typeIntoCell(g, 0, row, payday);
        typeIntoCell(g, 1, row, rate);
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    static int filledWageRows(TStrGridEx *g)
    {
        int n = 0;
        for (int r = 1; r < g->RowCount(); ++r)
            if (!g->Cells(0, r).isEmpty())
                n = r;
        return n;
    }

    // 勤怠 → タイムカード: 出勤 and 退勤 typed on the day's row of the first
    // employee, 登録.
    void typeTimeCardDay(const QDate &day, const QString &in, const QString &out)
    {
        trigger("eTimeCard");
        auto *card = dynamic_cast<TfmTimeCard *>(fmAMain->CurrentForm());
        ASSERT_TRUE(card);
        const int row = dayRow(card->TimeCardGrid, day);
        ASSERT_GT(row, 0);
        typeIntoCell(card->TimeCardGrid, 4, row, in);
        typeIntoCell(card->TimeCardGrid, 5, row, out);
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    // シフト → カレンダー: the day double-clicked, 休日（休日賃金計算日）, OK, 登録.
    void markHoliday(const QDate &day)
    {
        trigger("eCalendar");
        auto *calendar = dynamic_cast<TfmStCalendar *>(fmAMain->CurrentForm());
        ASSERT_TRUE(calendar);
        for (int i = 0; i < 12 && !findDay(calendar->CalendarGrid, day).has_value(); ++i) {
            clickLabel(calendar, day > Clock::today() ? "LabelBtn3" : "LabelBtn2");
        }
        const auto cell = findDay(calendar->CalendarGrid, day);
        ASSERT_TRUE(cell.has_value());
        onDialog([](QDialog *d) {
            for (QCheckBox *box : d->findChildren<QCheckBox *>())
                if (box->text() == QStringLiteral("休日（休日賃金計算日）"))
                    tick(box);
            clickButton(d, "OK");
            return d->result();
        });
        doubleClickCell(calendar->CalendarGrid, cell->x(), cell->y());
        ASSERT_TRUE(fmAMain->PostCurrentForm());
    }

    static std::optional<QPoint> findDay(TStrGridEx *g, const QDate &day)
    {
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                if (QDate::fromString(g->Cells(c, r), shortDateFormat()) == day)
                    return QPoint(c, r);
        return std::nullopt;
    }

    static void clickLabel(QWidget *screen, const char *name)
    {
        auto *label = find<QWidget>(screen, name);
        if (!label)
            return;
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        settle();
    }

    // シフト → 予定シフト, on today in the daily view.
    TfmStSpec *openPlannedShifts()
    {
        trigger("eShiftSpec");
        auto *spec = dynamic_cast<TfmStSpec *>(fmAMain->CurrentForm());
        EXPECT_TRUE(spec);
        return spec;
    }

    // The 勤務 cell of the first person double-clicked, then the pattern in
    // the 勤務パターン window.
    void choosePatternByDoubleClicks(TfmStSpec *spec, const QString &pattern)
    {
        onDialog([pattern](QDialog *d) {
            auto *list = find<TStrGridEx>(d, "StrGridEx1");
            const int r = list ? rowWith(list, 0, pattern) : -1;
            EXPECT_GE(r, 0) << pattern.toStdString();
            if (r >= 0)
                doubleClickCell(list, 1, r);
            return d->result();
        });
        doubleClickCell(spec->EditGrid1, 2, 0);
    }

    // 指定日貼付 with the period and every weekday ticked, 実行.
    void pasteRegularSchedule(const QDate &from, const QDate &to)
    {
        auto *spec = dynamic_cast<TfmStSpec *>(fmAMain->CurrentForm());
        ASSERT_TRUE(spec);
        onDialog([from, to](QDialog *d) {
            const QList<QDateEdit *> dates = d->findChildren<QDateEdit *>();
            EXPECT_EQ(dates.size(), 2);
            if (dates.size() != 2)
                return int(QDialog::Rejected);
            find<QDateEdit>(d, "DateTimePicker1")->setDate(from);
            find<QDateEdit>(d, "DateTimePicker2")->setDate(to);
            for (QCheckBox *day : d->findChildren<QCheckBox *>())
                if (!day->isChecked())
                    tick(day);
            clickButton(d, "実行");
            return d->result();
        });
        spec->eSpecPast2->trigger();
        settle();
    }

    // 月別, 月別編集モード ticked, and the day's cell of the first person
    // right-clicked.
    void clearDayInMonthEditMode(TfmStSpec *spec, const QDate &day)
    {
        QTest::mouseClick(spec->RadioButton3, Qt::LeftButton);
        settle();
        tick(spec->MonthEditCheck);
        settle();
        ASSERT_TRUE(spec->MonthEditCheck->isChecked());
        int col = -1;
        for (int c = 1; c < spec->MonthGrid->ColCount(); ++c)
            if (spec->MonthColumnDate(c) == day)
                col = c;
        ASSERT_GT(col, 0);
        const QRect cell = spec->MonthGrid->CellRect(col, 2);
        ASSERT_FALSE(cell.isEmpty());
        QTest::mousePress(spec->MonthGrid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(spec->MonthGrid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        settle();
    }

    // Every item of the menus that puts a screen in the main window rather
    // than opening a dialog (which is closed again), opened in turn; at
    // each, visit(the item, the screen).
    void forEachScreen(const std::function<void(QAction *, QWidget *)> &visit)
    {
        bool dialog = false;
        auto modal = m_modal;
        m_modal = [&dialog](QDialog *d) {
            dialog = true;
            d->reject();
            return int(QDialog::Rejected);
        };
        for (const char *menu :
            {"MaintenanceMenu", "MasterMenu", "ShiftMenu", "AttendanceMenu", "SummaryMenu", "YojituMenu"}) {
            auto *m = fmAMain->menuBar()->findChild<QMenu *>(QString::fromLatin1(menu));
            EXPECT_TRUE(m) << menu;
            for (QAction *a : m ? m->actions() : QList<QAction *>()) {
                if (a->isSeparator() || !a->isEnabled())
                    continue;
                dialog = false;
                a->trigger();
                settle();
                if (!dialog && fmAMain->CurrentForm())
                    visit(a, fmAMain->CurrentForm());
            }
        }
        m_modal = modal;
    }

    // 3. CSV ファイルから取り込む: 保守 → インポート, the kind chosen in the list
    // and the file opened by 開く...; the import screen.
    QWidget *openImportFile(const QString &kind, const QString &file)
    {
        trigger("edbImport");
        QWidget *screen = fmAMain->CurrentForm();
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        auto *kinds = find<QComboBox>(screen, "ComboBox1");
        if (!kinds)
            return nullptr;
        kinds->setCurrentIndex(kinds->findText(kind));
        m_responder->answerFile(file);
        clickButton(screen, "開く...");
        settle();
        return screen;
    }

    // SQL on the open database.
    QVariant stored(const QString &sql) const
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    QStringList rows(const QString &sql) const { return queryRows(*dm1->dbDatabase1, sql, QString()); }

    void execute(const QString &sql) { runSql(*dm1->dbDatabase1, sql); }

    std::deque<std::function<int(QDialog *)>> m_dialogSteps;
};
