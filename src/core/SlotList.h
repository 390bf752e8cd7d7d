#pragma once

#include "core/CalcTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// Slot lists: the text form in which 120 per-slot values travel, each value
// followed by a comma. Read as comma text such a list has a 121st, empty item;
// every reader here takes items 0 to 119 only, so nothing is ever written past
// the 120th slot, and a short or empty list reads as empty slots.

using TSlotHours = std::array<long double, SlotCount>;

// The items of a comma text, split the way the original string lists split
// it: items separated by commas or blanks, double-quoted items may hold both,
// a trailing comma gives a last empty item.
QStringList commaTextItems(QStringView text);
// The first maxItems items of a comma text.
QStringList commaTextItems(QStringView text, int maxItems);

// Items 0 to 119 of a slot list; fewer when the list is short.
QStringList readSlotList(QStringView list);
// The codes of a slot list; missing and unreadable items are 0.
void readSlotCodes(QStringView list, TSlotCodes &codes);
TSlotCodes readSlotCodes(QStringView list);
// The per-slot hours of a slot list; missing and unreadable items are 0.
void readSlotHours(QStringView list, TSlotHours &hours);

// Codes as a slot list: 120 decimal numbers, each followed by a comma.
QString slotCodesToSlotList(const TSlotCodes &codes);
// A 120-byte slot column (the time grid, a planned day) as codes; bytes past
// the 120th are ignored and missing ones are 0.
TSlotCodes slotCodesFromBytes(const QByteArray &bytes);
// The same as a slot list; an empty text for a NULL (empty) column.
QString slotListFromBytes(const QByteArray &bytes);

// Number texts as the original reads and writes them: StrToIntDef with
// default 0, StrToFloat into extended precision (a text that is no number
// gives false), FloatToStr with 15 significant digits.
int textToInt(QStringView text, int defaultValue = 0);
bool textToExtended(QStringView text, long double &value);
long double textToExtendedDef(QStringView text, long double defaultValue = 0);
QString extendedToText(long double value);
// value written with FloatToStr and read back: what a value is after it has
// travelled through a number text.
long double throughText(long double value);
