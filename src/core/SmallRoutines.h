#pragma once

#include <QDate>
#include <QString>

// Small text, date, printer and view routines several screens share.

// "Monday" .. "Sunday".
QString GetEnglishDayName(const QDate &date);
// Clears every view-freshness flag except flag 1, so that every schedule and
// summary view reloads when next shown.
void InvalidateViews();
// Position of a printer name in the system's printer list; -1 when absent.
int FindPrinterIndex(const QString &name);
// The text reads as a date in the short date format ("2024/5/20"; a
// month and day alone mean this year).
bool IsDateText(const QString &text);
// The date a text names, read as IsDateText reads it; false (date untouched)
// when the text names none.
bool TextToDate(const QString &text, QDate &date);
// No character of the text is double-byte in Shift-JIS.
bool IsSingleByteText(const QString &text);
// Single-byte 0-9, A-Z, a-z only; True for an empty text.
bool IsAlphaNumeric(const QString &text);
// Every "-" removed, then "0" appended up to 7 characters.
QString NormalizeZipCode(const QString &text);
