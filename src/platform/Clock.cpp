/*
 * Both functions answer from one file-local moment; while it is invalid, as at start, the system
 * clock is read.
 */
#include "platform/Clock.h"

namespace {
QDateTime fixedMoment;
}

namespace Clock {

QDate today()
{
    return now().date();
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
