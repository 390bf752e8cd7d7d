#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

struct TBasicInf;
class TPrevX;

// Page furniture that the printed reports share: the texts they take from
// the [Print] settings (period, creation date, stamp captions) and the
// captions of the four time classes.
namespace ReportParts {

// A [Print] setting with its default (the default when no settings are open).
QString printSetting(const char *key, const QString &fallback);

// Today formatted with [Print] "Creationday".
QString creationDayText();

// The period from start to end: the planned ("TimeName1") or actual
// ("TimeName2") prefix joined with "TimeName3" and used as one date pattern
// for the start, then the end formatted with "TimeName4".
QString periodText(bool actual, const QDate &start, const QDate &end);

// The captions of the three stamp boxes, [Print] "Rec_1".."Rec_3".
QStringList stampCaptions();
// Three stamp boxes of 150 x (bottom - top) side by side from left, with an
// upper band of 50 holding their captions (size 9, centred, at captionY);
// pen of the given width, rules and captions in color.
void drawStampBoxes(TPrevX &prev, int left, int top, int bottom, int captionY, int penWidth, const QColor &color);

// The captions of time classes 1-4: the fixed names with Fixwage, else
// Allo1..Allo4. The short form gives "普通勤"... or the allowance names
// cut to 6 CP932 bytes.
QStringList allowanceCaptions(const TBasicInf &info, bool shortForm = false);

// The time range of each class for the personal sheets: SubAllo1..4 where
// set, else the class's range on the shop's time grid ("h:mm～h:mm").
QStringList timeRangeCaptions(const TBasicInf &info, bool later);

} // namespace ReportParts
