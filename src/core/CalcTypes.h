#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

// Inputs and results of the time, wage and period arithmetic. Hours are day
// hours on the 30-hour work day; everything is computed in long double and
// results that end up in the database are narrowed to double by the caller
// (or here, where a result is a double already).

// The 120 slot codes of a planned day, slot 0 first.
constexpr int SlotCount = 120;
using TSlotCodes = std::array<int, SlotCount>;

// One day of punches as typed time texts, as stored in a time-card row:
// `KSTime`, `KETime`, `KTime0` .. `KTime5`. An empty text is no punch.
struct TPunches
{
    QString InPunch;
    QString OutPunch;
    QString Break1Out;
    QString Break1Back;
    QString Break2Out;
    QString Break2Back;
    QString Break3Out;
    QString Break3Back;
};

// Hours of the four time classes.
struct TClassHours
{
    long double Class1 = 0;
    long double Class2 = 0;
    long double Class3 = 0;
    long double Class4 = 0;

    long double total() const { return Class1 + Class2 + Class3 + Class4; }
};

// Actual times of a punched day (the K fields and G1-G4 of a planned-shift
// row): Late = G1, EarlyLeave = G2, EarlyArrival = G3, Overtime = G4,
// AutoBreak = `KABTime`.
struct TActualTimes
{
    long double Start = 0;
    long double End = 0;
    long double Break1 = 0;
    long double Break2 = 0;
    long double Break3 = 0;
    long double BreakTotal = 0;
    long double WorkTotal = 0;
    long double Late = 0;
    long double EarlyLeave = 0;
    long double EarlyArrival = 0;
    long double Overtime = 0;
    long double Class1 = 0;
    long double Class2 = 0;
    long double Class3 = 0;
    long double Class4 = 0;
    long double AutoBreak = 0;
};

// Planned times of a slot day.
struct TPlannedDayTimes
{
    double Start = 0;
    double End = 0;
    double Break = 0;
    double Excluded = 0; // empty slots inside the span (and break slots when breaks are no work)
    double Total = 0;
    double Class1 = 0;
    double Class2 = 0;
    double Class3 = 0;
    double Class4 = 0;
};

// Times of one row of a slot grid.
struct TGridRowTimes
{
    double Start = 0;
    double End = 0;
    double WorkHours = 0;
    double FilledCells = 0;
};

// Spans of the two work posts of the two-shift mode; 0 for a post that does
// not occur.
struct TPostTimeRanges
{
    double StTime1 = 0;
    double EdTime1 = 0;
    double StTime2 = 0;
    double EdTime2 = 0;
};

// Ranges of the four time classes as "h:mm～h:mm" texts; empty for a class
// that does not occur.
struct TClassRanges
{
    QString Class1;
    QString Class2;
    QString Class3;
    QString Class4;
};

// An employee's pay rates valid on a day (a wage-history row).
struct TPayRates
{
    long double H1 = 0; // Hourpay1, the base rate
    long double H2 = 0; // Hourpay2
    long double H3 = 0; // Hourpay3
    long double H4 = 0; // Hourpay4
    long double D = 0; // Dailywag
    long double T = 0; // ComExp (transport, weekdays and holidays)
    long double A = 0; // Adjustme
    long double G1 = 0; // Hourpay11 .. Hourpay44: holiday rates
    long double G2 = 0;
    long double G3 = 0;
    long double G4 = 0;
    long double D2 = 0; // Dailywag2
    long double A2 = 0; // Adjustme2
};

// Money of one day.
struct TDayWage
{
    double Jikyu = 0;
    double Nikyu = 0;
    double Pay = 0;
    double ComExp = 0;
    double Adjust = 0;
    double Wages = 0;
};

// A pay period, business year or reference period: both dates inclusive.
// Label is the date that names the period (its start or its end).
struct TPeriod
{
    QDate Start;
    QDate End;
    QDate Label;
};

// The reference period before a date and that date's weekday (1 Monday ..
// 7 Sunday); all empty for an unknown mode.
struct TReferencePeriod
{
    QDate Start;
    QDate End;
    int Weekday = 0;
};

// A punch placed on the work day.
struct TPunchWorkTime
{
    QDateTime WorkDate; // the punch's moment, a day earlier when it belongs to the previous work day
    QString HoursText;
    QString DisplayText;
};
