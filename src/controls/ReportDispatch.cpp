#include "controls/ReportDispatch.h"

#include "controls/PrevX.h"
#include "controls/ReportProtocol.h"

#include <QHash>

namespace ReportDispatch {

namespace {

struct Entry
{
    TReportRoutine routine;
    bool standIn = true;
};

// A placeholder page for a report whose screen has not installed its
// routine: the report's paper, a frame inside the margins and the name.
bool recordStandIn(const QString &name)
{
    const int paper = name.contains(QStringLiteral("A3")) ? Printers::DMPAPER_A3 : Printers::DMPAPER_A4;
    int orientation = Printers::DMORIENT_PORTRAIT;
    if (name.contains(QStringLiteral("横")) || name == QStringLiteral("カレンダー"))
        orientation = Printers::DMORIENT_LANDSCAPE;
    TReportDocument doc(name, paper, orientation);
    doc.begin();
    TPrevX &prev = doc.prev();
    TPrevCanvas &canvas = doc.canvas();
    const bool landscape = orientation == Printers::DMORIENT_LANDSCAPE;
    const int width = (paper == Printers::DMPAPER_A3 ? 2970 : 2100);
    const int height = (paper == Printers::DMPAPER_A3 ? 4200 : 2970);
    const int right = (landscape ? height : width) - 2 * doc.settings().marginLeft * 10;
    const int bottom = (landscape ? width : height) - 2 * doc.settings().marginTop * 10;
    canvas.Pen = QPen(doc.frameColor(), doc.settings().penRate * 3);
    canvas.Brush = Qt::NoBrush;
    prev.Rectangle(0, 0, right, bottom);
    canvas.Font = QFont(QStringLiteral("ＭＳ ゴシック"), 16);
    canvas.FontColor = doc.frameColor();
    prev.TextOut(50, 50, name);
    doc.end();
    return true;
}

QHash<QString, Entry> &registry()
{
    static QHash<QString, Entry> entries = [] {
        QHash<QString, Entry> map;
        for (const QString &name : reportNames())
            map.insert(name, Entry {[name] { return recordStandIn(name); }, true});
        return map;
    }();
    return entries;
}

} // namespace

const QStringList &reportNames()
{
    static const QStringList names = {
        QStringLiteral("従業員一覧表"),
        QStringLiteral("従業員台帳"),
        QStringLiteral("カレンダー"),
        QStringLiteral("希望シフト表　A4縦"),
        QStringLiteral("希望シフト表　A4縦（白紙）"),
        QStringLiteral("日別シフト表　A4横"),
        QStringLiteral("日別シフト表　A3縦"),
        QStringLiteral("日別シフト表　A4縦"),
        QStringLiteral("日別シフト表　A3縦（複数日）"),
        QStringLiteral("個人別シフト表　A4縦"),
        QStringLiteral("個人別シフト表　A4縦（全員）"),
        QStringLiteral("月シフト表　A4横"),
        QStringLiteral("週間シフト表　A4縦"),
        QStringLiteral("個人の１週間シフト表　A4横"),
        QStringLiteral("個人の１週間シフト表　A4横（全員）"),
        QStringLiteral("個人の２週間シフト表　A4横"),
        QStringLiteral("個人の２週間シフト表　A4横（全員）"),
        QStringLiteral("月間シフト表【勤務と時刻】　A3横"),
        QStringLiteral("月間シフト表【時刻】　A3横"),
        QStringLiteral("半月シフト表【前月】　A4縦"),
        QStringLiteral("半月シフト表【後月】　A4縦"),
        QStringLiteral("月間シフト表【時刻】　A4横"),
        QStringLiteral("出勤表【予定】A4横"),
        QStringLiteral("出勤表【実績】A4横"),
        QStringLiteral("出勤表【予定】A4横（全員）"),
        QStringLiteral("出勤表【実績】A4横（全員）"),
        QStringLiteral("勤怠報告書　A4縦"),
        QStringLiteral("勤怠報告書　A4縦（全員）"),
        QStringLiteral("出勤簿　A4縦"),
        QStringLiteral("出勤簿　A4縦（全員）"),
        QStringLiteral("月集計表【予定】A4横"),
        QStringLiteral("月集計表【予定】A3縦"),
        QStringLiteral("月集計表【実績】A4横"),
        QStringLiteral("月集計表【実績】A3縦"),
        QStringLiteral("月次集計表【予定】A4横"),
        QStringLiteral("月次集計表【予定】A4横（全員）"),
        QStringLiteral("月次集計表【実績】A4横"),
        QStringLiteral("月次集計表【実績】A4横（全員）"),
        QStringLiteral("年集計表【予定】A4横"),
        QStringLiteral("年集計表【予定】A3縦"),
        QStringLiteral("年集計表【実績】A4横"),
        QStringLiteral("年集計表【実績】A3縦"),
        QStringLiteral("パターン集計表【予定】A4横"),
        QStringLiteral("パターン集計表【予定】A3縦"),
        QStringLiteral("パターン集計表【実績】A4横"),
        QStringLiteral("パターン集計表【実績】A3縦"),
        QStringLiteral("部門集計表【予定】A4横"),
        QStringLiteral("部門集計表【実績】A4横"),
        QStringLiteral("所属集計表【予定】A4横"),
        QStringLiteral("所属集計表【実績】A4横"),
    };
    return names;
}

bool registerReport(const QString &name, TReportRoutine routine)
{
    auto it = registry().find(name);
    if (it == registry().end() || !routine)
        return false;
    it->routine = std::move(routine);
    it->standIn = false;
    return true;
}

void unregisterReport(const QString &name)
{
    auto it = registry().find(name);
    if (it == registry().end())
        return;
    it->routine = [name] { return recordStandIn(name); };
    it->standIn = true;
}

void restoreStandIns()
{
    for (const QString &name : reportNames())
        unregisterReport(name);
}

bool isStandIn(const QString &name)
{
    auto it = registry().constFind(name);
    return it != registry().constEnd() && it->standIn;
}

bool runReport(const QString &name)
{
    auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return false;
    const TReportRoutine routine = it->routine; // the routine may re-register itself
    return routine();
}

} // namespace ReportDispatch
