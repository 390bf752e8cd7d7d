#pragma once

#include "controls/igriegaClasses.h"
#include "core/WinColors.h"
#include "platform/db/DbDataSet.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <functional>

class TDBGridEx;

// A column's title: caption (the field name when empty), background colour
// and alignment.
struct TColumnTitle {
    QString Caption;
    TColor Color = clBtnFace;
    TAlignment Alignment = taLeftJustify;
};

// One column of the data grid, bound to a field of the dataset.
struct TColumn {
    QString FieldName;
    TColumnTitle Title;
    int Width = 64;
    TAlignment Alignment = taLeftJustify;
};

// The rows of a dataset as a table: one row per record the filter lets
// through, one column per grid column. Reading never moves the dataset.
class TDBGridExModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDBGridExModel(QObject *parent = nullptr);

    void setDataSet(DbDataSet *dataSet);
    DbDataSet *dataSet() const { return m_dataSet; }
    void setColumns(const QList<TColumn> &columns);
    const QList<TColumn> &columns() const { return m_columns; }
    // The columns shown: the given ones, or every field when none are given.
    QList<TColumn> effectiveColumns() const;
    // Re-reads the dataset's rows and fields.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The display text of a field value, as the grid shows it.
    static QString displayText(const QVariant &value);

private:
    QPointer<DbDataSet> m_dataSet;
    QList<TColumn> m_columns;
    QList<TColumn> m_shown;
    QList<int> m_fieldIndex; // field of each shown column, -1 when missing
};

// Column titles painted with a pale-to-title-colour ramp and a line of the
// grid's FixlineColor along their bottom and right edges.
class TDBGridExHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TDBGridExHeader(TDBGridEx *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TDBGridEx *m_grid;
};

// The colours of one data cell: an invalid colour keeps the default
// drawing's (the selection colours on a selected row).
struct TDBGridCellColors
{
    QColor Brush;
    QColor Font;
};

// The data-aware grid of the employee list and the mail recipients: a table
// view over a dataset without an indicator column, with gradient titles, and
// a mouse wheel that moves the current record one row per notch. The grid's
// current row and the dataset's current record follow each other.
class TDBGridEx : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGridEx(QWidget *parent = nullptr);
    ~TDBGridEx() override;

    // The dataset shown (the data source's dataset); not owned.
    DbDataSet *DataSet() const;
    void setDataSet(DbDataSet *dataSet);
    QList<TColumn> Columns() const;
    void setColumns(const QList<TColumn> &columns);

    TColor FixlineColor() const { return m_fixlineColor; }
    void setFixlineColor(TColor value);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);
    QFont TitleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &value);
    TColor TitleFontColor() const { return m_titleFontColor; }
    void setTitleFontColor(TColor value);

    TDBGridExModel *gridModel() const { return m_model; }

    // Called for every data cell before it is drawn: the screen may choose
    // its background and text colours. Row is the record's position (0-based,
    // filter applied), DataCol the column.
    std::function<void(
        TDBGridEx *Sender, int Row, int DataCol, const TColumn &Column, bool Selected, TDBGridCellColors &Colors)>
        OnDrawColumnCell;
    // Asked before a click or key moves the dataset to another record; false
    // keeps the dataset (and the grid) where it is.
    std::function<bool(TDBGridEx *Sender)> BeforeRecordMove;

    // Ten lines from MixColors(75, ...) to MixColors(255, ...) drawn into a
    // 10 x 10 bitmap and stretched over Rect.
    static void DrawTitleGradient(QPainter &Canvas, TColor StartColor, TColor EndColor, const QRect &Rect);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followDataSet();
    void reloadRows();

    TDBGridExModel *m_model;
    TColor m_fixlineColor = clBlack;
    bool m_ctl3D = true;
    QFont m_titleFont;
    TColor m_titleFontColor = clWindowText;
    bool m_following = false;
    QList<QMetaObject::Connection> m_connections;
};
