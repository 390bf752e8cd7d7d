#include "core/SlotList.h"

#include "core/Rounding.h"
#include "core/ValueMemo.h"
#include "platform/DelphiFormat.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

// Calls itemFound(view) for the first maxItems items of a comma text. Items
// that need unquoting are built in scratch; plain items are views into text.
template<typename F> void forEachCommaItem(QStringView text, int maxItems, F &&itemFound)
{
    // The text ends at a NUL character, as the original's character
    // pointers read it; the NUL is neither blank nor part of an item, and
    // reading on would find empty items at the same place for ever.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text = text.left(nul);
    const QChar *p = text.data();
    const QChar *end = p + text.size();
    int count = 0;
    QString scratch;
    while (p < end && isBlank(*p))
        ++p;
    while (p < end && count < maxItems) {
        if (*p == u'"') {
            scratch.clear();
            ++p;
            while (p < end) {
                if (*p == u'"') {
                    if (p + 1 < end && p[1] == u'"') {
                        scratch.append(u'"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                scratch.append(*p++);
            }
            itemFound(QStringView(scratch));
        } else {
            const QChar *start = p;
            while (p < end && p->unicode() > ' ' && *p != u',')
                ++p;
            itemFound(QStringView(start, p - start));
        }
        ++count;
        while (p < end && isBlank(*p))
            ++p;
        if (p < end && *p == u',') {
            if (p + 1 == end && count < maxItems) {
                itemFound(QStringView());
                ++count;
            }
            do {
                ++p;
            } while (p < end && isBlank(*p));
        }
    }
}

// A slot list as this system writes it holds only digits and commas; its
// items are then simply the texts between commas (an empty one reads as 0),
// which one pass turns into numbers without building any item. False, with
// codes partly filled, at the first other character: blanks, quotes, signs
// and anything else go through the comma-text reader.
bool readPlainSlotCodes(QStringView list, TSlotCodes &codes)
{
    const char16_t *p = list.utf16();
    const char16_t *const end = p + list.size();
    int slot = 0;
    // Item by item; p is at the start of one. An item missing at the end
    // reads as 0, which the codes hold already.
    while (p < end) {
        // Most items are one digit: two of them, "d,d,", are taken at once.
        if constexpr (std::endian::native == std::endian::little) {
            if (end - p >= 4 && slot + 2 <= SlotCount) {
                uint64_t four;
                std::memcpy(&four, p, sizeof four);
                const uint64_t first = (four & 0xFFFF) - u'0';
                const uint64_t second = ((four >> 32) & 0xFFFF) - u'0';
                if ((four & 0xFFFF0000FFFF0000ULL) == 0x002C0000002C0000ULL && first < 10 && second < 10) {
                    codes[slot] = static_cast<int>(first);
                    codes[slot + 1] = static_cast<int>(second);
                    slot += 2;
                    p += 4;
                    if (slot == SlotCount)
                        return true;
                    continue;
                }
            }
        }
        long long value = 0;
        bool tooLarge = false;
        for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
            // The same limits as textToInt: past 2^31 the item is unreadable.
            if (!tooLarge) {
                value = value * 10 + (*p - u'0');
                tooLarge = value > INT_MAX;
            }
        }
        codes[slot] = tooLarge ? 0 : static_cast<int>(value);
        if (p == end)
            return true;
        if (*p != u',')
            return false;
        ++p;
        if (++slot == SlotCount)
            return true;
    }
    return true;
}

// What FloatToStr and reading back do to a value, worked out without the
// text: FloatToStr keeps 15 significant digits, so the value is rounded to
// the decimal places that leave 15 digits before the point. False for zero
// and values too small or too large for that (below about 1e-5, from 1e15
// up), which go through the text itself.
bool fifteenDigitValue(long double value, long double &result)
{
    uint64_t mantissa = 0;
    int binaryExponent = 0;
    if (!splitLongDouble(value, mantissa, binaryExponent))
        return false;
    // A first guess from the binary exponent: (x * 78913) >> 18 is
    // floor(x log10 2) for every exponent the fast path takes, and the value
    // lies within one decimal place of 2^(exponent - 1).
    int places = 14 - (((binaryExponent - 1) * 78913) >> 18);
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint64_t whole = 0;
        int restAgainstHalf = 0;
        if (!ScaleToDecimalPlaces(value, places, whole, restAgainstHalf))
            return false;
        if (whole < 100000000000000ULL)
            ++places;
        else if (whole >= 1000000000000000ULL)
            --places;
        else {
            result = HalfEvenDecimalValue(whole, restAgainstHalf, places, value < 0);
            return true;
        }
    }
    return false;
}

} // namespace

QStringList commaTextItems(QStringView text)
{
    return commaTextItems(text, INT_MAX);
}

QStringList commaTextItems(QStringView text, int maxItems)
{
    QStringList items;
    forEachCommaItem(text, maxItems, [&](QStringView item) { items.append(item.toString()); });
    return items;
}

QStringList readSlotList(QStringView list)
{
    QStringList items;
    items.reserve(SlotCount);
    forEachCommaItem(list, SlotCount, [&](QStringView item) { items.append(item.toString()); });
    return items;
}

void readSlotCodes(QStringView list, TSlotCodes &codes)
{
    codes.fill(0);
    if (readPlainSlotCodes(list, codes))
        return;
    codes.fill(0);
    int i = 0;
    forEachCommaItem(list, SlotCount, [&](QStringView item) { codes[i++] = textToInt(item, 0); });
}

TSlotCodes readSlotCodes(QStringView list)
{
    TSlotCodes codes;
    readSlotCodes(list, codes);
    return codes;
}

void readSlotHours(QStringView list, TSlotHours &hours)
{
    hours.fill(0);
    int i = 0;
    forEachCommaItem(list, SlotCount, [&](QStringView item) { hours[i++] = textToExtendedDef(item, 0); });
}

QString slotCodesToSlotList(const TSlotCodes &codes)
{
    QString text;
    text.reserve(SlotCount * 3);
    for (int code : codes) {
        text.append(QString::number(code));
        text.append(u',');
    }
    return text;
}

TSlotCodes slotCodesFromBytes(const QByteArray &bytes)
{
    TSlotCodes codes {};
    const int n = std::min<int>(bytes.size(), SlotCount);
    for (int i = 0; i < n; ++i)
        codes[i] = static_cast<unsigned char>(bytes.at(i));
    return codes;
}

QString slotListFromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    return slotCodesToSlotList(slotCodesFromBytes(bytes));
}

int textToInt(QStringView text, int defaultValue)
{
    // StrToIntDef: leading blanks, an optional sign, decimal digits.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return defaultValue;
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return defaultValue;
        value = value * 10 + (c - u'0');
        if (value > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

bool textToExtended(QStringView text, long double &value)
{
    return Delphi::tryStrToFloat(text, value);
}

long double textToExtendedDef(QStringView text, long double defaultValue)
{
    long double value;
    return textToExtended(text, value) ? value : defaultValue;
}

QString extendedToText(long double value)
{
    return Delphi::floatToStr(value);
}

long double throughText(long double value)
{
    // The cut parts of slots and the like come again and again.
    static thread_local LongDoubleMemo<long double, 10> memo;
    return memo.get(value, [](long double v) {
        long double result;
        if (fifteenDigitValue(v, result))
            return result;
        return textToExtendedDef(extendedToText(v), 0);
    });
}
