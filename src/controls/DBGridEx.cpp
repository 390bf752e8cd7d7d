/*
 * Shows the records of a dataset as a read-only table whose current row and the dataset's current
 * record follow each other. The model reads cell values straight from the dataset through field
 * indexes resolved in reload(), which the grid runs whenever the dataset reports changed data or
 * state. The header and the delegate paint titles and cells, asking the grid for fonts and
 * colours. A row chosen by key, mouse or wheel reaches currentChanged(), which moves the dataset;
 * a move made by the dataset reaches followDataSet(), which moves the row. The shared m_following
 * flag stops one from answering the other.
 */
#include "controls/DBGridEx.h"

#include "controls/StrGridEx.h"
#include "controls/funciones.h"
#include "platform/DelphiFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>


// --- model -------------------------------------------------------------------

TDBGridExModel::TDBGridExModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDBGridExModel::setDataSet(DbDataSet *dataSet)
{
    m_dataSet = dataSet;
    reload();
}

void TDBGridExModel::setColumns(const QList<TColumn> &columns)
{
    m_columns = columns;
    reload();
}

// Configured columns win, even when the dataset is closed. With none configured, an open dataset
// gives one default column per field, in the order of fieldNames(), and a closed or absent one
// gives an empty list.
QList<TColumn> TDBGridExModel::effectiveColumns() const
{
    if (!m_columns.isEmpty() || !m_dataSet || !m_dataSet->isActive())
        return m_columns;
    QList<TColumn> all;
    for (const QString &name : m_dataSet->fieldNames()) {
        TColumn column;
        column.FieldName = name;
        all.append(column);
    }
    return all;
}

// Rebuilds m_shown and m_fieldIndex inside one model reset. The two lists run in parallel, entry i
// of both describing column i, so data() can use one column number for either.
void TDBGridExModel::reload()
{
    beginResetModel();
    m_shown = effectiveColumns();
    m_fieldIndex.clear();
    for (TColumn &column : m_shown) {
        const DbField *field = m_dataSet && m_dataSet->isActive() ? m_dataSet->findField(column.FieldName) : nullptr;
        // A column whose name matches no field keeps its place with index -1, and data() leaves
        // its cells blank.
        m_fieldIndex.append(field ? field->index() : -1);
        // The caption is filled in on the copy in m_shown only; effectiveColumns() goes on
        // returning it empty.
        if (column.Title.Caption.isEmpty())
            column.Title.Caption = column.FieldName;
    }
    endResetModel();
}

int TDBGridExModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->isActive())
        return 0;
    // Read live from the dataset, while the view learns of a new count only through the reset in
    // reload(). A change in the number of records therefore has to be followed by a reload.
    return m_dataSet->recordCount();
}

int TDBGridExModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QString TDBGridExModel::displayText(const QVariant &value)
{
    // Tested before the type, because a null can still carry one: a null Boolean would otherwise
    // show as False.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime:
        // The hour has no leading zero, the minutes and seconds do: five past nine on 5 January
        // 2024 shows as 2024/01/05 9:05:00.
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return Delphi::floatToStr(value.toDouble());
    case QMetaType::QByteArray:
        return QStringLiteral("(BYTES)");
    default:
        return value.toString();
    }
}

QVariant TDBGridExModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_shown.size() || !m_dataSet)
        return QVariant();
    const TColumn &column = m_shown.at(index.column());
    // Answered before the field lookup, so a column without a field still has its alignment.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(horizontalAlignment(column.Alignment, false) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const int field = m_fieldIndex.at(index.column());
    if (field < 0)
        return QVariant();
    return displayText(m_dataSet->valueAt(index.row(), field));
}

QVariant TDBGridExModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_shown.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_shown.at(section).Title.Caption;
    return QVariant();
}

// --- titles ------------------------------------------------------------------

TDBGridExHeader::TDBGridExHeader(TDBGridEx *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

// Paints the whole section without calling QHeaderView's version, so nothing the style would add,
// such as a sort arrow, appears.
void TDBGridExHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QList<TColumn> columns = m_grid->gridModel()->effectiveColumns();
    TColumnTitle title;
    if (logicalIndex >= 0 && logicalIndex < columns.size())
        title = columns.at(logicalIndex).Title;
    // effectiveColumns() gives the caption as configured, possibly empty; the model's header data
    // has the field name in its place.
    if (title.Caption.isEmpty())
        title.Caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();

    painter->save();
    if (m_grid->Ctl3D())
        TDBGridEx::DrawTitleGradient(*painter, clWhite, title.Color, rect);
    else
        painter->fillRect(rect, toQColor(title.Color));
    // Drawn after the background, which would cover them: the bottom and right edges only, so
    // neighbouring sections share one line between them.
    painter->setPen(toQColor(m_grid->FixlineColor()));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.bottomRight(), rect.topRight());

    painter->setFont(m_grid->TitleFont());
    painter->setPen(toQColor(m_grid->TitleFontColor()));
    const QRect textRect = rect.adjusted(2, 2, -2, -2);
    painter->drawText(textRect,
                      int(horizontalAlignment(title.Alignment, layoutDirection() == Qt::RightToLeft)) |
                          Qt::AlignVCenter | Qt::TextSingleLine,
                      title.Caption);
    painter->restore();
}

// --- cells -------------------------------------------------------------------

namespace {

// Lets the grid's OnDrawColumnCell choose the colours of a cell, then draws
// it the default way.
class TDBGridExDelegate : public QStyledItemDelegate
{
public:
    explicit TDBGridExDelegate(TDBGridEx *grid) : QStyledItemDelegate(grid), m_grid(grid) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_grid->OnDrawColumnCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        TDBGridCellColors colors;
        const QList<TColumn> columns = m_grid->gridModel()->effectiveColumns();
        const TColumn column = index.column() < columns.size() ? columns.at(index.column()) : TColumn();
        try {
            m_grid->OnDrawColumnCell(m_grid, index.row(), index.column(), column, selected, colors);
        } catch (...) {
            colors = {}; // a painting hook never stops the painting
        }
        QStyleOptionViewItem opt(option);
        // The selected state is removed because the highlight would be painted over the chosen
        // colour. A hook that sets Brush for a selected cell thus replaces the selection's look,
        // and can use the selected argument to decide.
        if (colors.Brush.isValid()) {
            painter->fillRect(option.rect, colors.Brush);
            opt.state &= ~QStyle::State_Selected;
            opt.backgroundBrush = QBrush(colors.Brush);
        }
        // Both roles are set because the style takes Text for a normal cell and HighlightedText
        // for one still drawn as selected.
        if (colors.Font.isValid()) {
            opt.palette.setColor(QPalette::Text, colors.Font);
            opt.palette.setColor(QPalette::HighlightedText, colors.Font);
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

    // The base paint() calls this on its own copy of the option, and the base version overwrites
    // backgroundBrush with the model's BackgroundRole, which this model leaves empty. The brush
    // set in paint() is kept aside and put back, or it would be lost.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        const QBrush keep = option->backgroundBrush;
        QStyledItemDelegate::initStyleOption(option, index);
        if (keep.style() != Qt::NoBrush)
            option->backgroundBrush = keep;
    }

private:
    TDBGridEx *m_grid;
};

} // namespace

// --- grid --------------------------------------------------------------------

TDBGridEx::TDBGridEx(QWidget *parent) : QTableView(parent), m_model(new TDBGridExModel(this))
{
    setHorizontalHeader(new TDBGridExHeader(this));
    // No indicator column.
    verticalHeader()->hide();
    setModel(m_model);
    // One whole row at a time, so that the selection stands for the dataset's single current
    // record.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is typed into the cells: the arrow keys move among the
    // records and Tab moves on to the next control.
    setTabKeyNavigation(false);
    m_titleFont = font();
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new TDBGridExDelegate(this));
}

TDBGridEx::~TDBGridEx() = default;

DbDataSet *TDBGridEx::DataSet() const
{
    return m_model->dataSet();
}

// Connections to the previous dataset are cut first, so that it can no longer move or reload this
// grid. Null is accepted and leaves the table without rows.
void TDBGridEx::setDataSet(DbDataSet *dataSet)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model->setDataSet(dataSet);
    if (dataSet) {
        m_connections << connect(dataSet, &DbDataSet::dataChanged, this, &TDBGridEx::reloadRows);
        // Opening or closing changes the row count and, when no columns are configured, the
        // columns too, so a state change needs a full reload.
        m_connections << connect(dataSet, &DbDataSet::stateChanged, this, &TDBGridEx::reloadRows);
        m_connections << connect(dataSet, &DbDataSet::currentChanged, this, &TDBGridEx::followDataSet);
        // Puts null into the model before anything reloads, so the dataset being destroyed is not
        // read again.
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    reloadRows();
}

QList<TColumn> TDBGridEx::Columns() const
{
    return m_model->columns();
}

void TDBGridEx::setColumns(const QList<TColumn> &columns)
{
    m_model->setColumns(columns);
    reloadRows();
}

// Only the header paints with this colour, so only its viewport is redrawn; the same holds for
// Ctl3D and the title font colour.
void TDBGridEx::setFixlineColor(TColor value)
{
    if (m_fixlineColor != value) {
        m_fixlineColor = value;
        horizontalHeader()->viewport()->update();
    }
}

void TDBGridEx::setCtl3D(bool value)
{
    if (m_ctl3D != value) {
        m_ctl3D = value;
        horizontalHeader()->viewport()->update();
    }
}

void TDBGridEx::setTitleFont(const QFont &value)
{
    m_titleFont = value;
    // The header's own font determines its height, while paintSection() draws with TitleFont();
    // both need the new value or the text may not fit.
    horizontalHeader()->setFont(value);
    horizontalHeader()->viewport()->update();
}

void TDBGridEx::setTitleFontColor(TColor value)
{
    if (m_titleFontColor != value) {
        m_titleFontColor = value;
        horizontalHeader()->viewport()->update();
    }
}

// Builds ten rows of one colour each and lets drawImage stretch them over Rect, so a title 20
// pixels high gets bands of 2 pixels. The first argument to MixColors runs from 75 in the top row
// to 75 + 20 * 9 = 255 in the bottom one.
void TDBGridEx::DrawTitleGradient(QPainter &Canvas, TColor StartColor, TColor EndColor, const QRect &Rect)
{
    QImage bitmap(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y) {
        const QRgb c = toQColor(MixColors(75 + 20 * y, StartColor, EndColor)).rgb();
        for (int x = 0; x < 10; ++x)
            bitmap.setPixel(x, y, c);
    }
    Canvas.drawImage(Rect, bitmap);
}

void TDBGridEx::reloadRows()
{
    m_model->reload();
    const QList<TColumn> columns = m_model->effectiveColumns();
    // Widths are applied again after each reset, so a width the user dragged lasts until the next
    // reload.
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns.at(i).Width);
    followDataSet();
}

// Moves the current cell to the dataset's record. Does nothing while m_following is set: the
// dataset is then being moved by currentChanged() and the grid is already on the wanted row.
void TDBGridEx::followDataSet()
{
    DbDataSet *dataSet = m_model->dataSet();
    if (!dataSet || !dataSet->isActive() || m_following)
        return;
    // recNo() counts from 1 and rows from 0: record 3 is row 2. A recNo() of 0 gives -1, and the
    // current cell stays where it is.
    const int row = dataSet->recNo() - 1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_following = true;
    // Keeps the user's column. After a model reset there is no current cell, so the first column
    // is taken.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row, column));
    m_following = false;
}

// Carries a move of the current cell over to the dataset. Moves made by followDataSet() arrive
// here too and are stopped by m_following.
void TDBGridEx::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DbDataSet *dataSet = m_model->dataSet();
    if (m_following || !dataSet || !dataSet->isActive() || !current.isValid())
        return;
    // A step sideways within the same record needs no move and does not ask BeforeRecordMove.
    if (dataSet->recNo() == current.row() + 1)
        return;
    bool allowed = true;
    if (BeforeRecordMove)
        runGuarded([&] { allowed = BeforeRecordMove(this); });
    if (!allowed) {
        // Queued, because the view is still in the middle of changing its current cell; going back
        // to the dataset's row has to wait until that is done.
        QMetaObject::invokeMethod(this, &TDBGridEx::followDataSet, Qt::QueuedConnection);
        return;
    }
    // setRecNo() makes the dataset signal its new position, which would call followDataSet() from
    // inside this move.
    m_following = true;
    // Moving may post a pending edit, which can fail: report it and show the
    // record the dataset stayed on.
    runGuarded([&] { dataSet->setRecNo(current.row() + 1); });
    m_following = false;
    // Still on another record means the move failed: with row 4 chosen and recNo() still 2, the
    // grid goes back to row 1.
    if (dataSet->recNo() != current.row() + 1)
        QMetaObject::invokeMethod(this, &TDBGridEx::followDataSet, Qt::QueuedConnection);
}

// A vertical turn moves the current record instead of scrolling, so it passes through
// currentChanged() and BeforeRecordMove like an arrow key. The size of the turn is ignored: a
// delta of 120 or 360 moves one record. A purely horizontal turn scrolls as usual.
void TDBGridEx::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 && delta.x() != 0) {
        QTableView::wheelEvent(event);
        return;
    }
    // One record per wheel message, through the grid's own key handling, so
    // the turn never reaches whatever control has the focus.
    const int key = delta.y() <= 0 ? Qt::Key_Down : Qt::Key_Up;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
    QApplication::sendEvent(this, &release);
    event->accept();
}
