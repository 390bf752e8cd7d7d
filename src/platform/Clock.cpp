#include "platform/Clock.h"

namespace {
QDateTime fixedMoment;

// The local day the system clock was last found in, as moments since the
// epoch: asking the time zone for every statement's date cost more than the
// statement's own work, and the day changes once a day.
struct LocalDay
{
    QDate date;
    qint64 from = 0; // inclusive
    qint64 until = 0; // exclusive
};
thread_local LocalDay localDay;
} // namespace

namespace Clock {

QDate today()
{
    if (fixedMoment.isValid())
        return fixedMoment.date();
    const qint64 moment = QDateTime::currentMSecsSinceEpoch();
    if (!localDay.date.isValid() || moment < localDay.from || moment >= localDay.until) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(moment).date();
        localDay = {date, date.startOfDay().toMSecsSinceEpoch(), date.addDays(1).startOfDay().toMSecsSinceEpoch()};
    }
    return localDay.date;
}

QDateTime now()
{
    return fixedMoment.isValid() ? fixedMoment : QDateTime::currentDateTime();
}

void setFixed(const QDateTime &moment)
{
    fixedMoment = moment;
}

void reset()
{
    fixedMoment = QDateTime();
}

} // namespace Clock
