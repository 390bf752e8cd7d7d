#include "core/DayWage.h"

#include "core/Rounding.h"

#include <cmath>

namespace {

// Money to whole units by `BeamEnd`: 0 nearest, 1 down, 2 up; any other value
// leaves it as it is. Rates such as 1.35 are not exact in binary, so 9000 x
// 1.35 comes out a few 1e-13 above 12150 and rounding up would pay one yen
// too much; the amount is first settled to nine decimals, far below a yen
// and far above that noise.
// Forced inline: a long double argument otherwise travels through memory.
Q_ALWAYS_INLINE long double roundMoney(int beamEnd, long double amount)
{
    // Settled to nine decimals, a positive amount is n / 10^9 for the whole
    // number n below, and below 10^9 yen that quotient lies at least 1e-9
    // minus far less than 1e-10 from any whole or half yen it is not exactly
    // on; so rounding it to whole yen is rounding n / 10^9 in integers,
    // without the division. An n of 0 (whose rounding keeps a sign) and
    // larger amounts take the way below.
    if (beamEnd >= 0 && beamEnd <= 2 && amount > 0) {
        long double whole;
        long long n = 0;
        constexpr long long billion = 1000000000;
        if (truncateToInteger(amount * RoundingDetail::exactPowers[9] + 0.5L, whole, n) && n > 0
            && n < billion * billion) {
            switch (beamEnd) {
            case 0:
                return static_cast<long double>((n + billion / 2) / billion);
            case 1:
                return static_cast<long double>(n / billion);
            default:
                return static_cast<long double>((n + billion - 1) / billion);
            }
        }
    }
    if (beamEnd >= 0 && beamEnd <= 2)
        amount = RoundDigits(9, amount);
    switch (beamEnd) {
    case 0:
        return RoundDigits(0, amount);
    case 1:
        return RoundDownDigits(0, amount);
    case 2:
        return RoundUpDigits(0, amount);
    default:
        return amount;
    }
}

// An amount as the double it is stored as; one no double holds (a corrupt
// row) is none.
double finiteMoney(long double amount)
{
    const double d = static_cast<double>(amount);
    return std::isfinite(d) ? d : 0;
}

} // namespace

bool CalcDayWage(const TBasicInf &settings, bool holiday, long double c1, long double c2, long double c3,
    long double c4, const TPayRates &rates, TDayWage &result)
{
    result = TDayWage();
    const long double zRate = settings.ZRate;
    const long double sRate = settings.SRate;
    const long double rate3 = settings.Rate3;
    const long double rate4 = settings.Rate4;
    const long double rate5 = settings.Rate5;
    const long double h1 = rates.H1;
    long double pay = 0;
    bool daily = false;

    if (!holiday) {
        if (rates.D > 0) {
            pay = rates.D;
            daily = true;
        } else if (settings.Fixwage) {
            pay = h1 * c1 + h1 * c2 * zRate + h1 * c3 * (1 + sRate) + h1 * c4 * (zRate + sRate);
        } else if (settings.FreeBool0) {
            pay = h1 * c1 + h1 * c2 * rate3 + h1 * c3 * rate4 + h1 * c4 * rate5;
        } else {
            pay = h1 * c1 + rates.H2 * c2 + rates.H3 * c3 + rates.H4 * c4;
        }
    } else if (settings.HoliPrem) {
        const long double g1 = rates.G1;
        if (rates.D2 > 0) {
            pay = rates.D2;
            daily = true;
        } else if (settings.Fixwage) {
            pay = g1 * c1 + g1 * c2 + g1 * c3 + g1 * c4 * (1 + sRate);
        } else if (settings.FreeBool0) {
            pay = g1 * c1 + g1 * c2 * rate3 + g1 * c3 * rate4 + g1 * c4 * rate5;
        } else {
            pay = g1 * c1 + rates.G2 * c2 + rates.G3 * c3 + rates.G4 * c4;
        }
    } else {
        const long double w = settings.WarimasiRate;
        if (rates.D > 0) {
            pay = settings.HoliWariFlg ? rates.D * w : rates.D;
            daily = true;
        } else if (settings.Fixwage) {
            pay = h1 * c1 * w + h1 * c2 * w + h1 * c3 * w + h1 * c4 * (w + sRate);
        } else if (settings.FreeBool0) {
            pay = h1 * c1 * w + h1 * c2 * w * rate3 + h1 * c3 * w * rate4 + h1 * c4 * w * rate5;
        } else {
            pay = h1 * c1 * w + rates.H2 * c2 * w + rates.H3 * c3 * w + rates.H4 * c4 * w;
        }
    }

    // Rates or hours beyond any number (a corrupt row) pay nothing rather
    // than an infinite or undefined amount.
    if (!std::isfinite(static_cast<double>(pay)))
        return false;
    // The daily or hourly amount is kept as a double, and rounded from there.
    if (daily)
        result.Nikyu = static_cast<double>(pay);
    else
        result.Jikyu = static_cast<double>(pay);
    const long double kept = daily ? result.Nikyu : result.Jikyu;
    long double keptRounded = 0;
    if (result.Nikyu > 0) {
        keptRounded = roundMoney(settings.BeamEnd, result.Nikyu);
        result.Nikyu = static_cast<double>(keptRounded);
    }
    if (result.Jikyu > 0) {
        keptRounded = roundMoney(settings.BeamEnd, result.Jikyu);
        result.Jikyu = static_cast<double>(keptRounded);
    }

    if (pay <= 0)
        return false;
    // Mostly the amount is a double already; then it rounds to what the kept
    // amount rounded to.
    result.Pay = static_cast<double>(kept == pay ? keptRounded : roundMoney(settings.BeamEnd, pay));
    const long double adjust = holiday && settings.HoliPrem ? rates.A2 : rates.A;
    result.ComExp = finiteMoney(rates.T);
    result.Adjust = finiteMoney(adjust);
    result.Wages = static_cast<double>(static_cast<long double>(result.ComExp) + result.Pay + result.Adjust);
    return true;
}

qint16 VacationCode(const QString &word)
{
    if (word == QStringLiteral("有給") || word == QStringLiteral("有休"))
        return 1;
    if (word == QStringLiteral("特別") || word == QStringLiteral("特休"))
        return 2;
    if (word == QStringLiteral("欠勤"))
        return 3;
    return 0;
}
