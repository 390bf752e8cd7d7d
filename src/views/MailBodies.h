#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The plain-text mail body that tells one employee his planned shifts: a
// header line, one or two lines per planned day, a footer line, each ended
// by CR LF. Widths count Shift-JIS bytes, as a fixed-pitch mail reader
// shows them.

// What goes into a body and how.
struct MailBodyOptions
{
    QString Header; // first line, left out when empty
    QString Footer; // last line, left out when empty
    bool WithShift = true; // "勤務区分": the pattern name
    bool WithTimes = true; // "出社-退社": the start and end times
    bool TwoShift = false; // two-shift mode: the two work-post ranges instead
    bool Wrap = false; // hours past 24 shown as the next day's
};

// One planned day as the body reads it; times are hours texts, empty when
// the field is NULL.
struct MailPlannedDay
{
    QDate Date;
    QString Shift;
    QString StartTime, EndTime, TotalTime;
    QString StTime1, EdTime1, StTime2, EdTime2;

    bool operator==(const MailPlannedDay &other) const = default;
};

inline size_t qHash(const MailPlannedDay &day, size_t seed = 0)
{
    return qHashMulti(seed, day.Date, day.Shift, day.StartTime, day.EndTime, day.TotalTime, day.StTime1, day.EdTime1,
        day.StTime2, day.EdTime2);
}

// The lines of one planned day: none when it has neither a pattern name to
// show nor hours.
QStringList MailDayLines(const MailPlannedDay &day, const MailBodyOptions &options);

// The whole body.
QString MailBodyText(const QList<MailPlannedDay> &days, const MailBodyOptions &options);

// Writes the bodies of one run of mails. Days that read the same give the
// same lines, so each distinct day is formatted once per writer.
class MailBodyWriter
{
public:
    explicit MailBodyWriter(const MailBodyOptions &options) : m_options(options) {}
    QString bodyText(const QList<MailPlannedDay> &days);

private:
    MailBodyOptions m_options;
    QHash<MailPlannedDay, QString> m_dayTexts; // the day's lines, each ended by CR LF
};
