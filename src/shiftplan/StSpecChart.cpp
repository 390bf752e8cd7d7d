// The staff chart under the time bar of the daily and per-person views.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/CalcTypes.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabBar>

namespace {

// Codes 1 to 70 and 81 to 84 take a place in the stack: 82 counts, while 0, 75 and 90 do not.
bool stacked(int code)
{
    return (code >= 1 && code <= 70) || (code >= 81 && code <= 84);
}

// The largest number of cells in one slot column that the chart stacks.
template<typename Counts> int peakOf(const TStrGridEx *grid, Counts counts)
{
    int best = 0;
    for (int c = 0; c < grid->ColCount(); ++c) {
        int n = 0;
        for (int r = 0; r < grid->RowCount(); ++r)
            n += counts(Delphi::strToIntDef(grid->Cells(c, r), 0)) ? 1 : 0;
        best = qMax(best, n);
    }
    return best;
}

} // namespace

void TfmStSpec::BuildStaffChart()
{
    if (PaintPanel2->isHidden())
        return;
    QElapsedTimer timer;
    timer.start();
    const bool byWork = TabSet1->currentIndex() == 1;
    const bool oneWork = byWork && WorkItem->currentIndex() > 0;
    // A number of 0 matches no cell, since blank cells also read as 0 and would otherwise be
    // stacked.
    const int chosen = oneWork ? GetWorkPostTagNo(WorkItem->currentText()) : 0;
    // The chart is as tall as the stacks it shows, so none leaves the grid.
    auto counts = [&](int code) { return oneWork ? code == chosen && chosen != 0 : stacked(code); };
    const int peak = peakOf(EditGrid2, counts);
    Label1->setText(byWork ? WorkItem->currentText() : BelongItem->currentText());

    if (peak >= 32) {
        StrGridEx1->hide();
        ChartMessage->setText(QStringLiteral("人員チャートは時間当たり31人までの表示です"));
        ChartMessage->show();
        PaintPanel2->setFixedHeight(20);
        return;
    }
    ChartMessage->hide();
    StrGridEx1->show();
    // The panel is five pixels per row high, and the rows exceed the peak: 10 gives 12 rows and 60
    // pixels, 11 gives 22 and 110, 31 gives 32 and 160.
    const int rows = peak <= 10 ? 12 : peak <= 20 ? 22 : 32;
    PaintPanel2->setFixedHeight(peak <= 10 ? 60 : peak <= 20 ? 110 : 160);
    StrGridEx1->setRowCount(rows);
    StrGridEx1->setDefaultRowHeight(5);
    // The fill below writes only counted cells, so marks of the previous chart must be emptied
    // first.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < StrGridEx1->ColCount(); ++c)
            StrGridEx1->setCells(c, r, QString());

    for (int c = 0; c < SlotCount && c < StrGridEx1->ColCount(); ++c) {
        // Next unused chart row, counted up from the bottom. Uncounted cells do not use one up, so
        // stacks have no gaps: codes 5, 0, 12 from top to bottom in 12 rows put 12 in row 11 and 5
        // in row 10.
        int free = rows - 1;
        for (int r = EditGrid2->RowCount() - 1; r >= 0 && free >= 0; --r) {
            const int k = Delphi::strToIntDef(EditGrid2->Cells(c, r), 0);
            if (!counts(k))
                continue;
            if (byWork) {
                StrGridEx1->setCells(c, free--, QString::number(k));
                continue;
            }
            const TMyData *d = rowData(r);
            if (!d)
                continue;
            // Outside the work view the mark is the BelongID: 1 to 30 stay, 0 or a text that is no
            // number becomes 31, and others such as 45 become 0.
            const int belong = Delphi::strToIntDef((*d)[TMyData::BelongID], 0);
            QString mark = QString::number(belong);
            if (belong == 0)
                mark = QStringLiteral("31");
            else if (belong < 1 || belong > 30)
                mark = QStringLiteral("0");
            StrGridEx1->setCells(c, free--, mark);
        }
    }
    StrGridEx1->viewport()->update();
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, Delphi::floatToStr(static_cast<long double>(timer.elapsed()) / 1000));
}

void TfmStSpec::UpdateStaffChart()
{
    // Must run first, as it sets the height read below; setFixedHeight changes maximumHeight at
    // once, without waiting for a layout pass.
    BuildStaffChart();
    // The label and line-option panels beside the chart keep its height.
    PaintPanel1->setFixedHeight(PaintPanel2->isHidden() ? 0 : PaintPanel2->maximumHeight());
    PaintPanel3->setFixedHeight(PaintPanel2->isHidden() ? 0 : PaintPanel2->maximumHeight());
    PlaceScaleLabels();
}
