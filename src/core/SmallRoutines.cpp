/*
 * Provides shared helpers for weekday names, printer lookup, date and character checks and zip
 * codes, plus one that resets the shared view flags. The date test runs the date parser itself and
 * the alphanumeric test starts with the single-byte test, so a change to either rule reaches both
 * functions of the pair.
 */
#include "core/SmallRoutines.h"

#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/Codec.h"

#include <QPrinterInfo>
#include <QRegularExpression>

QString GetEnglishDayName(const QDate &date)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    const int day = date.dayOfWeek();
    // Qt gives 0 as the weekday of an invalid date, which yields an empty text here instead of
    // index -1.
    return day >= 1 && day <= 7 ? QString::fromLatin1(names[day - 1]) : QString();
}

void InvalidateViews()
{
    for (int i = 0; i < ViewFreshCount; ++i)
        if (i != 1)
            ViewFresh[size_t(i)] = false;
}

int FindPrinterIndex(const QString &name)
{
    return int(QPrinterInfo::availablePrinterNames().indexOf(name));
}

bool IsDateText(const QString &text)
{
    QDate date;
    return TextToDate(text, date);
}

bool TextToDate(const QString &text, QDate &date)
{
    static const QRegularExpression full(QStringLiteral("^\\s*(\\d{1,4})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    static const QRegularExpression monthDay(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})\\s*$"));
    int year = 0, month = 0, day = 0;
    if (const auto m = full.match(text); m.hasMatch()) {
        // One or two digits get the century added: in 2024, 24/5/20 gives 24 + 2000, while
        // 024/5/20 stays year 24.
        year = m.captured(1).toInt();
        // Two-digit years fall in the century of today, as the short date
        // conversion reads them.
        if (m.captured(1).size() <= 2)
            year += Clock::today().year() / 100 * 100;
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else if (const auto d = monthDay.match(text); d.hasMatch()) {
        year = Clock::today().year();
        month = d.captured(1).toInt();
        day = d.captured(2).toInt();
    } else {
        return false;
    }
    // Impossible days such as 2023/2/29 stop here, before date is assigned.
    if (!QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

bool IsSingleByteText(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return false;
        if (Codec::cp932Length(QString(c)) != 1)
            return false;
    }
    return true;
}

bool IsAlphaNumeric(const QString &text)
{
    if (!IsSingleByteText(text))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

QString NormalizeZipCode(const QString &text)
{
    QString code = text;
    code.remove(QLatin1Char('-'));
    // 123-45 becomes 12345 and then 1234500; a code longer than 7 is not cut.
    while (code.size() < 7)
        code += QLatin1Char('0');
    return code;
}
