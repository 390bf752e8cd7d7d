/*
 * Keeps one process-wide table from report name to print routine and runs routines out of it by
 * name. The fixed list in reportNames() decides what may be registered, so a misspelt name is
 * refused at registration instead of sitting in the table unused. A screen has to register before
 * runReport is called for its report; a lookup that finds nothing ends as false, the same result a
 * routine gives when it recorded no pages.
 */
#include "controls/ReportDispatch.h"

#include <QHash>

namespace ReportDispatch {

namespace {

// The routines the screens installed; a name without one records nothing.
QHash<QString, TReportRoutine> &registry()
{
    // Built on first use, so a screen can register during start-up whatever the order in which
    // other static objects are constructed. Nothing locks the table, so calls must come from one
    // thread at a time.
    static QHash<QString, TReportRoutine> routines;
    return routines;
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
    // An empty function is refused here because runReport calls what it finds without testing it.
    // Names compare exactly, full-width blanks and brackets included.
    if (!routine || !reportNames().contains(name))
        return false;
    registry().insert(name, std::move(routine));
    return true;
}

void unregisterReport(const QString &name)
{
    // Removing a name that has no routine does nothing, so a screen may call this without asking
    // hasRoutine first.
    registry().remove(name);
}

void unregisterAll()
{
    registry().clear();
}

bool hasRoutine(const QString &name)
{
    return registry().contains(name);
}

bool runReport(const QString &name)
{
    auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return false;
    const TReportRoutine routine = *it; // the routine may re-register itself
    return routine();
}

} // namespace ReportDispatch
