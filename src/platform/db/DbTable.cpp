/*
 * Opens a table as an ordered list of record ids and reads the values later, one row or one block
 * at a time. openSource settles the order, prepares the SQL texts and fills the list; readRow and
 * readRows use those texts, while filterRowids and sqlLocate answer with record ids. The record id
 * ties all of this together, and the texts and lookup caches are valid for one opening only. A
 * memory table of a server session is served by another database until closeSource puts the first
 * one back.
 */
#include "platform/db/DbTable.h"

#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbFilter.h"

#include <QVarLengthArray>

#include <sqlite3.h>

DbTable::DbTable(DbDatabase *database, const QString &tableName, QObject *parent)
    : DbDataSet(database, parent), m_tableName(tableName)
{
    // Tells the base class that openSource leaves the values out: its rows carry a record id only.
    m_lazy = true;
}

DbTable::~DbTable()
{
    // Closed here, while the members and overrides of this class still exist; in the base
    // destructor they would be gone. Exceptions end here, as a destructor may not let them out.
    try {
        close();
    } catch (...) {
    }
}

void DbTable::setTableName(const QString &name)
{
    if (isActive())
        throw EDatabaseError(QStringLiteral("開いているテーブルの名前は変更できません"));
    m_tableName = name;
}

bool DbTable::exists() const
{
    if (!m_database)
        return false;
    // Asking opens the database if need be, so this can fail with the errors of opening.
    m_database->open();
    return m_database->tableExists(m_tableName);
}

void DbTable::setIndexName(const QString &name)
{
    // An index name and a field list exclude each other, and the last one set wins. An open table
    // is read again, since its order is fixed when the ids are listed.
    m_indexName = name;
    m_indexFieldNames.clear();
    if (isActive())
        refresh();
}

void DbTable::setIndexFieldNames(const QString &fields)
{
    m_indexFieldNames = fields;
    m_indexName.clear();
    if (isActive())
        refresh();
}

int DbTable::userMajorVersion() const
{
    return m_database->userMajorVersion(m_tableName);
}

int DbTable::userMinorVersion() const
{
    return m_database->userMinorVersion(m_tableName);
}

void DbTable::emptyTable()
{
    m_database->emptyTable(m_tableName);
    if (isActive())
        refresh();
}

void DbTable::deleteTable()
{
    // The table's own statements must be finished first, because SQLite refuses to drop a table
    // that is still being read.
    close();
    m_database->dropTable(m_tableName, false);
}

QString DbTable::orderClause() const
{
    QStringList parts;
    for (const QString &f : m_orderFields)
        parts << DbDialect::quoteIdentifier(f.trimmed());
    // The record id comes last as a tie-breaker, so rows with equal keys keep one definite order.
    // Fields CODE and DAY give ORDER BY CODE, DAY, record id, with the field names quoted; no
    // fields at all give the order of the record ids.
    parts << m_recordId;
    return QStringLiteral(" ORDER BY ") + parts.join(QLatin1Char(','));
}

void DbTable::openSource()
{
    bool inMemory = false;
    DbDialect::stripMemoryPrefix(m_tableName, &inMemory);
    if (inMemory && m_database->isRemote()) {
        // A memory table stays the process's own beside a server database.
        m_serverDatabase = m_database;
        m_database = DbDatabase::memoryDatabase(m_database->session());
        try {
            openSource();
        } catch (...) {
            // Without this a failed opening would leave the table pointing at the memory database.
            closeSource();
            throw;
        }
        return;
    }
    const DbTableDef def = m_database->tableDef(m_tableName);
    m_database->checkTableAccess(def);
    // Reading, ordering and locating all address rows by the record id, so a table whose columns
    // hide it cannot be opened.
    if (def.recordId.isEmpty())
        throw EDatabaseError(QStringLiteral("テーブル %1 の列名が行番号を隠しています").arg(m_tableName));
    m_recordId = def.recordId;
    m_columns = columnsOf(def);
    // The cached positions and SQL texts depend on the columns and the order, and both may differ
    // from the last opening.
    m_locateColumns.clear();
    m_locateSql.clear();
    // The primary key is the default order. A field list replaces it, and an index name counts
    // only when there is no field list.
    m_orderFields = def.primaryKey;
    if (!m_indexFieldNames.isEmpty()) {
        m_orderFields = m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    } else if (!m_indexName.isEmpty()) {
        bool found = false;
        for (const DbIndexDef &index : def.indexes)
            if (index.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                m_orderFields = index.fields;
                found = true;
            }
        if (!found)
            throw EDatabaseError(QStringLiteral("インデックス '%1' が見つかりません").arg(m_indexName));
    }
    // Checked before any SQL is built, so a wrong name gives this message and not a syntax or
    // column error from the database. Index and key fields pass through here too.
    for (const QString &f : m_orderFields)
        if (!def.field(f.trimmed()))
            throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(f));
    QStringList names;
    for (const DbFieldDef &f : def.fields)
        names << DbDialect::quoteIdentifier(f.name);
    // readRows takes the values by position, so this list must keep the field order of the
    // definition.
    m_selectList = names.join(QLatin1Char(','));
    m_readRowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(m_selectList, qualifiedBaseTable(), m_recordId);
    // The number of marks is fixed, so one compiled statement serves blocks of different lengths.
    // With prefetchRows at 4 this would be ?,?,?,?.
    QString marks = QStringLiteral("?");
    for (int i = 1; i < prefetchRows; ++i)
        marks += QStringLiteral(",?");
    // The record id comes first here and in the range query, since the rows may arrive in another
    // order than asked. The arguments are filled in together by one arg call, so a percent sign in
    // a quoted name is not taken for a placeholder.
    m_readRowsSql = QStringLiteral("SELECT %4,%1 FROM %2 WHERE %4 IN (%3)")
                        .arg(m_selectList, qualifiedBaseTable(), marks, m_recordId);
    m_readRangeSql = QStringLiteral("SELECT %3,%1 FROM %2 WHERE %3 BETWEEN ?1 AND ?2")
                         .arg(m_selectList, qualifiedBaseTable(), m_recordId);
    DbStatement st(*m_database->connection(),
        QStringLiteral("SELECT %3 FROM %1%2").arg(qualifiedBaseTable(), orderClause(), m_recordId));
    // A year of plans lists a hundred thousand record ids here: read as the
    // integers they are, without a QVariant each (a server session has no
    // SQLite statement).
    sqlite3_stmt *const ids = st.handle();
    while (st.step()) {
        std::shared_ptr<Row> row = newRow();
        row->rowid = ids ? sqlite3_column_int64(ids, 0) : st.column(0).toLongLong();
        m_rows.push_back(std::move(row));
    }
}

void DbTable::closeSource()
{
    // Does nothing for a table that was never switched, and nothing on a second call, so the
    // failure path of openSource may call it as well.
    if (m_serverDatabase) {
        m_database = m_serverDatabase;
        m_serverDatabase = nullptr;
    }
}

bool DbTable::readRow(qint64 rowid, QVector<QVariant> &values, const QVector<int> *only) const
{
    // Record id 0 stands for a row without a stored record: the answer is false and no query runs.
    if (!m_database || !m_database->isConnected() || rowid == 0)
        return false;
    return fetchRow(m_readRowSql, rowid, values, only);
}

void DbTable::readRows(const QList<Row *> &rows) const
{
    if (!m_database || !m_database->isConnected() || rows.isEmpty())
        return;
    // Rows appended in key order have consecutive record ids, and a block of
    // them is one range of the table: read as such, SQLite walks it instead
    // of sorting the list of ids and seeking each.
    bool consecutive = rows.size() <= prefetchRows;
    // Ids 41, 42, 43 pass, as the third equals 41 + 2, and are read as BETWEEN 41 AND 43. Ids 41,
    // 43 or 43, 42 fail and go through the IN list.
    for (int i = 1; consecutive && i < rows.size(); ++i)
        consecutive = rows.at(i)->rowid == rows.at(0)->rowid + i;
    // Needed for the IN list only; in a range the row's place follows from its id.
    QHash<qint64, Row *> byRowid;
    if (!consecutive)
        for (Row *r : rows)
            byRowid.insert(r->rowid, r);
    const qint64 first = rows.first()->rowid;
    DbStatement &st = cachedStatement(consecutive ? m_readRangeSql : m_readRowsSql);
    if (consecutive) {
        st.bind(1, QVariant(first));
        st.bind(2, QVariant(rows.last()->rowid));
    } else {
        for (int i = 0; i < prefetchRows && i < rows.size(); ++i) // the rest stay NULL
            st.bind(i + 1, QVariant(rows.at(i)->rowid));
    }
    const int columns = int(m_columns.size());
    DbTextCells &texts = rowTexts();
    while (st.step()) {
        const QVariant id = st.column(0);
        // Takes the integer straight out of the variant when it holds one, and converts only other
        // types.
        const qint64 rowid = DbVariant::typeOf(id) == QMetaType::LongLong ? id.data_ptr().get<qint64>() : id.toLongLong();
        Row *r = nullptr;
        if (!consecutive)
            r = byRowid.value(rowid);
        else if (rowid >= first && rowid - first < rows.size())
            r = rows.at(rowid - first);
        // An id that was not asked for is passed over. A row whose record is gone gets no result,
        // and its values stay untouched.
        if (!r)
            continue;
        // Built in place in a recycled buffer (every value of every row read
        // passes here).
        QVector<QVariant> values = spareValues(columns);
        st.readColumns(1, columns, values.data(), &texts);
        r->values = std::move(values);
    }
    // An unfinished or unreset statement would keep its read lock; the cached statement outlives
    // this call.
    st.reset();
}

bool DbTable::filterRowids(QSet<qint64> &rowids) const
{
    // False means that there is no filter and the set is untouched. True with nothing added means
    // that the filter matches no row, so the two must not be confused.
    if (filter().trimmed().isEmpty())
        return false;
    const QString condition = DbFilter::parse(filter())->toSql();
    DbStatement st(*m_database->connection(),
        QStringLiteral("SELECT %3 FROM %1 WHERE %2").arg(qualifiedBaseTable(), condition, m_recordId));
    while (st.step())
        rowids.insert(st.column(0).toLongLong());
    return true;
}

bool DbTable::sqlLocate(
    const QStringList &fields, const QVariantList &values, DbLocateOptions options, QList<qint64> &rowids) const
{
    // Names the fields as the caller wrote them, for example CODE;DAY, and is the key of the
    // column positions. Further down it is extended to become the key of the SQL text.
    QString shape = fields.join(QLatin1Char(';'));
    auto columns = m_locateColumns.constFind(shape);
    if (columns == m_locateColumns.cend()) {
        QVector<int> found;
        for (const QString &field : fields) {
            const QString name = field.trimmed();
            int column = -1;
            for (int c = 0; c < m_columns.size() && column < 0; ++c)
                if (m_columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
                    column = c;
            if (column < 0)
                throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
            found << column;
        }
        columns = m_locateColumns.insert(shape, found);
    }
    // Each value's condition: NULL; a text's start (case folded or not, as
    // the query datasets fold, full-width letters too); a whole text case
    // folded; or the value itself.
    enum Kind : char { IsNull = 'n', Start = 's', FoldedStart = 'S', Folded = 'f', Equal = 'e' };
    QVarLengthArray<char, 8> kinds;
    QVariantList binds;
    for (int i = 0; i < columns->size(); ++i) {
        const DbFieldDef &def = m_columns.at(columns->at(i));
        // Converted to the stored form first, so that the comparison is made between like values.
        // A field beyond the end of values is treated as given an invalid QVariant.
        const QVariant value = DbField::toStorage(def, i < values.size() ? values.at(i) : QVariant());
        if (!value.isValid()) {
            // Nothing is bound for NULL: a comparison with = would never be true for it, so the
            // condition is IS NULL.
            kinds.append(IsNull);
        } else if (value.typeId() == QMetaType::QString && options.partialKey) {
            kinds.append(options.caseInsensitive ? FoldedStart : Start);
            // Two binds in the order of the marks, length before text: "Tok" binds 3 and then
            // "Tok".
            binds << qint64(value.toString().size()) << value;
        } else if (value.typeId() == QMetaType::QString && options.caseInsensitive) {
            kinds.append(Folded);
            binds << value;
        } else {
            kinds.append(Equal);
            binds << value;
        }
    }
    // The same fields need other SQL when the kinds differ. A number in CODE and a
    // case-insensitive text start in DAY give CODE;DAY|eS, whatever the values are.
    shape += QLatin1Char('|') + QLatin1StringView(kinds.constData(), kinds.size());
    auto sql = m_locateSql.constFind(shape);
    if (sql == m_locateSql.cend()) {
        QStringList conditions;
        for (int i = 0; i < columns->size(); ++i) {
            const QString column = DbDialect::quoteIdentifier(m_columns.at(columns->at(i)).name);
            // The marks of each condition must match the binds above: none for NULL, two for a
            // start, one for the others. A new kind has to be added in both places.
            switch (kinds.at(i)) {
            case IsNull:
                conditions << column + QStringLiteral(" IS NULL");
                break;
            case Start:
                conditions << QStringLiteral("substr(%1,1,?)=?").arg(column);
                break;
            case FoldedStart:
                // The column is cut before folding, because the bound length is that of the
                // unfolded text.
                conditions << QStringLiteral("engine_fold(substr(%1,1,?))=engine_fold(?)").arg(column);
                break;
            case Folded:
                conditions << QStringLiteral("engine_fold(%1)=engine_fold(?)").arg(column);
                break;
            default:
                conditions << column + QStringLiteral("=?");
                break;
            }
        }
        // The table's order is part of the text, so the first id found is the first match as the
        // rows are listed. The cached text stays right because openSource clears the map whenever
        // it sets the order.
        sql = m_locateSql.insert(shape,
            QStringLiteral("SELECT %4 FROM %1 WHERE %2%3")
                .arg(qualifiedBaseTable(), conditions.join(QStringLiteral(" AND ")), orderClause(), m_recordId));
    }
    // Compiled once per opening: a screen locates key after key.
    DbStatement &st = cachedStatement(*sql);
    st.bindAll(binds);
    // Collects all matches, not just the first. The result is true even when none is found; the
    // caller sees that from rowids.
    while (st.step())
        rowids << st.column(0).toLongLong();
    st.reset();
    return true;
}
