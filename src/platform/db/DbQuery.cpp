#include "platform/db/DbQuery.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <sqlite3.h>

struct DbQuery::Prepared
{
    QByteArray script;                 // UTF-8 text after the memory-table rewrite
    std::unique_ptr<DbStatement> single; // the one statement of a one-statement script
    // The single statement's result columns as last described, with the
    // names and declared types they were made from.
    QVector<DbFieldDef> columns;
    QList<QByteArray> columnSources;
};

namespace {

// "\MEMORY\name" (quoted or not) outside string literals -> memory."name".
QString rewriteMemoryNames(const QString &text)
{
    QString out;
    out.reserve(text.size());
    static const QString prefix = QStringLiteral("\\MEMORY\\");
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            const int end = text.indexOf(QLatin1Char('\''), i + 1);
            const int stop = end < 0 ? int(text.size()) : end + 1;
            out += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        const bool quoted = c == QLatin1Char('"') && text.mid(i + 1, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
        if (quoted || text.mid(i, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0) {
            int j = i + (quoted ? 1 : 0) + int(prefix.size());
            QString name;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_')))
                name += text.at(j++);
            if (quoted && j < text.size() && text.at(j) == QLatin1Char('"'))
                ++j;
            out += QStringLiteral("memory.") + DbDialect::quoteIdentifier(name);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Byte offset of the end of the statement starting at from (the ';' or the end).
int statementEnd(const QByteArray &text, int from)
{
    int depth = 0;
    for (int i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\'' || c == '"') {
            const int end = text.indexOf(c, i + 1);
            if (end < 0)
                return int(text.size());
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ';' && depth <= 0) {
            return i;
        }
    }
    return int(text.size());
}

// Position of a top-level INTO in a SELECT, or -1.
int topLevelInto(const QString &statement)
{
    int depth = 0;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = statement.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && statement.mid(i, 4).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0
                   && (i == 0 || !statement.at(i - 1).isLetterOrNumber())
                   && (i + 4 >= statement.size() || !statement.at(i + 4).isLetterOrNumber())) {
            return i;
        } else if (depth == 0 && statement.mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0
                   && (i == 0 || !statement.at(i - 1).isLetterOrNumber())) {
            return -1;
        }
    }
    return -1;
}


} // namespace

DbQuery::DbQuery(DbDatabase *database, QObject *parent) : DbDataSet(database, parent) {}

DbQuery::~DbQuery()
{
    try {
        close();
    } catch (...) {
    }
}

void DbQuery::setSqlText(const QString &text)
{
    m_sql = text.split(QLatin1Char('\n'));
}

void DbQuery::prepare()
{
    if (m_prepared && m_sql == m_preparedLines)
        return;
    const QString text = sqlText();
    if (m_prepared && text == m_preparedText) {
        m_preparedLines = m_sql;
        return;
    }
    if (isActive())
        close();
    // Parameters in order of first appearance; "?" ones are positional.
    QList<DbParam> params;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = text.indexOf(c, i + 1);
            i = end < 0 ? int(text.size()) : end + 1;
            continue;
        }
        if (c == QLatin1Char('?')) {
            DbParam p;
            params.append(p);
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < text.size() && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_'))
            && (i == 0 || text.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            QString name;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_')))
                name += text.at(j++);
            bool known = false;
            for (const DbParam &p : params)
                if (p.m_name.compare(name, Qt::CaseInsensitive) == 0)
                    known = true;
            if (!known) {
                DbParam p;
                p.m_name = name;
                for (const DbParam &old : m_params)
                    if (old.m_name.compare(name, Qt::CaseInsensitive) == 0)
                        p.m_value = old.m_value;
                params.append(p);
            }
            i = j;
            continue;
        }
        ++i;
    }
    m_params = params;
    m_prepared = std::make_unique<Prepared>();
    m_prepared->script = rewriteMemoryNames(text).toUtf8();
    m_preparedText = text;
    m_preparedLines = m_sql;
    // A one-statement script of plain SQL is compiled once and reused.
    const QByteArray &script = m_prepared->script;
    int start = 0;
    while (start < script.size() && (QChar::isSpace(uchar(script.at(start))) || script.at(start) == ';'))
        ++start;
    const int end = statementEnd(script, start);
    int rest = end;
    while (rest < script.size() && (QChar::isSpace(uchar(script.at(rest))) || script.at(rest) == ';'))
        ++rest;
    const QString first = QString::fromUtf8(script.mid(start, end - start)).trimmed();
    static const QRegularExpression engineStatement(
        QStringLiteral("^(CREATE\\s|EMPTY\\s|DROP\\s+TABLE\\s)"), QRegularExpression::CaseInsensitiveOption);
    if (rest >= script.size() && !first.isEmpty() && !engineStatement.match(first).hasMatch()
        && !(first.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && topLevelInto(first) >= 0)
        && !m_requestLive) {
        m_prepared->single = std::make_unique<DbStatement>(*m_database->connection(), first);
    }
}

void DbQuery::unprepare()
{
    if (isActive())
        close();
    m_prepared.reset();
    m_preparedText.clear();
    m_preparedLines.clear();
}

bool DbQuery::isPrepared() const
{
    // Asked before every parameter access: lines shared with the prepared
    // ones compare without joining.
    if (!m_prepared)
        return false;
    return m_sql == m_preparedLines || m_preparedText == sqlText();
}

int DbQuery::paramCount()
{
    if (!isPrepared()) {
        m_database->open();
        prepare();
    }
    return int(m_params.size());
}

DbParam &DbQuery::params(int index)
{
    if (index < 0 || index >= paramCount())
        throw EDatabaseError(QStringLiteral("パラメータ番号 %1 は範囲外です").arg(index));
    return m_params[index];
}

DbParam *DbQuery::findParam(const QString &name)
{
    paramCount();
    for (DbParam &p : m_params)
        if (p.m_name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

DbParam &DbQuery::paramByName(const QString &name)
{
    DbParam *p = findParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("パラメータ '%1' が見つかりません").arg(name));
    return *p;
}

void DbQuery::execSql()
{
    if (isActive())
        close();
    run(false);
    if (!m_columns.isEmpty())
        open();
}

void DbQuery::openSource()
{
    run(true);
}

void DbQuery::closeSource()
{
    m_liveTable.clear();
    // A few rows are kept for the next run of the query.
    m_spareRows.clear();
    for (size_t i = 0; i < m_rows.size() && i < spareRowLimit; ++i)
        m_spareRows.push_back(m_rows.at(i));
}

namespace {
struct ProgressState
{
    DbQuery::ProgressHandler *handler;
    int ticks = 0;
    bool aborted = false;
};

int progressCallback(void *context)
{
    auto *state = static_cast<ProgressState *>(context);
    DbEngine::setInsideProgressCallback(true);
    bool go = true;
    try {
        go = (*state->handler)(std::min(99, ++state->ticks % 100));
    } catch (...) {
        go = false;
    }
    DbEngine::setInsideProgressCallback(false);
    if (!go)
        state->aborted = true;
    return go ? 0 : 1;
}
} // namespace

void DbQuery::run(bool needRows)
{
    if (m_executing)
        throw EDatabaseError(QStringLiteral("問い合わせは実行中です"));
    m_database->open();
    prepare();
    DbConnection &connection = *m_database->connection();
    sqlite3 *db = connection.handle();
    m_executing = true;
    m_rowsAffected = 0;
    m_columns.clear();
    if (m_spareRows.empty())
        for (size_t i = 0; i < m_rows.size() && i < spareRowLimit; ++i)
            m_spareRows.push_back(m_rows.at(i));
    m_rows.clear();
    m_liveTable.clear();
    m_lazy = false;
    ProgressState progress{&m_progress};
    if (m_progress)
        sqlite3_progress_handler(db, 1000, progressCallback, &progress);
    DbEngine::enterStatement();
    auto cleanup = qScopeGuard([&] {
        if (m_progress)
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
        m_executing = false;
        DbEngine::leaveStatement();
    });

    int positional = 0;
    auto bindParams = [&](sqlite3_stmt *stmt) {
        const int count = sqlite3_bind_parameter_count(stmt);
        DbStatement binder(connection, stmt);
        for (int i = 1; i <= count; ++i) {
            const char *rawName = sqlite3_bind_parameter_name(stmt, i);
            QVariant value;
            if (!rawName || rawName[0] == '?') {
                int seen = 0;
                for (const DbParam &p : m_params)
                    if (p.m_name.isEmpty() && seen++ == positional) {
                        value = p.m_value;
                        break;
                    }
                ++positional;
            } else {
                const QString name = QString::fromUtf8(rawName + 1);
                for (const DbParam &p : m_params)
                    if (p.m_name.compare(name, Qt::CaseInsensitive) == 0) {
                        value = p.m_value;
                        break;
                    }
            }
            try {
                binder.bind(i, value);
            } catch (...) {
                binder.release();
                throw;
            }
        }
        binder.release();
    };

    auto readRows = [&](sqlite3_stmt *stmt, bool live) {
        DbStatement reader(connection, stmt);
        const int first = live ? 1 : 0;
        const int count = sqlite3_column_count(stmt);
        m_columns.clear();
        // A statement run again describes the same columns: reuse them while
        // their names and declared types are unchanged.
        QList<QByteArray> sources;
        for (int c = first; c < count; ++c) {
            const char *decl = sqlite3_column_decltype(stmt, c);
            sources << QByteArray(sqlite3_column_name(stmt, c)) << QByteArray(decl ? decl : "");
        }
        const bool reusable = m_prepared->single && stmt == m_prepared->single->handle();
        if (reusable && sources == m_prepared->columnSources) {
            m_columns = m_prepared->columns;
        } else {
            for (int i = 0; i < sources.size(); i += 2)
                m_columns << DbDialect::fieldFromDeclaredType(QString::fromUtf8(sources.at(i)),
                                                              QString::fromUtf8(sources.at(i + 1)));
            if (reusable) {
                m_prepared->columns = m_columns;
                m_prepared->columnSources = sources;
            }
        }
        int rows = 0;
        try {
            while ((m_maxRowCount <= 0 || rows < m_maxRowCount) && reader.step()) {
                std::shared_ptr<Row> row;
                // Rows of the previous run nobody else holds are refilled:
                // no new allocations for a query reopened row after row.
                while (!m_spareRows.empty() && !row) {
                    if (m_spareRows.back().use_count() == 1) {
                        row = std::move(m_spareRows.back());
                        row->rowid = 0;
                        row->status = Row::Unchanged;
                        row->before = QVector<QVariant>();
                    }
                    m_spareRows.pop_back();
                }
                if (!row)
                    row = std::make_shared<Row>();
                if (live)
                    row->rowid = reader.column(0).toLongLong();
                row->values.resize(count - first);
                for (int c = first; c < count; ++c)
                    row->values[c - first] = reader.column(c);
                m_rows.push_back(std::move(row));
                ++rows;
            }
        } catch (...) {
            reader.release();
            throw;
        }
        reader.release();
    };

    try {
        if (m_prepared->single) {
            sqlite3_stmt *stmt = m_prepared->single->handle();
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            bindParams(stmt);
            if (sqlite3_column_count(stmt) > 0) {
                readRows(stmt, false);
            } else {
                const int rc = sqlite3_step(stmt);
                if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                    sqlite3_reset(stmt);
                    connection.fail(rc, m_preparedText);
                }
                m_rowsAffected = sqlite3_changes(db);
            }
            sqlite3_reset(stmt);
        } else {
            const QByteArray &script = m_prepared->script;
            int pos = 0;
            for (;;) {
                while (pos < script.size() && (QChar::isSpace(uchar(script.at(pos))) || script.at(pos) == ';'))
                    ++pos;
                if (pos >= script.size())
                    break;
                const int end = statementEnd(script, pos);
                const QString statement = QString::fromUtf8(script.mid(pos, end - pos)).trimmed();
                static const QRegularExpression createTable(QStringLiteral("^CREATE\\s+(TEMPORARY\\s+)?TABLE\\s"),
                                                            QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression createIndex(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s"),
                                                            QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression emptyTable(QStringLiteral("^EMPTY\\s+TABLE\\s+(.+)$"),
                                                           QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression dropTable(
                    QStringLiteral("^DROP\\s+TABLE\\s+(IF\\s+EXISTS\\s+)?(.+)$"), QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression ifNotExists(QStringLiteral("\\sIF\\s+NOT\\s+EXISTS\\s"),
                                                            QRegularExpression::CaseInsensitiveOption);
                auto tableRef = [](QString name) {
                    name = name.trimmed();
                    if (name.startsWith(QLatin1String("memory."), Qt::CaseInsensitive))
                        name = QStringLiteral("\\MEMORY\\") + name.mid(7);
                    name.remove(QLatin1Char('"'));
                    return name;
                };
                QString memoryPrefix = m_database->isMemory() ? QString() : QString();
                if (createTable.match(statement).hasMatch() && !statement.contains(QRegularExpression(
                                                                   QStringLiteral("\\sAS\\s+SELECT\\s"),
                                                                   QRegularExpression::CaseInsensitiveOption))) {
                    DbTableDef def = DbDdl::parseCreateTable(statement);
                    if (m_database->isMemory())
                        def.inMemory = true;
                    m_database->createTable(def, ifNotExists.match(statement).hasMatch());
                } else if (createIndex.match(statement).hasMatch()) {
                    QString table;
                    DbIndexDef index;
                    DbDdl::parseCreateIndex(statement, table, index);
                    m_database->createIndex(table, index, ifNotExists.match(statement).hasMatch());
                } else if (const auto m = emptyTable.match(statement); m.hasMatch()) {
                    m_database->emptyTable(tableRef(m.captured(1)));
                } else if (const auto d = dropTable.match(statement); d.hasMatch()) {
                    m_database->dropTable(tableRef(d.captured(2)), !d.captured(1).isEmpty());
                } else {
                    QString sqlText = statement;
                    if (statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
                        const int into = topLevelInto(statement);
                        if (into >= 0) {
                            // SELECT ... INTO t: the table is made anew from the rows.
                            QString rest = statement.mid(into + 4).trimmed();
                            int nameEnd = 0;
                            bool inQuote = false;
                            while (nameEnd < rest.size()
                                   && (inQuote || !rest.at(nameEnd).isSpace())) {
                                if (rest.at(nameEnd) == QLatin1Char('"'))
                                    inQuote = !inQuote;
                                ++nameEnd;
                            }
                            const QString target = tableRef(rest.left(nameEnd));
                            m_database->dropTable(target, true);
                            QString bare;
                            const QString schema = m_database->schemaOf(target, &bare);
                            sqlText = QStringLiteral("CREATE TABLE %1.%2 AS %3 %4")
                                          .arg(schema, DbDialect::quoteIdentifier(bare), statement.left(into),
                                               rest.mid(nameEnd));
                        }
                    }
                    const QByteArray utf8 = sqlText.toUtf8();
                    sqlite3_stmt *stmt = nullptr;
                    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
                    if (rc != SQLITE_OK)
                        connection.fail(rc, sqlText);
                    if (!stmt) {
                        pos = end;
                        continue;
                    }
                    // The next statement decides whether this one's rows stay open.
                    int after = end;
                    while (after < script.size() && (QChar::isSpace(uchar(script.at(after))) || script.at(after) == ';'))
                        ++after;
                    const bool last = after >= script.size();
                    if (last && sqlite3_column_count(stmt) > 0) {
                        bool live = false;
                        if (m_requestLive) {
                            const char *table = sqlite3_column_table_name(stmt, 0);
                            const char *schema = sqlite3_column_database_name(stmt, 0);
                            live = table != nullptr;
                            for (int c = 0; live && c < sqlite3_column_count(stmt); ++c) {
                                const char *t = sqlite3_column_table_name(stmt, c);
                                const char *origin = sqlite3_column_origin_name(stmt, c);
                                live = t && qstrcmp(t, table) == 0 && origin
                                       && qstrcmp(origin, sqlite3_column_name(stmt, c)) == 0
                                       && qstrcmp(sqlite3_column_database_name(stmt, c), schema) == 0;
                            }
                            static const QRegularExpression plainSelect(QStringLiteral("^SELECT\\s+(?!DISTINCT\\s)"),
                                                                        QRegularExpression::CaseInsensitiveOption);
                            const auto m = plainSelect.match(sqlText);
                            if (live && m.hasMatch()) {
                                const QString liveText = QStringLiteral("SELECT rowid AS engine_rowid, ") + sqlText.mid(m.capturedEnd());
                                const QByteArray liveUtf8 = liveText.toUtf8();
                                sqlite3_stmt *liveStmt = nullptr;
                                if (sqlite3_prepare_v2(db, liveUtf8.constData(), int(liveUtf8.size()), &liveStmt, nullptr)
                                    == SQLITE_OK) {
                                    const bool memory = qstrcmp(schema, "memory") == 0 && !m_database->isMemory();
                                    m_liveTable = (memory ? QStringLiteral("\\MEMORY\\") : QString())
                                                  + QString::fromUtf8(table);
                                    sqlite3_finalize(stmt);
                                    stmt = liveStmt;
                                } else {
                                    sqlite3_finalize(liveStmt);
                                    live = false;
                                }
                            } else {
                                live = false;
                            }
                        }
                        bindParams(stmt);
                        try {
                            readRows(stmt, live);
                        } catch (...) {
                            sqlite3_finalize(stmt);
                            throw;
                        }
                        sqlite3_finalize(stmt);
                    } else {
                        bindParams(stmt);
                        int step;
                        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
                        }
                        if (step != SQLITE_DONE) {
                            sqlite3_finalize(stmt);
                            connection.fail(step, sqlText);
                        }
                        m_rowsAffected += sqlite3_changes(db);
                        sqlite3_finalize(stmt);
                    }
                    (void)memoryPrefix;
                }
                pos = end;
            }
        }
    } catch (const EEngineError &e) {
        if (progress.aborted)
            throw EEngineError(EngineErrors::OperationAborted, QStringLiteral("問い合わせが中断されました"));
        throw;
    }
    if (progress.aborted)
        throw EEngineError(EngineErrors::OperationAborted, QStringLiteral("問い合わせが中断されました"));
    if (needRows && m_columns.isEmpty())
        throw EDatabaseError(QStringLiteral("問い合わせは結果セットを返しませんでした"));
    if (!m_liveTable.isEmpty()) {
        m_lazy = false;
    }
}

bool DbQuery::readRow(qint64 rowid, QVector<QVariant> &values) const
{
    if (m_liveTable.isEmpty() || rowid == 0)
        return false;
    QStringList names;
    for (const DbFieldDef &c : m_columns)
        names << DbDialect::quoteIdentifier(c.name);
    return fetchRow(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(names.join(QLatin1Char(',')), qualifiedBaseTable()),
                    rowid, values);
}
