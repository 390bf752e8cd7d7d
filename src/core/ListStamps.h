#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

class DbDatabase;

// The lists a screen fills its boxes from or paints with (patterns,
// sections, belongs, work posts, employment classes) are read once and kept
// while the screen reads its own data again and again. Other screens save
// them, on this PC or another, and every such save stamps the list's lock
// row. A screen notes those stamps when it reads its lists; before it takes
// its lock, and whenever it reads its data again, it asks which of the lists
// were saved since and reads them again first, so that nothing is stored
// with a name or a time bar that no longer exists. GUI thread only; errors
// are never thrown.
class TListStamps
{
public:
    explicit TListStamps(QStringList tableNames);

    // Notes the stamps as stored now, just before the lists are read (a
    // save made meanwhile is then met at the next question). A stamp that
    // cannot be read is noted as unknown, which counts as changed.
    void note(DbDatabase *database);
    // The lists (of those given at construction, in that order) saved since
    // their stamps were noted; the new stamps are noted at once, as the
    // caller reads those lists now. A lock table that cannot be read gives
    // none: the screen's own read meets the same fault and says so.
    QStringList takeChanged(DbDatabase *database);

private:
    struct Stamp
    {
        QDateTime time;
        qint64 saves = 0;
        bool operator==(const Stamp &other) const { return time == other.time && saves == other.saves; }
    };
    // The stored stamps by table name; false when they could not be read.
    bool read(DbDatabase *database, QHash<QString, Stamp> &stamps) const;

    QStringList m_tables;
    QHash<QString, Stamp> m_noted;
};
