// The tool-bar commands of the planned-shift screen: employee search, wishes
// and the registered regular schedule pasted into the plan, the three row
// orders, recomputing every row, the band widths, cancelling, a row's note
// colour and the month grid's jumps to the daily and per-person views.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"
#include "shiftplan/StSpecRowOps.h"
#include "shiftplan/uColorDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace StSpecRows;

const QString DisplaySection = QStringLiteral("Display");

bool lockHeld()
{
    return dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables);
}

void showElapsed(const QElapsedTimer &timer)
{
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
}

// The main window's gauge and the hourglass while a command walks the rows.
class RowProgress
{
public:
    explicit RowProgress(int rows)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (fmAMain) {
            fmAMain->Gauge1->setMaximum(qMax(rows, 1));
            fmAMain->Gauge1->setValue(0);
            fmAMain->GaugePanel->show();
        }
    }
    ~RowProgress()
    {
        if (fmAMain)
            fmAMain->GaugePanel->hide();
        QApplication::restoreOverrideCursor();
    }
    static void at(int row)
    {
        if (fmAMain)
            fmAMain->Gauge1->setValue(row);
    }
};

// The staff order of BasicInf as the loaders read it.
int staffSort()
{
    DbTable *basic = dm1 ? dm1->tbBasicInf : nullptr;
    if (basic && basic->isActive() && !basic->isEmpty())
        return basic->fieldByName(QStringLiteral("StaffSort"))->asInteger();
    return CurrentBasicInf.StaffSort;
}

QString digits(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The order key of a row: its group, start and end (rows with hours), or
// its group and present position (rows without). Computed in 64 bits, so
// large group ids only lengthen the key.
QString timeOrderKey(const TMyData &d, int row, int sort, long double hours, long double start, long double end)
{
    const qint64 section = textToInt(d[TMyData::SectionID]);
    const qint64 belong = textToInt(d[TMyData::BelongID]);
    const qint64 work = textToInt(d[TMyData::WorkID]);
    const qint64 cls = textToInt(d[TMyData::ClassID]);
    qint64 group = 0;
    QList<qint64> suffix;
    switch (sort) {
    case 0:
        group = section;
        suffix = {belong, work, cls};
        break;
    case 1:
        group = belong;
        suffix = {work, cls};
        break;
    case 2:
        group = work;
        suffix = {cls};
        break;
    case 3:
        suffix = {cls};
        break;
    default:
        break;
    }
    if (hours > 0) {
        const qint64 number
            = std::llround(start * 1000000.0L + static_cast<long double>(group) * 100000000.0L + end * 100.0L);
        QString key = digits(number, 10);
        for (qint64 id : suffix)
            key += digits(id, 2);
        return key + d[TMyData::Code];
    }
    if (sort >= 0 && sort <= 3) {
        const qint64 h = sort == 0 ? section : sort == 1 ? belong : sort == 2 ? work : cls;
        return digits(h * 100000000 + 90000000 + row, 10);
    }
    return QStringLiteral("9") + digits(row, 9);
}

} // namespace

// ---------------------------------------------------------------------------
// Search

void TfmStSpec::SearchEmployee()
{
    if (BusyFlag || !confirmPendingEdits())
        return;
    BusyGuard busy;
    QApplication::processEvents();
    auto *dialog = new TfmSearch(this);
    fmSearch = dialog;
    const auto release = qScopeGuard([dialog] {
        if (fmSearch == dialog)
            fmSearch = nullptr;
        delete dialog;
    });
    const int result = RunScreenModal(dialog);
    if (result != QDialog::Accepted || !dialog->tbSearch || !dialog->tbSearch->isActive()
        || dialog->tbSearch->isEmpty())
        return;
    try {
        switch (m_viewMode) {
        case 0:
            SelectSearchedDailyRow();
            break;
        case 1: {
            // The entry is chosen by code: two employees may share a name.
            const QString code = dialog->tbSearch->fieldByName(QStringLiteral("Code"))->asString();
            for (int i = 0; i < EmpItem->count(); ++i) {
                const TMyObj *obj = comboObject(EmpItem, i);
                if (obj && obj->Code == code) {
                    EmpItem->setCurrentIndex(i);
                    LoadCurrentView();
                    break;
                }
            }
            break;
        }
        default:
            SelectSearchedMonthRow();
            break;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// ---------------------------------------------------------------------------
// Wishes and the regular schedule

void TfmStSpec::PasteWishes()
{
    if (m_viewMode > 1 || m_editState != 3 || BusyFlag)
        return;
    BusyGuard busy;
    QApplication::processEvents();
    if (!TakeEditLock())
        return;
    try {
        // The wishes as stored now: another PC may have changed or deleted
        // them since this view read them.
        ReadWishesNow();
        for (int r = 0; r < EditGrid1->RowCount(); ++r) {
            TMyData *d = rowData(r);
            if (!d || isLocked(d))
                continue;
            int counted = 0;
            for (int j = 0; j < SlotCount; ++j) {
                const int w = d->WishSlots[size_t(j)];
                if (w >= 1 && w <= 80)
                    EditGrid2->setCells(j, r, QString::number(w));
                else if (w == 90)
                    EditGrid2->setCells(j, r, (*d)[TMyData::DefaultWork]);
                else if (w >= 81 && w <= 89)
                    EditGrid2->setCells(j, r, QStringLiteral("0"));
                d->PlanSlots[size_t(j)] = quint8(qBound(0, textToInt(EditGrid2->Cells(j, r)), 255));
                if (w >= 1 && w <= 90)
                    ++counted;
            }
            bool renamed = false;
            const QString wished = (*d)[TMyData::GShift];
            if (!wished.isEmpty()) {
                renamed = wished != (*d)[TMyData::Shift] || wished != EditGrid1->Cells(2, r);
                EditGrid1->setCells(2, r, wished);
                (*d)[TMyData::Shift] = wished;
                const Pattern pattern = findPattern(wished);
                if (pattern.found)
                    showPatternColors(*this, r, pattern);
            }
            // A new pattern name alone is a change to keep as well.
            if (counted > 0 || renamed)
                RecalcRow(r);
        }
        RecalcTotals();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    repaintRows(*this);
}

void TfmStSpec::RegisterRegularSchedule()
{
    if (m_viewMode != 0 || m_editState != 3 || BusyFlag)
        return;
    BusyGuard busy;
    QApplication::processEvents();
    // The rows with a pattern or hours; a day with none registers nothing
    // and keeps the schedule registered before.
    std::vector<int> rows;
    for (int r = 0; r < EditGrid1->RowCount(); ++r)
        if (rowData(r) && (textToExtendedDef(EditGrid3->Cells(3, r)) > 0 || !EditGrid1->Cells(2, r).isEmpty()))
            rows.push_back(r);
    if (rows.empty()) {
        Dialogs::messageDlg(QStringLiteral("表示している日に勤務がないため、定時登録しませんでした。"
                                           "登録済みの定時はそのままです。"),
            Dialogs::MsgType::Information, Dialogs::mbOK);
        return;
    }
    // The regular schedule of every employee is replaced, also of those
    // another section shows: the user is told how many registered rows of
    // employees this day does not show go, and may stop.
    if (!confirmRegularRowsRemoved())
        return;
    try {
        DbDatabase &db = *dm1->dbDatabase1;
        DbTransaction transaction(db);
        DbQuery del(&db);
        del.setSqlText(QStringLiteral("DELETE FROM schePaste WHERE ShiftType=5"));
        del.execSql();
        DbQuery ins(&db);
        ins.setSqlText(QStringLiteral(
            "INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, :Code, :Shift, :worksch)"));
        for (int r : rows) {
            const TMyData *d = rowData(r);
            ins.paramByName(QStringLiteral("Code")).setAsString((*d)[TMyData::Code]);
            ins.paramByName(QStringLiteral("Shift")).setAsString(EditGrid1->Cells(2, r));
            ins.paramByName(QStringLiteral("worksch")).setAsBytes(planBytes(*d));
            ins.execSql();
        }
        transaction.commit();
    } catch (const std::exception &e) {
        // Rolled back: the schedule registered before stays, and the user
        // knows that this one was not registered.
        ShowDatabaseError(e);
        return;
    }
    Dialogs::messageDlg(QStringLiteral("表示している日の勤務を定時として登録しました（%1人）。"
                                       "指定日貼付で期間に貼り付けられます。")
                            .arg(rows.size()),
        Dialogs::MsgType::Information, Dialogs::mbOK);
}

bool TfmStSpec::confirmRegularRowsRemoved()
{
    QSet<QString> shown;
    for (int r = 0; r < EditGrid1->RowCount(); ++r)
        if (const TMyData *d = rowData(r))
            shown.insert((*d)[TMyData::Code]);
    int others = 0;
    try {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT Code FROM schePaste WHERE ShiftType=5"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            if (!shown.contains(q.field(0)->asString()))
                ++others;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
    return others == 0
        || Dialogs::messageDlg(QStringLiteral("定時登録すると、この日に表示していない社員（他の部門など）の"
                                              "登録済みの定時 %1 件も削除されます。\n登録しますか？")
                                   .arg(others),
               Dialogs::MsgType::Confirmation, Dialogs::mbYes | Dialogs::mbNo)
        == Dialogs::mrYes;
}

void TfmStSpec::PasteRegularSchedule()
{
    if (m_viewMode != 0 || m_editState != 3 || BusyFlag)
        return;
    BusyGuard busy;
    QApplication::processEvents();
    if (!TakeEditLock())
        return;
    RowProgress progress(EditGrid1->RowCount());
    try {
        struct Regular
        {
            QString shift;
            bool hasSlots = false;
            QByteArray slotBytes;
        };
        std::map<QString, Regular> schedule;
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(QStringLiteral("SELECT Code, Shift, worksch FROM schePaste WHERE ShiftType=5"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const DbField *field = q.fieldByName(QStringLiteral("worksch"));
            schedule[q.fieldByName(QStringLiteral("Code"))->asString()]
                = {q.fieldByName(QStringLiteral("Shift"))->asString(), !field->isNull(),
                    field->isNull() ? QByteArray() : field->asBytes()};
        }
        for (int r = 0; r < EditGrid1->RowCount(); ++r) {
            RowProgress::at(r);
            TMyData *d = rowData(r);
            if (!d || isLocked(d))
                continue;
            const auto found = schedule.find((*d)[TMyData::Code]);
            if (found != schedule.end()) {
                const Regular &regular = found->second;
                if (!regular.shift.isEmpty()) {
                    EditGrid1->setCells(2, r, regular.shift);
                    (*d)[TMyData::Shift] = regular.shift;
                    if (LocaltbPattern->isActive() && LocaltbPattern->locate(QStringLiteral("Name"), regular.shift)) {
                        EditGrid1->setCells(9, r, LocaltbPattern->fieldByName(QStringLiteral("Color1"))->asString());
                        EditGrid1->setCells(10, r, LocaltbPattern->fieldByName(QStringLiteral("Color2"))->asString());
                    }
                }
                if (regular.hasSlots)
                    setPlan(*this, r, regular.slotBytes);
                RecalcRow(r);
            }
            EditGrid1->setCells(4, r, QStringLiteral("*"));
        }
        RecalcTotals();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    repaintRows(*this);
}

// ---------------------------------------------------------------------------
// Row orders

void TfmStSpec::SortInitialOrder()
{
    if (m_viewMode != 0 || BusyFlag)
        return;
    BusyGuard busy;
    SortRowsByColumn(7);
}

void TfmStSpec::SortByPlannedTime()
{
    SortByTimes(true);
}

void TfmStSpec::SortByWishedTime()
{
    SortByTimes(false);
}

void TfmStSpec::SortByTimes(bool planned)
{
    if (m_viewMode != 0 || BusyFlag)
        return;
    BusyGuard busy;
    const int sort = staffSort();
    for (int r = 0; r < EditGrid1->RowCount(); ++r) {
        const TMyData *d = rowData(r);
        if (!d)
            continue;
        // A time of the row: planned as the time grid shows it, or wished.
        const auto time = [&](int plannedCol, TMyData::Emp wished) {
            return textToExtendedDef(planned ? EditGrid3->Cells(plannedCol, r) : (*d)[wished]);
        };
        EditGrid1->setCells(8, r,
            timeOrderKey(
                *d, r, sort, time(3, TMyData::GTotalTime), time(0, TMyData::GStartTime), time(1, TMyData::GEndTime)));
    }
    SortRowsByColumn(8);
}

void TfmStSpec::SortRowsByColumn(int keyColumn)
{
    const int n = EditGrid1->RowCount();
    QList<int> order(n);
    for (int r = 0; r < n; ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(), [this, keyColumn](int a, int b) {
        return EditGrid1->Cells(keyColumn, a).compare(EditGrid1->Cells(keyColumn, b), Qt::CaseInsensitive) < 0;
    });
    // Each row moves to its place with its texts, hidden cells and row
    // object, in all three grids alike.
    QList<int> current(n);
    for (int r = 0; r < n; ++r)
        current[r] = r;
    for (int target = 0; target < n; ++target) {
        const int from = int(current.indexOf(order[target]));
        if (from == target)
            continue;
        for (TStrGridEx *g : {EditGrid1, EditGrid2, EditGrid3})
            g->MoveRow(from, target);
        current.move(from, target);
    }
    repaintRows(*this);
}

// ---------------------------------------------------------------------------
// Recomputation, band widths, cancel

void TfmStSpec::RecalcAllRows()
{
    if (m_editState != 3 || BusyFlag)
        return;
    BusyGuard busy;
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    if (!TakeEditLock())
        return;
    try {
        if (m_viewMode == 2) {
            MarkAllMonthCellsChanged();
        } else {
            RowProgress progress(EditGrid1->RowCount());
            for (int r = 0; r < EditGrid1->RowCount(); ++r) {
                RowProgress::at(r);
                RecalcRow(r);
            }
            RecalcTotals();
            repaintRows(*this);
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    showElapsed(timer);
}

namespace {

int nextBandWidth(int width)
{
    return width >= 4 || width < 0 ? 0 : width + 1;
}

} // namespace

void TfmStSpec::CycleHopeLineWidth()
{
    if (m_viewMode == 2)
        return;
    HopeLineWidth = nextBandWidth(HopeLineWidth);
    EditGrid2->viewport()->update();
    if (IniSettings)
        IniSettings->writeInteger(DisplaySection, QStringLiteral("HopeLineWidth"), HopeLineWidth);
}

void TfmStSpec::CycleJituLineWidth()
{
    if (m_viewMode == 2)
        return;
    JituLineWidth = nextBandWidth(JituLineWidth);
    EditGrid2->viewport()->update();
    if (IniSettings)
        IniSettings->writeInteger(DisplaySection, QStringLiteral("JituLineWidth"), JituLineWidth);
}

void TfmStSpec::CancelEdits()
{
    if (BusyFlag)
        return;
    BusyGuard busy;
    QElapsedTimer timer;
    timer.start();
    // Dropping the lock re-reads the view, so no dropped edit stays on
    // screen; without a lock nothing was changed and nothing is re-read.
    if (!lockHeld() || !CancelEditLock())
        return;
    // A save refused by another PC's save leaves rows on screen that the
    // changed cells alone do not bring back: the whole view is read, and
    // the next change meets only a later save.
    if (m_saveRefused)
        ReadViewAgain();
    else
        RefreshFromDatabase();
    showElapsed(timer);
}

// ---------------------------------------------------------------------------
// Note colour

void TfmStSpec::ChooseNoteColor()
{
    const int r = EditGrid3->Row();
    TMyData *d = rowData(r);
    if (!d || !fmColorDlg)
        return;
    // A drop-down at the left edge of the right column, level with the
    // first row and as high as the time bar.
    const QPoint column = RPanel->mapToGlobal(QPoint(0, 0));
    fmColorDlg->setGeometry(column.x() - 1 - fmColorDlg->width(), column.y() + CaptionGrid3->height(),
        fmColorDlg->width(), EditGrid2->height());
    fmColorDlg->setSelected(textToInt((*d)[TMyData::NoteRGB]));
    if (RunScreenModal(fmColorDlg) != QDialog::Accepted)
        return;
    if (!TakeEditLock())
        return;
    // The row may have gone while the list was open (a reload after a
    // conflict).
    d = rowData(r);
    if (!d)
        return;
    (*d)[TMyData::NoteRGB] = QString::number(fmColorDlg->Selected());
    EditGrid1->setCells(4, r, QStringLiteral("*"));
    repaintRows(*this);
}

// ---------------------------------------------------------------------------
// Jumps from the month grid

namespace {

// The month grid's hidden column of employee codes.
constexpr int MonthCodeColumn = 41;

} // namespace

void TfmStSpec::N1Click()
{
    jumpFromMonthGrid(0);
}

void TfmStSpec::N2Click()
{
    jumpFromMonthGrid(1);
}

void TfmStSpec::jumpFromMonthGrid(int view)
{
    if (m_viewMode != 2 || BusyFlag || (fmAMain && fmAMain->eLock->isChecked()))
        return;
    if (!confirmPendingEdits())
        return;
    // A column without a date has no day to show.
    const QDate date = MonthColumnDate(MonthGrid->Col());
    if (!date.isValid())
        return;
    const QString code = MonthGrid->Cells(MonthCodeColumn, MonthGrid->Row());
    BusyGuard busy;
    QApplication::processEvents();
    if (fmAMain)
        fmAMain->ClearStatusBar();
    m_shownDate = date;
    selectViewButton(view);
    m_viewMode = quint8(view);
    if (IniSettings)
        IniSettings->writeInteger(DisplaySection, QStringLiteral("Spec View"), view);
    BuildViewLayout();
    LoadCurrentView();
    JumpToEmployeeDay(code, date);
    ArrangePanels();
}
