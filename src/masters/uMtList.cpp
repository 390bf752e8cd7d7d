/*
 * Edits six small list masters in one dialog, with a row of Traits deciding the table, columns and
 * rules of each. The constructor builds the grid, and the first show fills it by LoadItems, where
 * a record's ID is its grid row. Typing, moving, row commands and colour picking go through
 * LockMasterTable, and the save and cancel buttons follow the state of dm1->tbTables. A save runs
 * writeRows inside SaveMasterTable: rows are deleted and inserted anew, changed names are carried
 * into other tables, then staffing rows without a master are removed. Hidden cells keep the name
 * as read, and m_saveLocks holds other tables' locks until the save has ended.
 */
#include "masters/uMtList.h"

#include "controls/GridUtils.h"
#include "core/BasicInfRecord.h"
#include "core/ColorUtils.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/udm1.h"
#include "masters/MasterEditing.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using D = TListMasterTraits::Drawing;
using O = TListMasterTraits::Orphans;

// 16777215 is 0xFFFFFF, all three colour bytes full, so it reads the same in either byte order.
constexpr TColor White = 16777215;

// The values are positional and must keep the order of the fields of TListMasterTraits. The table
// name serves as the lock key and is put into SQL text as it stands. A negative name width is what
// the other columns need: -94 covers the number column and two colour columns of 30 each plus 4,
// and -63 does so for one colour column plus 3. The first row is also the fallback of
// listMasterTraits.
const TListMasterTraits Traits[] = {
    {ListMasterKind::Section, "fmMtSection", "部門", "SecGrid", "clsSection", "部門名", 30, 31, -94, 20, true, true,
        false, true, true, true, true, false, 0, White, false, O::BySection, false, D::Section},
    {ListMasterKind::Belong, "fmMtBelong", "所属", "BelongGrid", "clsBelong", "所属名", 30, 31, -94, 20, true, true,
        false, true, true, true, true, false, White, 0, false, O::ByBelong, false, D::Belong},
    {ListMasterKind::WorkPost, "fmMtWorkPost", "作業", "WorkGrid", "clsWorkplace", "作業名", 16, 17, 100, 20, true,
        true, true, true, false, true, true, true, White, 0, true, O::None, false, D::WorkPost},
    {ListMasterKind::EmpCls, "fmMtEmpCls", "社員区分", "SyainGrid", "clsWorker", "社員区分", 12, 13, 130, 20, false,
        false, false, true, true, true, true, false, 0, 0, false, O::None, false, D::None},
    {ListMasterKind::Note, "fmMtNote", "備考", "NoteGrid", "clsNotes", "備考メモ", 30, 31, -63, 80, true, false, false,
        true, true, true, false, false, 0, White, false, O::None, false, D::Note},
    {ListMasterKind::EtcColor, "fmMtEtcColor", "その他色設定", "StrGridEx1", "clsEtcColor", "項目", 10, 12, 110, 20,
        true, true, true, false, false, false, false, true, 0, White, false, O::None, true, D::Belong},
};

// The fixed rows of the colour codes: category, item, text and background
// colour, slot code.
struct ColorCodeRow
{
    // Goes into fixed column 0 for display; a save does not store it.
    const char *category;
    const char *item; // nullptr: the allowance name of the settings row
    TColor color1;
    TColor color2;
    int tag;
};
// The position is the key: entry i fills grid row i + 1, and that row number is the ID under which
// it is stored. The four entries without an item must stay at 6 to 9, because fillColorCodeRows
// works out the allowance as i - 6.
const ColorCodeRow ColorCodeRows[10] = {
    {"希望", "希望ライン", White, 16711680, 90},
    {"希望", "○　出勤可能", White, 39680, 91},
    {"希望", "△　出勤微妙", White, 2265501, 92},
    {"希望", "×　出勤不可", White, 255, 93},
    {"予定", "<休憩>", White, 8421504, 80},
    {"予定", "実績ライン", White, 255, 95},
    {"時間１", nullptr, White, 0, 81},
    {"時間２", nullptr, White, 0, 82},
    {"時間３", nullptr, White, 0, 83},
    {"時間４", nullptr, White, 0, 84},
};

constexpr int NameCol = 1;
constexpr int Color1Col = 2;
constexpr int Color2Col = 3;
// The widest master shows 2 + 1 + 1 = 4 columns, 0 to 3, so cells from 4 on are never on the
// screen. They still hold text, which loading, saving and clearing must handle by name, since
// loops up to ColCount() miss them.
constexpr int TagCol = 4;
// Filled for the colour codes alone: the stored name goes here so that the shown one stays the
// name set by fillColorCodeRows.
constexpr int StoredNameCol = 5;
// The name a row had when it was read, kept beyond the shown cells so that
// it moves with its row: a save tells a renamed item by it.
constexpr int LoadedNameCol = 6;

// The columns of other tables that hold a master's names.
struct NameHolder
{
    // Table and column are both put into SQL text unquoted, so they must be plain identifiers.
    const char *table;
    const char *column;
};
// Drives renameHeldNames: a master with an empty list has no names held elsewhere, and its renames
// change nothing but its own table. A new table that stores a master's name has to be added here,
// or it keeps the old name after a rename.
QList<NameHolder> holdersOf(ListMasterKind kind)
{
    switch (kind) {
    case ListMasterKind::Section:
        return {{"Employee1", "SecName"}, {"clsNumArnge", "SecName"}, {"scheNinji", "Section"}};
    case ListMasterKind::Belong:
        return {{"Employee1", "AffName"}, {"clsNumArnge", "BelongName"}};
    case ListMasterKind::WorkPost:
        return {{"Employee1", "WorkName"}, {"clsNumArnge", "WorkName"}};
    case ListMasterKind::EmpCls:
        return {{"Employee1", "Employ"}};
    default:
        return {};
    }
}

// The data set of dm1 that goes with a master; it is handed to the lock and refreshed after a
// save. Null while dm1 does not exist.
DbTable *sharedTable(ListMasterKind kind)
{
    if (!dm1)
        return nullptr;
    switch (kind) {
    case ListMasterKind::Section:
        return dm1->tbSection;
    case ListMasterKind::Belong:
        return dm1->tbBelong;
    case ListMasterKind::WorkPost:
        return dm1->tbWorkPost;
    case ListMasterKind::EmpCls:
        return dm1->tbEmpClass;
    case ListMasterKind::Note:
        return dm1->tbNote;
    case ListMasterKind::EtcColor:
        return dm1->tbEtcColor;
    }
    return nullptr;
}

// What a save does to the rows holding the master's names: a rename takes
// them along (renameHeldNames); a removed section or belong takes its
// standard staffing along (writeRows), and employees keep the name they hold.
QString namesNote(ListMasterKind kind)
{
    // Kinds without an entry get an empty text, and the constructor then adds no label.
    static const struct
    {
        ListMasterKind kind;
        const char *holders; // the rows a rename takes along
        const char *item;
    } notes[] = {{ListMasterKind::Section, "社員・標準人員配置・人時", "部門"},
        {ListMasterKind::Belong, "社員・標準人員配置", "所属"},
        {ListMasterKind::WorkPost, "社員・標準人員配置", "作業"}, {ListMasterKind::EmpCls, "社員", "社員区分"}};
    for (const auto &n : notes) {
        if (n.kind != kind)
            continue;
        // Read from the traits that writeRows also follows, so the promise made to the user
        // changes together with what a save removes.
        const bool dropsStaffing = listMasterTraits(kind).orphans != TListMasterTraits::Orphans::None;
        // Each half takes its own argument before the two are joined. In the second half one arg()
        // replaces both places of %1 with the item name.
        return QStringLiteral("名称を変更した場合は%1のデータも新しい名称に変更されます。\n")
                   .arg(QString::fromUtf8(n.holders))
            + (dropsStaffing ? QStringLiteral("項目を削除した場合はその%1の標準人員配置が削除されます"
                                              "（社員の%1はそのまま残ります）。")
                             : QStringLiteral("項目を削除しても関連するデータは削除されません"
                                              "（社員の%1はそのまま残ります）。"))
                  .arg(QString::fromUtf8(n.item));
    }
    return {};
}

// The index runs from 0 to 3 and selects Allo1 to Allo4; it is not checked, so a caller must stay
// in that range.
QString allowanceName(int index)
{
    // The names as stored in the settings row; the record's defaults while
    // no row can be read.
    TBasicInf defaults;
    const QString fallback[4] = {defaults.Allo1, defaults.Allo2, defaults.Allo3, defaults.Allo4};
    if (!dm1 || !dm1->tbBasicInf || !dm1->tbBasicInf->isActive() || dm1->tbBasicInf->isEmpty())
        return fallback[index];
    try {
        return dm1->tbBasicInf->fieldByName(QStringLiteral("Allo%1").arg(index + 1))->asString();
    } catch (const std::exception &) {
        return fallback[index];
    }
}

// Settings that cannot be read count as no two-shift mode, which leaves every row of the work
// posts selectable.
bool twoShiftMode()
{
    if (!dm1 || !dm1->tbBasicInf || !dm1->tbBasicInf->isActive() || dm1->tbBasicInf->isEmpty())
        return false;
    try {
        return dm1->tbBasicInf->fieldByName(QStringLiteral("NikinFlg"))->asBoolean();
    } catch (const std::exception &) {
        return false;
    }
}

// Gives emptyValue for any text that is not a whole number within 64 bits: " 255 " gives 255,
// while an empty text and "12a" give emptyValue. The caller thus decides between a default colour,
// 0 and NULL.
QVariant numberOr(const QString &text, const QVariant &emptyValue)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(value) : emptyValue;
}

} // namespace

// The reference points into the static table and stays valid for the life of the program. A kind
// without an entry gets the first row instead of an error.
const TListMasterTraits &listMasterTraits(ListMasterKind kind)
{
    for (const TListMasterTraits &t : Traits)
        if (t.kind == kind)
            return t;
    return Traits[0];
}

// Builds the controls but reads no items; that waits for the first showEvent. The two-shift
// setting is read once here, so a change to it while the dialog is open has no effect on it.
TfmMtList::TfmMtList(ListMasterKind kind, QWidget *parent) : QDialog(parent), m_traits(listMasterTraits(kind))
{
    setObjectName(QString::fromLatin1(m_traits.formName));
    setWindowTitle(QString::fromUtf8(m_traits.caption));
    const TColor border = themeBorderColor();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(BlendColor(150, clWhite, border)));
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    if (const QString text = namesNote(kind); !text.isEmpty()) {
        auto *note = new QLabel(text, this);
        note->setObjectName(QStringLiteral("Label1"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    m_grid = new TStrGridEx(this);
    m_grid->setObjectName(QString::fromLatin1(m_traits.gridName));
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ePost = new QAction(QStringLiteral("登録"), this);
    m_ePost->setObjectName(QStringLiteral("ePost"));
    m_eCancel = new QAction(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_eCancel->setObjectName(QStringLiteral("eCancel"));
    m_postButton = new QPushButton(m_ePost->text(), this);
    m_postButton->setObjectName(QStringLiteral("BitBtn1"));
    m_cancelButton = new QPushButton(m_eCancel->text(), this);
    m_cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default, so Enter in the grid could press one of them;
    // that is switched off for both.
    m_postButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_postButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // Clicks run through the actions, so a disabled action does nothing even if its button were
    // pressed.
    connect(m_postButton, &QPushButton::clicked, m_ePost, &QAction::trigger);
    connect(m_cancelButton, &QPushButton::clicked, m_eCancel, &QAction::trigger);
    connect(m_ePost, &QAction::triggered, this, [this] {
        QApplication::processEvents(); // an open editor hands over its text
        // The editor must be closed before the cells are read for the save. After a failed save
        // the dialog stays open with the typed text; accept() does not pass through reject(), so
        // no question about unsaved data follows.
        m_grid->HideEditor();
        if (ePostExecute() && m_traits.closesAfterSave)
            accept();
    });
    connect(m_eCancel, &QAction::triggered, this, &TfmMtList::eCancelExecute);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_panel2 = new QLabel(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setMinimumWidth(60);
    m_statusBar->addPermanentWidget(m_panel2);
    layout->addWidget(m_statusBar);

    if (m_traits.rowCommands)
        m_popup = MakeRowCommandMenu(
            m_grid, [this] { N1Click(); }, [this] { N2Click(); }, [this] { N3Click(); });

    m_twoShift = m_traits.kind == ListMasterKind::WorkPost && twoShiftMode();
    buildGrid();
    if (m_traits.kind == ListMasterKind::EtcColor)
        fillColorCodeRows();

    // The signal reports later changes only, so the slot is also called once directly below to set
    // the buttons for the state at opening.
    if (dm1 && dm1->tbTables)
        connect(dm1->tbTables, &DbDataSet::stateChanged, this, [this] { dsTablesStateChange(); });
    dsTablesStateChange();
    // Dialogs with a fixed name column are as wide as their columns.
    int width = 360;
    if (m_traits.nameWidth > 0) {
        // Frame, scroll bar and 16 more pixels, which cover the layout's 6 pixel margins on both
        // sides and leave 4. The loop then adds every column with its grid line.
        width = 2 * m_grid->frameWidth() + m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
        for (int c = 0; c < m_grid->ColCount(); ++c)
            width += m_grid->ColWidths(c) + m_grid->GridLineWidth();
    }
    resize(width, 520);
}

TfmMtList::~TfmMtList() = default;

// Sets up columns and options from the traits and hooks the grid's events to the methods of this
// class. It needs m_traits only, and puts no item data into the cells.
void TfmMtList::buildGrid()
{
    TStrGridEx *g = m_grid;
    const TColor border = themeBorderColor();
    SetGridColorScheme(g, border);
    // Gives 4 for sections, 3 for notes and 2 for employee classes. The colour columns have fixed
    // positions, so a master with a background colour must have a text colour too: with the second
    // alone there would be columns 0 to 2, and Color2Col is 3.
    const int cols = 2 + (m_traits.hasColor1 ? 1 : 0) + (m_traits.hasColor2 ? 1 : 0);
    g->setColCount(cols);
    g->setRowCount(m_traits.gridRows);
    g->setFixedCols(1);
    g->setFixedRows(1);
    g->setDefaultRowHeight(20);
    // Off for the colour codes, whose column 0 holds the category text.
    g->setFixAutoNum(m_traits.kind != ListMasterKind::EtcColor);
    const bool etc = m_traits.kind == ListMasterKind::EtcColor;
    g->GridColumns()->GetItem(0)->setCaption(etc ? QStringLiteral("シフト") : QStringLiteral("#"));
    g->setColWidths(0, etc ? 40 : 30);
    g->GridColumns()->GetItem(NameCol)->setCaption(QString::fromUtf8(m_traits.nameCaption));
    g->GridColumns()->GetItem(NameCol)->setAlignment(taLeftJustify);
    if (m_traits.hasColor1) {
        g->GridColumns()->GetItem(Color1Col)->setCaption(QStringLiteral("文字"));
        g->setColWidths(Color1Col, 30);
    }
    if (m_traits.hasColor2) {
        g->GridColumns()->GetItem(Color2Col)->setCaption(QStringLiteral("背景"));
        g->setColWidths(Color2Col, 30);
    }
    TGridOptions options = g->Options();
    options &= ~TGridOptions(goRangeSelect);
    if (m_traits.namesTyped)
        options |= goEditing;
    if (m_traits.rowMoving)
        options |= goRowMoving;
    g->setOptions(options);
    for (int c = 0; c < cols; ++c)
        g->GridColumns()->GetItem(c)->setCanEdit(c == NameCol);
    applyNameWidth();

    // Runs before each move to a cell. The editing option belongs to the whole grid, so it is set
    // anew for the cell being entered: on for a name that may be typed, off for a colour.
    g->OnSelectCell = [this](TStrGridEx *, int col, int row, bool &canSelect) {
        if (!rowSelectable(row)) {
            canSelect = false;
            return;
        }
        // Names are typed in place; colours are picked.
        TGridOptions o = m_grid->Options();
        if (m_traits.namesTyped && col == NameCol)
            o |= goEditing;
        else
            o &= ~TGridOptions(goEditing);
        m_grid->setOptions(o);
    };
    // A double click on a name does nothing here. The row is not checked at this point; pickColor
    // refuses the heading and rows past the last item.
    g->OnDblClick = [this](TStrGridEx *) {
        if (m_grid->Col() == Color1Col || m_grid->Col() == Color2Col)
            pickColor(m_grid->Col(), m_grid->Row());
    };
    g->OnRowMoved = [this](TStrGridEx *, int, int) {
        // The moved row stays moved whatever the lock says.
        LockMasterTable();
    };
    // Without a handler the grid's own drawing stays, which is enough for a master that has no
    // colours.
    if (m_traits.drawing != D::None)
        g->OnDrawCell = [this](TStrGridEx *, QPainter &canvas, int col, int row, const QRect &rect, TGridDrawState) {
            drawCell(canvas, col, row, rect);
        };
    // The limit counts CP932 bytes, not characters: 20 bytes hold ten two-byte characters or
    // twenty ASCII ones. The cell is written back only when something was cut off, so normal
    // typing is not disturbed.
    if (m_traits.nameBytes > 0)
        g->OnSetEditText = [this](TStrGridEx *, int col, int row, const QString &value) {
            const QString cut = Codec::cutCp932(value, m_traits.nameBytes);
            if (cut != value)
                m_grid->setCells(col, row, cut);
        };
    // The two belong together: focus-in notes the cell and its text, focus-out compares with them
    // and takes the lock only after a real change.
    connect(g, &TStrGridEx::editorFocusIn, this, &TfmMtList::onEditorFocusIn);
    connect(g, &TStrGridEx::editorFocusOut, this, &TfmMtList::onEditorFocusOut);
}

// In two-shift mode only rows 1 and 2 can be entered; otherwise there is no limit.
bool TfmMtList::rowSelectable(int row) const
{
    return !m_twoShift || row <= 2;
}

// Puts the fixed entries into rows 1 to 10, with the colours of the table. A LoadItems that
// follows empties the two colour cells and fills in the stored colours, but leaves category, name
// and tag alone.
void TfmMtList::fillColorCodeRows()
{
    for (int i = 0; i < 10; ++i) {
        const ColorCodeRow &r = ColorCodeRows[i];
        const int row = i + 1;
        m_grid->setCells(0, row, QString::fromUtf8(r.category));
        // Entries 6 to 9 have no item of their own and take allowances 0 to 3, so grid row 7 shows
        // the first allowance name.
        m_grid->setCells(NameCol, row, r.item ? QString::fromUtf8(r.item) : allowanceName(i - 6));
        m_grid->setCells(Color1Col, row, QString::number(r.color1));
        m_grid->setCells(Color2Col, row, QString::number(r.color2));
        m_grid->setCells(TagCol, row, QString::number(r.tag));
    }
}

// A positive width is used as it is. Zero or below is added to the viewport's width, with 60 as
// the minimum: at -94 a viewport of 400 gives 306, and one of 120 gives 26, raised to 60. The
// second form must be worked out again whenever the window changes size.
void TfmMtList::applyNameWidth()
{
    int width = m_traits.nameWidth;
    if (width <= 0)
        width = std::max(60, m_grid->viewport()->width() + width);
    m_grid->setColWidths(NameCol, width);
}

void TfmMtList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    applyNameWidth();
    // Only the first show loads; showing the dialog again after hiding it must not overwrite cells
    // that are not saved yet.
    if (m_shown)
        return;
    m_shown = true;
    // A list that could not be read leaves the grid disabled. Saving from a grid that was left
    // empty would delete the stored rows 1 to lastRow() and put nothing in their place.
    const bool loaded = ReloadItems();
    // The colour codes show the allowance names of the settings, and the
    // next 登録 stores them; opening alone takes no lock, so looking and
    // closing asks nothing.
    if (m_traits.kind != ListMasterKind::EtcColor)
        m_grid->setEnabled(loaded);
}

void TfmMtList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyNameWidth();
}

// Esc and the window's close button both end here. The question comes only while the lock is held:
// Yes saves and closes if that succeeds, No gives up the lock and the changes, and any other
// answer keeps the dialog open.
void TfmMtList::reject()
{
    if (MasterLockHeld(QString::fromLatin1(m_traits.tableName))) {
        const int answer = Dialogs::messageDlg(QStringLiteral("編集中のデータを登録しますか？"),
            Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo | Dialogs::mbCancel);
        if (answer == Dialogs::mrYes) {
            m_grid->HideEditor();
            if (!ePostExecute())
                return;
        } else if (answer == Dialogs::mrNo) {
            CancelMasterLock(QString::fromLatin1(m_traits.tableName));
        } else {
            return;
        }
    }
    QDialog::reject();
}

// The buttons are set one by one along with the actions, because they are linked to them by the
// click alone and do not follow their enabled state.
void TfmMtList::dsTablesStateChange()
{
    const bool locked = dm1 && dm1->tbTables && dm1->tbTables->state() == DbState::Edit;
    m_panel2->setText(locked ? QStringLiteral("変更") : QString());
    m_ePost->setEnabled(locked);
    m_eCancel->setEnabled(locked);
    m_postButton->setEnabled(locked);
    m_cancelButton->setEnabled(locked);
}

// Both reactions reload the grid, so the cells may hold other contents after the call. Callers
// therefore take the lock before they shift rows or read a colour, and must give up their change
// when it returns false.
bool TfmMtList::LockMasterTable()
{
    TMasterLockReactions reactions;
    reactions.changed = [this] { LoadItems(); };
    reactions.refused = [this] { LoadItems(); };
    // The leading :: is needed to reach the free function, which the member of the same name
    // hides.
    return ::LockMasterTable(QString::fromLatin1(m_traits.tableName), sharedTable(m_traits.kind), reactions);
}

void TfmMtList::onEditorFocusIn()
{
    m_editCol = m_grid->Col();
    m_editRow = m_grid->Row();
    m_editText = m_grid->Cells(m_editCol, m_editRow);
}

// The lock is taken after the typing, not before it, so entering a cell and leaving it unchanged
// locks nothing. When the lock is refused, the text noted at focus-in goes back into the cell.
void TfmMtList::onEditorFocusOut()
{
    if (m_editCol < 0)
        return;
    const int col = m_editCol;
    const int row = m_editRow;
    const QString old = m_editText;
    // Reset before the lock is asked for: should a message there move the focus and bring another
    // focus-out, it finds no open edit and returns at once.
    m_editCol = m_editRow = -1;
    if (m_grid->Cells(col, row) == old)
        return;
    if (!LockMasterTable()) {
        m_grid->HideEditor();
        m_grid->setCells(col, row, old);
    }
}

void TfmMtList::LoadItems()
{
    const bool etc = m_traits.kind == ListMasterKind::EtcColor;
    // Name and tag of the colour codes come from the fixed entries and must survive a load, so
    // only the cells that are read from the table are emptied.
    if (etc) {
        for (int row = 1; row < m_grid->RowCount(); ++row)
            for (int col : {Color1Col, Color2Col, StoredNameCol})
                m_grid->setCells(col, row, QString());
    } else {
        ClearGridRows(m_grid, 1);
        for (int row = 1; row < m_grid->RowCount(); ++row)
            for (int col : {TagCol, LoadedNameCol})
                m_grid->setCells(col, row, QString());
    }
    // Comes before the query on purpose. A change that another PC stores between the two steps is
    // then later than the baseline; noted after the query, it would pass as already seen although
    // the grid does not show it.
    NoteLockBaseline(QString::fromLatin1(m_traits.tableName));
    DbQuery q(dm1->dbDatabase1);
    QString fields = QStringLiteral("ID, Name");
    if (m_traits.hasColor1)
        fields += QStringLiteral(", Color1");
    if (m_traits.hasColor2)
        fields += QStringLiteral(", Color2");
    if (m_traits.hasTagNo)
        fields += QStringLiteral(", TagNo");
    q.setSqlText(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(fields, QString::fromLatin1(m_traits.tableName)));
    q.open();
    for (; !q.eof(); q.next()) {
        // The ID is the row, so gaps are kept: IDs 1, 2 and 5 leave rows 3 and 4 empty. IDs
        // outside 1 to lastRow() are skipped here, and the delete in writeRows spares them as
        // well.
        const int row = q.fieldByName(QStringLiteral("ID"))->asInteger();
        if (row < 1 || row > lastRow())
            continue;
        // NULL becomes an empty cell, which drawing and saving later replace with the default that
        // fits the column.
        auto text = [&](const char *name) {
            DbField *f = q.fieldByName(QString::fromLatin1(name));
            return f->isNull() ? QString() : f->asString();
        };
        if (etc) {
            m_grid->setCells(StoredNameCol, row, text("Name"));
        } else {
            m_grid->setCells(NameCol, row, text("Name"));
            m_grid->setCells(LoadedNameCol, row, text("Name"));
            if (m_traits.hasTagNo)
                m_grid->setCells(TagCol, row, text("TagNo"));
        }
        if (m_traits.hasColor1)
            m_grid->setCells(Color1Col, row, text("Color1"));
        if (m_traits.hasColor2)
            m_grid->setCells(Color2Col, row, text("Color2"));
    }
    // Two-shift mode edits only the two posts of the shifts; the other rows
    // stay loaded but hidden, so a save writes them back as stored.
    for (int row = 1; row <= lastRow(); ++row)
        m_grid->setRowHeights(row, m_twoShift && row > 2 ? -1 : m_grid->DefaultRowHeight());
    m_grid->viewport()->update();
}

// Returns false when LoadItems threw, after the error was reported. The cells were emptied by
// then, so callers disable the grid on false.
bool TfmMtList::ReloadItems()
{
    return RunReportingErrors([this] { LoadItems(); });
}

bool TfmMtList::HasDuplicateNames() const
{
    return HasDuplicateTexts(m_grid, NameCol, 1, lastRow());
}

// Names are how other tables refer to an item, so two equal ones would make a later rename
// ambiguous; masters with duplicateCheck are stopped before anything is written. False tells the
// callers to keep the dialog open.
bool TfmMtList::ePostExecute()
{
    if (m_traits.duplicateCheck && HasDuplicateNames()) {
        Dialogs::messageDlg(QStringLiteral("項目名が重複しています。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    return SaveItems();
}

void TfmMtList::eCancelExecute()
{
    if (!MasterLockHeld(QString::fromLatin1(m_traits.tableName)))
        return;
    // The editor closes while the lock is still held. A focus-out after the release would find
    // changed text and take the lock again.
    m_grid->HideEditor();
    CancelMasterLock(QString::fromLatin1(m_traits.tableName));
    const bool loaded = ReloadItems();
    if (m_traits.kind == ListMasterKind::EtcColor)
        fillColorCodeRows();
    else
        m_grid->setEnabled(loaded);
}

// Runs as the callback of SaveMasterTable. It reports failure by throwing, and the order is fixed:
// own rows, then renames, then the removal of orphaned staffing rows.
void TfmMtList::writeRows()
{
    const QString table = QString::fromLatin1(m_traits.tableName);
    DbQuery del(dm1->dbDatabase1);
    // The rows shown are written anew; items stored beyond them (an upgrade
    // from an older version may bring more) are not on the screen to be
    // written back, so they stay as they are.
    del.setSqlText(QStringLiteral("DELETE FROM %1 WHERE ID BETWEEN 1 AND %2").arg(table).arg(lastRow()));
    del.execSql();

    QStringList columns {QStringLiteral("ID"), QStringLiteral("Name")};
    if (m_traits.hasColor1)
        columns << QStringLiteral("Color1");
    if (m_traits.hasColor2)
        columns << QStringLiteral("Color2");
    if (m_traits.hasTagNo)
        columns << QStringLiteral("TagNo");
    QStringList params;
    // Column and parameter names are made from one list and cannot drift apart. For sections this
    // gives INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES (:ID, :Name, :Color1,
    // :Color2).
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    DbQuery ins(dm1->dbDatabase1);
    ins.setSqlText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    const bool etc = m_traits.kind == ListMasterKind::EtcColor;
    for (int row = 1; row <= lastRow(); ++row) {
        // Cut here as well, because OnSetEditText sees typed text only, while the allowance names
        // are put into the cells by code.
        const QString name = Codec::cutCp932(m_grid->Cells(NameCol, row), m_traits.nameBytes);
        // A skipped row leaves a gap in the IDs instead of moving the later items up, so each item
        // returns to its row on the next load. With saveAllRows the row is stored with a NULL name
        // and keeps its colours and tag.
        if (name.isEmpty() && !m_traits.saveAllRows)
            continue;
        ins.paramByName(QStringLiteral("ID")).setValue(row);
        ins.paramByName(QStringLiteral("Name")).setValue(name.isEmpty() ? QVariant() : QVariant(name));
        if (m_traits.hasColor1)
            ins.paramByName(QStringLiteral("Color1"))
                .setValue(numberOr(m_grid->Cells(Color1Col, row), m_traits.color1Empty));
        if (m_traits.hasColor2) {
            QVariant color2 = numberOr(m_grid->Cells(Color2Col, row), m_traits.color2Empty);
            // Applies to the stored background only: 16777215 is written as 0, while the grid cell
            // keeps its value until the next load.
            if (m_traits.whiteBackgroundAsZero && color2.toLongLong() == White)
                color2 = 0;
            ins.paramByName(QStringLiteral("Color2")).setValue(color2);
        }
        if (m_traits.hasTagNo)
            ins.paramByName(QStringLiteral("TagNo"))
                .setValue(numberOr(m_grid->Cells(TagCol, row), etc ? QVariant(0) : QVariant()));
        ins.execSql();
    }

    // Must come before the removal below. Staffing rows still carrying an old name have no match
    // in the master any more and would be deleted instead of renamed.
    renameHeldNames();

    // Staffing rows of names that are gone go with them. The rows of a shop
    // without sections ("<全部門>") or affiliations ("<全所属>") stay.
    if (m_traits.orphans == O::BySection)
        del.setSqlText(
            QStringLiteral("DELETE FROM clsNumArnge WHERE (SecName IS NULL OR SecName <> '<全部門>')"
                           " AND NOT EXISTS (SELECT 1 FROM clsSection B WHERE B.Name = clsNumArnge.SecName)"));
    else if (m_traits.orphans == O::ByBelong)
        del.setSqlText(
            QStringLiteral("DELETE FROM clsNumArnge WHERE (BelongName IS NULL OR BelongName <> '<全所属>')"
                           " AND NOT EXISTS (SELECT 1 FROM clsBelong B WHERE B.Name = clsNumArnge.BelongName)"));
    // A NULL name counts as gone: comparing it with B.Name matches no row, so NOT EXISTS holds and
    // the staffing row is deleted.
    if (m_traits.orphans != O::None) {
        del.execSql();
        // Another PC's staffing screen would write the removed rows back.
        if (del.rowsAffected() > 0)
            lockForSave(
                [this] { m_saveLocks.push_back(StampWrittenTables(*dm1->tbTables, {QStringLiteral("clsNumArnge")})); });
    }
}

// Turns a RecordLocked error alone into ESaveReported, after showing it; other errors pass on
// unchanged. Either way the exception leaves writeRows, and no later step of the save runs.
void TfmMtList::lockForSave(const std::function<void()> &takeLocks)
{
    // Refused by another PC's edit: said once, naming what is in use, and
    // the save stores nothing.
    try {
        takeLocks();
    } catch (const EEngineError &e) {
        if (e.errorCode() != EngineErrors::RecordLocked)
            throw;
        ShowDatabaseError(e);
        throw ESaveReported(e.message());
    }
}

void TfmMtList::renameHeldNames()
{
    // A renamed item takes the rows that hold its old name along (employees,
    // staffing, man-hours) in the same save: the summaries that join the
    // master by name find them under the new one. Staffing and man-hour rows
    // are keyed by the name and their keys are checked row by row, so names
    // that swap (A to B and B to A) or chain (A to B, B to C) go in two steps
    // per column: every old name to a placeholder, then every placeholder to
    // its new name. A placeholder is a control character and the row number,
    // which nobody types as a name.
    QStringList olds, placeholders, news;
    for (int row = 1; row <= lastRow(); ++row) {
        const QString before = m_grid->Cells(LoadedNameCol, row);
        const QString after = Codec::cutCp932(m_grid->Cells(NameCol, row), m_traits.nameBytes);
        // An empty old name means a new item, and an empty new one a removed item, whose name the
        // employees keep. Only a row with two different names is a rename.
        if (before.isEmpty() || after.isEmpty() || before == after)
            continue;
        olds << before;
        // The row number makes each placeholder unique. For a swap in rows 1 and 2, olds is A, B
        // and news is B, A, with one placeholder per row between them; the three lists must stay
        // the same length and order.
        placeholders << QChar(1) + QString::number(row);
        news << after;
    }
    if (olds.isEmpty())
        return;
    // The locks of every table rewritten here, taken before anything is
    // written: another PC's screen of them would save the old names back,
    // and every other PC meets the rename at its next lock.
    QStringList written;
    for (const NameHolder &holder : holdersOf(m_traits.kind))
        written << QString::fromLatin1(holder.table);
    lockForSave([&] { m_saveLocks.push_back(StampWrittenTables(*dm1->tbTables, written)); });
    const auto renameEmployees = [this](const QString &column, const QStringList &from, const QStringList &to) {
        // Row by row through the engine's row locks: an employee another PC
        // has open on the ledger refuses the rename, and the others meet the
        // changed row at their next edit.
        auto employees = std::make_unique<DbTable>(dm1->dbDatabase1, QStringLiteral("Employee1"));
        employees->open();
        for (employees->first(); !employees->eof(); employees->next()) {
            DbField *field = employees->fieldByName(column);
            const int at = from.indexOf(field->asString());
            if (at < 0 || field->isNull())
                continue;
            lockForSave([&] {
                try {
                    employees->edit();
                } catch (const EEngineError &e) {
                    // The error of a single locked row is exchanged for one that names the table,
                    // so the message shown by lockForSave says what is in use.
                    if (e.errorCode() == EngineErrors::RecordLocked)
                        throw TableInUseError(QStringLiteral("Employee1"));
                    throw;
                }
            });
            field->setAsString(to.at(at));
            employees->post();
        }
        // The table object outlives this function, so the locks on its changed rows are not
        // dropped before the save is decided; SaveItems releases it.
        m_saveLocks.push_back(std::move(employees));
    };
    // For two names this runs UPDATE t SET c = CASE c WHEN ? THEN ? WHEN ? THEN ? END WHERE c IN
    // (?, ?), with the values old1, new1, old2, new2, old1, old2. The WHERE part is essential: a
    // CASE without ELSE gives NULL, which would wipe every name that is not being changed.
    const auto rename = [](const NameHolder &holder, const QStringList &from, const QStringList &to) {
        const QString column = QString::fromLatin1(holder.column);
        const QStringList cases(from.size(), QStringLiteral("WHEN ? THEN ?"));
        const QStringList marks(from.size(), QStringLiteral("?"));
        DbQuery update(dm1->dbDatabase1);
        update.setSqlText(
            QStringLiteral("UPDATE %1 SET %2 = CASE %2 %3 END WHERE %2 IN (%4)")
                .arg(QString::fromLatin1(holder.table), column, cases.join(u' '), marks.join(QStringLiteral(", "))));
        int at = 0;
        for (int i = 0; i < from.size(); ++i) {
            update.params(at++).setValue(from.at(i));
            update.params(at++).setValue(to.at(i));
        }
        for (const QString &name : from)
            update.params(at++).setValue(name);
        update.execSql();
    };
    for (const NameHolder &holder : holdersOf(m_traits.kind)) {
        // Employees are edited row by row under the engine's row locks.
        if (EditLockOfTable(QString::fromLatin1(holder.table)).isEmpty()) {
            // One step is enough here. Each employee is looked up once by the name it holds, so a
            // row changed from A to B is not picked up again by a rename of B to C.
            renameEmployees(QString::fromLatin1(holder.column), olds, news);
            continue;
        }
        // With A to B and B to A, a direct update could meet a key that still exists. After this
        // first step none of the old names is left in the column, so the second one can set the
        // new names freely.
        rename(holder, olds, placeholders);
        rename(holder, placeholders, news);
    }
}

// Collects the data sets to refresh, runs writeRows through SaveMasterTable and drops the extra
// locks whether or not the save succeeded.
bool TfmMtList::SaveItems()
{
    QList<DbDataSet *> refresh {sharedTable(m_traits.kind)};
    if (m_traits.orphans != O::None && dm1)
        refresh << dm1->tbNumArnge;
    if (!holdersOf(m_traits.kind).isEmpty() && dm1)
        refresh << dm1->tbEmployee;
    const bool saved = SaveMasterTable(
        QString::fromLatin1(m_traits.tableName), [this] { writeRows(); }, refresh);
    // The other tables' locks went with the commit, or with the rollback.
    m_saveLocks.clear();
    // After a failed save the loaded names stay as they were read, so the next attempt still
    // recognises the same renames.
    if (!saved)
        return false;
    // The names stored now are the ones a later rename starts from.
    if (m_traits.kind != ListMasterKind::EtcColor)
        for (int row = 1; row <= lastRow(); ++row)
            m_grid->setCells(LoadedNameCol, row, Codec::cutCp932(m_grid->Cells(NameCol, row), m_traits.nameBytes));
    return true;
}

// Column 0 is left alone. The hidden tag and loaded name need their own loop because they lie
// beyond ColCount().
void TfmMtList::clearRow(int row)
{
    for (int col = 1; col < m_grid->ColCount(); ++col)
        m_grid->setCells(col, row, QString());
    // An emptied row holds a new item, if any: no rename of the one it held.
    for (int col : {TagCol, LoadedNameCol})
        m_grid->setCells(col, row, QString());
}

// Inserts an empty row at the selected one. The row number becomes the ID, so every item below it
// is stored under an ID one higher.
void TfmMtList::N1Click()
{
    const int sel = m_grid->Row();
    if (sel < 1 || sel > lastRow() || !LockMasterTable())
        return;
    // The shift pushes the last row out of the grid, so a named item there is given up only after
    // a Yes.
    if (rowNamed(lastRow())
        && Dialogs::messageDlg(QStringLiteral("最終行にあるデータが削除されます。\r\nよろしいですか。"),
               Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
            != Dialogs::mrYes)
        return;
    // Runs from the bottom up. With 30 rows and row 5 selected, row 30 takes row 29 and so on
    // until row 6 takes row 5; from the top down, row 5 would be copied into all of them.
    for (int row = lastRow(); row > sel; --row)
        m_grid->assignRow(row, *m_grid, row - 1);
    clearRow(sel);
    m_grid->viewport()->update();
}

// Deletes the selected row by moving the later ones up, here from the top down so that each row is
// read before it is overwritten. The last row is then emptied, or it would repeat the item above
// it.
void TfmMtList::N2Click()
{
    const int sel = m_grid->Row();
    if (sel < 1 || sel > lastRow() || !LockMasterTable())
        return;
    for (int row = sel; row < lastRow(); ++row)
        m_grid->assignRow(row, *m_grid, row + 1);
    clearRow(lastRow());
    m_grid->viewport()->update();
}

// Empties the row without moving the others, so their IDs stay. A name typed here afterwards
// counts as a new item.
void TfmMtList::N3Click()
{
    const int sel = m_grid->Row();
    if (sel < 1 || sel > lastRow() || !LockMasterTable())
        return;
    clearRow(sel);
    m_grid->viewport()->update();
}

// Accepts only colour columns that the master shows; on one with two columns, 2 and 3 are hidden
// cells. A row without a name is turned away before the lock is asked for.
void TfmMtList::pickColor(int col, int row)
{
    if ((col != Color1Col && col != Color2Col) || col >= m_grid->ColCount() || row < 1 || row > lastRow())
        return;
    if (!rowNamed(row) || !LockMasterTable())
        return;
    const TColor empty = m_traits.kind == ListMasterKind::EtcColor ? White : 0;
    // Read after the lock, because taking it may have reloaded the row. An empty cell opens the
    // dialog with white for the colour codes and black for the rest.
    QColor color = toQColor(cellColor(m_grid->Cells(col, row), empty));
    if (!Dialogs::chooseColor(color))
        return;
    const QString text = QString::number(fromQColor(color));
    // Choosing the colour that is already there writes nothing; the first choice for an empty cell
    // is written even when it equals the default.
    if (text != m_grid->Cells(col, row)) {
        m_grid->setCells(col, row, text);
        m_grid->viewport()->update();
    }
}

// Paints over what the grid has drawn. Headings and column 0 keep the grid's drawing, and empty
// colour cells are shown in a default that depends on the drawing style.
void TfmMtList::drawCell(QPainter &p, int col, int row, const QRect &rect)
{
    if (col < 1 || row < 1)
        return;
    if (!rowNamed(row)) {
        // A colour of a row without a name is kept but not shown.
        if (col == Color1Col || col == Color2Col)
            p.fillRect(rect, toQColor(m_grid->GetCellColor(col, row)));
        return;
    }
    const QString c1 = m_grid->Cells(Color1Col, row);
    const QString c2 = m_grid->Cells(Color2Col, row);
    const QRect textRect = rect.adjusted(4, 0, -2, 0);
    // Pen and brush are changed below, and the same painter goes on to other cells, so its state
    // is put back at the end.
    p.save();
    switch (m_traits.drawing) {
    case D::Section:
        if (col == NameCol) {
            p.fillRect(rect, toQColor(cellColor(c2, White)));
            p.setPen(toQColor(cellColor(c1, 0)));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_grid->Cells(col, row));
        } else {
            p.fillRect(rect, Qt::white);
            drawColorSwatch(
                p, rect.adjusted(3, 3, -3, -3), cellColor(m_grid->Cells(col, row), col == Color1Col ? 0 : White));
        }
        break;
    case D::Belong:
    case D::WorkPost: {
        p.fillRect(rect, toQColor(m_grid->GetCellColor(col, row)));
        if (col == NameCol) {
            const TColor back = cellColor(c2, 0);
            const TColor fore = cellColor(c1, m_traits.drawing == D::WorkPost ? 0 : White);
            p.setPen(toQColor(BlendColor(100, back, clBlack)));
            p.setBrush(toQColor(back));
            // An outline drawn by drawRect covers one pixel more to the right and below than the
            // rectangle. In a cell 20 high it takes 16 lines here, leaving 2 free above and 2
            // below, and the -1 keeps it inside the right edge.
            p.drawRect(rect.adjusted(0, 2, -1, -3));
            p.setPen(toQColor(fore));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_grid->Cells(col, row));
        } else {
            drawColorSwatch(
                p, rect.adjusted(3, 2, -3, -2), cellColor(m_grid->Cells(col, row), col == Color1Col ? White : 0));
        }
        break;
    }
    // Has a text colour only. An empty colour cell is left as the grid drew it, so only colours
    // that were set get a swatch.
    case D::Note:
        if (col == NameCol) {
            p.fillRect(rect, Qt::white);
            p.setPen(toQColor(cellColor(c1, 0)));
            p.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                m_grid->Cells(col, row));
        } else if (!m_grid->Cells(col, row).isEmpty()) {
            p.fillRect(rect, Qt::white);
            drawColorSwatch(p, rect.adjusted(3, 3, -3, -3), cellColor(m_grid->Cells(col, row), 0));
        }
        break;
    case D::None:
        break;
    }
    p.restore();
}
