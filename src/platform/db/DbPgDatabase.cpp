// The parts of DbDatabase that differ on a database server (PostgreSQL):
// the catalogue, making and dropping tables, memory tables named by server
// statements, upkeep. The tables' forms on the server are DbPgDialect's.
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbField.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbPgDialect.h"
#include "platform/db/DbSession.h"

#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The shared advisory lock every connected client holds: the database is
// in use while anybody holds it.
constexpr const char *inUseKey = "7451820911";

// A client holds the database in use with the shared lock, and alone with
// the exclusive one taken beside it: a session's own shared hold never
// stands in its way, and the shared hold stays throughout, so there is no
// moment at which the client holds nothing and another could come between.
void holdInUse(DbPgConnection &server)
{
    server.exec(QStringLiteral("SELECT pg_advisory_lock_shared(%1)").arg(QLatin1String(inUseKey)));
}

bool tryHoldAlone(DbPgConnection &server)
{
    return server.rows(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(QLatin1String(inUseKey)))
               .value(0)
               .value(0)
        == QLatin1String("t");
}

QString lowerName(const QString &name)
{
    return name.toLower();
}

QString ident(const QString &name)
{
    return DbPgDialect::name(name);
}

QString serverType(const DbFieldDef &f)
{
    return DbPgDialect::storedType(f);
}

// Statements of the dialect's make of a table, those beginning so: the
// parts a renamed or altered table gets anew.
void runMakeStatements(DbConnection &c, const DbTableDef &def, const QString &bare, QLatin1String start)
{
    DbTableDef named = def;
    named.name = bare;
    for (const QString &statement : DbPgDialect::instance().createTableStatements(named))
        if (statement.startsWith(start))
            c.exec(statement);
}

// The row trigger that keeps a table's storage rules (texts, AutoInc); its
// function names the base table, so a renamed table gets it anew.
void createRules(DbConnection &c, const QString &bare, const DbTableDef &def)
{
    runMakeStatements(c, def, bare, QLatin1String("CREATE FUNCTION "));
    runMakeStatements(c, def, bare, QLatin1String("CREATE TRIGGER "));
}

// The key of a table (a unique index in which NULL parts count as one
// value) and its catalogue row.
void createKey(DbConnection &c, const QString &bare, const DbTableDef &def)
{
    runMakeStatements(c, def, bare, QLatin1String("CREATE UNIQUE INDEX "));
    DbStatement keyRow(c, QStringLiteral("INSERT INTO engine.indexes VALUES(?, 'engine_key', ?)"));
    keyRow.bindAll({lowerName(bare), def.primaryKey.join(QLatin1Char(';'))});
    keyRow.step();
}

// Runs work all or nothing: in a transaction of its own, or under a
// savepoint inside the caller's, which stays usable when the work fails.
template<typename Work>
void allOrNothing(DbConnection &c, Work &&work)
{
    const bool own = !c.inTransaction();
    c.exec(own ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT engine_work"));
    try {
        work();
        c.exec(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT engine_work"));
    } catch (...) {
        try {
            if (own)
                c.exec(QStringLiteral("ROLLBACK"));
            else {
                c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT engine_work"));
                c.exec(QStringLiteral("RELEASE SAVEPOINT engine_work"));
            }
        } catch (...) {
        }
        c.server()->forgetDeclarations();
        throw;
    }
}

} // namespace

namespace {

// What every connection of a database needs before its first statement.
void setUpServerConnection(DbPgConnection &server)
{
    // A row lock wait is short, a waiting lock of the server no longer
    // (11013); times are this PC's.
    QString setUp = QStringLiteral("SET lock_timeout = '5s'; ");
    // The temporary copies of memory tables never shadow a table of the
    // database that has the same name: a name without a schema is the
    // database's first.
    setUp += QStringLiteral("SET search_path = public, pg_temp; ");
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        setUp += QStringLiteral("SET TimeZone = '%1'; ").arg(QString::fromLatin1(zone));
    // All in one round trip, with the session's own name.
    server.noteServerSession(setUp);
}

} // namespace

void DbDatabase::openRemote()
{
    const QString database = m_remoteDatabase.isEmpty() ? m_session->remoteSettings().database : m_remoteDatabase;
    std::unique_ptr<DbPgConnection> server = m_session->connectRemote(database);
    setUpServerConnection(*server);
    server->installEngineObjects();
    holdInUse(*server);
    server->reconnect = [this, database](DbPgConnection &lost) { resumeOnServer(lost, database); };
    server->onWrite = [this](DbPgSql::Write write, const QByteArray &table, int rows) {
        // The same bookkeeping as the local update hook, once per statement.
        ++m_changeStamp;
        m_rowWrites += quint64(rows);
        TableChanges *changes = &m_tableChanges["main." + table.toStdString()];
        if (!m_writtenInTransaction.contains(changes))
            m_writtenInTransaction.append(changes);
        if (write == DbPgSql::Write::Update)
            ++changes->updates;
        else
            ++changes->structural;
    };
    m_connection = std::make_unique<DbConnection>(std::move(server));
    m_remote = true;
    installUpdateHook();
}

void DbDatabase::resumeOnServer(DbPgConnection &lost, const QString &database)
{
    std::unique_ptr<DbPgConnection> fresh = m_session->connectRemote(database);
    // The server gives every lock back once the old session ends (it saw
    // the connection go, or it is ended below); the datasets still hold
    // their rows. Each lock is taken again or known to
    // be lost; a lost one that another PC took meanwhile is that PC's now,
    // and its dataset asks for it again when it posts. A lock taken again is
    // not trusted as if held throughout either: another PC may have taken
    // it, written the row and let go in between, so the row is compared as
    // after any lost lock. A connection lost again on the way loses them
    // all (the ones taken again went with it), and the walk still ends.
    // The fresh connection is set up and holds the database in use before it
    // replaces the lost one: one that could not (another PC holds the
    // database alone meanwhile) is dropped, and the next statement tries
    // again, instead of working on without the "in use" lock.
    bool broken = false;
    bool restored = false;
    try {
        setUpServerConnection(*fresh);
        // Before any lock is taken again or a lost COMMIT's fate is asked:
        // the old session would still hold them, and its transaction stay
        // "in progress".
        fresh->endSessionLeftBy(lost);
        holdInUse(*fresh);
        // A run that holds the database alone holds it so again, or fails.
        if (m_holdsAlone && !tryHoldAlone(*fresh))
            refuseInUse({});
        // Held in use, the database cannot be restored by another PC; away,
        // it may have been.
        restored = m_restoredElsewhere || storedGeneration(fresh.get()) != m_generation;
    } catch (const EEngineError &) {
        m_rowLocks.clear();
        throw;
    }
    lost.takeOver(*fresh);
    noteReconnected();
    if (restored) {
        // The rows the locks stood for are gone with the restore: none is
        // taken back, and nothing read before it is written.
        m_rowLocks.clear();
        lost.writesRefused = restoredElsewhereText();
        if (!m_restoredElsewhere) {
            m_restoredElsewhere = true;
            QMetaObject::invokeMethod(
                this, [this] { emit restoredElsewhere(); }, Qt::QueuedConnection);
        }
        return;
    }
    for (auto it = m_rowLocks.begin(); it != m_rowLocks.end();) {
        bool taken = false;
        if (!broken) {
            try {
                taken = takeRowLock(it->offset);
            } catch (const EEngineError &) {
                broken = true;
            }
        }
        if (taken) {
            it->resumed = true;
            ++it;
        } else {
            it = m_rowLocks.erase(it);
        }
    }
    if (broken) {
        m_rowLocks.clear();
        lost.failLost();
    }
}

void DbDatabase::bringConnectionUp()
{
    if (m_remote && m_connection && !m_connection->inTransaction())
        m_connection->server()->ensureLive();
}

bool DbDatabase::remoteTableExists(const QString &bare) const
{
    DbStatement st(*m_connection, QStringLiteral("SELECT 1 FROM engine.catalog WHERE tbl=?"));
    st.bind(1, lowerName(bare));
    return st.step();
}

QStringList DbDatabase::remoteTableNames() const
{
    DbStatement st(*m_connection, QStringLiteral("SELECT name FROM engine.catalog ORDER BY convert_to(name, 'UTF8')"));
    QStringList names;
    while (st.step())
        names << st.column(0).toString();
    return names;
}

DbTableDef DbDatabase::remoteTableDef(const QString &bare) const
{
    DbTableDef def;
    DbStatement cat(*m_connection,
        QStringLiteral("SELECT name, major, minor, description, password FROM engine.catalog WHERE tbl=?"));
    cat.bind(1, lowerName(bare));
    if (!cat.step())
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(bare));
    def.name = cat.column(0).toString();
    def.userMajorVersion = cat.column(1).toInt();
    def.userMinorVersion = cat.column(2).toInt();
    def.description = cat.column(3).toString();
    def.password = cat.column(4).toString();
    DbStatement st(*m_connection, QStringLiteral("SELECT name, decl, dflt FROM engine.fields WHERE tbl=? ORDER BY pos"));
    st.bind(1, lowerName(bare));
    while (st.step()) {
        DbFieldDef f = DbDialect::fieldFromDeclaredType(st.column(0).toString(), st.column(1).toString());
        const QString dflt = st.column(2).toString();
        if (dflt.contains(QLatin1String("engine_today")))
            f.defaultCurrentDate = true;
        else if (dflt.startsWith(QLatin1Char('\'')))
            f.defaultValue = dflt.mid(1, dflt.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else if (dflt == QLatin1String("TRUE") || dflt == QLatin1String("FALSE"))
            f.defaultValue = dflt == QLatin1String("TRUE");
        else if (!dflt.isEmpty())
            f.defaultValue = storedDefaultNumber(f.type, dflt);
        def.fields << f;
    }
    // In the order they were made, as the local engine lists them.
    DbStatement idx(*m_connection,
        QStringLiteral("SELECT i.name, i.fields FROM engine.indexes i LEFT JOIN pg_class c ON c.relname = "
                       "left(i.tbl || '__' || lower(i.name), 63) AND c.relnamespace = 'engine'::regnamespace "
                       "WHERE i.tbl=? ORDER BY c.oid, i.name"));
    idx.bind(1, lowerName(bare));
    while (idx.step()) {
        DbIndexDef index;
        index.name = idx.column(0).toString();
        index.fields = idx.column(1).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (index.name == QLatin1String("engine_key"))
            def.primaryKey = index.fields;
        else
            def.indexes << index;
    }
    def.recordId = QStringLiteral("engine_id");
    return def;
}

void DbDatabase::remoteSetCatalogue(const DbTableDef &def)
{
    DbStatement cat(*m_connection,
        QStringLiteral("INSERT INTO engine.catalog VALUES(?,?,?,?,?,?) ON CONFLICT (tbl) DO UPDATE SET "
                       "name=EXCLUDED.name, major=EXCLUDED.major, minor=EXCLUDED.minor, "
                       "description=EXCLUDED.description, password=EXCLUDED.password"));
    const QString bare = DbDialect::stripMemoryPrefix(def.name);
    cat.bindAll({lowerName(bare), bare, def.userMajorVersion, def.userMinorVersion, def.description, def.password});
    cat.step();
}

void DbDatabase::remoteCreateTable(const DbTableDef &def, bool ifNotExists)
{
    // A memory table of a server database is the program's own, as the
    // memory tables of a local one are.
    if (def.inMemory)
        return memoryDatabase(m_session)->createTable(def, ifNotExists);
    const QString bare = DbDialect::stripMemoryPrefix(def.name);
    if (remoteTableExists(bare)) {
        if (ifNotExists)
            return;
        throw EEngineError(EngineErrors::KeyViol, QStringLiteral("テーブル %1 は既に存在します").arg(bare));
    }
    const DbPgDialect &dialect = DbPgDialect::instance();
    const QStringList statements = dialect.createTableStatements(def);
    DbConnection &c = *m_connection;
    c.inOwnTransaction(QStringLiteral("BEGIN"), [&] {
        for (const QString &statement : statements)
            c.exec(statement);
        if (!def.primaryKey.isEmpty()) {
            DbStatement keyRow(c, QStringLiteral("INSERT INTO engine.indexes VALUES(?, 'engine_key', ?)"));
            keyRow.bindAll({lowerName(bare), def.primaryKey.join(QLatin1Char(';'))});
            keyRow.step();
        }
        DbStatement field(c, QStringLiteral("INSERT INTO engine.fields VALUES(?,?,?,?,?)"));
        for (int i = 0; i < def.fields.size(); ++i) {
            const DbFieldDef &f = def.fields.at(i);
            QString dflt = dialect.storedDefault(f).trimmed();
            if (dflt.startsWith(QLatin1String("DEFAULT ")))
                dflt = dflt.mid(8).trimmed();
            field.reset();
            field.bindAll({lowerName(bare), i, f.name, DbDialect::columnType(f), dflt.isEmpty() ? QVariant() : dflt});
            field.step();
        }
        remoteSetCatalogue(def);
        for (const DbIndexDef &index : def.indexes)
            remoteCreateIndex(bare, index, true);
    });
    c.server()->forgetDeclarations();
    noteUnknownChanges();
}

void DbDatabase::remoteCreateIndex(const QString &bare, const DbIndexDef &index, bool ifNotExists)
{
    m_connection->exec(DbPgDialect::instance().createIndexStatement(bare, index, ifNotExists));
    DbStatement row(*m_connection,
        QStringLiteral("INSERT INTO engine.indexes VALUES(?,?,?) ON CONFLICT (tbl, name) DO NOTHING"));
    row.bindAll({lowerName(bare), index.name, index.fields.join(QLatin1Char(';'))});
    row.step();
}

void DbDatabase::remoteDropTable(const QString &bare)
{
    DbConnection &c = *m_connection;
    c.inOwnTransaction(QStringLiteral("BEGIN"), [&] {
        c.exec(QStringLiteral("DROP VIEW IF EXISTS public.%1").arg(ident(bare)));
        c.exec(QStringLiteral("DROP TABLE IF EXISTS engine.%1").arg(ident(bare)));
        c.exec(QStringLiteral("DROP FUNCTION IF EXISTS engine.%1()").arg(ident(bare + QStringLiteral("__rules"))));
        for (const QString &table : {QStringLiteral("catalog"), QStringLiteral("fields"), QStringLiteral("indexes")}) {
            DbStatement st(c, QStringLiteral("DELETE FROM engine.%1 WHERE tbl=?").arg(table));
            st.bind(1, lowerName(bare));
            st.step();
        }
    });
    c.server()->forgetDeclarations();
}

bool DbDatabase::remoteDropIndex(const QString &bare, const QString &indexName)
{
    DbStatement row(*m_connection, QStringLiteral("DELETE FROM engine.indexes WHERE tbl=? AND lower(name)=lower(?)"));
    row.bindAll({lowerName(bare), indexName});
    row.step();
    if (m_connection->changes() == 0)
        return false;
    m_connection->exec(
        QStringLiteral("DROP INDEX IF EXISTS engine.%1").arg(ident(bare + QStringLiteral("__") + indexName)));
    return true;
}

void DbDatabase::remoteRenameTable(const QString &from, const QString &to)
{
    const DbTableDef def = remoteTableDef(from);
    DbConnection &c = *m_connection;
    allOrNothing(c, [&] {
        if (lowerName(from) != lowerName(to)) {
            // The view, the base table and its indexes move under the new
            // name (record ids, rows and key stay); the rules trigger names
            // the base table in its body and is made anew.
            c.exec(QStringLiteral("ALTER VIEW public.%1 RENAME TO %2").arg(ident(from), ident(to)));
            c.exec(QStringLiteral("ALTER TABLE engine.%1 RENAME TO %2").arg(ident(from), ident(to)));
            QStringList indexes {QStringLiteral("engine_id")};
            if (!def.primaryKey.isEmpty())
                indexes << QStringLiteral("engine_key");
            for (const DbIndexDef &index : def.indexes)
                indexes << index.name;
            for (const QString &index : std::as_const(indexes))
                c.exec(QStringLiteral("ALTER INDEX IF EXISTS engine.%1 RENAME TO %2")
                           .arg(ident(from + QStringLiteral("__") + index), ident(to + QStringLiteral("__") + index)));
            c.exec(QStringLiteral("DROP FUNCTION IF EXISTS engine.%1() CASCADE")
                       .arg(ident(from + QStringLiteral("__rules"))));
            createRules(c, to, def);
            for (const QString &table : {QStringLiteral("catalog"), QStringLiteral("fields"), QStringLiteral("indexes")}) {
                DbStatement st(c, QStringLiteral("UPDATE engine.%1 SET tbl=? WHERE tbl=?").arg(table));
                st.bindAll({lowerName(to), lowerName(from)});
                st.step();
            }
        }
        DbStatement name(c, QStringLiteral("UPDATE engine.catalog SET name=? WHERE tbl=?"));
        name.bindAll({to, lowerName(to)});
        name.step();
    });
    c.server()->forgetDeclarations();
}

void DbDatabase::remoteAlterTable(const DbTableDef &stored, const DbTableDef &target, bool keyChanges)
{
    // The key is an index beside the record id here: another key is another
    // index, made from the rows where they are (a key they break: 9729).
    const QString bare = stored.name;
    DbConnection &c = *m_connection;
    allOrNothing(c, [&] {
        if (keyChanges) {
            c.exec(QStringLiteral("DROP INDEX IF EXISTS engine.%1").arg(ident(bare + QStringLiteral("__engine_key"))));
            DbStatement row(c, QStringLiteral("DELETE FROM engine.indexes WHERE tbl=? AND name='engine_key'"));
            row.bind(1, lowerName(bare));
            row.step();
            if (!target.primaryKey.isEmpty()) {
                DbTableDef keyed = stored;
                keyed.primaryKey = target.primaryKey;
                createKey(c, bare, keyed);
            }
        }
        for (const DbIndexDef &have : stored.indexes) {
            bool keep = false;
            for (const DbIndexDef &want : target.indexes)
                keep = keep
                    || (have.name.compare(want.name, Qt::CaseInsensitive) == 0
                        && have.fields.join(QLatin1Char(';')).compare(want.fields.join(QLatin1Char(';')),
                               Qt::CaseInsensitive)
                            == 0);
            if (!keep)
                remoteDropIndex(bare, have.name);
        }
        for (const DbIndexDef &want : target.indexes)
            remoteCreateIndex(bare, want, true);
        DbTableDef catalogue = stored;
        catalogue.userMajorVersion = target.userMajorVersion;
        catalogue.userMinorVersion = target.userMinorVersion;
        if (!target.description.isEmpty())
            catalogue.description = target.description;
        catalogue.password = target.password;
        remoteSetCatalogue(catalogue);
    });
}

QString DbDatabase::remoteLiveTable(DbStatement &select) const
{
    DbPgStatement &st = *select.server();
    const int count = st.columnCount();
    unsigned table = 0;
    for (int c = 0; c < count; ++c) {
        const unsigned t = st.columnTable(c);
        if (t == 0 || (table != 0 && t != table))
            return QString();
        table = t;
    }
    if (table == 0)
        return QString();
    DbStatement name(*m_connection,
        QStringLiteral("SELECT k.name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "JOIN engine.catalog k ON k.tbl = c.relname WHERE c.oid = ? AND n.nspname = 'public'"));
    name.bind(1, qint64(table));
    return name.step() ? name.column(0).toString() : QString();
}

void DbDatabase::remoteSelectInto(
    const QString &target, DbStatement &select, const QString &selectText, const QVariantList &values)
{
    DbPgStatement &st = *select.server();
    if (DbDatabase *memory = memoryFor(target)) {
        // Into a memory table: the rows are read first, so a SELECT that
        // fails leaves the old table in place (and their result tells the
        // columns: no round trip of its own for them).
        st.execute();
        DbTableDef def;
        def.name = DbDialect::stripMemoryPrefix(target);
        def.inMemory = true;
        QStringList names;
        for (int c = 0; c < st.columnCount(); ++c) {
            def.fields << DbDialect::fieldFromDeclaredType(st.columnName(c), st.columnStoreType(c));
            if (def.fields.last().type == DbFieldType::AutoInc)
                def.fields.last().type = DbFieldType::Integer;
            names << DbDialect::quoteIdentifier(def.fields.last().name);
        }
        // Texts that repeat down a column (codes, names) are read once.
        QVariantList values;
        DbTextCells texts;
        QVariant cell;
        const int width = int(def.fields.size());
        while (st.step()) {
            for (int c = 0; c < width; ++c) {
                st.storeColumn(c, cell, &texts);
                values << cell;
            }
        }
        memory->dropTable(target, true);
        memory->createTable(def, false);
        memory->writeMemoryRows(def.name, names, values);
        return;
    }
    DbTableDef def;
    def.name = target;
    QStringList names;
    for (int c = 0; c < st.columnCount(); ++c) {
        def.fields << DbDialect::fieldFromDeclaredType(st.columnName(c), st.columnStoreType(c));
        if (def.fields.last().type == DbFieldType::AutoInc)
            def.fields.last().type = DbFieldType::Integer; // the copy keeps the numbers
        names << ident(def.fields.last().name);
    }
    // All or nothing: a SELECT that fails leaves the old table in place.
    DbConnection &c = *m_connection;
    const bool own = !c.inTransaction();
    c.exec(own ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT engine_into"));
    try {
        if (remoteTableExists(target))
            remoteDropTable(target);
        remoteCreateTable(def, false);
        DbStatement fill(c,
            QStringLiteral("INSERT INTO public.%1(%2) %3").arg(ident(target), names.join(QLatin1Char(',')), selectText));
        fill.bindAll(values);
        fill.step();
        c.exec(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT engine_into"));
    } catch (...) {
        try {
            c.exec(own ? QStringLiteral("ROLLBACK")
                       : QStringLiteral("ROLLBACK TO SAVEPOINT engine_into; RELEASE SAVEPOINT engine_into"));
        } catch (...) {
        }
        c.server()->forgetDeclarations();
        throw;
    }
    noteUnknownChanges();
}

void DbDatabase::writeMemoryRows(const QString &bare, const QStringList &columns, const QVariantList &values)
{
    const int width = int(columns.size());
    if (width == 0)
        return;
    const int rows = int(values.size()) / width;
    std::optional<DbTransaction> transaction;
    if (!inTransaction())
        transaction.emplace(*this);
    // Many rows to a statement: a statement's own work, done once for each
    // of thousands of rows, took longer than writing them.
    const int perStatement = qBound(1, 999 / width, 100);
    const QString oneRow
        = QLatin1Char('(') + QStringList(width, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const auto insertOf = [&](int count) {
        return std::make_unique<DbStatement>(*connection(),
            QStringLiteral("INSERT INTO memory.%1(%2) VALUES%3")
                .arg(DbDialect::quoteIdentifier(bare), columns.join(QLatin1Char(',')),
                    QStringList(count, oneRow).join(QLatin1Char(','))));
    };
    std::unique_ptr<DbStatement> full;
    for (int r = 0; r < rows; r += perStatement) {
        const int count = std::min(perStatement, rows - r);
        std::unique_ptr<DbStatement> rest;
        if (count == perStatement && !full)
            full = insertOf(count);
        DbStatement &write = count == perStatement ? *full : *(rest = insertOf(count));
        write.reset();
        for (int i = 0; i < count * width; ++i)
            write.bind(i + 1, values.at(qsizetype(r) * width + i));
        write.step();
    }
    if (transaction)
        transaction->commit(false);
    noteUnknownChanges();
}

DbDatabase *DbDatabase::memoryFor(const QString &tableName) const
{
    if (!m_remote)
        return nullptr;
    bool inMemory = false;
    DbDialect::stripMemoryPrefix(tableName, &inMemory);
    return inMemory ? memoryDatabase(m_session) : nullptr;
}

void DbDatabase::remoteCopyMemoryIn(const QString &bare)
{
    const QString name = QStringLiteral("\\MEMORY\\") + bare;
    DbDatabase *memory = memoryDatabase(m_session);
    remoteDropMemoryCopy(bare);
    if (!memory->tableExists(name))
        return; // the statement says so itself
    const DbTableDef def = memory->tableDef(name);
    QStringList columns, names, marks;
    for (const DbFieldDef &f : def.fields) {
        columns << ident(f.name) + QLatin1Char(' ') + serverType(f);
        names << DbDialect::quoteIdentifier(f.name);
        marks << QStringLiteral("?");
        m_connection->server()->noteDeclaredName(f.name);
    }
    m_connection->exec(QStringLiteral("CREATE TEMP TABLE %1(%2)").arg(ident(bare), columns.join(QLatin1Char(','))));
    DbStatement read(*memory->connection(), QStringLiteral("SELECT %1 FROM memory.%2")
                                                .arg(names.join(QLatin1Char(',')), DbDialect::quoteIdentifier(def.name)));
    // The rows go in blocks, many rows a statement: one round trip to the
    // server a block rather than one a row.
    const int width = int(def.fields.size());
    if (width == 0)
        return;
    const int perBlock = std::clamp(30000 / width, 1, 500);
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    auto insertOf = [&](int rows) {
        return QStringLiteral("INSERT INTO pg_temp.%1(%2) VALUES%3")
            .arg(ident(bare), names.join(QLatin1Char(',')), QStringList(rows, row).join(QLatin1Char(',')));
    };
    std::unique_ptr<DbStatement> fullBlock;
    QVariantList values;
    auto flush = [&] {
        const int rows = int(values.size()) / width;
        if (rows == 0)
            return;
        std::unique_ptr<DbStatement> last;
        if (rows < perBlock)
            last = std::make_unique<DbStatement>(*m_connection, insertOf(rows));
        else if (!fullBlock)
            fullBlock = std::make_unique<DbStatement>(*m_connection, insertOf(perBlock));
        DbStatement &write = last ? *last : *fullBlock;
        write.reset();
        write.bindAll(values);
        write.step();
        values.clear();
    };
    while (read.step()) {
        for (int c = 0; c < width; ++c)
            values << read.column(c);
        if (values.size() == qsizetype(perBlock) * width)
            flush();
    }
    flush();
}

void DbDatabase::remoteCopyMemoryOut(const QString &bare)
{
    const QString name = QStringLiteral("\\MEMORY\\") + bare;
    DbDatabase *memory = memoryDatabase(m_session);
    if (!memory->tableExists(name))
        return;
    const DbTableDef def = memory->tableDef(name);
    QStringList names, marks;
    for (const DbFieldDef &f : def.fields) {
        names << DbDialect::quoteIdentifier(f.name);
        marks << QStringLiteral("?");
    }
    DbConnection &local = *memory->connection();
    DbStatement read(*m_connection,
        QStringLiteral("SELECT %1 FROM pg_temp.%2").arg(names.join(QLatin1Char(',')), ident(bare)));
    DbTransaction transaction(*memory);
    local.exec(QStringLiteral("DELETE FROM memory.%1").arg(DbDialect::quoteIdentifier(def.name)));
    DbStatement write(local, QStringLiteral("INSERT INTO memory.%1(%2) VALUES(%3)")
                                 .arg(DbDialect::quoteIdentifier(def.name), names.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(','))));
    while (read.step()) {
        write.reset();
        // Written past the storage rules on the server: they hold here.
        for (int c = 0; c < def.fields.size(); ++c)
            write.bind(c + 1, DbField::toStorage(def.fields.at(c), read.column(c)));
        write.step();
    }
    transaction.commit();
    memory->noteUnknownChanges();
}

void DbDatabase::remoteDropMemoryCopy(const QString &bare)
{
    m_connection->exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.%1").arg(ident(bare)));
}

bool DbDatabase::remoteUpkeep()
{
    if (m_remote)
        return true;
    if (m_connection || isMemory() || !m_session || m_session->sessionType() != DbSession::SessionType::Remote)
        return false;
    open();
    return true;
}

bool DbDatabase::remoteVerifyTable(const QString &tableName, bool repair)
{
    const QString bare = DbDialect::stripMemoryPrefix(tableName);
    if (!remoteTableExists(bare))
        throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブル %1 が存在しません").arg(tableName));
    DbConnection &c = *m_connection;
    if (repair) {
        if (c.inTransaction())
            throw EDatabaseError(QStringLiteral("トランザクション中は修復できません"));
        // Its indexes made anew from the rows; another user's lock on the
        // table is waited for briefly only (11013).
        c.exec(QStringLiteral("SET lock_timeout = '100ms'"));
        auto restore = qScopeGuard([&] { c.exec(QStringLiteral("SET lock_timeout = '5s'")); });
        c.exec(QStringLiteral("REINDEX TABLE engine.%1").arg(ident(bare)));
        noteUnknownChanges();
    }
    // Every row is read whole: a damaged page fails here.
    try {
        m_connection->server()->rows(
            QStringLiteral("SELECT count(*) FROM (SELECT * FROM engine.%1) AS r").arg(ident(bare)));
    } catch (const EEngineError &e) {
        if (e.errorCode() == EngineErrors::TableInUse || e.errorCode() == EngineErrors::ConnectFailed)
            throw;
        return false;
    }
    return true;
}

void DbDatabase::remoteRunAlone(const std::function<void()> &work)
{
    // Only while nobody else uses the database: this client holds it
    // alone beside its own shared hold for the time of the work.
    DbPgConnection &server = *m_connection->server();
    // A connection lost meanwhile is made anew holding the database alone
    // again (resumeOnServer), or the run fails: it never goes on beside
    // another PC.
    if (!tryHoldAlone(server))
        refuseInUse(remoteOtherUsers());
    m_holdsAlone = true;
    auto giveBack = qScopeGuard([&] {
        m_holdsAlone = false;
        try {
            server.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(QLatin1String(inUseKey)));
        } catch (const EEngineError &) {
            // Lost with its connection; a fresh one holds the database in
            // use only.
        }
    });
    work();
}

QStringList DbDatabase::remoteOtherUsers()
{
    // The other connections that hold the in-use lock, by the PC name each
    // gave in its application name (its address when it gave none).
    const qint64 key = QByteArray(inUseKey).toLongLong();
    const auto rows = m_connection->server()->rows(
        QStringLiteral("SELECT a.application_name, COALESCE(a.client_hostname, host(a.client_addr), '') "
                       "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                       "WHERE l.locktype = 'advisory' AND l.classid = %1 AND l.objid = %2 AND l.objsubid = 1 "
                       "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                       "AND l.granted AND l.pid <> pg_backend_pid() ORDER BY a.backend_start")
            .arg(key >> 32)
            .arg(key & 0xffffffff));
    QStringList pcs;
    for (const QStringList &row : rows) {
        const QString app = row.value(0);
        pcs << (app.startsWith(DbPgConnection::applicationName + QLatin1Char(' '))
                ? app.mid(DbPgConnection::applicationName.size() + 1)
                : row.value(1));
    }
    return pcs;
}

void DbDatabase::remoteEnsureRowCheck(const QString &bare, const QString &name, const QString &refusal,
    const QString &source, const QStringList &checked, const QString &held)
{
    DbPgConnection &server = *m_connection->server();
    QStringList changed;
    for (const QString &column : checked)
        changed << QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(ident(column));
    const QString base = lowerName(bare + QStringLiteral("__check_") + name);
    const QString function = QStringLiteral("engine.") + ident(base);
    const QString table = QStringLiteral("engine.") + ident(bare);
    // The row's own rules (engine_rules) run first: the check sees the
    // values as they are stored. The held rows are share-locked first: a
    // transaction changing one is waited for, and the next statement reads
    // what it committed (READ COMMITTED takes a new snapshot per statement);
    // one that changes one later waits for this writer's commit.
    const QString hold = held.isEmpty() ? QString() : QStringLiteral("PERFORM 1 FROM %1 FOR SHARE; ").arg(held);
    const QString body = QStringLiteral(" DECLARE refusal text; BEGIN IF TG_OP = 'UPDATE' AND NOT (%1) THEN RETURN "
                                        "NEW; END IF; %5SELECT %2 INTO refusal FROM %3 LIMIT 1; IF refusal IS NOT "
                                        "NULL THEN RAISE EXCEPTION USING ERRCODE = '%4', MESSAGE = refusal; END IF; "
                                        "RETURN NEW; END ")
                             .arg(changed.join(QStringLiteral(" OR ")), refusal, source,
                                 QLatin1String(DbPgConnection::rowRefusedState), hold);
    const auto current = [&] {
        return server
                   .rows(QStringLiteral("SELECT p.prosrc = $2 AND EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgname = "
                                        "$1 AND t.tgfoid = p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                        "p.pronamespace WHERE n.nspname = 'engine' AND p.proname = $1"),
                       {base, body})
                   .value(0)
                   .value(0)
            == QLatin1String("t");
    };
    if (current())
        return;
    allOrNothing(*m_connection, [&] {
        server.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))").arg(base));
        if (current())
            return;
        server.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET search_path "
                                   "= public, pg_temp AS $engine$%2$engine$")
                        .arg(function, body));
        server.exec(QStringLiteral("CREATE OR REPLACE TRIGGER %1 BEFORE INSERT OR UPDATE ON %2 FOR EACH ROW EXECUTE "
                                   "FUNCTION %3()")
                        .arg(ident(base), table, function));
    });
}
