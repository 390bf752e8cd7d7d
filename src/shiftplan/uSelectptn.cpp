#include "shiftplan/uSelectptn.h"

#include "controls/StrGridEx.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/db/DbQuery.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A title bar's icon, buttons and margins beside its text.
constexpr int TitleBarAllowance = 120;

} // namespace

TfmSelectptn::TfmSelectptn(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fmSelectptn"));
    setWindowTitle(QStringLiteral("勤務パターン"));
    // Wide enough that a window manager's title bar, with its icon and
    // buttons, still shows the whole title.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(windowTitle()) + TitleBarAllowance);
    resize(131, 296);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StrGridEx1 = new TStrGridEx(this);
    StrGridEx1->setObjectName(QStringLiteral("StrGridEx1"));
    StrGridEx1->setFixedCols(0);
    StrGridEx1->setFixedRows(0);
    StrGridEx1->setColCount(4);
    StrGridEx1->setRowCount(1);
    StrGridEx1->setColWidths(0, 40);
    StrGridEx1->setColWidths(1, 80);
    StrGridEx1->setColWidths(2, -1);
    StrGridEx1->setColWidths(3, -1);
    StrGridEx1->setDefaultRowHeight(18);
    StrGridEx1->setScrollBars(ssVertical);
    StrGridEx1->setOptions(StrGridEx1->Options() | goRowSelect);
    GridFont font = StrGridEx1->Font();
    font.font = QFont(QStringLiteral("ＭＳ ゴシック"));
    font.font.setPixelSize(12);
    StrGridEx1->setFont(font);
    for (int c = 0; c < 2; ++c) {
        TGridColumn *column = StrGridEx1->GridColumns()->GetItem(c);
        column->setFont(font);
        column->setAlignment(c == 0 ? taCenter : taLeftJustify);
    }
    layout->addWidget(StrGridEx1);

    StrGridEx1->OnDrawCell
        = [](TStrGridEx *grid, QPainter &canvas, int col, int row, const QRect &rect, TGridDrawState) {
              if (col != 0)
                  return;
              canvas.fillRect(rect, toQColor(Delphi::strToIntDef(grid->Cells(3, row), 0)));
              canvas.setPen(toQColor(Delphi::strToIntDef(grid->Cells(2, row), 0)));
              canvas.setFont(grid->Font().font);
              canvas.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, grid->Cells(0, row));
          };
    StrGridEx1->OnDblClick = [this](TStrGridEx *) { choose(); };
    StrGridEx1->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int) {
        if (button == Qt::LeftButton && shift.testFlag(Qt::ControlModifier))
            choose();
    };
    StrGridEx1->OnKeyDown = [this](TStrGridEx *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            reject();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            choose();
        }
    };
}

TfmSelectptn::~TfmSelectptn()
{
    if (fmSelectptn == this)
        fmSelectptn = nullptr;
}

void TfmSelectptn::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmSelectptn::FormShow()
{
    if (!dm1 || !dm1->dbDatabase1)
        return;
    try {
        // The patterns as stored now, not a copy read earlier: another PC
        // may have renamed, repainted or deleted one since.
        DbQuery patterns(dm1->dbDatabase1);
        patterns.setSqlText(QStringLiteral("SELECT Name, Stime, Etime, Color1, Color2 FROM clsPattern ORDER BY ID"));
        patterns.open();
        StrGridEx1->setRowCount(qMax(1, patterns.recordCount()));
        // The grid keeps one row when there is no pattern: a name of an
        // earlier showing must not stay there to be chosen.
        for (int c = 0; c < 4; ++c)
            StrGridEx1->setCells(c, 0, QString());
        int r = 0;
        for (patterns.first(); !patterns.eof(); patterns.next(), ++r) {
            for (int c = 0; c < 4; ++c)
                StrGridEx1->setCells(c, r, QString());
            StrGridEx1->setCells(0, r, patterns.fieldByName(QStringLiteral("Name"))->asString());
            const QString s = HoursTextToPaddedTime(
                patterns.fieldByName(QStringLiteral("Stime"))->asString(), CurrentBasicInf.Later);
            const QString e = HoursTextToPaddedTime(
                patterns.fieldByName(QStringLiteral("Etime"))->asString(), CurrentBasicInf.Later);
            if (s != e)
                StrGridEx1->setCells(1, r, s + QStringLiteral("-") + e);
            StrGridEx1->setCells(2, r, patterns.fieldByName(QStringLiteral("Color1"))->asString());
            StrGridEx1->setCells(3, r, patterns.fieldByName(QStringLiteral("Color2"))->asString());
        }
    } catch (const std::exception &e) {
        // The rows read so far stay; the chooser still opens.
        ShowDatabaseError(e);
    }
}

void TfmSelectptn::choose()
{
    // Whole rows are selected: the name is the row's first cell, whichever
    // cell was clicked.
    const QString name = StrGridEx1->Cells(0, StrGridEx1->Row());
    if (name.isEmpty())
        return;
    try {
        // Another PC may have renamed or deleted the pattern while the
        // chooser was open: such a pick is refused, and the list read again.
        if (!PatternStored(name)) {
            ShowPatternNotStored(name);
            FormShow();
            return;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return;
    }
    SelectedPatternName = name;
    accept();
}

bool PatternStored(const QString &name)
{
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM clsPattern WHERE Name = :Name"));
    q.paramByName(QStringLiteral("Name")).setAsString(name);
    q.open();
    return q.field(0)->asInteger() > 0;
}

void ShowPatternNotStored(const QString &name)
{
    Dialogs::messageDlg(QStringLiteral("勤務パターン「%1」は登録されていません（名前が変わったか、削除されました）。"
                                       "\n勤務パターンを選び直してください。")
                            .arg(name),
        Dialogs::MsgType::Warning, Dialogs::mbOK);
}
