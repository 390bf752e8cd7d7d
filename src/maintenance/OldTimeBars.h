#pragma once

#include <QByteArray>
#include <QString>

// Time bars of databases written by earlier versions. The old tables keep a
// day's bar as comma text; each item becomes one slot code of the 120-slot
// day (or two, where an item is half an hour). What an item means depends on
// the table and version it comes from.

enum class TOldBarColumn {
    BasicInfAlloTime,  // BasicInf.AlloTime, every version
    PatternV2,         // Pattern, version 2
    PatternV3,         // Pattern, version 3
    HopeOrTemplateV3,  // ShiftHop and ShiftTmp, version 3
    ShiftSchV2Wish,    // ShiftSch version 2, type 1 (wishes)
    ShiftSchV2Plan,    // ShiftSch version 2, type 2 (planned days)
    ShiftSchV2Paste,   // ShiftSch version 2, type 3 (registered days)
    ShiftSchV3,        // ShiftSch, version 3
};

// The slot code of one item; `previous` is the code of the item before it.
int OldBarItemCode(const QString &item, TOldBarColumn column, int previous);

// The 120-byte bar of an old comma text. With quarterHourItems each item
// fills one slot, otherwise two; version 2 patterns and schedules are always
// half-hour items. `previous` carries the last code across rows where a
// table does so (it is where the walk left it on return). Throws Exception
// when the text has more items than the day holds: more than 120 quarter
// hours, or more than 60 half hours in version 2 schedules (other half-hour
// bars stop after their 60th item).
QByteArray DecodeOldTimeBar(const QString &text, TOldBarColumn column, bool quarterHourItems, int &previous);
QByteArray DecodeOldTimeBar(const QString &text, TOldBarColumn column, bool quarterHourItems);

// Start, end and slot count of a bar, as the pattern master keeps them.
struct TPatternTimes
{
    double Stime = 0;
    double Etime = 0;
    int Atime = 0; // slots
};

// Work slots are codes 1 to 90 (80, the break, not when breaksAreNotWork);
// start is the day start plus the first work slot, end the day start plus
// the end of the last; both 0 without a work slot. The count takes every
// slot of code 1 to 93.
TPatternTimes CalcPatternTimes(const QByteArray &worksch, int dayStartHour, bool breaksAreNotWork);
