#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The row object of the planned-shift screen's daily and per-person views:
// one per row, hung on cell (0, row) of EditGrid2 and moved with its row.
// Every text holds what the database field gave (AsString), so an empty text
// stands for NULL; the computations read them with a default of 0.
class TMyData
{
public:
    // Entries of PlanTexts.
    enum Plan {
        Shift = 0,
        StartTime = 1,
        EndTime = 2,
        BreakTime = 3,
        TotalTime = 4,
        Allo1Time = 5, // .. Allo4Time = 8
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
        HasPlan = 19,
        Vacation = 20,
        KSTime = 21,
        KETime = 22,
        KStartTime = 23,
        KEndTime = 24,
        KBreakTime = 25,
        KTotalTime = 26,
        KAllo1Time = 27, // .. KAllo4Time = 30
        KWages = 31,
        KNikyu = 32,
        KJikyu = 33,
        KPay = 34,
        KComExp = 35,
        KAdjust = 36,
        KTime0 = 37, // .. KTime5 = 42
        KBreak1 = 43, // .. KBreak3 = 45
        RecogFlg = 48,
        G1 = 55, // .. G4 = 58
        VacationClass = 59,
        Note = 60,
        NoteRGB = 61,
        Reason = 62,
        ReasonRGB = 63,
    };
    // Entries of EmpTexts.
    enum Emp {
        Code = 0,
        Name = 1,
        Sex = 2,
        ClassID = 3,
        Employ = 4,
        SectionID = 7,
        SecName = 8,
        SectionColor1 = 9,
        SectionColor2 = 10,
        BelongID = 11,
        BelongName = 12,
        BelongColor1 = 13,
        BelongColor2 = 14,
        WorkID = 15,
        WorkName = 16,
        WorkColor1 = 17,
        WorkColor2 = 18,
        DefaultWork = 19,
        Hourpay1 = 20, // .. Hourpay4 = 23
        Dailywag = 24,
        RateComExp = 25,
        Adjustme = 26,
        Hourpay11 = 27,
        Hourpay22 = 28,
        Hourpay33 = 29,
        Hourpay44 = 30,
        Dailywag2 = 31,
        Adjustme2 = 33,
        GShift = 34,
        GStartTime = 35,
        GEndTime = 36,
        GTotalTime = 37,
        PeriodDays = 38,
        PeriodPlanHours = 39,
        PeriodWishHours = 40,
    };

    static constexpr int SlotArraySize = 121;
    static constexpr int PlanTextCount = 65;
    static constexpr int EmpTextCount = 41;

    std::array<std::uint8_t, SlotArraySize> WishSlots {};
    std::array<std::uint8_t, SlotArraySize> PlanSlots {};
    // 0 none, 1 covered, 3 the first partly covered slot, 5 the last.
    std::array<std::uint8_t, SlotArraySize> ActualMarks {};
    std::array<QString, PlanTextCount> PlanTexts;
    std::array<QString, EmpTextCount> EmpTexts;
    // The day's holiday flag the screen computed the row's wages with; none
    // while they are as stored. A save computes them again when the flag
    // stored then differs.
    std::optional<bool> WageHoliday;

    QString &operator[](Plan entry) { return PlanTexts[entry]; }
    const QString &operator[](Plan entry) const { return PlanTexts[entry]; }
    QString &operator[](Emp entry) { return EmpTexts[entry]; }
    const QString &operator[](Emp entry) const { return EmpTexts[entry]; }
};
