/*
 * Feeds random and half-valid input to the time, slot, period, holiday and wage calculations and
 * checks properties that must hold for any input instead of fixed results. The generators at the
 * top mix plausible values with extreme ones, so that both the normal paths and the limits are
 * reached. Inside the loops a HangWatch is told of the current input before the calls, and its
 * elapsed time is held against a budget at the end. Some functions read the settings opened
 * through BasicInfSource, so the tests that need them open and close these themselves. Calls whose
 * result is dropped are there to show that they return at all.
 */
#include "core/ActualTimes.h"
#include "core/ClosingPeriods.h"
#include "core/DayWage.h"
#include "core/Holidays.h"
#include "core/PlannedTimes.h"
#include "core/SlotList.h"
#include "core/TimeCalc.h"

#include "CalcSupport.h"
#include "support/RandomInput.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

// Thousands of random inputs per calculation that reads typed texts, slot
// lists, dates or settings: none may crash, hang, trip a sanitizer or give
// a result of the wrong kind.
namespace {

// The pieces are strung together at random. They include full-width characters, signs, times past
// the hour or the day such as 25:61, number words such as nan, and 2147483648, which is one more
// than a 32-bit int holds.
const QStringList timePieces = {"0", "1", "2", "5", "9", "12", "23", "24", "30", "59", "60", "99", "905", "2460",
    "0000", "9999", ":", ":", ".", "*", "-", "+", " ", "１", "：", "＊", "a", "1e30", "nan", "inf", "8:00",
    "*1:05", "25:61", "100000", "2147483648"};

// Most pieces bring their own comma. The quotes may open a quoted item that is never closed, or
// hide a comma inside one.
const QStringList slotPieces = {"0,", "1,", "80,", "81,", "84,", "90,", "0.25,", "0.1,", ",", ", ", "\"", "\"\"",
    "\"1,2\",", " ", "-1,", "2147483648,", "1e30,", "nan,", "１,", "1", "0.25", "ｱ,"};

// Returns either a list of real slot codes of about the right length or free text from the pieces,
// so the readers see near-correct lists as well as broken ones.
QString anySlotList(RandomInput &r)
{
    if (r.chance(20)) {
        QString list;
        // The bound is drawn again at each pass, so the list ends somewhere between 100 and 140
        // entries and tends to the short side. Lists both shorter and longer than the 120 slots
        // occur.
        for (int i = 0; i < SlotCount + r.intIn(-20, 20); ++i)
            list += QString::number(r.pick({0, 0, 1, 2, 3, 4, 80, 81, 84, 90, -1})) + u',';
        return list;
    }
    return r.textOf(slotPieces, 140);
}

// Fills the settings field by field, mostly choosing between a value a user could set and any
// integer. Values just outside the valid range, such as month 0 or 13, are part of the plausible
// choice.
TBasicInf anySettings(RandomInput &r)
{
    TBasicInf b;
    b.Starttime = r.chance(70) ? r.intIn(0, 23) : r.anyInt();
    b.Later = r.chance(50);
    b.SimeDate = r.chance(60) ? r.intIn(-1, 6) : r.anyInt();
    b.SimeMode = r.chance(60) ? r.intIn(0, 2) : r.anyInt();
    b.SimeMonth = r.chance(60) ? r.intIn(0, 13) : r.anyInt();
    b.Fixwage = r.chance(40);
    b.Hayade = r.chance(50) ? r.pick({0, 1, 5, 10, 15, 30, 60}) : r.anyInt();
    b.InTime = r.chance(50) ? r.pick({1, 5, 6, 10, 15, 30, 60}) : r.anyInt();
    b.OutTime = r.chance(50) ? r.pick({1, 5, 6, 10, 15, 30, 60}) : r.anyInt();
    b.Kyukei = r.chance(50) ? r.pick({1, 5, 6, 10, 15, 30, 60}) : r.anyInt();
    b.KRound1 = r.chance(70) ? r.intIn(0, 2) : r.anyInt();
    b.KRound2 = r.chance(70) ? r.intIn(0, 2) : r.anyInt();
    b.KRound3 = r.chance(70) ? r.intIn(0, 2) : r.anyInt();
    b.yondakoku = r.chance(50);
    b.AutoBTime = r.chance(50);
    b.hours0 = r.anyInt();
    b.hours1 = r.anyInt();
    b.hours2 = r.chance(50) ? 45 : r.anyInt();
    b.hours3 = r.chance(50) ? 60 : r.anyInt();
    b.BTimeFlg = r.chance(50);
    // An empty grid is one of the cases, since the column may be NULL.
    b.worksch = r.chance(30) ? QString() : anySlotList(r);
    b.ZRate = double(r.anyNumber());
    b.SRate = double(r.anyNumber());
    b.Rate3 = double(r.anyNumber());
    b.Rate4 = double(r.anyNumber());
    b.Rate5 = double(r.anyNumber());
    b.WarimasiRate = double(r.anyNumber());
    b.HoliPrem = r.chance(50);
    b.HoliWariFlg = r.chance(50);
    b.FreeBool0 = r.chance(30);
    b.BeamEnd = r.chance(70) ? r.intIn(-1, 3) : r.anyInt();
    return b;
}

// "H:MM" as the display texts write it: whole hours, two-digit minutes (a
// fraction rounding up to 60 minutes shows as 60; negative hours show both
// parts negative).
bool isDisplayTime(const QString &text)
{
    // Two minute digits are required but not limited to 59, because of the 60 described above.
    static const QRegularExpression time(QStringLiteral("^-?[0-9]+:-?[0-9]{2}$"));
    return time.match(text).hasMatch();
}

TEST(Robustness, TypedTimeTexts)
{
    RandomInput r(830);
    HangWatch watch("time texts");
    TBasicInf source;
    for (int n = 0; n < 5000; ++n) {
        // True at n = 0 as well, so settings are open before the first call that reads them. They
        // change every 500 rounds, ten times in all.
        if (n % 500 == 0) {
            source.Starttime = r.chance(80) ? r.intIn(0, 23) : r.anyInt();
            source.Later = r.chance(50);
            BasicInfSource::open(source);
        }
        const QString text = r.textOf(timePieces, 6);
        const int start = r.chance(80) ? r.intIn(0, 23) : r.anyInt();
        const bool wrap = r.chance(50);
        // Handed over before the calls, so that a round that does not come back can be matched to
        // its text and start hour.
        watch.start(text + QStringLiteral(" / ") + QString::number(start));
        QString hourText;
        QString minuteText;
        EXPECT_TRUE(SplitTimeText(text, hourText, minuteText));
        bool ok = false;
        // toInt fails on overflow too, so the hour part must be a number that fits an int even for
        // texts like 2147483648.
        hourText.toInt(&ok);
        EXPECT_TRUE(ok) << hourText.toStdString();
        const int minutes = minuteText.toInt(&ok);
        // A sign among the minute digits reads as a negative minute count.
        EXPECT_TRUE(ok && minutes > -10 && minutes < 60) << text.toStdString();
        // Texts such as nan, inf or 1e30 must not come through as hours that are not finite.
        EXPECT_TRUE(std::isfinite(TimeTextToHours(text)));
        EXPECT_TRUE(std::isfinite(TimeTextToDayHours(text, start)));
        EXPECT_TRUE(std::isfinite(TimeTextToDayHours(text)));
        const QString normal = NormalizeTimeText(text);
        // An empty result means that the text has no normal form; the checks inside apply to the
        // texts that were accepted.
        if (!normal.isEmpty()) {
            static const QRegularExpression typed(QStringLiteral("^\\*?[0-9]+:[0-5][0-9]$"));
            EXPECT_TRUE(typed.match(normal).hasMatch()) << text.toStdString() << " -> " << normal.toStdString();
            // Normalizing twice changes nothing, and the next line checks that it keeps the hours.
            // A stored time can therefore be normalized again without harm.
            EXPECT_EQ(NormalizeTimeText(normal), normal) << text.toStdString();
            EXPECT_EQ(TimeTextToHours(normal), TimeTextToHours(text)) << text.toStdString();
        }
        // Looser than the display form: both parts may be negative and the minutes may have any
        // number of digits.
        static const QRegularExpression clock(QStringLiteral("^-?[0-9]+:-?[0-9]+$"));
        const QString dayClock = PunchToDayClock(text);
        EXPECT_TRUE(clock.match(dayClock).hasMatch()) << text.toStdString() << " -> " << dayClock.toStdString();
        // Hour texts: a number text, anything else reads as 0.
        const QString a = HoursTextToTime(text, wrap);
        const QString b = HoursTextToMarkedTime(text, wrap);
        const QString c = HoursTextToPaddedTime(text, wrap);
        long double hours = 0;
        // The same reader decides here what counts as a number, so the fallback of 0:00 is
        // expected for exactly the texts it refuses.
        if (!textToExtended(text, hours)) {
            EXPECT_EQ(a, QStringLiteral("0:00"));
            EXPECT_EQ(c, QStringLiteral(" 0:00"));
        } else if (std::fabs(hours) < 1e6L) {
            EXPECT_TRUE(isDisplayTime(a)) << text.toStdString() << " -> " << a.toStdString();
            // A leading star is the mark this variant may add; it is cut off before the rest is
            // checked as a time.
            EXPECT_TRUE(isDisplayTime(b.startsWith(u'*') ? b.mid(1) : b)) << text.toStdString();
        }
        // Comma items of any text.
        QStringList dayHours;
        ListDayHours(dayHours);
        // The list has 31 entries whatever start hour is open, even a random integer.
        EXPECT_EQ(dayHours.size(), 31);
        const int index = r.chance(80) ? r.intIn(-2, 10) : r.anyInt();
        GetCommaItem(text, index);
        FloatTextUnlessZero(QVariant(text), QStringLiteral("-"));
    }
    BasicInfSource::close();
    // Hours of 100 and more have no typed form the reader takes back.
    EXPECT_EQ(NormalizeTimeText(QStringLiteral("9960")), QString());
    EXPECT_EQ(NormalizeTimeText(QStringLiteral("*9999")), QString());
    EXPECT_EQ(NormalizeTimeText(QStringLiteral("9959")), QStringLiteral("99:59"));
    // A NUL character ends a comma text.
    const QString withNul = QStringLiteral("1,2") + QChar(0) + QStringLiteral("3,4");
    EXPECT_EQ(commaTextItems(withNul), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(GetCommaItem(withNul, 3), QString());
    EXPECT_EQ(readSlotCodes(withNul)[1], 2);
    // The 4 after the NUL must not reach slot 2, which stays 0.
    EXPECT_EQ(readSlotCodes(withNul)[2], 0);
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

// Covers the opposite direction, from numbers to text, and then the readers of slot lists.
TEST(Robustness, HoursAndSlotRanges)
{
    RandomInput r(24);
    HangWatch watch("hours");
    for (int n = 0; n < 5000; ++n) {
        const long double hours = r.anyNumber();
        const bool wrap = r.chance(50);
        watch.start(QString::number(double(hours), 'g', 21));
        const QString text = HoursToTimeText(wrap, hours);
        EXPECT_FALSE(text.isEmpty());
        // Infinite and huge numbers must still give some text, as checked above, but its form is
        // tested for ordinary sizes alone.
        if (std::isfinite(hours) && std::fabs(hours) < 1e6L) {
            EXPECT_TRUE(isDisplayTime(text)) << double(hours) << " -> " << text.toStdString();
        }
        // Wrapped hours of a finite day are clock hours.
        if (wrap && std::isfinite(hours) && hours >= 0) {
            EXPECT_LE(text.section(u':', 0, 0).toLongLong(), 24) << double(hours) << " -> " << text.toStdString();
        }
        HoursToText(hours);
        FloatTextUnlessZero(hours, QStringLiteral("-"));
        // The range reaches a little past both ends of the slots 0 to 119, so the edges come up
        // often.
        const int first = r.chance(80) ? r.intIn(-2, 125) : r.anyInt();
        const int last = r.chance(80) ? r.intIn(-2, 125) : r.anyInt();
        const int base = r.chance(80) ? r.intIn(0, 23) : r.anyInt();
        const QString range = SlotRangeToText(first, last, base, wrap);
        // The text is empty exactly when an index is negative. An index past the last slot or a
        // last before the first still gives a text.
        EXPECT_EQ(range.isEmpty(), first < 0 || last < 0);
    }
    for (int n = 0; n < 2000; ++n) {
        const QString list = anySlotList(r);
        watch.start(list);
        const int base = r.chance(80) ? r.intIn(0, 23) : r.anyInt();
        SlotClassesToRanges(list, base, r.chance(50));
        EXPECT_LE(readSlotList(list).size(), SlotCount);
        TSlotHours hours;
        readSlotHours(list, hours);
        // Items such as nan or 1e30 in the list must not leave a slot value that is not finite.
        for (long double h : hours)
            EXPECT_TRUE(std::isfinite(h));
        const TSlotCodes codes = readSlotCodes(list);
        const QString written = slotCodesToSlotList(codes);
        // The codes are compared, not the texts: a broken list does not come back as typed, but
        // once read its codes must survive writing and reading again.
        EXPECT_EQ(readSlotCodes(written), codes);
        SlotHoursToCodes(list);
        commaTextItems(list);
        QStringList cells = readSlotList(list);
        TGridRowTimes row;
        CalcGridRowTimes(cells, TBasicInf(), row);
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, PunchesOnTheWorkDay)
{
    RandomInput r(8);
    HangWatch watch("punches");
    for (int n = 0; n < 3000; ++n) {
        TPunches p;
        // Pointers to the eight fields let one loop fill them, each empty at times so that many
        // combinations of missing punches arise.
        QString *all[8] = {&p.InPunch, &p.OutPunch, &p.Break1Out, &p.Break1Back, &p.Break2Out, &p.Break2Back,
                           &p.Break3Out, &p.Break3Back};
        for (QString *s : all)
            *s = r.chance(30) ? QString() : r.textOf(timePieces, 4);
        watch.start(p.InPunch + u'/' + p.OutPunch);
        // A marker value. When no punch is found, the number is 0 and the text passed in must be
        // left as it was.
        QString latest = QStringLiteral("unchanged");
        const int number = GetLatestPunch(p, latest);
        EXPECT_TRUE(number >= 0 && number <= 8);
        if (number == 0) {
            EXPECT_EQ(latest, QStringLiteral("unchanged"));
        }
        // The time of day is always valid here, so it is the date alone that can be out of the
        // ordinary.
        const QDateTime moment(r.anyDate(), QTime(r.intIn(0, 23), r.intIn(0, 59)));
        TPunchWorkTime work;
        const int start = r.chance(80) ? r.intIn(0, 23) : r.anyInt();
        PunchToWorkTime(start, r.chance(50), r.chance(20), moment, work);
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

TEST(Robustness, PeriodsAndHolidaysOfAnyDate)
{
    RandomInput r(1868);
    HangWatch watch("periods");
    for (int n = 0; n < 4000; ++n) {
        const QDate date = r.anyDate();
        const TBasicInf settings = anySettings(r);
        watch.start(date.toString(Qt::ISODate) + QStringLiteral(" / %1 %2 %3")
                        .arg(settings.SimeDate).arg(settings.SimeMode).arg(settings.SimeMonth));
        // In some rounds no settings are open, so the functions that read them also run without
        // any.
        const bool open = r.chance(80);
        if (open)
            BasicInfSource::open(settings);
        TPeriod p;
        if (CalcClosingPeriod(settings.SimeDate, settings.SimeMode, p, date)) {
            EXPECT_TRUE(p.Start.isValid() && p.End.isValid() && p.Start <= p.End);
            // A period is labelled by its first or its last day, not by a day in between.
            EXPECT_TRUE(p.Label == p.Start || p.Label == p.End);
        } else {
            // Failing is allowed for invalid dates and for the first and last supported years,
            // where a period could run past the calendar. Any other date must have one.
            EXPECT_FALSE(date.isValid() && date.year() > 1 && date.year() < 9999);
        }
        if (CalcPeriodContaining(settings.SimeDate, settings.SimeMode, p, date)) {
            // Stricter than the check above: the period must really include the date, whatever
            // closing day the settings hold.
            EXPECT_TRUE(p.Start <= date && date <= p.End)
                << date.toString(Qt::ISODate).toStdString() << " " << settings.SimeDate;
        } else {
            EXPECT_FALSE(date.isValid() && date.year() > 1 && date.year() < 9999);
        }
        GetClosingPeriod(p, date);
        GetPeriodContaining(p, date);
        GetMonthPeriod(date);
        const TPeriod year = GetYearPeriod(date);
        // One year more is left out at each end than for the closing periods, because a year
        // period reaches further from the date.
        if (date.isValid() && date.year() > 2 && date.year() < 9998) {
            EXPECT_TRUE(year.Start <= date && date <= year.End)
                << date.toString(Qt::ISODate).toStdString() << " " << settings.SimeDate << "/" << settings.SimeMode
                << "/" << settings.SimeMonth;
            EXPECT_EQ(year.Label, year.Start);
        }
        const TReferencePeriod ref = GetReferencePeriod(r.chance(80) ? r.intIn(-1, 3) : r.anyInt(), date);
        // Weekday 0 marks a result without a period, as an index outside the known ones may give;
        // its dates are then not checked.
        if (ref.Weekday != 0) {
            EXPECT_TRUE(ref.Start.isValid() && ref.End.isValid() && ref.Start <= ref.End);
        }
        AddMonths(r.chance(80) ? r.intIn(-30, 30) : r.intIn(-100000, 100000), date);
        const QString holiday = GetHolidayName(date);
        if (!date.isValid() || date.year() < 1948) {
            EXPECT_TRUE(holiday.isEmpty());
        }
        GetFixedHolidayName(date);
        // An invalid date has no usable year, so any integer is tried instead.
        const int year0 = date.isValid() ? date.year() : r.anyInt();
        const int spring = VernalEquinoxDay(year0);
        const int autumn = AutumnalEquinoxDay(year0);
        // 99 is accepted as the answer for a year without a computed day. Otherwise the result has
        // to lie in the narrow March range, and in September for the next line.
        EXPECT_TRUE(spring == 99 || (spring >= 19 && spring <= 22)) << year0;
        EXPECT_TRUE(autumn == 99 || (autumn >= 21 && autumn <= 25)) << year0;
        if (open)
            BasicInfSource::close();
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

// Joins random settings, rates, punches and plans, since the wage and work time calculations
// depend on many fields at once and odd combinations matter more than single values.
TEST(Robustness, WagesAndActualTimesOfAnySettings)
{
    RandomInput r(1350);
    HangWatch watch("wages");
    for (int n = 0; n < 3000; ++n) {
        const TBasicInf settings = anySettings(r);
        TPayRates rates;
        long double *all[] = {&rates.H1, &rates.H2, &rates.H3, &rates.H4, &rates.D, &rates.T, &rates.A, &rates.G1,
                              &rates.G2, &rates.G3, &rates.G4, &rates.D2, &rates.A2};
        for (long double *v : all)
            *v = r.chance(50) ? r.intIn(0, 3000) : r.anyNumber();
        // The hours of the four time classes, without any limit to plausible values.
        const long double c[4] = {r.anyNumber(), r.anyNumber(), r.anyNumber(), r.anyNumber()};
        watch.start(QStringLiteral("wage %1").arg(n));
        TDayWage wage;
        const bool paid = CalcDayWage(settings, r.chance(30), c[0], c[1], c[2], c[3], rates, wage);
        if (paid) {
            // A day that pays is paid a number.
            // (a pay below half a yen may round to 0)
            EXPECT_TRUE(std::isfinite(wage.Pay) && wage.Pay >= 0) << wage.Pay;
            // Weaker than the check on Pay: ComExp and Adjust may be extreme themselves, so the
            // sum may become infinite but not NaN.
            EXPECT_FALSE(std::isnan(wage.Wages)) << wage.Pay << " " << wage.ComExp << " " << wage.Adjust;
        } else {
            // An unpaid day must leave plain zeros, not values half calculated.
            EXPECT_EQ(wage.Pay, 0);
            EXPECT_EQ(wage.Wages, 0);
        }
        EXPECT_FALSE(std::isnan(wage.Jikyu) || std::isnan(wage.Nikyu));
        VacationCode(r.anyText(2));

        TPunches p;
        // Hours run past 24 because a work day can go on after midnight. The minutes are not
        // padded, so 9:5 occurs as well, and the clock-out may lie before the clock-in.
        p.InPunch = r.chance(80) ? QStringLiteral("%1:%2").arg(r.intIn(0, 30)).arg(r.intIn(0, 59)) : r.textOf(timePieces, 4);
        p.OutPunch = r.chance(80) ? QStringLiteral("%1:%2").arg(r.intIn(0, 40)).arg(r.intIn(0, 59)) : r.textOf(timePieces, 4);
        // Break fields are blank about half the time, so breaks with one of their two punches
        // missing are frequent.
        QString *breaks[6] = {&p.Break1Out, &p.Break1Back, &p.Break2Out, &p.Break2Back, &p.Break3Out, &p.Break3Back};
        for (QString *s : breaks)
            *s = r.chance(50) ? QString() : r.textOf(timePieces, 3);
        const QString plan = anySlotList(r);
        const long double plannedStart = r.chance(70) ? r.intIn(0, 30) : r.anyNumber();
        const long double plannedEnd = r.chance(70) ? r.intIn(0, 40) : r.anyNumber();
        watch.start(p.InPunch + u'/' + p.OutPunch + u'/' + plan.left(100));
        TActualTimes t;
        if (CalcActualWorkTimes(settings, plan, plannedStart, plannedEnd, p, t)) {
            // Only NaN is ruled out here, since the planned times passed in may already be
            // infinite.
            for (long double v : {t.Start, t.End, t.BreakTotal, t.WorkTotal, t.Class1, t.Class2, t.Class3, t.Class4})
                EXPECT_FALSE(std::isnan(v)) << p.InPunch.toStdString() << " " << p.OutPunch.toStdString();
        }
        const long double hours = r.anyNumber();
        // The rounding unit can be 0 or negative, which must not lead to a division by zero.
        // Finite hours, even negative ones, have to come back finite and not below 0.
        const long double rounded = RoundWorkTime(r.chance(70) ? r.intIn(-1, 3) : r.anyInt(),
                                                  r.chance(50) ? r.pick({0, 1, 5, 6, 10, 15, 30, 60}) : r.anyInt(), hours);
        if (std::isfinite(hours)) {
            EXPECT_TRUE(std::isfinite(rounded) && rounded >= 0) << double(hours);
        }
        SnapToPlanned(r.anyInt(), r.anyInt(), r.anyNumber(), r.anyNumber());
        QStringList marks;
        TimeRangeToSlotCodes(r.anyInt(), marks, r.anyNumber(), r.anyNumber());
        // Either there is no range and the list is empty, or it has a mark for every slot; a
        // partly filled list would put marks on the wrong times.
        EXPECT_TRUE(marks.isEmpty() || marks.size() == SlotCount);
        QString slotHours;
        TimeRangeToSlotHours(r.anyInt(), slotHours, r.anyNumber(), r.anyNumber());
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

} // namespace
