#pragma once

#include <QDate>

#include <memory>

class DbDatabase;

// The recalculation of stored days: every scheSpec row of a day gets its
// planned times and wages from its slots and its actual times and wages
// from the day's punches, by CurrentBasicInf, the day's holiday flag in
// Calendar and the pay rates valid that day; scheCard is only read. The
// statements are prepared once for many days. The caller holds the scheSpec
// edit lock and runs each day inside a transaction of its own choosing;
// errors throw.
class TDayRecalculation
{
public:
    explicit TDayRecalculation(DbDatabase &database);
    ~TDayRecalculation();
    TDayRecalculation(const TDayRecalculation &) = delete;
    TDayRecalculation &operator=(const TDayRecalculation &) = delete;

    // Rewrites the day's rows, written by (Date, Code).
    void recalculate(const QDate &day);

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
};
