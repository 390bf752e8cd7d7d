// The planned-shift screen's grid layout, panel widths and colour theme.
#include "shiftplan/uStSpec.h"

#include "controls/DisPanel.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/StrGridEx.h"
#include "core/CellWidth.h"
#include "core/ColorUtils.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

// Both readers below take their keys from this one section, so a key name must be unique across
// the whole screen, day view and month view alike.
const QString DisplaySection = QStringLiteral("Display");

// Without a settings object the caller's default comes back, so the layout code can run before
// settings exist and needs no null check of its own.
bool iniBool(const char *key, bool defaultValue = false)
{
    return IniSettings ? IniSettings->readBool(DisplaySection, QString::fromLatin1(key), defaultValue) : defaultValue;
}

int iniInt(const char *key, int defaultValue)
{
    return IniSettings ? IniSettings->readInteger(DisplaySection, QString::fromLatin1(key), defaultValue)
                       : defaultValue;
}

TColor borderColor()
{
    // The default is 0xC0C0C0, a neutral grey; its three bytes are equal, so it reads the same in
    // either byte order.
    return iniInt("BorderColor", 12632256);
}

// A plain child widget does not paint its Window colour by itself, so auto fill has to be switched
// on along with the palette. The property keeps the TColor as given, beside the converted QColor.
void fillColor(QWidget *w, TColor color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, toQColor(color));
    w->setPalette(p);
    w->setAutoFillBackground(true);
    w->setProperty("fillColor", color);
}

// The font is read, changed and set back, so its other attributes survive. Passing false for
// rightAligned leaves the column's alignment as it was; it does not reset it to the left.
void tahoma(TGridColumn *column, int points, bool rightAligned)
{
    GridFont font = column->Font();
    font.font.setFamily(QStringLiteral("Tahoma"));
    font.font.setPointSize(points);
    column->setFont(font);
    if (rightAligned)
        column->setAlignment(taRightJustify);
}

// One column stands for one hour. The slot grids have 120 columns against these 30, so four slots
// lie under each hour, and both counts must change together.
void hourColumns(TStrGridEx *g, int width)
{
    g->setColCount(30);
    g->setDefaultColWidth(width);
}

// Rows 1 and 2 of the totals grids: "標準人員 計" only with the excess check.
void standardRows(TStrGridEx *g, bool excess)
{
    g->setRowCount(3);
    g->setFixedRows(2);
    g->setDefaultRowHeight(16);
    // A height of -1 takes the row out of view while its cells and index remain, so code can go on
    // addressing rows 1 and 2 whether or not they show.
    g->setRowHeights(1, excess ? 16 : -1);
    g->setRowHeights(2, -1);
}

} // namespace

// The order matters: SetupDayGrids gives EditGrid2 and StrGridEx1 their 120 columns before the
// quarter bands are coloured, and ApplyColumnSetWidths then picks which figure columns show.
void TfmStSpec::SetupDayGridColors()
{
    const TColor stripe = iniInt("StripeColor", 0xFFFFFF);
    SetupDayGrids();
    ApplyColumnSetWidths();
    SetQuarterBandColors(EditGrid2, stripe);
    SetQuarterBandColors(StrGridEx1, stripe);
    // The panel is collapsed rather than hidden, so it still counts as visible to the layout but
    // takes no height.
    TopPanel->setFixedHeight(0);
}

void TfmStSpec::SetupDayGrids()
{
    // The width as stored; the step routine keeps it within its range.
    const int w = CellWidth::read();
    const bool excess = iniBool("ExcessChk");
    HopeLineWidth = iniInt("HopeLineWidth", 2);
    JituLineWidth = iniInt("JituLineWidth", 2);

    NinjiGrid0->setCells(0, 1, QStringLiteral("人時"));
    NinjiGrid0->setCells(1, 1, QStringLiteral("予定"));
    NinjiGrid0->setCells(1, 2, QStringLiteral("実績"));
    for (int c = 2; c <= 11; ++c) {
        NinjiGrid0->setColWidths(c, 67);
        // "人時売上高" and its neighbours fit their 67 pixels in the small font.
        TGridColumn *column = NinjiGrid0->GridColumns()->GetItem(c);
        GridFont caption = column->FixCellFont();
        caption.font.setFamily(QStringLiteral("Tahoma"));
        caption.font.setPointSize(8);
        column->setFixCellFont(caption);
        tahoma(column, 8, true);
        // The quotients have many digits; shown like the hourly figures,
        // they read whole in the cell.
        column->setDisplayMask(QStringLiteral("#,##0.##"));
    }

    NinjiGrid1->setDefaultRowHeight(16);
    // One heading row and three pairs of rows. NinjiGrid2 and NinjiGrid3 get the same count and
    // row height, so that labels, hourly figures and totals stay level.
    NinjiGrid1->setRowCount(7);
    NinjiGrid1->setCells(0, 1, QStringLiteral("売上"));
    NinjiGrid1->setCells(0, 3, QStringLiteral("客数"));
    NinjiGrid1->setCells(0, 5, QStringLiteral("人員"));
    const QStringList kinds = {QStringLiteral("予定"), QStringLiteral("実績"), QStringLiteral("予定"),
        QStringLiteral("実績"), QStringLiteral("予定"), QStringLiteral("必要")};
    // Row r takes entry r - 1, as row 0 is the heading. Row 6 thus gets entry 5, "必要": the staff
    // pair compares planned with required, where the other two compare planned with actual.
    for (int r = 1; r <= 6; ++r)
        NinjiGrid1->setCells(1, r, kinds.at(r - 1));

    hourColumns(NinjiGrid2, CellWidth::hourColumnWidth(w));
    NinjiGrid2->setRowCount(7);
    NinjiGrid2->setDefaultRowHeight(16);
    NinjiGrid2->setGridStyle(mgsStriped);
    // Tab moves from hour to hour while the figures are typed.
    NinjiGrid2->setOptions(NinjiGrid2->Options() | goTabs);
    for (int c = 0; c < 30; ++c) {
        TGridColumn *column = NinjiGrid2->GridColumns()->GetItem(c);
        tahoma(column, 9, false);
        column->setDataType(dtInteger);
        column->setDisplayMask(QStringLiteral("#,##0.##"));
    }
    NinjiGrid3->setDefaultRowHeight(16);
    NinjiGrid3->setRowCount(7);

    hourColumns(CaptionGrid2, CellWidth::hourColumnWidth(w));
    // These grids hold quarter-hour slots, 30 hours times 4, and use the slot width itself instead
    // of the hour width derived from it.
    for (TStrGridEx *g : {TimebarGrid2, EditGrid2}) {
        g->setColCount(120);
        g->setDefaultColWidth(w);
    }
    StrGridEx1->setColCount(120);
    StrGridEx1->setDefaultColWidth(w);
    StrGridEx1->setDefaultRowHeight(6);

    workGrid3->setRowCount(2);
    workGrid3->setFixedRows(1);
    workGrid3->setDefaultRowHeight(16);
    hourColumns(workGrid2, CellWidth::hourColumnWidth(w));
    for (int c = 0; c < 30; ++c)
        tahoma(workGrid2->GridColumns()->GetItem(c), 8, true);

    for (TStrGridEx *g : {totalGrid1, totalGrid2, totalGrid3})
        standardRows(g, excess);
    totalGrid1->setCells(0, 1, QStringLiteral("標準人員 計"));
    totalGrid1->setCells(1, 1, QStringLiteral("必要"));
    hourColumns(totalGrid2, CellWidth::hourColumnWidth(w));
    for (int c = 0; c < 30; ++c) {
        TGridColumn *column = totalGrid2->GridColumns()->GetItem(c);
        tahoma(column, 8, true);
        GridFont fixed = column->FixCellFont();
        fixed.font.setFamily(QStringLiteral("Tahoma"));
        fixed.font.setPointSize(8);
        column->setFixCellFont(fixed);
        column->setFixAlignment(taRightJustify);
    }
    // The figure columns are 40 pixels wide; in the screen's own font a time
    // such as "22:00" or a day total such as "11.50" lost its first digit.
    for (TStrGridEx *g : {EditGrid3, totalGrid3})
        for (int c = 0; c < g->ColCount(); ++c)
            if (c != 10)
                tahoma(g->GridColumns()->GetItem(c), 8, false);
    for (int c = 0; c < totalGrid1->ColCount(); ++c)
        tahoma(totalGrid1->GridColumns()->GetItem(c), 8, false);
    // The headings over and under them ("労働時間", "予定時間") likewise fit
    // their 55 or 54 pixels.
    for (TStrGridEx *g : {CaptionGrid3, workGrid3})
        for (int c = 0; c < g->ColCount(); ++c) {
            TGridColumn *column = g->GridColumns()->GetItem(c);
            GridFont caption = column->FixCellFont();
            caption.font.setFamily(QStringLiteral("Tahoma"));
            caption.font.setPointSize(8);
            column->setFixCellFont(caption);
        }
    // These copy the widths of the moment and do not follow later changes. ArrangePanels sets
    // TRPanel again whenever it resizes RPanel; TLPanel is not touched there.
    TLPanel->setFixedWidth(LPanel->width());
    TRPanel->setFixedWidth(RPanel->width());
    // Mode 0 applies the stored width without storing it again, and arranges the panels if the
    // screen is already showing.
    ChangeCellWidth(0);
}

// Mode 0 only applies the stored width, while other modes step it. The step works on w in place;
// when it reports false, neither the grids nor the setting change.
void TfmStSpec::ChangeCellWidth(int mode)
{
    int w = CellWidth::read();
    if (!CellWidth::step(w, mode))
        return;
    for (TStrGridEx *g : {EditGrid2, TimebarGrid2, StrGridEx1})
        g->setDefaultColWidth(w);
    // The hour width is always derived from the slot width, never set alone, or the hour lines
    // would drift away from the four slots beneath them.
    for (TStrGridEx *g : {CaptionGrid2, NinjiGrid2, workGrid2, totalGrid2})
        g->setDefaultColWidth(CellWidth::hourColumnWidth(w));
    // Only a real step is stored; applying the stored width writes nothing.
    if (mode != 0)
        CellWidth::write(w);
    // ArrangePanels measures real widget sizes, which mean little before the screen is shown. It
    // also calls FitSlotWidthToRoom, so the width finally seen can differ from the one just
    // stored.
    if (isVisible())
        ArrangePanels();
}

// The fit starts from the stored width each time, not from the width in use, so repeated resizing
// does not build up.
void TfmStSpec::FitSlotWidthToRoom()
{
    // The hour grids take the room they are given; only a step is stored.
    const int w = CellWidth::fillWidth(CellWidth::read(), totalGrid2->ColCount(), CPanel->width());
    // EditGrid2 stands for all seven grids here. That holds because each place that changes its
    // width changes the others in the same pass.
    if (EditGrid2->DefaultColWidth() == w)
        return;
    for (TStrGridEx *g : {EditGrid2, TimebarGrid2, StrGridEx1})
        g->setDefaultColWidth(w);
    for (TStrGridEx *g : {CaptionGrid2, NinjiGrid2, workGrid2, totalGrid2})
        g->setDefaultColWidth(CellWidth::hourColumnWidth(w));
}

// CaptionGrid3 is the master: all its columns are closed, the group for the checked button is
// opened, and the result is copied to the three grids below it. The groups are columns 5 to 9, 10,
// 11 to 14 and, when none of the three buttons is checked, 0 to 4.
void TfmStSpec::ApplyColumnSetWidths()
{
    const bool wide = iniBool("ColMode");
    NinjiGrid3->setColWidths(0, wide ? 60 : 54);
    for (int c = 1; c <= 3; ++c)
        NinjiGrid3->setColWidths(c, wide ? 61 : 54);
    NinjiGrid3->setColWidths(4, -1);

    for (int c = 0; c < CaptionGrid3->ColCount(); ++c)
        CaptionGrid3->setColWidths(c, -1);
    // Each group adds up to the same total, so switching groups does not resize the panel. In
    // normal width, 4 x 40 + 55 = 215 plus five one-pixel lines gives 220, and the single column
    // 10 gives 219 + 1 = 220.
    auto set = [&](int col, int wideWidth, int normalWidth) {
        CaptionGrid3->setColWidths(col, wide ? wideWidth : normalWidth);
    };
    if (Btn_Kin->isChecked()) {
        for (int c = 5; c <= 7; ++c)
            set(c, 44, 40);
        set(8, 50, 40);
        set(9, 60, 55);
    } else if (Btn_Memo->isChecked()) {
        set(10, 246, 219);
    } else if (Btn_Bun->isChecked()) {
        for (int c = 11; c <= 13; ++c)
            set(c, 61, 54);
        set(14, 60, 54);
    } else {
        for (int c = 0; c <= 2; ++c)
            set(c, 44, 40);
        set(3, 50, 40);
        set(4, 60, 55);
    }
    // The other grids need at least as many columns as CaptionGrid3. Copying the closed columns
    // too is what hides the previous group in them.
    for (int c = 0; c < CaptionGrid3->ColCount(); ++c)
        for (TStrGridEx *g : {EditGrid3, workGrid3, totalGrid3})
            g->setColWidths(c, CaptionGrid3->ColWidths(c));
}

void TfmStSpec::ArrangePanels()
{
    // In this view only the two side grids need attention: they follow the month grid's height so
    // that their rows end together. The day panels are left alone.
    if (m_viewMode == 2) {
        StrGridEx3->setFixedHeight(qMax(0, MonthGrid->height()));
        StrGridEx5->setFixedHeight(qMax(0, MonthGrid->height()));
        return;
    }
    // A panel just shown or hidden (the man-hour figures, the staff chart)
    // has only asked its parent for a new layout: the rows' room must be
    // known before the figures' scroll bar is judged.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Activating the layout now gives CPanel its final width, which both the slot fit and the
    // whole-hour count below depend on.
    if (layout())
        layout()->activate();
    const bool wide = iniBool("ColMode");
    // This must come before the hour width is measured, since it may change that very width.
    FitSlotWidthToRoom();

    // The hour grids end with the last whole hour that fits: an hour cut at
    // their right edge could not be read or clicked. Scrolling brings the
    // later hours in, each of them whole.
    const int hour = totalGrid2->ColWidths(0) + totalGrid2->GridLineWidth();
    // With 40-pixel hours and a 1-pixel line, a 500-pixel panel holds 500 / 41 = 12 hours, so the
    // grids stop at 492. At least one hour is kept in a narrower panel, and a zero hour width
    // lifts the limit instead of dividing by zero.
    const int hours = hour > 0 ? qBound(1, CPanel->width() / hour, totalGrid2->ColCount()) : 0;
    const int hoursWidth = hours > 0 ? hours * hour : QWIDGETSIZE_MAX;
    for (QWidget *g : std::initializer_list<QWidget *> {
             CaptionGrid2, TimebarGrid2, EditGrid2, StrGridEx1, workGrid2, totalGrid2, NinjiGrid2})
        g->setMaximumWidth(hoursWidth);
    // The new maximum widths take effect only after these layouts run again, and the heights read
    // next must already reflect them.
    for (QWidget *panel : {CPanel, CCPanel, PaintPanel2})
        if (panel->layout())
            panel->layout()->activate();

    // The difference between a grid and its viewport is what its frame and horizontal scroll bar
    // take. If nothing can be measured, 17 is used.
    const int frame = totalGrid2->height() - totalGrid2->viewport()->height();
    ScrollBarAllowance = frame != 0 ? frame : 17;

    const bool allRows = EditGrid3->VisibleRowCount() >= EditGrid3->RowCount();
    // One row less than the full body is enough here: with 12 rows and 1 fixed, 10 visible rows
    // count as all. The two-row grid set up by SetupDayGrids needs none and passes.
    const bool workRows = workGrid3->VisibleRowCount() >= workGrid3->RowCount() - workGrid3->FixedRows() - 1;
    if (allRows && workRows) {
        // 220 and 247 are the totals of an open column group with its grid lines, from
        // ApplyColumnSetWidths. Changing a column width there means changing these as well.
        RPanel->setFixedWidth(wide ? 247 : 220);
        workGrid3->setScrollBars(ssNone);
    } else {
        // The grids show their scroll bars once laid out; the room a bar
        // takes is known before.
        const int bar = EditGrid3->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, EditGrid3);
        int extra = workGrid3->width() - workGrid3->viewport()->width();
        // No measured difference means the bar is not laid out yet, so the style's bar width
        // stands in, but only if EditGrid3 really has rows out of view.
        if (extra < 1)
            extra = allRows ? 0 : bar;
        // One pixel more than without a bar: a 17-pixel bar in normal width gives 17 + 221 = 238.
        RPanel->setFixedWidth(extra + (wide ? 248 : 221));
        workGrid3->setScrollBars(ssVertical);
    }
    // The maximum width is the fixed width just set, whichever branch ran, so the top panel stays
    // aligned with the one below.
    TRPanel->setFixedWidth(RPanel->maximumWidth());
    workGrid3->viewport()->update();
    totalGrid3->viewport()->update();
}

// Every shade is blended from the one border colour. The common grid scheme goes on first and the
// stripe and column colours after it, so that the particular settings have the last word.
void TfmStSpec::ApplyBorderColor()
{
    const TColor b = borderColor();
    LabelBtn1->setShapeAround(true);
    LabelBtn1->setShapeAroundColor(b);
    // Without the main form the button keeps the hot-track colour it has.
    if (fmAMain)
        LabelBtn1->setHotTrackColor(fmAMain->XPColorMap1.SelectedColor);
    fillColor(this, BlendColor(150, clWhite, b));
    for (TDispanel *p : {Dispanel1, Dispanel2, Dispanel3}) {
        p->setColor(b);
        p->setGradColor(BlendColor(80, clWhite, b));
        p->setBorderColor(BlendColor(100, b, clBlack));
    }
    fillColor(CPanel, BlendColor(80, clWhite, b));
    fillColor(CCPanel, BlendColor(50, clWhite, b));
    StrGridEx1->setColor(BlendColor(80, clWhite, b));
    for (TStrGridEx *g :
        {CaptionGrid1, CaptionGrid2, CaptionGrid3, TimebarGrid2, EditGrid1, EditGrid2, EditGrid3, workGrid1, workGrid2,
            workGrid3, totalGrid1, totalGrid2, totalGrid3, NinjiGrid0, NinjiGrid1, NinjiGrid2, NinjiGrid3})
        SetGridColorScheme(g, b);
    NinjiGrid0->setColor(BlendColor(90, clWhite, b));
    NinjiGrid0->setStripeColor(BlendColor(150, clWhite, b));
    NinjiGrid2->setColor(BlendColor(90, clWhite, b));
    NinjiGrid2->setStripeColor(clWhite);
    for (int c = 0; c <= 4; ++c)
        NinjiGrid3->GridColumns()->GetItem(c)->setColor(BlendColor(90, clWhite, b));
    // One shade for each of the three left-hand columns, shared by caption and edit grid so that a
    // column looks the same from heading to last row.
    const TColor left[] = {BlendColor(150, clWhite, b), BlendColor(100, clWhite, b), clWhite};
    for (int c = 0; c < 3; ++c) {
        CaptionGrid1->GridColumns()->GetItem(c)->setColor(left[c]);
        EditGrid1->GridColumns()->GetItem(c)->setColor(left[c]);
    }
    for (int c = 0; c <= 14; ++c)
        EditGrid3->GridColumns()->GetItem(c)->setColor(BlendColor(90, clWhite, b));
    // Column 10 is the wide one opened by Btn_Memo. It turns white only because this follows the
    // loop that tints all fifteen columns.
    EditGrid3->GridColumns()->GetItem(10)->setColor(clWhite);
    workGrid2->setStripeColor(BlendColor(100, clWhite, b));
    for (TStrGridEx *g : {workGrid3, totalGrid3}) {
        for (int c : {0, 1})
            g->GridColumns()->GetItem(c)->setColor(BlendColor(100, clWhite, b));
        for (int c : {2, 3})
            g->GridColumns()->GetItem(c)->setColor(BlendColor(150, clWhite, b));
    }
    ApplyTabSetColors();
}

void TfmStSpec::ApplyTabSetColors()
{
    const TColor b = borderColor();
    const TColor background = BlendColor(150, clWhite, b);
    // The selected tab stands out only in view mode 0 with the excess check on; otherwise it takes
    // the background colour and blends in. A change of either calls for running this method again.
    const TColor selected = m_viewMode == 0 && iniBool("ExcessChk") ? b : background;
    TabSet1->setProperty("selectedColor", selected);
    TabSet1->setProperty("backgroundColor", background);
    // The tabs sit beside the hour totals' scroll bar and are no taller than
    // it: a small font and no padding keep both captions whole.
    TabSet1->setStyleSheet(
        QStringLiteral("QTabBar { background: %1; } QTabBar::tab:selected { background: %2; } "
                       "QTabBar::tab { font-size: 10px; height: 11px; padding: 0px 6px 2px 6px; margin: 0px; }")
            .arg(toQColor(background).name(), toQColor(selected).name()));
}

// MonthGrid should have its final row count before this runs, because StrGridEx3 and StrGridEx5
// copy it here and do not follow later changes by themselves.
void TfmStSpec::SetupMonthView()
{
    const TColor b = borderColor();
    const TColor light = BlendColor(150, clWhite, b);
    for (QWidget *w :
        std::initializer_list<QWidget *> {Panel14, Panel9, Panel16, Notebook1, Notebook2, Splitter1, Splitter2})
        fillColor(w, light);
    SetGridColorScheme(MonthGrid, b);
    // Two rows are fixed below, so a third is needed to leave at least one body row. A larger
    // count is kept.
    if (MonthGrid->RowCount() < 3)
        MonthGrid->setRowCount(3);
    MonthGrid->setFixedRows(2);
    MonthGrid->setCells(0, 1, QStringLiteral("社員"));
    for (QTabBar *t : {TabSet2, TabSet3}) {
        t->setProperty("selectedColor", light);
        // The right-hand panel is narrow: its two tabs take a small font so
        // that both stay in view.
        const QString narrow
            = t == TabSet2 ? QStringLiteral(" QTabBar::tab { font-size: 10px; padding: 2px 3px; }") : QString();
        t->setStyleSheet(
            QStringLiteral("QTabBar::tab:selected { background: %1; }").arg(toQColor(light).name()) + narrow);
    }
    const bool monthEdit = iniBool("Spec MonthEdit");
    MonthEditCheck->setChecked(monthEdit);
    TGridOptions options = MonthGrid->Options();
    // Range selection and direct editing exclude each other: switching the edit setting on takes
    // goRangeSelect away, and the other options stay as they are.
    options.setFlag(goRangeSelect, !monthEdit);
    MonthGrid->setOptions(options);
    // A stored index may no longer match the tabs, so it is clamped: 5 with two tabs selects index
    // 1.
    TabSet2->setCurrentIndex(qBound(0, iniInt("TabSet2", 0), TabSet2->count() - 1));
    TabSet3->setCurrentIndex(qBound(0, iniInt("TabSet3", 0), TabSet3->count() - 1));
    // The pairing is crossed: Notebook1 follows TabSet3 and Notebook2 follows TabSet2. The pages
    // use the tabs' clamped index, not the raw stored one.
    Notebook1->setCurrentIndex(TabSet3->currentIndex());
    Notebook2->setCurrentIndex(TabSet2->currentIndex());

    for (TStrGridEx *g : {StrGridEx2, StrGridEx3, StrGridEx4, StrGridEx5, StrGridEx6}) {
        SetGridColorScheme(g, b);
        g->setDefaultRowHeight(20);
        g->setDefaultColWidth(21);
    }
    // Packs name and both colours into one cell as quoted, comma-separated text. The
    // three-argument arg() fills all places in one pass, so a "%2" inside a name stays as typed.
    auto quoted = [](DbTable *t) {
        return QStringLiteral("\"%1\",\"%2\",\"%3\"")
            .arg(t->fieldByName(QStringLiteral("Name"))->asString(),
                t->fieldByName(QStringLiteral("Color1"))->asString(),
                t->fieldByName(QStringLiteral("Color2"))->asString());
    };
    // Column 0 holds the row's name; columns 1 to 31 match the days of the longest month.
    auto dayGrid = [](TStrGridEx *g) {
        g->setColCount(32);
        g->setColWidths(0, 80);
        for (int c = 1; c < 32; ++c)
            g->GridColumns()->GetItem(c)->setColor(clWhite);
    };
    dayGrid(StrGridEx2);
    dayGrid(StrGridEx4);
    dayGrid(StrGridEx6);
    DbTable *patterns = dm1 ? dm1->tbPattern : nullptr;
    // With the table missing or closed, the pattern grids keep their present size and contents.
    if (patterns && patterns->isActive()) {
        // StrGridEx2 lists the patterns downwards and StrGridEx3 across, in the same record order:
        // the third pattern is row 2 in one and column 2 in the other. An empty table still leaves
        // one row and one column.
        StrGridEx2->setRowCount(qMax(1, patterns->recordCount()));
        StrGridEx3->setColCount(qMax(1, patterns->recordCount()));
        StrGridEx3->setRowCount(qMax(2, MonthGrid->RowCount()));
        int r = 0;
        // The loop leaves the table past its last record, so later code that needs a particular
        // record must seek it again.
        for (patterns->first(); !patterns->eof(); patterns->next(), ++r) {
            StrGridEx2->setCells(0, r, quoted(patterns));
            StrGridEx3->setCells(r, 1, quoted(patterns));
            StrGridEx3->GridColumns()->GetItem(r)->setColor(clWhite);
        }
    }
    DbTable *classes = dm1 ? dm1->tbEmpClass : nullptr;
    if (classes && classes->isActive()) {
        StrGridEx4->setRowCount(qMax(1, classes->recordCount()));
        int r = 0;
        for (classes->first(); !classes->eof(); classes->next(), ++r)
            StrGridEx4->setCells(0, r, classes->fieldByName(QStringLiteral("Name"))->asString());
    }
    StrGridEx5->setColCount(4);
    StrGridEx5->setRowCount(qMax(2, MonthGrid->RowCount()));
    for (int c = 0; c < 4; ++c)
        StrGridEx5->GridColumns()->GetItem(c)->setColor(clWhite);
    StrGridEx5->setColWidths(0, 43);
    StrGridEx5->GridColumns()->GetItem(0)->setDisplayMask(QStringLiteral("#0.00"));
    // A month's hours ("241.50") fit the 43 pixels in the figures' font.
    tahoma(StrGridEx5->GridColumns()->GetItem(0), 8, true);
    // The heading has two lines of text, so it gets the room of two 20-pixel rows and the pixel
    // between them, while row 1 is closed.
    StrGridEx5->setRowHeights(0, 41);
    StrGridEx5->setRowHeights(1, -1);
    StrGridEx5->setCells(0, 0, QStringLiteral("労働\n時間"));
    StrGridEx5->setCells(1, 0, QStringLiteral("日数"));
    StrGridEx5->setCells(2, 0, QStringLiteral("休出"));
    StrGridEx5->setCells(3, 0, QStringLiteral("休み"));
    StrGridEx6->setRowCount(1);
    StrGridEx6->setRowHeights(0, 210);

    CreateCalcCacheTable();
    CreateMonthClipboardTable();
    // The saved tick is restored before the totals panels are arranged, so that call finds the
    // check box in its final state.
    WorktotalCheck->setChecked(iniBool("Spec Worktotal"));
    ArrangeMonthTotalsPanels();
}
