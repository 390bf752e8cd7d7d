// The edit lock of a screen compares with what the screen read: another PC's
// save made after the screen loaded its data is met at this PC's next edit,
// however the screen came to its state (only loaded, an edit of its own
// cancelled or saved, an edit of another table cancelled, bulk work run, the
// screen left and come back to, the connection made anew), and answering No
// leaves the other PC's rows as it stored them. A screen that shows the
// other PC's rows on its way back edits them instead. The same cases run
// against the test server under the "Server." prefix.
#include "StSpecFixture.h"

#include "attendance/AttendanceScreens.h"
#include "attendance/uReCalcSalary.h"
#include "attendance/uTimeCard.h"
#include "controls/DBCtrls.h"
#include "core/EditLocks.h"
#include "core/PunchWages.h"
#include "core/udm1.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtList.h"
#include "masters/uMtNumArnge.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"
#include "shell/uBasicInf.h"
#include "platform/db/DbTable.h"
#include "shiftplan/uSpecSitei.h"
#include "support/EngineTestSupport.h"
#include "support/GridTyping.h"
#include "support/OtherPc.h"
#include "support/UserInput.h"
#include "views/uStHope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>

namespace {

const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
const QDate Day(2024, 5, 20);

// How the screen came to the state in which it meets the other PC's save.
// Cancelled and Saved: an edit of its own, before the other PC's save. The
// others come after that save: Reconnected, the server connection lost and
// made anew (on the server only); MasterCancelled, an edit of a list master
// cancelled in its window; PlanCancelled and PeriodPasted, 予定シフト opened,
// painted and cancelled or pasted over with 指定日貼付, and the screen opened
// again; PunchesImported and Recalculated, 予定シフトにインポート and 一括再計算
// run; LeftAndBack, another screen opened and this one again.
enum class Before {
    Loaded,
    Cancelled,
    Saved,
    Reconnected,
    MasterCancelled,
    PlanCancelled,
    PeriodPasted,
    PunchesImported,
    Recalculated,
    LeftAndBack
};

// A screen open on the program, driven as a user does.
class Screen
{
public:
    virtual ~Screen() = default;
    // One change of a user that needs the lock (each call a new one).
    virtual void edit() = 0;
    virtual bool save() = 0;
    virtual void cancel() = 0;
    // Whether this PC holds the lock of the screen's edit.
    virtual bool holdsLock() const { return HoldsEditLock(*dm1->tbTables); }
    // The user comes back to the screen from another one.
    virtual void comeBack() = 0;
};

void trigger(const char *action)
{
    fmAMain->findChild<QAction *>(QString::fromLatin1(action))->trigger();
    QApplication::processEvents();
}

// Types a text into a cell through the grid's editor, leaving it after.
void typeInto(TStrGridEx *grid, int col, int row, const QString &text)
{
    grid->FocusCell(col, row);
    Q_EMIT grid->editorFocusIn();
    grid->setCells(col, row, text);
    Q_EMIT grid->editorFocusOut();
}

// 予定シフト, daily or per person (painting E005's first slot of the day with
// post 3) or monthly (E005's day set to the pattern 早番).
class PlanScreen : public Screen
{
public:
    explicit PlanScreen(TfmStSpec *s) : m_s(s) { }
    void comeBack() override { trigger("eShiftSpec"); }
    void edit() override
    {
        if (m_s->ViewMode() == 2)
            paintMonth();
        else
            paintDay();
    }
    bool save() override { return m_s->SaveShifts(); }
    void cancel() override { m_s->CancelEdits(); }

private:
    void paintDay()
    {
        for (int r = 0; r < m_s->WorkBtnPanel->RowCount(); ++r)
            if (m_s->WorkBtnPanel->Cells(2, r) == QStringLiteral("3"))
                m_s->WorkBtnPanel->FocusCell(1, r);
        for (int r = 0; r < m_s->EditGrid1->RowCount(); ++r)
            if (m_s->ViewMode() == 0 ? m_s->rowData(r) && (*m_s->rowData(r))[TMyData::Code] == QStringLiteral("E005")
                                     : m_s->EditGrid1->Cells(0, r) == Day.toString(QStringLiteral("yyyy/MM/dd")))
                clickCell(m_s->EditGrid2, 4 + m_edits++ % 8, r);
    }
    void paintMonth()
    {
        if (!m_s->MonthEditCheck->isChecked())
            m_s->MonthEditCheck->click();
        for (int r = 0; r < m_s->tbPatternGrid->RowCount(); ++r)
            if (m_s->tbPatternGrid->Cells(1, r) == QStringLiteral("早番"))
                m_s->tbPatternGrid->FocusCell(1, r);
        int col = -1;
        for (int c = 1; c < m_s->MonthGrid->ColCount(); ++c)
            if (m_s->MonthColumnDate(c) == Day)
                col = c;
        for (int r = 2; r < m_s->MonthGrid->RowCount(); ++r)
            if (m_s->MonthGrid->Cells(41, r) == QStringLiteral("E005")) {
                m_s->MonthGrid->setTopRow(2);
                m_s->MonthGrid->setLeftCol(std::max(1, col - 2));
                clickCell(m_s->MonthGrid, col, r);
            }
    }
    TfmStSpec *m_s;
    int m_edits = 0;
};

// A master screen of its own window, as a user has it open: each edit types
// a new text (prefix and a count) into one cell.
class TypingScreen : public Screen
{
public:
    TypingScreen(std::unique_ptr<QWidget> form, TStrGridEx *grid, QPoint cell, QString prefix,
        std::function<bool()> save, std::function<void()> cancel)
        : m_form(std::move(form)),
          m_grid(grid),
          m_cell(cell),
          m_prefix(std::move(prefix)),
          m_save(std::move(save)),
          m_cancel(std::move(cancel))
    {
        m_form->resize(1200, 700);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
    }
    void edit() override { typeInto(m_grid, m_cell.x(), m_cell.y(), m_prefix + QString::number(++m_edits)); }
    bool save() override { return m_save(); }
    void cancel() override { m_cancel(); }
    // The window stayed open behind the main window.
    void comeBack() override { QApplication::setActiveWindow(m_form.get()); }

private:
    std::unique_ptr<QWidget> m_form;
    TStrGridEx *m_grid;
    QPoint m_cell;
    QString m_prefix;
    std::function<bool()> m_save;
    std::function<void()> m_cancel;
    int m_edits = 0;
};

// A list master (部門; 所属, 作業 and 社員区分 are the same screen on their
// tables): a new name in an empty row.
std::unique_ptr<Screen> listScreen(ListMasterKind kind)
{
    auto d = std::make_unique<TfmMtList>(kind);
    TfmMtList *f = d.get();
    return std::make_unique<TypingScreen>(
        std::move(d), f->grid(), QPoint(1, 5), QStringLiteral("新店"), [f] { return f->ePostExecute(); },
        [f] { f->eCancelExecute(); });
}

std::unique_ptr<Screen> sectionScreen()
{
    return listScreen(ListMasterKind::Section);
}

// 勤務パターン: a new pattern's name in an empty row.
std::unique_ptr<Screen> patternScreen()
{
    auto s = std::make_unique<TfmMtPattern>();
    TfmMtPattern *f = s.get();
    return std::make_unique<TypingScreen>(
        std::move(s), f->EditGrid1, QPoint(1, 8), QStringLiteral("新"), [f] { return f->SavePatterns(); },
        [f] { f->CancelEdits(); });
}

// 標準人員配置: a figure for the first day of the first row.
std::unique_ptr<Screen> staffingScreen()
{
    auto s = std::make_unique<TfmMtNumArnge>();
    TfmMtNumArnge *f = s.get();
    return std::make_unique<TypingScreen>(
        std::move(s), f->StrGridEx2, QPoint(1, 2), QString(), [f] { return f->SaveStaffingTargets(); },
        [f] { f->CancelEdits(); });
}

// タイムカード: the first employee's 出勤 of the shown day typed anew.
class TimeCardScreen : public Screen
{
public:
    TimeCardScreen()
    {
        registerAttendanceScreens();
        fmAMain->eTimeCardExecute();
        QApplication::processEvents();
        m_card = dynamic_cast<TfmTimeCard *>(fmTimeCard);
    }
    void edit() override
    {
        TStrGridEx *grid = m_card->TimeCardGrid;
        TypeIntoGridCell(grid, TfmTimeCard::ColIn, Day.day(), QStringLiteral("9:%1").arg(10 + ++m_edits));
        grid->FocusCell(TfmTimeCard::ColOut, Day.day());
    }
    bool save() override { return m_card->SaveTimeCards(); }
    void cancel() override { m_card->CancelEdits(); }
    void comeBack() override { trigger("eTimeCard"); }
    TfmTimeCard *card() const { return m_card; }

private:
    TfmTimeCard *m_card = nullptr;
    int m_edits = 0;
};

// 希望シフト: one slot of the shown employee's 7th painted with the first
// wish button.
class HopeScreen : public Screen
{
public:
    HopeScreen() : m_hope(dynamic_cast<TfmStHope *>(fmStHope)) { }
    void edit() override
    {
        m_hope->WorkBtnGrid->FocusCell(1, 0);
        clickCell(m_hope->EditGrid2, 4 + m_edits++ % 8, 6);
    }
    bool save() override { return m_hope->SaveHopeMonth(); }
    void cancel() override { m_hope->CancelEdits(); }
    void comeBack() override { trigger("eShiftHope"); }

private:
    TfmStHope *m_hope;
    int m_edits = 0;
};

// 従業員台帳: the shown employee's name typed anew; the lock is the engine's
// own on her row.
class EmployeeScreen : public Screen
{
public:
    EmployeeScreen()
    {
        fmAMain->eMtEmployeeExecute();
        m_ledger = fmMtEmployeeForm;
    }
    void edit() override
    {
        if (m_ledger->dsEmployee->Edit())
            m_ledger->tbEmployee->fieldByName(QStringLiteral("Name"))
                ->setAsString(QStringLiteral("名%1").arg(++m_edits));
    }
    bool save() override { return m_ledger->SaveEmployee(); }
    void cancel() override { m_ledger->CancelEdits(); }
    void comeBack() override { trigger("eMtEmployee"); }
    bool holdsLock() const override { return m_ledger->tbEmployee->state() == DbState::Edit; }

private:
    TfmMtEmployee *m_ledger;
    int m_edits = 0;
};

// カレンダー: every holiday of the shown month cleared.
class CalendarScreen : public Screen
{
public:
    CalendarScreen() : m_calendar(dynamic_cast<TfmStCalendar *>(fmStCalendar)) { }
    void edit() override { m_calendar->ClearHolidays(); }
    bool save() override { return m_calendar->SaveCalendar(); }
    void cancel() override { m_calendar->CancelEdits(); }
    void comeBack() override { trigger("eCalendar"); }

private:
    TfmStCalendar *m_calendar;
};

// 基本情報, a modal dialog: nothing else is done while it is open, so it is
// only loaded, or its server connection made anew. Each edit ticks or unticks
// the wage's factor box.
class BasicInfScreen : public Screen
{
public:
    BasicInfScreen() : m_dialog(std::make_unique<TfmBasicInf>())
    {
        m_dialog->show();
        QApplication::processEvents();
    }
    void edit() override { QTest::mouseClick(m_dialog->CheckBox2, Qt::LeftButton); }
    bool save() override { return m_dialog->SaveBasicInf(); }
    void cancel() override { m_dialog->reject(); }
    bool holdsLock() const override { return dm1->tbBasicInf->state() == DbState::Edit; }
    void comeBack() override { }

private:
    std::unique_ptr<TfmBasicInf> m_dialog;
};

// A screen of the table: how the program starts for it and opens it, the
// lock it edits under, what the other PC writes there and how that reads
// back.
struct LockedScreen
{
    const char *name;
    // The view of 予定シフト the program starts with; none: a master screen.
    const char *specView;
    std::function<std::unique_ptr<Screen>()> openMaster;
    const char *lockTable;
    // SQL, statements apart by ";"; a "?" stands for the day otherDay after
    // the one 予定シフト shows.
    const char *otherWrite;
    const char *storedQuery;
    const char *theirs;
    // A screen that tells the change in its own words and shows the other
    // PC's data at once (OK only); the others ask the standard question.
    const char *toldInstead = nullptr;
    // The day of the other PC's row, after the one this screen edits: on
    // that day itself, an edit that wrote rows unread would lose it.
    int otherDay = 1;
};

const LockedScreen PlanDaily {"PlanDaily", "0", {}, "scheSpec",
    "INSERT INTO scheSpec (Date, Code, Shift, TotalTime) VALUES (?, 'E005', '遅番', 6)",
    "SELECT Shift FROM scheSpec WHERE Code = 'E005' AND TotalTime = 6", "遅番"};
const LockedScreen PlanPerPerson {
    "PlanPerPerson", "1", {}, "scheSpec", PlanDaily.otherWrite, PlanDaily.storedQuery, PlanDaily.theirs};
const LockedScreen PlanMonthly {
    "PlanMonthly", "2", {}, "scheSpec", PlanDaily.otherWrite, PlanDaily.storedQuery, PlanDaily.theirs};
const LockedScreen Sections {"Sections", nullptr, sectionScreen, "clsSection",
    "UPDATE clsSection SET Name = '他店' WHERE ID = 2", "SELECT Name FROM clsSection WHERE ID = 2", "他店"};
const LockedScreen Patterns {"Patterns", nullptr, patternScreen, "clsPattern",
    "UPDATE clsPattern SET Name = '他番' WHERE ID = 3", "SELECT Name FROM clsPattern WHERE ID = 3", "他番"};
const LockedScreen Staffing {"Staffing", nullptr, staffingScreen, "clsNumArnge",
    "INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, people) VALUES ('他', '他', '他', 1, 9)",
    "SELECT SecName FROM clsNumArnge WHERE people = 9", "他"};
const LockedScreen TimeCards {"TimeCards", nullptr, [] { return std::make_unique<TimeCardScreen>(); }, "scheCard",
    "INSERT INTO scheCard (Date, Code, KSTime) VALUES (?, 'E005', '7:00')",
    "SELECT KSTime FROM scheCard WHERE Code = 'E005'", "7:00"};

const LockedScreen Hopes {"Hopes", nullptr,
    [] {
        fmAMain->findChild<QAction *>(QStringLiteral("eShiftHope"))->trigger();
        return std::make_unique<HopeScreen>();
    },
    "scheHope", "INSERT INTO scheHope (Code, Date, Shift) VALUES ('E005', ?, '遅番')",
    "SELECT Shift FROM scheHope WHERE Code = 'E005'", "遅番"};
const LockedScreen Employees {"Employees", nullptr, [] { return std::make_unique<EmployeeScreen>(); }, "Employee1",
    "UPDATE Employee1 SET Sex = '他'", "SELECT DISTINCT Sex FROM Employee1", "他"};
const LockedScreen BasicInfo {"BasicInfo", nullptr, [] { return std::make_unique<BasicInfScreen>(); },
    "BasicInf", "UPDATE BasicInf SET StoreName = '他店'", "SELECT StoreName FROM BasicInf", "他店"};
const LockedScreen Calendars {"Calendars", nullptr,
    [] {
        fmAMain->findChild<QAction *>(QStringLiteral("eCalendar"))->trigger();
        return std::make_unique<CalendarScreen>();
    },
    "Calendar", "INSERT INTO Calendar (Date, Holiday, Memo1) VALUES (?, TRUE, '他')",
    "SELECT Memo1 FROM Calendar WHERE Memo1 = '他'", "他",
    "閲覧中、他のユーザーによって改変されました。表示データを最新に更新します。"};

struct Case
{
    const LockedScreen *screen;
    Before before;
};

std::string nameOf(const Case &c)
{
    const char *before[] = {"OnlyLoaded", "AfterCancel", "AfterItsOwnSave", "AfterAReconnection",
        "AfterAMasterEditCancelled", "AfterAPlanEditCancelled", "AfterAPeriodPaste", "AfterPunchesImported",
        "AfterARecalculation", "AfterLeavingAndComingBack"};
    return std::string(c.screen->name) + before[int(c.before)];
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return nameOf(info.param);
}

// Named as the test is, in the list of tests too.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << nameOf(c);
}

// Whether the screen may read its data again between the other PC's save
// and its edit: not while it is only shown, its own edit having been
// cancelled or saved before that save, nor when the connection is made anew.
bool mayReadAgain(Before before)
{
    return before != Before::Loaded && before != Before::Cancelled && before != Before::Saved
        && before != Before::Reconnected;
}

class LockBaselineTest : public SpecFixture, public ::testing::WithParamInterface<Case>
{
protected:
    // Whether the work run from a menu came to its dialog.
    bool m_ran = false;

    // Work that shows its own boxes (what it did, or that there was nothing
    // to do): each answered OK, none left for the edit after.
    void runAnsweringOk(const std::function<void()> &work)
    {
        for (int i = 0; i < 4; ++i)
            m_responder->answer(Dialogs::mrOk);
        work();
        m_responder->clear();
    }

    // What this PC does after the other PC's save and before its edit.
    void doAfterTheOtherSave(Before before, const LockedScreen &c, Screen &tested)
    {
        switch (before) {
        case Before::Reconnected: {
            const QString sql = QStringLiteral("SELECT pg_backend_pid()");
            const QStringList backend = queryRows(*dm1->dbDatabase1, sql, QString());
            ServerDb::detail::adminExec(
                QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(backend.value(0)));
            ASSERT_NE(queryRows(*dm1->dbDatabase1, sql, QString()), backend);
            break;
        }
        case Before::MasterCancelled: {
            // A name typed and cancelled in another list master's window.
            std::unique_ptr<Screen> master
                = listScreen(&c == &Sections ? ListMasterKind::Belong : ListMasterKind::Section);
            master->edit();
            ASSERT_TRUE(master->holdsLock()) << m_responder->shownTexts().join(u'\n').toStdString();
            master->cancel();
            break;
        }
        case Before::PlanCancelled: {
            trigger("eShiftSpec");
            PlanScreen plan(screen());
            plan.edit();
            ASSERT_TRUE(plan.holdsLock()) << m_responder->shownTexts().join(u'\n').toStdString();
            plan.cancel();
            tested.comeBack();
            break;
        }
        case Before::PeriodPasted:
            trigger("eShiftSpec");
            m_modal = [](QDialog *d) {
                auto *dialog = qobject_cast<TfmSpecSitei *>(d);
                if (!dialog)
                    return 0;
                dialog->DateTimePicker1->setDate(Day);
                dialog->DateTimePicker2->setDate(Day);
                return int(QDialog::Accepted);
            };
            runAnsweringOk([this] { this->screen()->PasteRegularScheduleToPeriod(); });
            m_modal = {};
            ASSERT_FALSE(HoldsEditLock(*dm1->tbTables));
            tested.comeBack();
            break;
        case Before::PunchesImported:
            // The time card's button where it is on screen, else its run.
            if (auto *cards = dynamic_cast<TimeCardScreen *>(&tested))
                runAnsweringOk([cards] { cards->card()->BitBtn1Click(); });
            else
                runAnsweringOk([] { ApplyPendingPunches(); });
            ASSERT_FALSE(HoldsEditLock(*dm1->tbTables));
            break;
        case Before::Recalculated:
            // From the menu, as a user runs it: the calendar is shown
            // meanwhile, and the user comes back after.
            m_modal = [this](QDialog *d) {
                auto *recalculation = qobject_cast<TfmReCalcSalary *>(d);
                if (!recalculation)
                    return 0;
                m_ran = true;
                recalculation->DateTimePicker1->setDate(Day);
                recalculation->DateTimePicker2->setDate(Day);
                recalculation->Btn_JikouClick();
                return int(QDialog::Accepted);
            };
            registerAttendanceScreens();
            runAnsweringOk([] { trigger("edbSalary"); });
            m_modal = {};
            ASSERT_TRUE(m_ran);
            ASSERT_FALSE(HoldsEditLock(*dm1->tbTables));
            tested.comeBack();
            break;
        case Before::LeftAndBack:
            trigger(&c == &Calendars ? "eShiftHope" : "eCalendar");
            tested.comeBack();
            break;
        default:
            break;
        }
    }
};

TEST_P(LockBaselineTest, AnotherPcsSaveAfterTheScreenLoadedIsMet)
{
    const LockedScreen &c = *GetParam().screen;
    const Before before = GetParam().before;
    if (before == Before::Reconnected && !ServerDb::active())
        GTEST_SKIP() << "only a server connection is made anew";
    if (c.specView)
        m_display.push_back({QStringLiteral("Spec View"), QString::fromLatin1(c.specView)});
    buildShop();
    std::unique_ptr<Screen> screen;
    if (c.specView) {
        TfmStSpec *s = openScreen();
        ASSERT_NE(s, nullptr);
        if (&c == &PlanPerPerson)
            chooseItem(s->EmpItem, QStringLiteral("倉庫 次郎"));
        screen = std::make_unique<PlanScreen>(s);
    } else {
        start();
        screen = c.openMaster();
    }
    if (before == Before::Cancelled || before == Before::Saved) {
        screen->edit();
        ASSERT_TRUE(screen->holdsLock()) << m_responder->shownTexts().join(u'\n').toStdString();
        if (before == Before::Cancelled)
            screen->cancel();
        else
            ASSERT_TRUE(screen->save());
        ASSERT_FALSE(screen->holdsLock());
    }

    // The other PC saves after this screen read its data.
    Clock::setFixed(Clock::now().addSecs(60));
    const QString lockTable = QString::fromLatin1(c.lockTable);
    const QString stored = QString::fromUtf8(c.storedQuery);
    const QStringList theirs {QString::fromUtf8(c.theirs)};
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, lockTable));
        // A planned row goes to the day after the one painted.
        const QString write = QString::fromUtf8(c.otherWrite);
        const QVariantList values = write.contains(u'?') ? QVariantList {Day.addDays(c.otherDay)} : QVariantList();
        std::unique_ptr<DbTable> stamped;
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            for (const QString &statement : write.split(u';'))
                run(*other.db, statement, values);
            // The save stamps the planned shifts too, as a time card's does:
            // this PC's bulk work then meets a changed lock row of its own.
            if (lockTable != QStringLiteral("scheSpec"))
                stamped = StampWrittenTables(*other.locks, {QStringLiteral("scheSpec")});
        }));
        ASSERT_EQ(queryRows(*other.db, stored, QString()), theirs);
    }
    doAfterTheOtherSave(before, c, *screen);
    if (HasFatalFailure())
        return;

    // This PC's next edit asks; No (or the calendar's own notice) leaves it
    // without the lock, so nothing of its screen can be written over the
    // other PC's rows.
    const int shown = int(m_responder->shown().size());
    m_responder->answer(c.toldInstead ? Dialogs::mrOk : Dialogs::mrNo);
    screen->edit();
    if (int(m_responder->shown().size()) == shown) {
        // The screen read the stored rows since (on its way back, or as the
        // work refreshed them): the edit goes on what the other PC saved,
        // and keeps it. A screen that read nothing since must ask: going on
        // means it compared with no baseline of what it read.
        ASSERT_TRUE(mayReadAgain(before)) << "the edit went on without asking, on rows read before the other PC's save";
        m_responder->clear();
        ASSERT_TRUE(screen->holdsLock());
        EXPECT_TRUE(screen->save());
        EXPECT_EQ(queryRows(*dm1->dbDatabase1, stored, QString()), theirs);
        return;
    }
    EXPECT_EQ(int(m_responder->shown().size()), shown + 1);
    EXPECT_EQ(m_responder->lastText(), c.toldInstead ? QString::fromUtf8(c.toldInstead) : ChangedText);
    EXPECT_FALSE(screen->holdsLock());
    EXPECT_EQ(queryRows(*dm1->dbDatabase1, stored, QString()), theirs);
}

std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (const LockedScreen *screen :
        {&PlanDaily, &PlanPerPerson, &PlanMonthly, &Hopes, &TimeCards, &Employees, &Calendars, &Sections, &Patterns,
            &Staffing, &BasicInfo})
        for (Before before : {Before::Loaded, Before::Cancelled, Before::Saved, Before::Reconnected,
                 Before::MasterCancelled, Before::PlanCancelled, Before::PeriodPasted, Before::PunchesImported,
                 Before::Recalculated, Before::LeftAndBack}) {
            // 予定シフト's own edits are its Cancelled and Saved.
            const bool plan = screen->specView != nullptr;
            // 基本情報 is modal: nothing else happens while it is open.
            if (screen == &BasicInfo && before != Before::Loaded && before != Before::Reconnected)
                continue;
            if (!(plan && (before == Before::PlanCancelled || before == Before::PeriodPasted)))
                cases.push_back({screen, before});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryLockedScreen, LockBaselineTest, ::testing::ValuesIn(everyCase()), caseName);

} // namespace

namespace {

class RenameOnAnotherPcTest : public SpecFixture
{
};

class ManHoursOnAnotherPcTest : public SpecFixture
{
};

// Another PC saves the day's man-hour figures (its save writes the day's
// rows anew): this PC's next edit asks, Yes shows them, and a figure typed
// then and saved keeps the other PC's beside it.
TEST_F(ManHoursOnAnotherPcTest, YesShowsTheFiguresAnotherPcSavedAndASaveKeepsThem)
{
    m_display.push_back({QStringLiteral("Spec View"), QStringLiteral("0")});
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("120"));

    Clock::setFixed(Clock::now().addSecs(60));
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("scheSpec")));
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            run(*other.db, QStringLiteral("DELETE FROM scheNinji WHERE Dates = ? AND AType = 2"), {Day});
            run(*other.db,
                QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, A02, T01) VALUES (?, '<全部門>', 2, "
                               "60, 5, 65)"),
                {Day});
        }));
    }

    const int shown = int(m_responder->shown().size());
    m_responder->answer(Dialogs::mrYes);
    TypeIntoGridCell(s->NinjiGrid2, 2, 2, QStringLiteral("7"));
    ASSERT_EQ(int(m_responder->shown().size()), shown + 1);
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("60"));
    EXPECT_EQ(s->NinjiGrid2->Cells(1, 2), QStringLiteral("5"));

    TypeIntoGridCell(s->NinjiGrid2, 2, 2, QStringLiteral("7"));
    s->NinjiGrid2->HideEditor();
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(
        queryRows(*dm1->dbDatabase1, QStringLiteral("SELECT A01, A02, A03 FROM scheNinji WHERE AType = 2"), QString()),
        QStringList {QStringLiteral("60|5|7")});
}

// Another PC renames the section shown in the list master, taking its staff
// and man-hour rows along: this PC's next lock asks, and Yes shows what is
// stored, the new name chosen in the section box and the figures held under
// it, so a figure typed and saved then joins that one row instead of
// starting one under the old name.
TEST_F(RenameOnAnotherPcTest, YesShowsTheNewNameAndItsFiguresAndASaveKeepsOneRow)
{
    m_display.push_back({QStringLiteral("Spec View"), QStringLiteral("0")});
    m_display.push_back({QStringLiteral("Spec SectionItem"), QStringLiteral("本店")});
    buildShop([](DbDatabase &db) {
        run(db, QStringLiteral("INSERT INTO scheNinji (Dates, Section, AType, A01, T01) VALUES (?, '本店', 2, 50, 50)"),
            {Day});
    });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    ASSERT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("50"));

    Clock::setFixed(Clock::now().addSecs(60));
    {
        OtherPc other(m_shop);
        ASSERT_TRUE(TakeEditLock(*other.locks, QStringLiteral("clsSection")));
        std::unique_ptr<DbTable> stamped;
        ASSERT_TRUE(SaveUnderEditLock(*other.locks, [&] {
            stamped = StampWrittenTables(*other.locks, {QStringLiteral("clsNumArnge"), QStringLiteral("scheSpec")});
            for (const char *sql : {"UPDATE clsSection SET Name = '本社' WHERE Name = '本店'",
                     "UPDATE Employee1 SET SecName = '本社' WHERE SecName = '本店'",
                     "UPDATE scheNinji SET Section = '本社', A01 = 60, T01 = 60 WHERE Section = '本店'"})
                run(*other.db, QString::fromUtf8(sql));
        }));
    }

    const int shown = int(m_responder->shown().size());
    m_responder->answer(Dialogs::mrYes);
    TypeIntoGridCell(s->NinjiGrid2, 1, 2, QStringLiteral("7"));
    ASSERT_EQ(int(m_responder->shown().size()), shown + 1);
    EXPECT_EQ(m_responder->lastText(), ChangedText);
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("本社"));
    EXPECT_EQ(s->SectionItem->count(), 3);
    EXPECT_EQ(s->NinjiGrid2->Cells(0, 2), QStringLiteral("60"));

    TypeIntoGridCell(s->NinjiGrid2, 1, 2, QStringLiteral("7"));
    s->NinjiGrid2->HideEditor();
    EXPECT_EQ(int(m_responder->shown().size()), shown + 1);
    ASSERT_TRUE(s->SaveShifts());
    EXPECT_EQ(queryRows(*dm1->dbDatabase1,
                  QStringLiteral("SELECT Section, A01, A02 FROM scheNinji WHERE AType = 2 AND Section <> '<全部門>'"),
                  QString()),
        QStringList {QStringLiteral("本社|60|7")});
}

} // namespace
