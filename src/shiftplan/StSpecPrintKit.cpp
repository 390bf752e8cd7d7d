/*
 * Reads settings, draws the pieces that several shift tables have in common and works out where
 * rows go. Text settings pass through one lookup that returns the caller's default while no INI
 * object exists. The drawing helpers keep no state of their own: they paint on the TPrevX handed
 * in and take start hour, marker lines and similar values from the program's globals. Placing rows
 * draws nothing; a table first gets a page and line for each row and then paints from that list.
 */
#include "shiftplan/StSpecPrintKit.h"

#include "controls/PrevX.h"
#include "core/Globals.h"
#include "core/MarkerLines.h"
#include "core/TimeCalc.h"
#include "core/WinColors.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"

#include <QDateTime>

namespace StSpecPrint {

namespace {

QString setting(const char *section, const char *key, const QString &fallback)
{
    if (!IniSettings)
        return fallback;
    return IniSettings->readString(QString::fromLatin1(section), QString::fromLatin1(key), fallback);
}

QString printSetting(const char *key, const QString &fallback)
{
    return setting("Print", key, fallback);
}

} // namespace

QString shiftTitleFormat()
{
    return printSetting("ShiftTitle", QStringLiteral("yyyy年m月d日(ddd)シフト表"));
}

QString personalTitleFormat()
{
    return printSetting("SpecEmpTitle", QStringLiteral("yyyy年m月度 個人別シフト表"));
}

bool displaySwitch(const char *key)
{
    return IniSettings && IniSettings->readBool(QStringLiteral("Display"), QString::fromLatin1(key), false);
}

QString displayText(const char *key, const QString &fallback)
{
    return setting("Display", key, fallback);
}

bool groupGapsOn()
{
    // The range check also guards the month roster, which adds StaffSort to its first group
    // column: 42 + 2 = 44 is the last column it may read.
    return displaySwitch("Attribute") && CurrentBasicInf.StaffSort >= 0 && CurrentBasicInf.StaffSort <= 2;
}

void drawMarkerLines(TPrevX &prev, const ShiftPaper::TPaperScale &scale, int widthFactor, int top, int bottom)
{
    // Index 0 is filled by the last argument of the call, not the first. An offset of 0 or less
    // draws nothing, so entries left at their initial 0 are skipped.
    std::array<int, MarkerLineCount> offsets {};
    GetMarkerLineOffsets(offsets[1], offsets[2], offsets[3], offsets[4], offsets[5], offsets[6], offsets[7], offsets[8],
        offsets[9], offsets[10], offsets[0]);
    for (int i = 0; i < MarkerLineCount; ++i) {
        const int o = offsets[std::size_t(i)];
        const TMarkerLine &m = MarkerLines[std::size_t(i)];
        if (o <= 0 || o >= scale.hours || m.PenWidth <= 0)
            continue;
        ShiftPaper::usePen(prev, toQColor(m.Color), widthFactor * m.PenWidth);
        const int x = scale.hourX(o);
        ShiftPaper::line(prev, x, top, x, bottom);
    }
}

void drawHourLabels(TPrevX &prev, const ShiftPaper::TPaperScale &scale, int y)
{
    for (int h = 0; h < scale.hours; ++h)
        prev.TextCenter(scale.hourX(h), scale.hourX(h + 1), y,
            ShiftPaper::hourLabel(CurrentBasicInf.Starttime, h, CurrentBasicInf.Later));
}

QString plannedTimesText(const QString &start, const QString &end, bool collapseEqual)
{
    // The raw texts are compared before conversion, so two different spellings of one time do not
    // collapse.
    if (collapseEqual && start == end)
        return QStringLiteral("-");
    const bool later = CurrentBasicInf.Later;
    return Delphi::format(QStringLiteral("%5.5s"), {HoursTextToTime(start, later)}) + QLatin1Char('-')
        + Delphi::format(QStringLiteral("%5.5s"), {HoursTextToTime(end, later)});
}

void drawNote(TPrevX &prev, int x, int rowTop, int baseSize, const QString &note, const QColor &color)
{
    if (note.isEmpty())
        return;
    // The limit counts CP932 bytes, not characters: 11 double-byte characters make 22 and stay on
    // one line, 12 make 24 and wrap. Wrapped lines after the second are not printed.
    if (Codec::cp932Length(note) > 22) {
        const QStringList lines = ShiftPaper::wrapNote(note);
        ShiftPaper::useFont(prev, 8, color);
        if (!lines.isEmpty())
            prev.TextOut(x, rowTop + 8, lines.at(0));
        if (lines.size() > 1)
            prev.TextOut(x, rowTop + 38, lines.at(1));
        return;
    }
    ShiftPaper::useFont(prev, baseSize, color);
    prev.TextOut(x, rowTop + 20, note);
}

TRowLayout layoutRows(const QStringList &keys, bool gaps, const TLayoutRules &rules)
{
    TRowLayout layout;
    const int count = int(keys.size());
    int page = 1;
    int line = rules.firstLine;
    auto firstOf = [&](int p) { return p == 1 ? rules.firstLine : rules.laterFirstLine; };
    auto gapBefore = [&](int i, int atLine, int onPage) {
        return gaps && i > 0 && keys.at(i) != keys.at(i - 1) && atLine != firstOf(onPage);
    };
    // Whether rows from..count-1 all fit on the page from line `at` to the
    // frame's last line.
    auto restFits = [&](int from, int at, int onPage) {
        for (int i = from; i < count; ++i) {
            if (gapBefore(i, at, onPage))
                ++at;
            if (at > rules.hardLast)
                return false;
            ++at;
        }
        return true;
    };
    bool runningOn = false; // the last page runs on past its normal end
    for (int i = 0; i < count; ++i) {
        const bool gap = gapBefore(i, line, page);
        const int needLast = line + (gap ? 1 : 0);
        const int limit = runningOn ? rules.hardLast : rules.normalLast;
        if (needLast > limit) {
            if (!runningOn && rules.hardLast > rules.normalLast && restFits(i, line, page)) {
                runningOn = true;
            } else {
                ++page;
                line = rules.laterFirstLine;
                runningOn = false;
                // The row goes in without a gap even if its key changed, since it now stands first
                // on its page.
                layout.rows.append({page, line++});
                continue;
            }
        }
        if (gap)
            ++line;
        layout.rows.append({page, line++});
    }
    layout.pages = std::max(1, page);
    return layout;
}

} // namespace StSpecPrint
