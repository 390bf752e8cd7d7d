#pragma once

#include <QDate>
#include <QDateTime>

// The program's one source of "today" and "now". Tests fix it; the program
// reads the system clock.
namespace Clock {

QDate today();
QDateTime now();

// Fixes now() at the given moment (today() follows it) until reset().
void setFixed(const QDateTime &moment);
void reset();

} // namespace Clock
