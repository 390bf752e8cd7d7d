/*
 * Turns the comma text of old time bars into one byte per quarter hour, and works out start, end
 * and length from such a bar. DecodeOldTimeBar splits the text, has OldBarItemCode translate each
 * item by the rules of its column, and writes the code into one slot or two. The code just written
 * is handed to the next item, because some columns repeat it for an item they don't know. Items
 * must therefore be decoded from left to right.
 */
#include "maintenance/OldTimeBars.h"

#include "core/SlotList.h"
#include "platform/Exceptions.h"

#include <QStringList>

namespace {

// "1" to "8" as their number, else 0.
int digitOf(const QString &item)
{
    if (item.size() == 1 && item.at(0) >= QLatin1Char('1') && item.at(0) <= QLatin1Char('8'))
        return item.at(0).unicode() - u'0';
    return 0;
}

// "A", "B", "C" as 91, 92, 93, else 0.
int wishMarkOf(const QString &item)
{
    if (item.size() == 1 && item.at(0) >= QLatin1Char('A') && item.at(0) <= QLatin1Char('C'))
        return 91 + (item.at(0).unicode() - u'A');
    return 0;
}

} // namespace

int OldBarItemCode(const QString &item, TOldBarColumn column, int previous)
{
    const int digit = digitOf(item);
    const int mark = wishMarkOf(item);
    const bool star = item == QLatin1String("*");
    const bool zed = item == QLatin1String("Z");
    const bool zero = item == QLatin1String("0");
    switch (column) {
    case TOldBarColumn::BasicInfAlloTime:
        if (item.isEmpty())
            return 0;
        // Unknown items, and digits above 4, repeat the code before them: "2,x,3" gives 2, 2, 3.
        return digit >= 1 && digit <= 4 ? digit : previous;
    case TOldBarColumn::PatternV2:
    case TOldBarColumn::ShiftSchV2Wish:
        // Version 2 wishes: "1" the wish line, "2"-"4" the three marks.
        if (digit == 1)
            return 90;
        // "2" becomes 91 and "4" becomes 93, the same codes version 3 writes as "A" to "C".
        if (digit >= 2 && digit <= 4)
            return 89 + digit;
        return column == TOldBarColumn::PatternV2 && star ? 90 : 0;
    case TOldBarColumn::PatternV3:
        if (digit)
            return digit;
        if (star)
            return 90;
        if (zero)
            return 80;
        // Zero for an unknown item: patterns never carry the previous code on.
        return mark;
    case TOldBarColumn::HopeOrTemplateV3:
    case TOldBarColumn::ShiftSchV3:
        if (item.isEmpty())
            return 0;
        if (digit)
            return digit;
        if (star)
            return 90;
        // "Z" means 90 in a schedule, but in wishes and templates it counts as unknown and repeats
        // the previous code.
        if (zed)
            return column == TOldBarColumn::ShiftSchV3 ? 90 : previous;
        if (zero)
            return 80;
        if (mark)
            return mark;
        return previous;
    case TOldBarColumn::ShiftSchV2Plan:
    case TOldBarColumn::ShiftSchV2Paste:
        // An empty item clears the slot in a planned day but continues the previous code in a
        // registered one. Other unknown items give 0 in both.
        if (item.isEmpty())
            return column == TOldBarColumn::ShiftSchV2Paste ? previous : 0;
        if (digit)
            return digit;
        if (zed)
            return 90;
        if (zero)
            return 80;
        return 0;
    }
    return 0;
}

QByteArray DecodeOldTimeBar(const QString &text, TOldBarColumn column, bool quarterHourItems, int &previous)
{
    QByteArray bar(SlotCount, '\0');
    const QStringList items = commaTextItems(text);
    const bool version2 = column == TOldBarColumn::PatternV2 || column == TOldBarColumn::ShiftSchV2Wish
                          || column == TOldBarColumn::ShiftSchV2Plan || column == TOldBarColumn::ShiftSchV2Paste;
    // Sets apart the version 2 columns that refuse a text that is too long; a version 2 pattern is
    // cut off instead.
    const bool schedule2 = version2 && column != TOldBarColumn::PatternV2;
    const bool quarter = quarterHourItems && !version2;
    // Both length checks come before the loop, so on a throw the caller's `previous` is unchanged.
    if (quarter && items.size() > SlotCount)
        throw Exception(QStringLiteral("時間帯の項目数が多すぎます。"));
    if (schedule2 && items.size() > SlotCount / 2)
        throw Exception(QStringLiteral("時間帯の項目数が多すぎます。"));
    for (int i = 0; i < items.size(); ++i) {
        // Keeps the doubled index inside the bar: item 59 fills slots 118 and 119, the last two.
        if (!quarter && i >= SlotCount / 2)
            break;
        const int code = OldBarItemCode(items.at(i), column, previous);
        // A 0 is carried too, so an empty item can end a run: in a version 3 schedule "3,,x" gives
        // 3, 0, 0.
        previous = code;
        if (quarter) {
            bar[i] = char(code);
        } else {
            bar[2 * i] = char(code);
            bar[2 * i + 1] = char(code);
        }
    }
    return bar;
}

QByteArray DecodeOldTimeBar(const QString &text, TOldBarColumn column, bool quarterHourItems)
{
    // Each bar decoded through this overload starts with nothing to carry.
    int previous = 0;
    return DecodeOldTimeBar(text, column, quarterHourItems, previous);
}

TPatternTimes CalcPatternTimes(const QByteArray &worksch, int dayStartHour, bool breaksAreNotWork)
{
    TPatternTimes times;
    int first = 0;
    int last = 0;
    // Positions count from 1, so that 0 in `first` can mean no work slot found.
    for (int p = 1; p <= qMin(int(worksch.size()), SlotCount); ++p) {
        const int code = static_cast<unsigned char>(worksch.at(p - 1));
        if (code >= 1 && code <= 93)
            ++times.Atime;
        const bool work = code >= 1 && code <= 90 && !(breaksAreNotWork && code == 80);
        if (work) {
            if (!first)
                first = p;
            last = p;
        }
    }
    if (first) {
        // Slot p runs from (p - 1) / 4 to p / 4 hours after the day start. With a start at 8,
        // first slot 5 and last slot 12 give 9.0 and 11.0. Times past midnight go on above 24, and
        // gaps between the two don't matter.
        times.Stime = dayStartHour + (first - 1) / 4.0;
        times.Etime = dayStartHour + last / 4.0;
    }
    return times;
}
