#pragma once

#include "core/CalcTypes.h"
#include "core/WinColors.h"

#include <QString>

#include <array>

// One employee's day of the monthly view: the pattern painted in the cell,
// its colours, the day's slot codes and the stored values as text. Every
// cell of MonthGrid's columns 0-31 from row 1 holds one, whether or not its
// column is shown; row 1's cells mark calendar holidays ("休").
struct TObjSpecMonth
{
    // The Values slots the monthly view reads and writes by number.
    enum Slot : int {
        Shift = 0,
        StartTime = 1,
        EndTime = 2,
        BreakTime = 3,
        TotalTime = 4,
        Allo1Time = 5, // 5-8
        StTime1 = 9,
        EdTime1 = 10,
        StTime2 = 11,
        EdTime2 = 12,
        Wages = 13,
        Nikyu = 14,
        Jikyu = 15,
        Pay = 16,
        ComExp = 17,
        Adjust = 18,
        CardVacation = 20,
        KSTime = 21,
        KETime = 22,
        KStartTime = 23,
        KEndTime = 24,
        KBreakTime = 25,
        KTotalTime = 26,
        KAllo1Time = 27, // 27-30
        KWages = 31,
        KNikyu = 32,
        KJikyu = 33,
        KPay = 34,
        KComExp = 35,
        KAdjust = 36,
        KTime0 = 37, // 37-42
        KBreak1 = 43, // 43-45
        RecogFlg = 48,
        G1 = 55, // 55-58
        VacationCode = 59,
        Note = 60,
        NoteRGB = 61,
        Reason = 62,
        ReasonRGB = 63,
    };
    static constexpr int ValueCount = 65;

    QString Abbrev;
    QString PatternName;
    TColor Color1 = 0;
    TColor Color2 = clWhite;
    std::array<quint8, SlotCount> worksch {};
    std::array<QString, ValueCount> Values;
    bool Stored = false;
    bool Changed = false;
    bool LockChanged = false;

    QString &operator[](Slot s) { return Values[size_t(s)]; }
    const QString &operator[](Slot s) const { return Values[size_t(s)]; }

    // The cell lock: "True" as loaded, "-1" after a toggle, or any number
    // other than 0.
    bool locked() const;
    // The planned hours (slot 4) as a number.
    long double hours() const;
    // No pattern, colours black on white, no planned hours and no slots.
    void emptyPattern();
    // A cell of row 1 that marks its day a calendar holiday.
    bool marksHoliday() const { return Abbrev == QStringLiteral("休"); }
};

// The weekday cell of a holiday, on the month grid and on the month roster.
constexpr TColor MonthHolidayColor = 0xB0CAFF;
