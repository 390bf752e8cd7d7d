/*
 * Builds the texts and the small stamp table that printed reports share. Period, creation day and
 * stamp captions start from printSetting, so wording and date patterns come from the open settings
 * with a built-in fallback. drawStampBoxes expects the recorder to have a page begun and leaves
 * its own pen and font set on that page's canvas. The two time-class functions return four entries
 * in class order, so callers may index them by class.
 */
#include "controls/ReportParts.h"

#include "controls/PrevX.h"
#include "controls/ShiftPaper.h"
#include "core/BasicInfRecord.h"
#include "core/TimeCalc.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"

namespace ReportParts {

QString printSetting(const char *key, const QString &fallback)
{
    if (!IniSettings)
        return fallback;
    return IniSettings->readString(QStringLiteral("Print"), QString::fromLatin1(key), fallback);
}

QString creationDayText()
{
    return Delphi::formatDateTime(printSetting("Creationday", QStringLiteral("作成日：yyyy年m月d日")), Clock::today());
}

QString periodText(bool actual, const QDate &start, const QDate &end)
{
    const QString prefix = actual ? printSetting("TimeName2", QStringLiteral("期間：【実績】"))
                                  : printSetting("TimeName1", QStringLiteral("期間：【予定】"));
    // The prefix goes through the formatter together with the pattern, so letters in it that are
    // date codes would be replaced by parts of the start date.
    return Delphi::formatDateTime(prefix + printSetting("TimeName3", QStringLiteral("yyyy/m/d")), start)
        + Delphi::formatDateTime(printSetting("TimeName4", QStringLiteral("～yyyy/m/d")), end);
}

QStringList stampCaptions()
{
    return {printSetting("Rec_1", QStringLiteral("承認")), printSetting("Rec_2", QStringLiteral("照合")),
        printSetting("Rec_3", QStringLiteral("担当"))};
}

void drawStampBoxes(TPrevX &prev, int left, int top, int bottom, int captionY, int penWidth, const QColor &color)
{
    constexpr int BoxWidth = 150;
    constexpr int BandHeight = 50;
    ShiftPaper::usePen(prev, color, penWidth);
    // With left at 100 the frame spans 100 to 550 and the two dividers fall at 250 and 400.
    prev.Rectangle(left, top, left + 3 * BoxWidth, bottom);
    ShiftPaper::line(prev, left, top + BandHeight, left + 3 * BoxWidth, top + BandHeight);
    for (int i = 1; i < 3; ++i)
        ShiftPaper::line(prev, left + i * BoxWidth, top, left + i * BoxWidth, bottom);
    ShiftPaper::useFont(prev, 9, color);
    const QStringList captions = stampCaptions();
    for (int i = 0; i < 3; ++i)
        prev.TextCenter(left + i * BoxWidth, left + (i + 1) * BoxWidth, captionY, captions.at(i));
}

QStringList allowanceCaptions(const TBasicInf &info, bool shortForm)
{
    if (info.Fixwage) {
        if (shortForm)
            return {QStringLiteral("普通勤"), QStringLiteral("普通残"), QStringLiteral("深夜勤"), QStringLiteral("深夜残")};
        return {QStringLiteral("普通勤務"), QStringLiteral("普通残業"), QStringLiteral("深夜勤務"),
            QStringLiteral("深夜残業")};
    }
    QStringList out = {info.Allo1, info.Allo2, info.Allo3, info.Allo4};
    // The precision is an upper limit: shorter names stay as they are and are not padded.
    if (shortForm)
        for (QString &caption : out)
            caption = Delphi::format(QStringLiteral("%.6s"), {caption});
    return out;
}

QStringList timeRangeCaptions(const TBasicInf &info, bool later)
{
    const TClassRanges ranges = SlotClassesToRanges(info.worksch, info.Starttime, later);
    const QString fromGrid[] = {ranges.Class1, ranges.Class2, ranges.Class3, ranges.Class4};
    const QString own[] = {info.SubAllo1, info.SubAllo2, info.SubAllo3, info.SubAllo4};
    QStringList out;
    // Each class is decided by itself, so one result can mix own texts with ranges from the time
    // grid.
    for (int i = 0; i < 4; ++i)
        out << (own[i].isEmpty() ? fromGrid[i] : own[i]);
    return out;
}

} // namespace ReportParts
