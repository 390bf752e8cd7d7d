/*
 * Lays out planned days as mail text. A body goes through a writer, which looks up each day in its
 * cache, formats it only on a miss, and joins the results between header and footer. The cache key
 * is the whole day without the options; that works because a writer's options are set once, at
 * construction.
 */
#include "views/MailBodies.h"

#include "core/TimeCalc.h"
#include "platform/DelphiFormat.h"

namespace {

const QString LineEnd = QStringLiteral("\r\n");

QString paddedTime(const QString &hoursText, bool wrap)
{
    return hoursText.isEmpty() ? QString() : HoursTextToPaddedTime(hoursText, wrap);
}

// "start-end" of a work-post range; blanks around the dash when both ends
// read the same (an empty range).
QString rangeText(const QString &start, const QString &end)
{
    // Two empty fields also compare equal, so an unset range prints as a dash among blanks.
    return start == end ? QStringLiteral("     -     ") : start + QLatin1Char('-') + end;
}

} // namespace

QStringList MailDayLines(const MailPlannedDay &day, const MailBodyOptions &options)
{
    const QString start = paddedTime(day.StartTime, options.Wrap);
    const QString end = paddedTime(day.EndTime, options.Wrap);
    const QString st1 = paddedTime(day.StTime1, options.Wrap);
    const QString ed1 = paddedTime(day.EdTime1, options.Wrap);
    const QString st2 = paddedTime(day.StTime2, options.Wrap);
    const QString ed2 = paddedTime(day.EdTime2, options.Wrap);

    const QString s = options.WithShift ? day.Shift : QString();
    QString t, p1, p2;
    // An empty or unreadable total counts as 0 and leaves the times blank.
    if (options.WithTimes && Delphi::strToFloatDef(day.TotalTime, 0) > 0) {
        t = start + QLatin1Char('-') + end;
        p1 = rangeText(st1, ed1);
        p2 = rangeText(st2, ed2);
    }
    // With hours, t holds at least its dash, so this test serves two-shift mode too.
    if (s.isEmpty() && t.isEmpty())
        return {};

    const QString d = Delphi::formatDateTime(QStringLiteral("mm/dd(ddd)"), day.Date);
    if (options.WithShift) {
        if (!options.TwoShift)
            return {Delphi::format(QStringLiteral("%9.9s %-6s%12s"), {d, s, t})};
        // 9 + 1 + 6 + 12 = 28: the second range ends under the first while the shift fits its 6
        // columns.
        return {
            Delphi::format(QStringLiteral("%9.9s %-6s%12s"), {d, s, p1}), Delphi::format(QStringLiteral("%28s"), {p2})};
    }
    if (!options.TwoShift)
        return {Delphi::format(QStringLiteral("%9.9s%12s"), {d, t})};
    // Without the shift column the sum is 9 + 1 + 12 = 22.
    return {Delphi::format(QStringLiteral("%9.9s %12s"), {d, p1}), Delphi::format(QStringLiteral("%22s"), {p2})};
}

QString MailBodyText(const QList<MailPlannedDay> &days, const MailBodyOptions &options)
{
    return MailBodyWriter(options).bodyText(days);
}

QString MailBodyWriter::bodyText(const QList<MailPlannedDay> &days)
{
    QString body;
    if (!m_options.Header.isEmpty())
        body += m_options.Header + LineEnd;
    for (const MailPlannedDay &day : days) {
        auto found = m_dayTexts.constFind(day);
        if (found == m_dayTexts.constEnd()) {
            QString text;
            for (const QString &line : MailDayLines(day, m_options))
                text += line + LineEnd;
            // Inserting can rehash and invalidate iterators, so found is taken anew from the
            // result.
            found = m_dayTexts.insert(day, text);
        }
        body += *found;
    }
    if (!m_options.Footer.isEmpty())
        body += m_options.Footer + LineEnd;
    return body;
}
