#pragma once

#include <QDate>
#include <QList>
#include <QSet>

#include <memory>

class DbDatabase;

// The recalculation of stored days: every scheSpec row of a day gets its
// planned times and wages from its slots and its actual times and wages
// from the day's punches, by CurrentBasicInf, the day's holiday flag in
// Calendar and the pay rates valid that day; scheCard is only read. The
// statements are prepared once for many days. The caller holds the scheSpec
// edit lock and runs each day inside a transaction of its own choosing, in
// which the day kinds read stay as read (HoldDayKinds); errors throw.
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

// The days among `changed`, whose holiday flag the caller's transaction has
// changed, that have planned rows, in order: those whose wages go with the
// change. Read once the writes of wages under way on other PCs have ended
// (HoldDayKinds, alone, until the caller's commit), so that the plans they
// stored with the former kind are among them, and a write that comes later
// reads the new kind.
QList<QDate> PlannedDaysOfChangedKind(DbDatabase &database, const QSet<QDate> &changed);
