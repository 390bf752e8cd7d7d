#include "platform/db/DbDataSet.h"

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbFilter.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DbDataSet::DbDataSet(DbDatabase *database, QObject *parent) : QObject(parent), m_database(database)
{
    if (m_database)
        m_database->registerDataSet(this);
}

DbDataSet::~DbDataSet()
{
    try {
        close();
    } catch (...) {
    }
    if (m_database)
        m_database->unregisterDataSet(this);
}

void DbDataSet::setDatabase(DbDatabase *database)
{
    if (isActive())
        throw EDatabaseError(QStringLiteral("開いているデータセットのデータベースは変更できません"));
    if (m_database)
        m_database->unregisterDataSet(this);
    if (database != m_database)
        releaseStatements();
    m_fieldCache.reset();
    m_database = database;
    if (m_database)
        m_database->registerDataSet(this);
}

void DbDataSet::releaseStatements()
{
    m_statements.clear();
    m_insertStatement.reset();
}

void DbDataSet::requireActive() const
{
    if (!isActive())
        throw EDatabaseError(QStringLiteral("データセットが開かれていません"));
}

void DbDataSet::requireScrollable() const
{
    if (m_streaming)
        throw EDatabaseError(QStringLiteral("一方向に読む問い合わせではこの操作はできません"));
}

void DbDataSet::requireEditing() const
{
    if (m_state != DbState::Edit && m_state != DbState::Insert)
        throw EDatabaseError(QStringLiteral("データセットが編集モードではありません"));
}

QVector<DbFieldDef> DbDataSet::columnsOf(const DbTableDef &def)
{
    return QVector<DbFieldDef>(def.fields.begin(), def.fields.end());
}

DbStatement &DbDataSet::cachedStatement(const QString &sql) const
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::make_shared<DbStatement>(*m_database->connection(), sql));
    DbStatement &st = **it;
    st.reset();
    return st;
}

std::shared_ptr<DbDataSet::Row> DbDataSet::newRow()
{
    if (!m_rowBlock || m_rowBlock->size() == m_rowBlock->capacity()) {
        m_rowBlock = std::make_shared<std::vector<Row>>();
        m_rowBlock->reserve(rowBlockSize);
    }
    // (Within its capacity the block never moves its rows.)
    m_rowBlock->emplace_back();
    return std::shared_ptr<Row>(m_rowBlock, &m_rowBlock->back());
}

QString DbDataSet::qualifiedBaseTable() const
{
    const QString table = baseTable();
    QString bare;
    const QString schema = m_database->schemaOf(table, &bare);
    return schema + QLatin1Char('.') + DbDialect::quoteIdentifier(bare);
}

void DbDataSet::open()
{
    if (isActive())
        return;
    if (!m_database)
        throw EDatabaseError(QStringLiteral("データベースが指定されていません"));
    m_database->open();
    clearRows();
    m_columns.clear();
    m_posted.clear();
    m_heldLocks.clear();
    m_statements.clear();
    m_insertStatement.reset();
    openSource();
    buildFields();
    m_storeChanges = nullptr;
    syncWithStore();
    m_state = DbState::Browse;
    rebuildVisible();
    moveTo(0);
    emit stateChanged(m_state);
    emit dataChanged();
}

void DbDataSet::close()
{
    if (!isActive())
        return;
    if (m_state == DbState::Edit || m_state == DbState::Insert) {
        try {
            cancel();
        } catch (...) {
        }
    }
    if (m_database)
        for (qint64 rowid : std::as_const(m_heldLocks))
            m_database->releaseRowLock(baseTable(), rowid, this);
    m_heldLocks.clear();
    closeSource();
    m_statements.clear();
    m_insertStatement.reset();
    clearRows();
    m_visible.clear();
    // The fields are kept for a reopening with the same columns (queries run
    // again and again with new parameters).
    stashFields();
    m_storeChanges = nullptr;
    m_locateIndexes.clear();
    m_rowIndex.clear();
    m_rowIndexGeneration = ~quint64(0);
    m_posted.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = DbState::Inactive;
    emit stateChanged(m_state);
    emit dataChanged();
}

void DbDataSet::stashFields()
{
    m_fieldCache = std::make_unique<FieldCache>();
    m_fieldCache->columns = m_columns;
    m_fieldCache->orderFields = m_orderFields;
    m_fieldCache->fields = std::move(m_fields);
    m_fieldCache->fieldColumn = std::move(m_fieldColumn);
    m_fieldCache->fieldIndex = std::move(m_fieldIndex);
    m_fieldCache->fieldExact = std::move(m_fieldExact);
    m_fieldCache->firstOfName = std::move(m_firstOfName);
    m_fieldCache->columnIndex = std::move(m_columnIndex);
    m_fieldCache->orderColumns = std::move(m_orderColumns);
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldExact.clear();
    m_fieldColumn.clear();
    m_firstOfName.clear();
    m_columnIndex.clear();
    m_orderColumns.clear();
    m_lastFoundField = -1;
    m_guessAfter.clear();
}

// --- following the store -------------------------------------------------------

void DbDataSet::syncWithStore()
{
    if (!m_lazy || !m_database || !m_database->isConnected())
        return;
    if (!m_storeChanges)
        m_storeChanges = m_database->tableChanges(baseTable());
    m_seenStamp = m_database->changeStamp();
    m_seenEpoch = m_database->rowsEpoch();
    m_seenStructural = m_storeChanges->structural;
    m_seenUpdates = m_storeChanges->updates;
}

bool DbDataSet::inSyncWithStore() const
{
    return m_storeChanges && m_database->changeStamp() == m_seenStamp;
}

void DbDataSet::stepOwnWrite(DbStatement &st)
{
    if (!m_storeChanges) {
        st.step();
        return;
    }
    // This dataset knows its own writes: they do not make it read its rows
    // again (other datasets on the table do). Counted as seen even when
    // other writes of the session came first (a save writes its rows and
    // then posts the lock row): were they taken for writes of unknown rows,
    // the rows would be read again at their next use, and a row another PC
    // changed meanwhile would pass as read before the change. An edit then
    // compares against that row and takes no note of the other PC's work.
    const bool inSync = inSyncWithStore();
    const quint64 structural = m_storeChanges->structural, updates = m_storeChanges->updates;
    st.step();
    if (inSync) {
        syncWithStore();
        return;
    }
    m_seenStructural += m_storeChanges->structural - structural;
    m_seenUpdates += m_storeChanges->updates - updates;
}

void DbDataSet::catchUpWithStore()
{
    // Rows changed in the cache stay as they are until applied or dropped.
    if (m_cachedUpdates && updatesPending())
        return;
    const bool structural = m_storeChanges->structural != m_seenStructural || m_database->rowsEpoch() != m_seenEpoch;
    const bool updated = m_storeChanges->updates != m_seenUpdates;
    syncWithStore();
    if (structural) {
        // Rows came or went (SQL of this session deleted and inserted them):
        // the rows are listed again, the current one kept where it still is.
        reload();
    } else if (updated) {
        // Rows read ahead are read again when next used.
        ++m_valuesGeneration;
        if (m_filtered && m_filterExpr) {
            rebuildVisible();
            const int current = m_current;
            m_current = -1;
            moveTo(current);
        } else if (m_current >= 0 && m_current < visibleCount()) {
            loadedRow(rowAt(m_current));
        }
        emit dataChanged();
    }
}

namespace {
bool sameColumns(const QVector<DbFieldDef> &a, const QVector<DbFieldDef> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const DbFieldDef &x = a.at(i), &y = b.at(i);
        if (x.name != y.name || x.type != y.type || x.size != y.size || x.defaultCurrentDate != y.defaultCurrentDate
            || x.defaultValue.isValid() != y.defaultValue.isValid()
            || (x.defaultValue.isValid() && x.defaultValue != y.defaultValue))
            return false;
    }
    return true;
}
} // namespace

void DbDataSet::buildFields()
{
    m_rereadAfterInsert = false;
    m_defaultColumns.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const DbFieldDef &def = m_columns.at(c);
        if (def.type == DbFieldType::AutoInc)
            m_rereadAfterInsert = true;
        if (def.defaultCurrentDate || def.defaultValue.isValid())
            m_defaultColumns << c;
    }
    std::unique_ptr<FieldCache> cache = std::move(m_fieldCache);
    if (cache && cache->orderFields == m_orderFields && sameColumns(cache->columns, m_columns)) {
        m_fields = std::move(cache->fields);
        m_fieldColumn = std::move(cache->fieldColumn);
        m_fieldIndex = std::move(cache->fieldIndex);
        m_fieldExact = std::move(cache->fieldExact);
        m_firstOfName = std::move(cache->firstOfName);
        m_columnIndex = std::move(cache->columnIndex);
        m_orderColumns = std::move(cache->orderColumns);
        m_lastFoundField = -1;
        resetGuesses();
        return;
    }
    m_guessAfter.clear(); // (before the fields it points at go)
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldExact.clear();
    m_fieldColumn.clear();
    m_firstOfName.clear();
    m_lastFoundField = -1;
    m_columnIndex.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString key = m_columns.at(c).name.toLower();
        if (!m_columnIndex.contains(key))
            m_columnIndex.insert(key, c);
    }
    m_orderColumns.clear();
    for (const QString &f : m_orderFields) {
        const int c = m_columnIndex.value(f.trimmed().toLower(), -1);
        if (c >= 0)
            m_orderColumns << c;
    }
    auto addField = [this](const DbFieldDef &def, int column, bool lookup) {
        const int index = int(m_fields.size());
        m_fields.push_back(std::make_unique<DbField>(this, index, def, lookup));
        m_fieldColumn.append(column);
        const QString key = def.name.toLower();
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, index);
        const bool first = !m_fieldExact.contains(def.name);
        if (first)
            m_fieldExact.insert(def.name, index);
        m_firstOfName.append(first);
    };
    if (m_declaredNames.isEmpty()) {
        for (int c = 0; c < m_columns.size(); ++c)
            addField(m_columns.at(c), c, false);
    } else {
        for (const QString &name : m_declaredNames) {
            const int c = m_columnIndex.value(name.toLower(), -1);
            if (c < 0)
                throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
            addField(m_columns.at(c), c, false);
        }
    }
    for (const LookupDef &l : m_lookups) {
        DbFieldDef def;
        def.name = l.name;
        def.type = l.type;
        addField(def, -1, true);
    }
    resetGuesses();
}

void DbDataSet::resetGuesses()
{
    const int count = int(m_fields.size());
    m_guessAfter.assign(size_t(count) + 1, nullptr);
    // At first the next column, the first one after the last.
    for (int after = -1; after < count; ++after)
        noteGuess(after, after + 1 < count ? after + 1 : 0);
}

void DbDataSet::noteGuess(int after, int found) const
{
    if (size_t(after + 1) >= m_guessAfter.size() || found < 0 || size_t(found) >= m_fields.size())
        return;
    m_guessAfter[size_t(after + 1)] = m_firstOfName.value(found) ? m_fields[size_t(found)].get() : nullptr;
}

void DbDataSet::setFieldNames(const QStringList &names)
{
    if (isActive())
        throw EDatabaseError(QStringLiteral("開いているデータセットのフィールドは変更できません"));
    m_declaredNames = names;
    m_fieldCache.reset();
}

DbField *DbDataSet::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EDatabaseError(QStringLiteral("フィールド番号 %1 は範囲外です").arg(index));
    return m_fields.at(size_t(index)).get();
}

DbField *DbDataSet::findFieldSlowly(const QString &name) const
{
    int i = m_fieldExact.value(name, -1);
    if (i < 0)
        i = m_fieldIndex.value(name.toLower(), -1);
    if (i < 0)
        return nullptr;
    // The next time this field is guessed after the one before it.
    noteGuess(m_lastFoundField, i);
    m_lastFoundField = i;
    return m_fields.at(size_t(i)).get();
}

DbField *DbDataSet::fieldByNameSlowly(const QString &name) const
{
    if (DbField *f = findFieldSlowly(name))
        return f;
    throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
}

QStringList DbDataSet::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->fieldName();
    return names;
}

void DbDataSet::addLookupField(const QString &name, DbFieldType type, const QString &keyFields,
    DbDataSet *lookupDataSet, const QString &lookupKeyFields, const QString &lookupResultField)
{
    if (isActive())
        throw EDatabaseError(QStringLiteral("開いているデータセットにフィールドは追加できません"));
    m_fieldCache.reset();
    m_lookups.append({name, type, keyFields.split(QLatin1Char(';')), lookupDataSet,
        lookupKeyFields.split(QLatin1Char(';')), lookupResultField});
}

void DbDataSet::addCalculatedField(const QString &name, DbFieldType type, CalcFunction calc)
{
    if (isActive())
        throw EDatabaseError(QStringLiteral("開いているデータセットにフィールドは追加できません"));
    m_fieldCache.reset();
    LookupDef def {name, type, {}, nullptr, {}, {}};
    def.calc = std::move(calc);
    m_lookups.append(def);
}

// --- rows and visibility -------------------------------------------------

void DbDataSet::rebuildVisible()
{
    ++m_rowsGeneration;
    bool anyDeleted = false;
    if (m_cachedUpdates) // rows marked deleted exist only in the cache
        for (const auto &r : m_rows)
            if (r->status == Row::Deleted) {
                anyDeleted = true;
                break;
            }
    m_visibleAll = !(m_filtered && m_filterExpr) && !anyDeleted;
    m_visible.clear();
    if (m_visibleAll)
        return;
    QSet<qint64> sqlPass;
    const bool useSql = m_filtered && m_filterExpr && filterRowids(sqlPass);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row &r = *m_rows.at(size_t(i));
        if (r.status == Row::Deleted)
            continue;
        if (m_filtered && m_filterExpr) {
            bool pass;
            if (useSql && r.status == Row::Unchanged && r.rowid != 0) {
                pass = sqlPass.contains(r.rowid);
            } else {
                const Row &loaded = loadedRow(i);
                pass = m_filterExpr->matches([&](const QString &name) { return columnValueOfRow(loaded, name); });
            }
            if (!pass)
                continue;
        }
        m_visible.append(i);
    }
}

int DbDataSet::visibleCount() const
{
    return m_visibleAll ? int(m_rows.size()) : int(m_visible.size());
}

int DbDataSet::rowAt(int visibleIndex) const
{
    return m_visibleAll ? visibleIndex : m_visible.at(visibleIndex);
}

int DbDataSet::visibleIndexOfRow(int rowIndex) const
{
    if (m_visibleAll)
        return rowIndex;
    const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), rowIndex);
    return it != m_visible.end() && *it == rowIndex ? int(it - m_visible.begin()) : -1;
}

DbDataSet::Row &DbDataSet::loadedRow(int rowIndex) const
{
    Row &r = *m_rows.at(size_t(rowIndex));
    if (isStale(r))
        r.values = QVector<QVariant>();
    // Walking forward is the common case: the next rows are read in one go.
    // A row reached otherwise (Locate) is read alone.
    const bool walking = rowIndex == 0 || rowIndex == m_lastLoaded + 1;
    m_lastLoaded = rowIndex;
    if (r.values.isEmpty() && !m_columns.isEmpty()) {
        QList<Row *> block;
        for (int i = rowIndex; walking && i < int(m_rows.size()) && block.size() < prefetchRows; ++i) {
            Row *next = m_rows.at(size_t(i)).get();
            if (isStale(*next))
                next->values = QVector<QVariant>();
            if (next->values.isEmpty() && next->rowid != 0)
                block << next;
        }
        if (block.size() > 1)
            readRows(block);
        for (Row *read : std::as_const(block))
            read->readAt = m_valuesGeneration;
        if (r.values.isEmpty() && !readRow(r.rowid, r.values))
            r.values = QVector<QVariant>(m_columns.size());
        r.readAt = m_valuesGeneration;
    }
    return r;
}

bool DbDataSet::readRow(qint64, QVector<QVariant> &, const QVector<int> *) const
{
    return false;
}

bool DbDataSet::fetchRow(const QString &sql, qint64 rowid, QVector<QVariant> &values, const QVector<int> *only) const
{
    DbStatement &st = cachedStatement(sql);
    st.bind(1, rowid);
    if (!st.step())
        return false;
    values.resize(m_columns.size());
    if (only) {
        for (int i : *only)
            values[i] = st.column(i);
    } else {
        for (int i = 0; i < m_columns.size(); ++i)
            values[i] = st.column(i);
    }
    st.reset();
    return true;
}

int DbDataSet::rowIndexOf(const Row *row) const
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows.at(size_t(i)).get() == row)
            return i;
    return -1;
}

void DbDataSet::forgetCurrentValues()
{
    if (!m_lazy || m_keepRowValues || m_current < 0 || m_current >= visibleCount())
        return;
    Row &r = *m_rows.at(size_t(rowAt(m_current)));
    // Give the memory back: clear() would keep (or, when shared, allocate)
    // the capacity of every row ever read. A few buffers are kept for the
    // next rows read or inserted (walking a table or inserting row after
    // row would otherwise allocate and free one per row); they keep their
    // values until the next row read overwrites them in place (numbers,
    // most of a row, need no call to release).
    if (r.status == Row::Unchanged && r.rowid != 0) {
        if (r.values.isDetached() && m_spareValues.size() < size_t(prefetchRows))
            m_spareValues.push_back(std::move(r.values));
        r.values = QVector<QVariant>();
    }
}

QVector<QVariant> DbDataSet::spareValues(int size) const
{
    QVector<QVariant> values;
    if (!m_spareValues.empty()) {
        values = std::move(m_spareValues.back());
        m_spareValues.pop_back();
    }
    values.resize(size);
    return values;
}

void DbDataSet::clearRows()
{
    m_streaming = false;
    m_streamedPast = false;
    m_rows.clear();
    m_rowBlock.reset();
    m_spareValues.clear();
    m_rowTexts.reset();
}

DbTextCells &DbDataSet::rowTexts() const
{
    if (!m_rowTexts)
        m_rowTexts = std::make_unique<DbTextCells>();
    return *m_rowTexts;
}

void DbDataSet::moveTo(int visibleIndex)
{
    const int count = visibleCount();
    forgetCurrentValues();
    if (count == 0) {
        m_current = -1;
        m_eof = m_bof = true;
    } else {
        m_current = std::clamp(visibleIndex, 0, count - 1);
        m_eof = m_bof = false;
        loadedRow(rowAt(m_current));
    }
    emit currentChanged();
}

void DbDataSet::first()
{
    requireActive();
    checkBrowseMode();
    followStore();
    if (m_streaming && m_streamedPast) {
        // The rows passed are gone: the result is read again from its start.
        reload();
        m_bof = true;
        return;
    }
    moveTo(0);
    m_bof = true;
}

void DbDataSet::next()
{
    requireActive();
    checkBrowseMode();
    followStore();
    if (m_current + 1 >= visibleCount()) {
        if (m_streaming && m_current >= 0 && streamNext()) {
            // The next row took the current one's place.
            m_streamedPast = true;
            ++m_rowsGeneration;
            moveTo(m_current);
            return;
        }
        m_eof = true;
        return;
    }
    moveTo(m_current + 1);
}

void DbDataSet::prior()
{
    requireActive();
    requireScrollable();
    checkBrowseMode();
    followStore();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_current - 1);
}

void DbDataSet::last()
{
    requireActive();
    requireScrollable();
    checkBrowseMode();
    followStore();
    moveTo(visibleCount() - 1);
    m_eof = true;
}

void DbDataSet::moveBy(int distance)
{
    requireActive();
    requireScrollable();
    checkBrowseMode();
    followStore();
    const int target = m_current + distance;
    moveTo(target);
    if (target >= visibleCount())
        m_eof = true;
    if (target < 0)
        m_bof = true;
}

bool DbDataSet::isEmpty() const
{
    followStore();
    return !isActive() || visibleCount() == 0;
}

int DbDataSet::recordCount() const
{
    requireScrollable();
    followStore();
    return isActive() ? visibleCount() : 0;
}

int DbDataSet::totalRecordCount() const
{
    if (!isActive())
        return 0;
    requireScrollable();
    followStore();
    int count = 0;
    for (const auto &r : m_rows)
        if (r->status != Row::Deleted)
            ++count;
    return count;
}

int DbDataSet::recNo() const
{
    followStore();
    if (!isActive() || m_state == DbState::Insert || visibleCount() == 0)
        return 0;
    return m_current + 1;
}

void DbDataSet::setRecNo(int recNo)
{
    requireActive();
    requireScrollable();
    checkBrowseMode();
    followStore();
    moveTo(recNo - 1);
}

void DbDataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    if (m_cachedUpdates && updatesPending())
        throw EDatabaseError(QStringLiteral("キャッシュされた更新がある間は再読み込みできません"));
    reload();
}

bool DbDataSet::refreshRecord()
{
    requireActive();
    checkBrowseMode();
    followStore();
    if (m_current < 0 || m_current >= visibleCount())
        return false;
    Row &r = *m_rows.at(size_t(rowAt(m_current)));
    if (r.rowid == 0 || r.status != Row::Unchanged)
        return true;
    QVector<QVariant> values;
    if (!readRow(r.rowid, values))
        return false;
    r.values = values;
    r.readAt = m_valuesGeneration;
    emit dataChanged();
    return true;
}

void DbDataSet::reload()
{
    qint64 currentRowid = 0;
    int currentIndex = m_current;
    if (m_current >= 0 && m_current < visibleCount())
        currentRowid = m_rows.at(size_t(rowAt(m_current)))->rowid;
    // The fields stay the same objects while the columns are the same.
    stashFields();
    clearRows();
    m_columns.clear();
    openSource();
    buildFields();
    syncWithStore();
    rebuildVisible();
    // The first rows are read now, as at opening: a row first read at a later
    // use would take another PC's change made meanwhile for the state it was
    // read in, and an edit of it would take no note of that change (the edit
    // locks' rows are all among them).
    if (m_lazy && !m_rows.empty())
        loadedRow(0);
    if (currentRowid != 0) {
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (m_rows.at(size_t(i))->rowid == currentRowid) {
                const int v = visibleIndexOfRow(i);
                if (v >= 0)
                    currentIndex = v;
                break;
            }
    }
    m_current = -1;
    moveTo(currentIndex < 0 ? 0 : currentIndex);
    emit dataChanged();
}

QVariant DbDataSet::valueAt(int row, int fieldIndex) const
{
    if (!isActive() || row < 0 || row >= visibleCount())
        return QVariant();
    const DbField *f = field(fieldIndex);
    const int column = m_fieldColumn.at(fieldIndex);
    if (column < 0) {
        const LookupDef &l = m_lookups.at(fieldIndex - (int(m_fields.size()) - int(m_lookups.size())));
        if (!l.calc)
            return QVariant();
        const QVariant result = l.calc([&](const QString &name) -> QVariant {
            const DbField *other = fieldByName(name);
            return other->isLookup() ? QVariant() : valueAt(row, other->index());
        });
        return DbField::fromStorage(f->def(), DbField::toStorage(f->def(), result));
    }
    const int rowIndex = rowAt(row);
    followStore();
    Row &r = *m_rows.at(size_t(rowIndex));
    QVariant stored;
    if (!r.values.isEmpty() && !isStale(r)) {
        stored = r.values.at(column);
    } else {
        QVector<QVariant> values;
        if (readRow(r.rowid, values))
            stored = values.at(column);
    }
    if ((m_state == DbState::Edit) && m_editRow.get() == &r)
        stored = m_buffer.at(column);
    return DbField::fromStorage(f->def(), stored);
}

// --- field values ---------------------------------------------------------

QVariant DbDataSet::columnValueOfRow(const Row &row, const QString &name) const
{
    const int c = m_columnIndex.value(name.toLower(), -1);
    if (c < 0)
        throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    return c < row.values.size() ? row.values.at(c) : QVariant();
}

QVariant DbDataSet::fieldValue(const DbField *field) const
{
    if (!isActive())
        throw EDatabaseError(QStringLiteral("データセットが開かれていません"));
    const int column = m_fieldColumn.at(field->index());
    if (column < 0) {
        // Look-up field: follows the current rows of the looked-up dataset.
        const LookupDef &l = m_lookups.at(field->index() - (int(m_fields.size()) - int(m_lookups.size())));
        if (l.calc) {
            const QVariant result = l.calc([this](const QString &name) -> QVariant {
                const DbField *other = fieldByName(name);
                return DbField::fromStorage(other->def(), fieldValue(other));
            });
            return DbField::toStorage(field->def(), result);
        }
        if (!l.dataSet || !l.dataSet->isActive())
            return QVariant();
        QVariantList keys;
        for (const QString &k : l.keyFields) {
            const QVariant v = fieldValue(fieldByName(k));
            if (!v.isValid())
                return QVariant();
            keys << v;
        }
        const QVariant result = l.dataSet->lookup(l.lookupKeyFields.join(QLatin1Char(';')), keys, l.resultField);
        return DbField::toStorage(field->def(), result);
    }
    QVariant none;
    return fieldValueRef(field, none);
}

const QVariant &DbDataSet::fieldValueRef(const DbField *field, QVariant &computed) const
{
    if (!isActive())
        throw EDatabaseError(QStringLiteral("データセットが開かれていません"));
    const int column = m_fieldColumn.at(field->index());
    if (column < 0) {
        computed = fieldValue(field);
        return computed;
    }
    if (m_state == DbState::Edit || m_state == DbState::Insert)
        return m_buffer.at(column);
    followStore();
    if (m_current < 0 || m_current >= visibleCount()) {
        computed = QVariant();
        return computed;
    }
    // The current row is read already (moveTo reads it) unless the store
    // changed since: only then is it read again.
    const int rowIndex = rowAt(m_current);
    const Row &r = *m_rows[size_t(rowIndex)];
    if (!r.values.isEmpty() && !isStale(r)) {
        m_lastLoaded = rowIndex;
        return r.values[column];
    }
    return loadedRow(rowIndex).values.at(column);
}

void DbDataSet::setFieldValue(const DbField *field, QVariant value)
{
    bufferValue(field) = std::move(value);
}

void DbDataSet::throwReadOnly(const DbField *field)
{
    throw EDatabaseError(QStringLiteral("フィールド '%1' は変更できません").arg(field->fieldName()));
}

// --- locate and lookup ------------------------------------------------------

bool DbDataSet::rowMatches(
    const Row &row, const QStringList &fields, const QVariantList &values, DbLocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const int c = m_columnIndex.value(fields.at(i).trimmed().toLower(), -1);
        if (c < 0)
            throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(fields.at(i)));
        const QVariant stored = row.values.at(c);
        const QVariant wanted = DbField::toStorage(m_columns.at(c), i < values.size() ? values.at(i) : QVariant());
        if (!wanted.isValid() || !stored.isValid()) {
            if (wanted.isValid() != stored.isValid())
                return false;
            continue;
        }
        if (wanted.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QString) {
            QString a = stored.toString(), b = wanted.toString();
            if (options.caseInsensitive) {
                a = a.toCaseFolded();
                b = b.toCaseFolded();
            }
            if (options.partialKey ? !a.startsWith(b) : a != b)
                return false;
        } else if (wanted.typeId() == QMetaType::QByteArray) {
            if (stored.toByteArray() != wanted.toByteArray())
                return false;
        } else if (stored.toDouble() != wanted.toDouble()) {
            return false;
        }
    }
    return true;
}

int DbDataSet::findMatch(const QStringList &fields, const QVariantList &values, DbLocateOptions options) const
{
    QList<qint64> candidates;
    if (sqlLocate(fields, values, options, candidates)) {
        // The store answers for unchanged rows; rows changed in the cache are
        // tested here.
        int best = -1;
        // Where each record id is, kept while the rows stay as they are: a
        // screen looks up thousands of keys in a row.
        if (!candidates.isEmpty() && m_rowIndexGeneration != m_rowsGeneration) {
            m_rowIndex.clear();
            m_rowIndex.reserve(int(m_rows.size()));
            for (int i = 0; i < int(m_rows.size()); ++i)
                if (m_rows.at(size_t(i))->rowid != 0)
                    m_rowIndex.insert(m_rows.at(size_t(i))->rowid, i);
            m_rowIndexGeneration = m_rowsGeneration;
        }
        for (qint64 rowid : candidates) {
            const int i = m_rowIndex.value(rowid, -1);
            if (i < 0 || m_rows.at(size_t(i))->status != Row::Unchanged)
                continue;
            const int v = visibleIndexOfRow(i);
            if (v >= 0 && (best < 0 || v < best))
                best = v;
        }
        // (Only the cache holds changed rows.)
        for (int i = 0; m_cachedUpdates && i < int(m_rows.size()); ++i) {
            const Row &r = *m_rows.at(size_t(i));
            if (r.status == Row::Unchanged || r.status == Row::Deleted)
                continue;
            const int v = visibleIndexOfRow(i);
            if (v >= 0 && (best < 0 || v < best) && rowMatches(r, fields, values, options))
                best = v;
        }
        return best;
    }
    if (!m_lazy && !options.partialKey && visibleCount() >= keyedLocateThreshold) {
        const int v = keyedMatch(fields, values, options);
        if (v != keyedMiss)
            return v;
    }
    for (int v = 0; v < visibleCount(); ++v) {
        const int i = rowAt(v);
        const Row &r = *m_rows.at(size_t(i));
        if (r.values.isEmpty()) {
            QVector<QVariant> loaded;
            if (!readRow(r.rowid, loaded))
                continue;
            Row temp;
            temp.values = loaded;
            if (rowMatches(temp, fields, values, options))
                return v;
            continue;
        }
        if (rowMatches(r, fields, values, options))
            return v;
    }
    return -1;
}

namespace {
// One part of a key of the keyed locate: equal for exactly the values that
// rowMatches() finds equal (texts and numbers compare as texts when either
// is one, numbers by value).
void appendKeyPart(QString &key, const QVariant &v, bool caseInsensitive)
{
    if (!v.isValid()) {
        key += QChar(1);
    } else if (v.typeId() == QMetaType::QByteArray) {
        key += QChar(2) + QString::fromLatin1(v.toByteArray().toHex());
    } else if (v.typeId() == QMetaType::QString) {
        key += caseInsensitive ? v.toString().toCaseFolded() : v.toString();
    } else if (v.typeId() == QMetaType::LongLong) {
        key += QString::number(v.toLongLong());
    } else {
        const double d = v.toDouble();
        key += d == double(qint64(d)) && std::abs(d) < 1e15 ? QString::number(qint64(d))
                                                            : QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    key += QChar(0x1f);
}
} // namespace

int DbDataSet::keyedMatch(const QStringList &fields, const QVariantList &values, DbLocateOptions options) const
{
    // Screens look up thousands of keys in one result: a hash of the visible
    // rows by those fields, built once per state of the rows.
    QVector<int> columns;
    for (const QString &f : fields) {
        const int c = m_columnIndex.value(f.trimmed().toLower(), -1);
        if (c < 0)
            return keyedMiss; // the scan reports it
        columns << c;
    }
    QString signature;
    for (int c : columns)
        signature += QString::number(c) + QLatin1Char(',');
    if (options.caseInsensitive)
        signature += QLatin1Char('i');
    LocateIndex &index = m_locateIndexes[signature];
    if (index.generation != m_rowsGeneration || index.first.isEmpty()) {
        index.first.clear();
        index.generation = m_rowsGeneration;
        const int count = visibleCount();
        index.first.reserve(count);
        // From the end: insert() replaces, so the first row of a key stays.
        for (int v = count - 1; v >= 0; --v) {
            const Row &r = *m_rows.at(size_t(rowAt(v)));
            if (r.values.size() < m_columns.size()) {
                index.first.clear();
                return keyedMiss;
            }
            QString key;
            for (int c : columns)
                appendKeyPart(key, r.values.at(c), options.caseInsensitive);
            index.first.insert(key, v);
        }
    }
    QString key;
    for (int i = 0; i < columns.size(); ++i)
        appendKeyPart(key,
            DbField::toStorage(m_columns.at(columns.at(i)), i < values.size() ? values.at(i) : QVariant()),
            options.caseInsensitive);
    const auto it = index.first.constFind(key);
    if (it == index.first.constEnd())
        return -1;
    return rowMatches(*m_rows.at(size_t(rowAt(*it))), fields, values, options) ? *it : keyedMiss;
}

bool DbDataSet::locate(const QString &keyFields, const QVariantList &values, DbLocateOptions options)
{
    requireActive();
    requireScrollable();
    checkBrowseMode();
    followStore();
    const int found = findMatch(keyFields.split(QLatin1Char(';')), values, options);
    if (found < 0)
        return false;
    moveTo(found);
    return true;
}

bool DbDataSet::locate(const QString &keyFields, const QVariant &value, DbLocateOptions options)
{
    if (value.typeId() == QMetaType::QVariantList)
        return locate(keyFields, value.toList(), options);
    return locate(keyFields, QVariantList {value}, options);
}

QVariant DbDataSet::lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields)
{
    requireActive();
    requireScrollable();
    followStore();
    // A screen looks up key after key with the same field lists: they are
    // split and found once, and again when the columns are listed anew.
    LookupFields &parsed = m_lookupFields;
    if (!parsed.keysSplit || keyFields != parsed.keyText) {
        parsed.keys = keyFields.split(QLatin1Char(';'));
        parsed.keyText = keyFields;
        parsed.keysSplit = true;
    }
    const int found = findMatch(parsed.keys, values, {});
    if (found < 0)
        return QVariant();
    if (parsed.columnIndex.isEmpty() || !parsed.columnIndex.isSharedWith(m_columnIndex)
        || resultFields != parsed.resultText) {
        const QStringList names = resultFields.split(QLatin1Char(';'));
        QVector<int> columns;
        columns.reserve(names.size());
        for (const QString &n : names) {
            const int c = m_columnIndex.value(n.trimmed().toLower(), -1);
            if (c < 0)
                throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(n));
            columns << c;
        }
        parsed.columns = std::move(columns);
        parsed.resultText = resultFields;
        parsed.columnIndex = m_columnIndex;
    }
    // A row not held is read for the result's columns alone.
    const Row &r = *m_rows.at(size_t(rowAt(found)));
    QVector<QVariant> loaded = r.values;
    if (loaded.isEmpty() && !readRow(r.rowid, loaded, &parsed.columns))
        return QVariant();
    if (parsed.columns.size() == 1) {
        const int c = parsed.columns.first();
        return DbField::fromStorage(m_columns.at(c), loaded.at(c));
    }
    QVariantList result;
    result.reserve(parsed.columns.size());
    for (int c : std::as_const(parsed.columns))
        result << DbField::fromStorage(m_columns.at(c), loaded.at(c));
    return QVariant(result);
}

// --- editing ---------------------------------------------------------------

void DbDataSet::setState(DbState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DbDataSet::checkBrowseMode()
{
    if (m_state == DbState::Edit || m_state == DbState::Insert)
        post();
}

void DbDataSet::checkRowUnchanged(const Row &row) const
{
    QVector<QVariant> now;
    if (!readRow(row.rowid, now))
        throw recordChangedError();
    for (int c = 0; c < now.size() && c < row.values.size(); ++c) {
        const QVariant &a = now.at(c), &b = row.values.at(c);
        if (a.isValid() != b.isValid() || (a.isValid() && a != b))
            throw recordChangedError();
    }
}

void DbDataSet::edit()
{
    requireActive();
    if (m_state == DbState::Edit || m_state == DbState::Insert)
        return;
    if (!canModify())
        throw EDatabaseError(QStringLiteral("このデータセットは変更できません"));
    followStore();
    if (m_current < 0 || m_current >= visibleCount()) {
        insert();
        return;
    }
    const int rowIndex = rowAt(m_current);
    std::shared_ptr<Row> row = m_rows.at(size_t(rowIndex));
    loadedRow(rowIndex);
    if (!m_cachedUpdates && row->rowid != 0) {
        // Lock first, then compare: a post by the lock's previous holder
        // while this session waited for it is still seen.
        const bool lock = m_database->session()->lockProtocol() == DbSession::LockProtocol::Pessimistic;
        const bool held = m_heldLocks.contains(row->rowid);
        if (lock && !held)
            m_database->acquireRowLock(baseTable(), row->rowid, this);
        try {
            checkRowUnchanged(*row);
        } catch (...) {
            if (lock && !held)
                m_database->releaseRowLock(baseTable(), row->rowid, this);
            throw;
        }
        if (lock && !held)
            m_heldLocks.append(row->rowid);
    }
    m_editRow = row;
    m_buffer = row->values;
    m_editBeganInTransaction = m_database->inTransaction();
    setState(DbState::Edit);
}

void DbDataSet::insert()
{
    requireActive();
    checkBrowseMode();
    if (!canModify())
        throw EDatabaseError(QStringLiteral("このデータセットは変更できません"));
    QVector<QVariant> copy;
    if (m_copyOnAppend && m_current >= 0 && m_current < visibleCount())
        copy = loadedRow(rowAt(m_current)).values;
    m_buffer = spareValues(int(m_columns.size()));
    for (QVariant &v : m_buffer)
        DbVariant::clear(v);
    if (!copy.isEmpty()) {
        for (int c = 0; c < m_columns.size() && c < copy.size(); ++c)
            if (m_columns.at(c).type != DbFieldType::AutoInc)
                m_buffer[c] = copy.at(c);
    } else {
        for (int c : std::as_const(m_defaultColumns)) {
            const DbFieldDef &def = m_columns.at(c);
            m_buffer[c] = DbField::toStorage(def, def.defaultCurrentDate ? QVariant(Clock::today()) : def.defaultValue);
        }
    }
    m_editRow.reset();
    m_editBeganInTransaction = m_database->inTransaction();
    setState(DbState::Insert);
}

void DbDataSet::append()
{
    insert();
}

int DbDataSet::sortedPosition(const QVector<QVariant> &values) const
{
    const int count = int(m_rows.size());
    if (m_orderFields.isEmpty())
        return count;
    const QVector<int> &columns = m_orderColumns;
    auto less = [&](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        for (int c : columns) {
            const QVariant &x = a.at(c), &y = b.at(c);
            if (!x.isValid() || !y.isValid()) {
                if (x.isValid() == y.isValid())
                    continue;
                return !x.isValid();
            }
            int cmp;
            const int xType = DbVariant::typeOf(x), yType = DbVariant::typeOf(y);
            if (xType == QMetaType::QString && yType == QMetaType::QString) // keys, row after row: no copies
                cmp = QString::compare(
                    *static_cast<const QString *>(x.constData()), *static_cast<const QString *>(y.constData()));
            else if (xType == QMetaType::QString || yType == QMetaType::QString)
                cmp = QString::compare(x.toString(), y.toString());
            else if (x.typeId() == QMetaType::QByteArray)
                cmp = x.toByteArray() < y.toByteArray() ? -1 : (x.toByteArray() == y.toByteArray() ? 0 : 1);
            else
                cmp = x.toDouble() < y.toDouble() ? -1 : (x.toDouble() == y.toDouble() ? 0 : 1);
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    };
    QVector<QVariant> read;
    auto valuesOf = [&](int i) -> const QVector<QVariant> & {
        const Row &r = *m_rows.at(size_t(i));
        if (!r.values.isEmpty())
            return r.values;
        if (!readRow(r.rowid, read))
            read = QVector<QVariant>(m_columns.size());
        return read;
    };
    // Appending in key order is the common case.
    if (count == 0 || !less(values, valuesOf(count - 1)))
        return count;
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (less(values, valuesOf(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void DbDataSet::insertRowAt(int rowIndex, std::shared_ptr<Row> row)
{
    ++m_rowsGeneration;
    m_rows.insert(m_rows.begin() + rowIndex, std::move(row));
}

void DbDataSet::removeRowAt(int rowIndex)
{
    ++m_rowsGeneration;
    m_rows.erase(m_rows.begin() + rowIndex);
}

qint64 DbDataSet::writeInsert(const QVector<QVariant> &values)
{
    DbConnection &c = *m_database->connection();
    // The buffer already holds the column defaults, so every column is
    // written; one statement serves every insert of the opening.
    if (!m_insertStatement) {
        QStringList names, marks;
        for (const DbFieldDef &column : m_columns) {
            names << DbDialect::quoteIdentifier(column.name);
            marks << QStringLiteral("?");
        }
        m_insertStatement = std::make_unique<DbStatement>(c,
            QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                .arg(qualifiedBaseTable(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    }
    DbStatement &st = *m_insertStatement;
    st.resetKeepingBindings(); // every column is bound below
    st.bindRow(values);
    stepOwnWrite(st);
    return c.lastInsertRowid();
}

void DbDataSet::writeUpdate(qint64 rowid, const QVector<QVariant> &before, const QVector<QVariant> &values)
{
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant &a = before.value(i), &b = values.at(i);
        if (a.isValid() == b.isValid() && (!a.isValid() || a == b))
            continue;
        sets << DbDialect::quoteIdentifier(m_columns.at(i).name) + QStringLiteral("=?");
        binds << b;
    }
    if (sets.isEmpty()) {
        // Nothing to write, but a row that is gone is still no success.
        QVector<QVariant> now;
        if (!readRow(rowid, now))
            throw recordChangedError();
        return;
    }
    binds << rowid;
    DbStatement &st = cachedStatement(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                          .arg(qualifiedBaseTable(), sets.join(QLatin1Char(',')), m_recordId));
    st.bindAll(binds);
    stepOwnWrite(st);
    // Deleted by another user since it was read: no row was written.
    if (m_database->connection()->changes() == 0)
        throw recordChangedError();
}

void DbDataSet::writeDelete(qint64 rowid)
{
    DbStatement &st
        = cachedStatement(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(qualifiedBaseTable(), m_recordId));
    st.bind(1, rowid);
    stepOwnWrite(st);
    if (m_database->connection()->changes() == 0)
        throw recordChangedError();
}

EEngineError DbDataSet::recordChangedError() const
{
    return EEngineError(EngineErrors::RecordChanged,
        QStringLiteral("レコードは他のユーザーによって変更または削除されました (テーブル %1)").arg(baseTable()));
}

void DbDataSet::post()
{
    requireActive();
    if (m_state != DbState::Edit && m_state != DbState::Insert)
        return;
    const bool inTransaction = m_database->inTransaction();
    if (m_state == DbState::Edit) {
        std::shared_ptr<Row> row = m_editRow;
        const QVector<QVariant> before = row->values;
        if (m_cachedUpdates || row->rowid == 0) {
            if (row->status == Row::Unchanged) {
                row->before = before;
                row->status = Row::Modified;
                row->changeSeq = ++m_changeSeq;
            }
            row->values = m_buffer;
        } else {
            for (bool again = false;; again = true) {
                // Whether the lock survived is learned before anything is
                // decided: a server connection that was lost is made anew
                // first, which takes the locks back
                // (DbDatabase::resumeOnServer). A lock lost to another PC is
                // asked for again; one lost and taken again may have let
                // another PC write the row in between.
                const bool held = m_heldLocks.contains(row->rowid);
                if (held)
                    m_database->bringConnectionUp();
                const auto lock = m_database->m_rowLocks.constFind(DbDatabase::rowLockKey(baseTable(), row->rowid));
                const bool lost = held && lock == m_database->m_rowLocks.constEnd();
                const bool resumed = held && !lost && lock->resumed;
                if (lost) {
                    m_database->acquireRowLock(baseTable(), row->rowid, this);
                    // Compared at every post until the edit ends: a post
                    // refused now must not pass the next time unchecked.
                    // (A memory table takes no lock: there is no entry to
                    // mark.)
                    const auto taken = m_database->m_rowLocks.find(DbDatabase::rowLockKey(baseTable(), row->rowid));
                    if (taken != m_database->m_rowLocks.end())
                        taken->resumed = true;
                }
                // The decision holds on this connection only: one found
                // lost only as the row is read or written (the server's
                // goodbye not yet seen above) is made anew, and what the
                // locks say then is decided again, never written past.
                DbPgConnectionPin pin(m_database->isRemote() ? m_database->connection()->server() : nullptr);
                try {
                    // Another dataset of this session may have written the
                    // row while both held its lock: compare, as another
                    // user's change.
                    if (lost || resumed || m_database->session()->lockProtocol() == DbSession::LockProtocol::Optimistic
                        || m_database->rowLockShared(baseTable(), row->rowid))
                        checkRowUnchanged(*row);
                    writeUpdate(row->rowid, before, m_buffer);
                    break;
                } catch (const EEngineError &) {
                    if (again || !pin.moved())
                        throw;
                }
            }
            // Re-read: the store may have normalised what was written.
            QVector<QVariant> stored;
            row->values = readRow(row->rowid, stored) ? stored : m_buffer;
            row->readAt = m_valuesGeneration;
            if (inTransaction) {
                const bool resumable = !m_editBeganInTransaction;
                m_posted.push_back(undoOf(Undo::Update, row, before, -1, DbState::Edit,
                    resumable ? m_buffer : QVector<QVariant>(), resumable));
                m_database->registerPostedDataSet(this);
            }
            if (m_heldLocks.removeAll(row->rowid) > 0) {
                // Inside a transaction the lock goes at its commit; after a
                // rollback the edit is pending again and keeps it.
                m_database->releaseRowLockAfterCommit(baseTable(), row->rowid, this);
            }
        }
        m_editRow.reset();
        setState(DbState::Browse);
        rebuildVisible();
        const int v = visibleIndexOfRow(rowIndexOf(row.get()));
        m_current = -1;
        moveTo(v < 0 ? 0 : v);
        emit dataChanged();
        return;
    }
    // Insert.
    std::shared_ptr<Row> row = newRow();
    if (m_cachedUpdates) {
        row->status = Row::Inserted;
        row->changeSeq = ++m_changeSeq;
        row->values = m_buffer;
    } else {
        row->rowid = writeInsert(m_buffer);
        QVector<QVariant> stored;
        row->values = m_rereadAfterInsert && readRow(row->rowid, stored) ? stored : m_buffer;
        row->readAt = m_valuesGeneration;
    }
    const int position = sortedPosition(row->values);
    // The row that was current is left: a table reads it again when it comes
    // back (indexes shift below, so forget it before inserting).
    forgetCurrentValues();
    insertRowAt(position, row);
    if (!m_cachedUpdates && inTransaction) {
        // Only an insert begun before the transaction needs its buffer back.
        const bool resumable = !m_editBeganInTransaction;
        m_posted.push_back(undoOf(
            Undo::Insert, row, {}, position, DbState::Insert, resumable ? m_buffer : QVector<QVariant>(), resumable));
        m_database->registerPostedDataSet(this);
    }
    setState(DbState::Browse);
    rebuildVisible();
    m_current = -1;
    const int v = visibleIndexOfRow(position);
    moveTo(v < 0 ? 0 : v);
    emit dataChanged();
}

void DbDataSet::cancel()
{
    if (m_state == DbState::Edit) {
        // Forgotten only once given back: a release that fails (file busy)
        // leaves the edit and its lock as they were, to be cancelled again.
        if (m_editRow && m_heldLocks.removeAll(m_editRow->rowid) > 0)
            m_database->releaseRowLock(baseTable(), m_editRow->rowid, this);
        m_editRow.reset();
    }
    if (m_state == DbState::Edit || m_state == DbState::Insert) {
        m_buffer.clear();
        setState(DbState::Browse);
        moveTo(m_current < 0 ? 0 : m_current);
        emit dataChanged();
    }
}

void DbDataSet::deleteRecord()
{
    requireActive();
    if (m_state == DbState::Insert) {
        cancel();
        return;
    }
    if (m_state == DbState::Edit)
        cancel();
    if (m_current < 0 || m_current >= visibleCount())
        throw EDatabaseError(QStringLiteral("削除するレコードがありません"));
    if (!canModify())
        throw EDatabaseError(QStringLiteral("このデータセットは変更できません"));
    const int rowIndex = rowAt(m_current);
    std::shared_ptr<Row> row = m_rows.at(size_t(rowIndex));
    loadedRow(rowIndex);
    if (m_cachedUpdates || row->rowid == 0) {
        if (row->status == Row::Inserted) {
            removeRowAt(rowIndex);
        } else {
            if (row->status == Row::Unchanged) {
                row->before = row->values;
                row->changeSeq = ++m_changeSeq;
            }
            row->status = Row::Deleted;
        }
    } else {
        const bool locked = m_database->session()->lockProtocol() == DbSession::LockProtocol::Pessimistic;
        if (locked)
            m_database->acquireRowLock(baseTable(), row->rowid, this);
        try {
            // The lock taken holds on this connection only (see post()).
            DbPgConnectionPin pin(m_database->isRemote() ? m_database->connection()->server() : nullptr);
            checkRowUnchanged(*row);
            writeDelete(row->rowid);
        } catch (...) {
            if (locked)
                m_database->releaseRowLock(baseTable(), row->rowid, this);
            throw;
        }
        if (locked)
            m_database->releaseRowLockAfterCommit(baseTable(), row->rowid, this);
        if (m_database->inTransaction()) {
            m_posted.push_back(undoOf(Undo::Delete, row, row->values, rowIndex, DbState::Browse, {}, false));
            m_database->registerPostedDataSet(this);
        }
        removeRowAt(rowIndex);
    }
    const int current = m_current;
    rebuildVisible();
    m_current = -1;
    moveTo(current);
    if (current >= visibleCount())
        m_eof = true;
    emit dataChanged();
}

DbDataSet::Undo DbDataSet::undoOf(Undo::Kind kind, std::shared_ptr<Row> row, const QVector<QVariant> &before,
    int position, DbState stateBefore, const QVector<QVariant> &buffer, bool editBeganBefore)
{
    Undo u;
    u.kind = kind;
    u.editBeganBefore = editBeganBefore;
    u.stateBefore = stateBefore;
    u.position = position;
    u.row = std::move(row);
    if (!before.isEmpty() || !buffer.isEmpty()) {
        u.saved = std::make_shared<Undo::Saved>();
        u.saved->before = before;
        u.saved->buffer = buffer;
    }
    return u;
}

void DbDataSet::restoreAfterRollback()
{
    if (!isActive()) {
        m_posted.clear();
        return;
    }
    const std::deque<Undo> undo = std::move(m_posted);
    m_posted.clear();
    const Undo *resume = nullptr;
    for (int i = int(undo.size()) - 1; i >= 0; --i) {
        const Undo &u = undo.at(size_t(i));
        switch (u.kind) {
        case Undo::Insert: {
            const int index = rowIndexOf(u.row.get());
            if (index >= 0)
                removeRowAt(index);
            break;
        }
        case Undo::Update:
            u.row->values = u.before();
            break;
        case Undo::Delete:
            insertRowAt(std::min<int>(u.position, int(m_rows.size())), u.row);
            break;
        case Undo::Apply:
            // The cached updates are pending again, exactly as before.
            m_rows.clear();
            for (const auto &[row, before] : *u.saved->applied) {
                *row = before;
                m_rows.push_back(row);
            }
            break;
        }
        if ((u.kind == Undo::Insert || u.kind == Undo::Update) && u.editBeganBefore)
            resume = &undo.at(size_t(i));
    }
    if (resume && (m_state == DbState::Edit || m_state == DbState::Insert) && m_editBeganInTransaction) {
        // The rolled-back work's own unfinished edit (a row that failed to
        // post) went with it, the lock it took inside it too; the edit begun
        // before the transaction is what comes back.
        if (m_state == DbState::Edit && m_editRow && m_editRow->rowid != resume->row->rowid
            && m_heldLocks.removeAll(m_editRow->rowid) > 0)
            m_database->releaseRowLock(baseTable(), m_editRow->rowid, this);
        m_editRow.reset();
        m_buffer.clear();
        m_state = DbState::Browse;
    }
    rebuildVisible();
    if (resume && m_state == DbState::Browse) {
        // The edit begun before the transaction is pending again, its lock
        // still held.
        m_buffer = resume->buffer();
        if (resume->kind == Undo::Update) {
            m_editRow = resume->row;
            const int v = visibleIndexOfRow(rowIndexOf(resume->row.get()));
            m_current = v < 0 ? 0 : v;
            if (!m_heldLocks.contains(resume->row->rowid))
                m_heldLocks.append(resume->row->rowid);
            m_editBeganInTransaction = false;
            setState(DbState::Edit);
        } else {
            m_editBeganInTransaction = false;
            setState(DbState::Insert);
        }
    } else if (m_current >= visibleCount()) {
        moveTo(visibleCount() - 1);
    }
    emit dataChanged();
}

// --- filter ------------------------------------------------------------------

void DbDataSet::setFilter(const QString &expression)
{
    if (m_filtered)
        requireScrollable();
    std::shared_ptr<DbFilter> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = DbFilter::parse(expression);
    m_filterText = expression;
    m_filterExpr = parsed;
    if (isActive() && m_filtered) {
        checkBrowseMode();
        rebuildVisible();
        m_current = -1;
        moveTo(0);
        emit dataChanged();
    }
}

void DbDataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (on)
        requireScrollable();
    if (isActive())
        checkBrowseMode();
    m_filtered = on;
    if (isActive()) {
        rebuildVisible();
        m_current = -1;
        moveTo(0);
        emit dataChanged();
    }
}

// --- cached updates ----------------------------------------------------------

void DbDataSet::setCachedUpdates(bool on)
{
    if (m_cachedUpdates == on)
        return;
    if (isActive())
        checkBrowseMode();
    if (!on && isActive())
        cancelUpdates();
    m_cachedUpdates = on;
}

bool DbDataSet::updatesPending() const
{
    for (const auto &r : m_rows)
        if (r->status != Row::Unchanged)
            return true;
    return false;
}

void DbDataSet::applyCachedUpdates()
{
    requireActive();
    checkBrowseMode();
    if (!m_cachedUpdates || !updatesPending())
        return;
    const bool own = !m_database->inTransaction();
    // Inside the caller's transaction the apply is one savepoint: a failure
    // takes back every row it wrote, and a later rollback of the caller's
    // transaction gives the cache back as it was (see restoreAfterRollback).
    std::shared_ptr<std::vector<std::pair<std::shared_ptr<Row>, Row>>> snapshot;
    QHash<Row *, qint64> newRowids;
    if (own) {
        m_database->startTransaction();
    } else {
        snapshot = std::make_shared<std::vector<std::pair<std::shared_ptr<Row>, Row>>>();
        snapshot->reserve(m_rows.size());
        for (const auto &r : m_rows)
            snapshot->emplace_back(r, *r);
        m_database->connection()->exec(QStringLiteral("SAVEPOINT engine_apply"));
    }
    try {
        // Rows another session is editing are not written over: their locks
        // are taken as edit() would (10258 when held elsewhere), inside the
        // transaction, and given back in it before it ends. A lock this
        // dataset lists as its own counts only while the session still holds
        // it: one lost with a connection made anew (the transaction's BEGIN
        // made it, see DbDatabase::resumeOnServer) may be another PC's now,
        // and is asked for again like any other.
        QList<qint64> locked;
        auto giveBack = qScopeGuard([&] {
            for (qint64 rowid : locked)
                m_database->releaseRowLock(baseTable(), rowid, this);
        });
        if (m_database->session()->lockProtocol() == DbSession::LockProtocol::Pessimistic) {
            for (const auto &r : m_rows) {
                if ((r->status == Row::Modified || r->status == Row::Deleted) && r->rowid != 0
                    && !locked.contains(r->rowid)
                    && !(m_heldLocks.contains(r->rowid)
                        && m_database->m_rowLocks.contains(DbDatabase::rowLockKey(baseTable(), r->rowid)))) {
                    m_database->acquireRowLock(baseTable(), r->rowid, this);
                    locked.append(r->rowid);
                }
            }
        }
        // In the order the edits were made: a key deleted and inserted again
        // goes before the insert that reuses it.
        std::vector<Row *> changed;
        for (const auto &r : m_rows)
            if (r->status != Row::Unchanged)
                changed.push_back(r.get());
        std::stable_sort(
            changed.begin(), changed.end(), [](const Row *a, const Row *b) { return a->changeSeq < b->changeSeq; });
        for (Row *r : changed) {
            switch (r->status) {
            case Row::Unchanged:
                break;
            case Row::Modified:
                if (r->rowid != 0) {
                    Row check;
                    check.rowid = r->rowid;
                    check.values = r->before;
                    checkRowUnchanged(check);
                    writeUpdate(r->rowid, r->before, r->values);
                }
                break;
            case Row::Inserted:
                newRowids.insert(r, writeInsert(r->values));
                break;
            case Row::Deleted:
                if (r->rowid != 0) {
                    Row check;
                    check.rowid = r->rowid;
                    check.values = r->before;
                    checkRowUnchanged(check);
                    writeDelete(r->rowid);
                }
                break;
            }
        }
        if (own)
            m_database->commit();
        else
            m_database->connection()->exec(QStringLiteral("RELEASE engine_apply"));
        // Written: the locks go now, or with the caller's commit.
        giveBack.dismiss();
        for (qint64 rowid : locked)
            m_database->releaseRowLockAfterCommit(baseTable(), rowid, this);
    } catch (...) {
        // The cache, the state, the rows and the file stay as they were.
        if (own) {
            m_database->rollback();
            // A commit whose reply was lost: should the server have kept
            // it, these edits are what is stored, read back at the next
            // save instead of written again.
            if (m_database->isRemote() && m_database->connection()->server()->saveUnresolved()
                && !m_database->m_unresolvedWriters.contains(this))
                m_database->m_unresolvedWriters.append(this);
        } else if (m_database->inTransaction()) {
            // (SQLite may already have ended the whole transaction.)
            try {
                m_database->connection()->exec(QStringLiteral("ROLLBACK TO engine_apply"));
                m_database->noteRolledBackWrites();
                m_database->connection()->exec(QStringLiteral("RELEASE engine_apply"));
            } catch (...) {
            }
        }
        throw;
    }
    if (snapshot) {
        m_posted.push_back(undoOf(Undo::Apply, nullptr, {}, -1, DbState::Browse, {}, false));
        m_posted.back().saved = std::make_shared<Undo::Saved>();
        m_posted.back().saved->applied = snapshot;
        m_database->registerPostedDataSet(this);
    }
    for (size_t i = m_rows.size(); i-- > 0;) {
        Row &r = *m_rows.at(i);
        if (r.status == Row::Deleted) {
            removeRowAt(int(i));
            continue;
        }
        if (r.status == Row::Inserted)
            r.rowid = newRowids.value(&r);
        if (r.status != Row::Unchanged) {
            QVector<QVariant> stored;
            if (r.rowid != 0 && readRow(r.rowid, stored))
                r.values = stored;
            r.status = Row::Unchanged;
            r.before = QVector<QVariant>();
        }
    }
    rebuildVisible();
    const int current = m_current;
    m_current = -1;
    moveTo(current);
    emit dataChanged();
}

void DbDataSet::cancelUpdates()
{
    if (!isActive())
        return;
    if (m_state == DbState::Edit || m_state == DbState::Insert)
        cancel();
    for (size_t i = m_rows.size(); i-- > 0;) {
        Row &r = *m_rows.at(i);
        if (r.status == Row::Inserted) {
            removeRowAt(int(i));
        } else if (r.status != Row::Unchanged) {
            r.values = r.before;
            r.before = QVector<QVariant>();
            r.status = Row::Unchanged;
        }
    }
    rebuildVisible();
    const int current = m_current;
    m_current = -1;
    moveTo(current);
    emit dataChanged();
}
