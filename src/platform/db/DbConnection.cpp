/*
 * Runs SQL behind one interface on either an SQLite handle or a server connection; methods that
 * support both test for the server first. On the SQLite side a connection opens the handle and
 * adds its own SQL functions, then a statement is compiled, bound, stepped and read column by
 * column, and has to be reset before it is bound again. Result codes other than success end in
 * failWith(), which turns them into typed exceptions. Two pieces of state act across calls: a
 * process-wide flag that bars database work during a progress callback, and the list a
 * WriteCollector lends the connection to record which tables a statement writes. Repeated column
 * values can be shared between rows through DbTextCells.
 */
#include "platform/db/DbConnection.h"

#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbTypes.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Numbers, blobs and NULL count as length 0; only real text is measured, in CP932 bytes rather
// than characters.
void cp932LengthFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The text is fetched before its byte count: sqlite3_value_text() may convert the value to
    // UTF-8, and the count has to be that of the converted form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(ctx, Codec::cp932Length(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))));
}

// 1 when a text breaks the storage rules: empty, or longer than its size.
void textNeedsFixFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int(ctx, dbTextBreaksRule(text, bytes, sqlite3_value_int(argv[1])) ? 1 : 0);
}

// Repairs what textNeedsFixFunction() reports: cuts a text to its size in CP932 bytes and turns an
// empty one into NULL. A size of 0 or less means no limit, and values that are not text pass
// through unchanged.
void textFixFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    QString value = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    const int size = sqlite3_value_int(argv[1]);
    if (size > 0)
        value = Codec::cutCp932(value, size);
    // Tested after the cut, so a text of which nothing remains becomes NULL as well.
    if (value.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the array is
    // destroyed when this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Case folding of Locate without case: the same for tables (in SQL) and
// query results (in memory), full-width letters included.
void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void ifFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL counts as false, and a text counts by its leading number: '2x' is true, 'abc' converts
    // to 0 and is false. Unlike CASE, both result arguments have already been evaluated when this
    // runs.
    const bool condition = sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0.0;
    sqlite3_result_value(ctx, condition ? argv[1] : argv[2]);
}

void todayFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray text = DbDialect::dateText(Clock::today()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void nowFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray text = DbDialect::timestampText(Clock::now()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Compares the UTF-8 bytes in place, by explicit length, since SQLite does not promise a
// terminating zero here. When ICU reports an error the byte lengths decide: 3 against 5 gives -1.
int jaCompare(void *collator, int len1, const void *s1, int len2, const void *s2)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator *>(collator), static_cast<const char *>(s1), len1,
        static_cast<const char *>(s2), len2, &status);
    if (U_FAILURE(status))
        return len1 == len2 ? 0 : (len1 < len2 ? -1 : 1);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// SQLite calls this when the collation is dropped, at the latest when the connection closes; from
// registration on it owns the collator.
void jaDestroy(void *collator)
{
    ucol_close(static_cast<UCollator *>(collator));
}

// A check of the database (DbDatabase::ensureRowCheck) refusing a row: the
// statement fails with the text given.
void refuseFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_error(ctx, text ? text : "", -1);
    // Has to follow sqlite3_result_error(), which sets the code back to plain SQLITE_ERROR. The
    // code set here is what failWith() recognises as a refused row, with the text as the whole
    // message.
    sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
}

void registerFunctions(sqlite3 *db)
{
    // Deterministic promises the same result for the same arguments, so SQLite may compute a call
    // once and reuse it. The two clock functions cannot promise that and are registered without
    // the flag.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "cp932len", 1, flags, nullptr, cp932LengthFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_text_bad", 2, flags, nullptr, textNeedsFixFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_text_fix", 2, flags, nullptr, textFixFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_fold", 1, flags, nullptr, foldFunction, nullptr, nullptr);
    sqlite3_create_function(db, "IF", 3, flags, nullptr, ifFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_today", 0, SQLITE_UTF8, nullptr, todayFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr);
    sqlite3_create_function(db, "engine_refuse", 1, SQLITE_UTF8, nullptr, refuseFunction, nullptr, nullptr);
    // The Japanese collation is made when a statement first names it: few
    // connections ever sort by reading, and its tables take a while to load.
    sqlite3_collation_needed(db, nullptr, [](void *, sqlite3 *needing, int, const char *name) {
        // Any other unknown name is left unregistered, and SQLite then fails the statement for
        // want of the collation. The same happens to "ja" when ICU cannot open its collator.
        if (sqlite3_stricmp(name, "ja") != 0)
            return;
        UErrorCode status = U_ZERO_ERROR;
        UCollator *collator = ucol_open("ja", &status);
        if (U_SUCCESS(status))
            sqlite3_create_collation_v2(needing, "ja", SQLITE_UTF8, collator, jaCompare, jaDestroy);
    });
}

} // namespace

void dbRegisterFunctions(sqlite3 *db)
{
    registerFunctions(db);
}

// An empty text breaks the rule whatever the size; a size of 0 or less sets no upper limit.
bool dbTextBreaksRule(const char *utf8, int bytes, int size)
{
    if (bytes == 0)
        return true;
    // UTF-8 never takes fewer bytes than CP932, so short texts are fine.
    if (size <= 0 || bytes <= size)
        return false;
    // With size 10, five kana take 15 bytes in UTF-8 and so get here, but only 10 in CP932, which
    // fits; six take 12 and break the rule. A text of 9 UTF-8 bytes was already accepted above
    // without being decoded.
    return Codec::cp932Length(QString::fromUtf8(utf8, bytes)) > size;
}

namespace {
// One flag for the whole process, not one per connection: while it is set, exec(), compiling a
// statement and step() throw on every connection. Binding, resetting and reading columns do not
// test it.
bool progressCallbackRunning = false;
void refuseInsideCallback()
{
    if (progressCallbackRunning)
        throw EEngineError(
            EngineErrors::EngineFailure, QStringLiteral("問い合わせの進行中はデータベースを操作できません"));
}
} // namespace

namespace DbEngine {
bool insideProgressCallback()
{
    return progressCallbackRunning;
}
// The flag is not a counter: a single call with false lifts the ban, however many calls set it. A
// caller that may be nested has to put back the value insideProgressCallback() gave before.
void setInsideProgressCallback(bool inside)
{
    progressCallbackRunning = inside;
}
} // namespace DbEngine

// In SQLite's memdb file system a name that starts with a slash is shared by all connections of
// the process. Its content lasts as long as at least one connection to it is open.
QByteArray DbConnection::memoryUri()
{
    return QByteArrayLiteral("file:/berotrim-memory?vfs=memdb");
}

// Tells whether the collected writes to this table can touch a text column the rule covers.
// Without a rule the answer is no.
bool DbWriteTargets::Target::writesTextsOf(const DbTextRule *textRule) const
{
    if (!textRule)
        return false;
    // An INSERT gives a value to every column, if only the default, so its column list does not
    // matter.
    if (inserts)
        return true;
    // Names are compared without regard to ASCII case: an update of "name" matches a rule for
    // "NAME".
    for (const QByteArray &column : updatedColumns)
        for (const QByteArray &name : textRule->names)
            if (qstricmp(column.constData(), name.constData()) == 0)
                return true;
    return false;
}

// An empty path opens a private in-memory database, ":keeper:" the shared one, and anything else a
// file, which is created if missing.
DbConnection::DbConnection(const QString &path, int busyTimeout)
{
    // The shared in-memory database is reached as schema "memory"; its keeper
    // holds it as main.
    const QByteArray name = path == QLatin1String(":keeper:") ? memoryUri()
        : path.isEmpty()                                      ? QByteArrayLiteral(":memory:")
                                                              : path.toUtf8();
    // A connection is only ever used by the thread that opened it: no lock
    // around every call into it (they are most of a row's cost otherwise).
    const int rc = sqlite3_open_v2(name.constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails. The message has to be read from
    // it before it is closed, and closing is still required.
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw EEngineError(
            EngineErrors::EngineFailure, QStringLiteral("データベースを開けません: %1 (%2)").arg(path, message));
    }
    // Makes SQLite return the detailed codes failWith() looks for first: a duplicate key then
    // comes back as 2067 (SQLITE_CONSTRAINT_UNIQUE) instead of the general 19, which would be
    // reported as an invalid value.
    sqlite3_extended_result_codes(m_db, 1);
    // Milliseconds SQLite keeps retrying on a lock before it gives up with SQLITE_BUSY, which
    // failWith() reports as TableInUse.
    sqlite3_busy_timeout(m_db, busyTimeout);
    registerFunctions(m_db);
    // Set once for good: setting it later makes SQLite compile every
    // statement of the connection again.
    sqlite3_set_authorizer(m_db, &DbConnection::authorize, this);
    // exec() can throw, and the destructor does not run for an object whose constructor throws, so
    // the handle has to be closed in the handler. As exec() refuses work inside a progress
    // callback, opening an SQLite connection there fails too.
    try {
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // A table made anew under another name and renamed (an alteration)
        // takes its own triggers with it and is not held up by the checks of
        // other tables that name it (ensureRowCheck) while it is away.
        exec(QStringLiteral("PRAGMA legacy_alter_table=ON"));
        // The keeper has the shared database as its main one and therefore does not attach it a
        // second time.
        if (path != QLatin1String(":keeper:")) {
            if (!path.isEmpty())
                exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            // ATTACH accepts the URI form because the handle was opened with SQLITE_OPEN_URI.
            exec(QStringLiteral("ATTACH '%1' AS memory").arg(QString::fromUtf8(memoryUri())));
        }
    } catch (...) {
        // (another connection's lock outlasted the wait): no handle is left open
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

DbConnection::DbConnection(std::unique_ptr<DbPgConnection> server) : m_server(std::move(server)) { }

DbConnection::~DbConnection()
{
    // With sqlite3_close_v2() the handle lives on until its last statement is finalized. A
    // DbStatement that outlives the connection can therefore still be destroyed, but not stepped
    // or bound, because its pointer to the connection is used to report errors.
    if (m_db)
        sqlite3_close_v2(m_db);
}

// SQLite calls this while it compiles a statement, not while it runs it: once per table inserted
// into and once per column updated, including writes made by triggers the statement fires. It only
// records and never denies. For example, UPDATE t SET a=1, b=2 leads to two calls and one target
// with the columns a and b.
int DbConnection::authorize(void *context, int action, const char *a, const char *b, const char *schema, const char *)
{
    auto *self = static_cast<DbConnection *>(context);
    // For these two actions the first name is the table and the second, for an update, the column.
    // Nothing is recorded unless a WriteCollector is alive; deletes are not recorded at all.
    if (!self->m_writeTargets || (action != SQLITE_INSERT && action != SQLITE_UPDATE) || !a || !schema)
        return SQLITE_OK;
    // Creating a table is reported as an insert into SQLite's own schema table, which is no write
    // to user data; tables named engine_ are passed over in the same way.
    if (qstrnicmp(a, "sqlite_", 7) == 0 || qstrnicmp(a, "engine_", 7) == 0)
        return SQLITE_OK;
    QList<DbWriteTargets::Target> &targets = self->m_writeTargets->targets;
    auto it = std::find_if(targets.begin(), targets.end(),
        [&](const DbWriteTargets::Target &t) { return t.table == a && t.schema == schema; });
    if (it == targets.end()) {
        DbWriteTargets::Target target;
        target.schema = schema;
        target.table = a;
        it = targets.insert(targets.end(), target);
    }
    if (action == SQLITE_INSERT)
        it->inserts = true;
    else if (b && !it->updatedColumns.contains(b))
        it->updatedColumns.append(QByteArray(b));
    return SQLITE_OK;
}

DbConnection::WriteCollector::WriteCollector(DbConnection &connection, DbWriteTargets &targets)
    : m_connection(connection), m_previous(connection.m_writeTargets)
{
    // The previous list was saved in the initialiser, before this line replaces it. An inner
    // collector thus takes over from an outer one and gives the connection back when destroyed, so
    // collectors have to end in reverse order of creation, and the list has to outlive its
    // collector.
    m_connection.m_writeTargets = &targets;
}

DbConnection::WriteCollector::~WriteCollector()
{
    m_connection.m_writeTargets = m_previous;
}

// On SQLite the text may hold several statements. They run in order up to the first that fails,
// those before it stay in effect unless a transaction is rolled back, and result rows are dropped.
void DbConnection::exec(const QString &sql)
{
    refuseInsideCallback();
    if (m_server) {
        m_server->exec(QString::fromUtf8(DbDialect::server().translate(sql).text));
        return;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The separate copy of the message is not needed, since fail() reads it from the handle;
    // freeing a null pointer does nothing.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

qint64 DbConnection::lastInsertRowid() const
{
    if (m_server)
        return m_server->lastInsertedId();
    return sqlite3_last_insert_rowid(m_db);
}

int DbConnection::changes() const
{
    if (m_server)
        return m_server->lastChanges();
    // Counts the rows changed directly by the latest INSERT, UPDATE or DELETE; rows changed by
    // triggers are not included.
    return sqlite3_changes(m_db);
}

bool DbConnection::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    // SQLite is asked each time instead of a flag being kept here, because some errors, such as a
    // full disk, can make it roll back a transaction by itself.
    return !sqlite3_get_autocommit(m_db);
}

void DbConnection::fail(int rc, const QString &context) const
{
    failWith(m_db, rc, context);
}

// Throws on every path, which callers such as step() rely on. It has to be called before any
// further work on the handle, as the message comes from the latest failure there. Without a
// handle, the general text for the code is used.
void DbConnection::failWith(sqlite3 *db, int rc, const QString &context)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString where = context.isEmpty() ? QString() : QStringLiteral("\n") + context.left(300);
    // Compares whole extended codes, so it has to come before the switch on the low byte: 2067 &
    // 0xff is 19, and a duplicate key would look like any other constraint there.
    switch (rc) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        throw EEngineError(EngineErrors::KeyViol, QStringLiteral("キーが重複しています (%1)").arg(detail));
    case SQLITE_CONSTRAINT_FUNCTION:
        // The message is passed on bare, since it is the text the check itself gave to
        // engine_refuse.
        throw EEngineError(EngineErrors::RowRefused, detail);
    case SQLITE_INTERRUPT:
        throw EEngineError(EngineErrors::OperationAborted, QStringLiteral("処理が中断されました"));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw EEngineError(
            EngineErrors::InvalidFile, QStringLiteral("データベースファイルが不正か壊れています (%1)").arg(detail));
    default:
        break;
    }
    // The disk refused: a file error, told with the file and its cause, not
    // as a fault of the database.
    if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR) {
        const int error = db ? sqlite3_system_errno(db) : 0;
        // A full disk is always a file error, with ENOSPC standing in when the system left no
        // error number. An I/O error without a number goes on to the last switch and becomes a
        // general EngineFailure.
        if (error != 0 || (rc & 0xff) == SQLITE_FULL) {
            const bool reading = rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
            const QString file = db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) : QString();
            throw EInOutError(error != 0 ? error : ENOSPC,
                (reading ? QStringLiteral("ファイル %1 を読めません。")
                         : QStringLiteral("ファイル %1 に書き込めません。"))
                    .arg(file),
                reading ? EInOutError::Access::Read : EInOutError::Access::Write);
        }
    }
    // The low byte holds the primary code, so variants fall under their family:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EEngineError(
            EngineErrors::TableInUse, QStringLiteral("データベースは他のユーザーが使用中です (%1)").arg(detail));
    case SQLITE_ERROR:
        // SQLite uses the same code for a missing table and for a syntax error; only the wording
        // of the message tells them apart.
        if (detail.startsWith(QLatin1String("no such table")))
            throw EEngineError(EngineErrors::TableNotFound, QStringLiteral("テーブルが存在しません (%1)").arg(detail));
        throw EEngineError(EngineErrors::SqlParse, QStringLiteral("SQL parsing error: %1%2").arg(detail, where));
    // What remains here are the constraints not handled above, such as NOT NULL (1299 & 0xff is
    // 19), along with wrong types and parameter numbers out of range.
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        throw EEngineError(EngineErrors::RequiredValue, QStringLiteral("値が不正です (%1)").arg(detail));
    default:
        throw EEngineError(EngineErrors::EngineFailure, QStringLiteral("データベースエラー: %1").arg(detail));
    }
}

// Reduces a value to one of the five forms that are stored: invalid for NULL, qint64, double, text
// or byte array. Empty texts and invalid dates become NULL, in line with the rule that no stored
// text is empty. bindConverted() relies on getting nothing else.
QVariant dbStorageOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(DbDialect::dateText(d)) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? QVariant(DbDialect::timestampText(t)) : QVariant();
    }
    // A byte array is kept even when it is empty, unlike a text.
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QString: {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    // Other types are stored by their text form; one that yields no text becomes NULL.
    default: {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    }
}

// Keeps a pointer to the connection, which has to outlive any use of the statement. On SQLite only
// the first statement of the text is compiled, as no pointer to the rest is asked for.
DbStatement::DbStatement(DbConnection &connection, const QString &sql) : m_connection(&connection)
{
    refuseInsideCallback();
    if (connection.server()) {
        m_server = new DbPgStatement(*connection.server(), sql);
        return;
    }
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(rc, sql);
}

DbStatement::~DbStatement()
{
    delete m_server;
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

namespace {

constexpr int shortTextBytes = 256;

// UTF-8 of a text without surrogates that fits the buffer, as toUtf8()
// writes it; -1 for any other text (which toUtf8() then encodes).
int shortUtf8(const QString &text, char (&out)[shortTextBytes])
{
    // A UTF-16 unit takes at most three bytes here, so 256 / 3 = 85 units need no more than 255.
    // This test is what lets the loop write without checking the buffer's end.
    if (text.size() > shortTextBytes / 3)
        return -1;
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out[n++] = char(u);
        } else if (u < 0x800) {
            out[n++] = char(0xC0 | (u >> 6));
            out[n++] = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate pair needs a four-byte form, and a lone surrogate a replacement
            // character; both are left to toUtf8().
            return -1;
        } else {
            // For U+3042 the three bytes are E3 81 82: the top 4 bits, the middle 6 and the last
            // 6.
            out[n++] = char(0xE0 | (u >> 12));
            out[n++] = char(0x80 | ((u >> 6) & 0x3F));
            out[n++] = char(0x80 | (u & 0x3F));
        }
    }
    return n;
}

} // namespace

// Parameters are numbered from 1. SQLite refuses to bind while a run is under way, so a statement
// that has been stepped has to be reset first.
void DbStatement::bind(int index, const QVariant &raw)
{
    if (m_server) [[unlikely]] {
        m_server->bind(index, raw);
        return;
    }
    // Values already in their stored form (what fields hold) go straight in.
    int rc = SQLITE_OK;
    switch (DbVariant::typeOf(raw)) {
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_stmt, index, raw.data_ptr().get<qlonglong>());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_stmt, index, DbVariant::doubleOf(raw));
        break;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(raw.constData());
        // Has to agree with dbStorageOf(), which also stores an empty text as NULL; this path
        // bypasses it.
        if (text.isEmpty()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            // Keys, codes and short texts are bound for every row: they are
            // encoded on the stack (SQLite copies them) instead of into a
            // new byte array each.
            char buffer[shortTextBytes];
            const int bytes = shortUtf8(text, buffer);
            if (bytes >= 0) {
                rc = sqlite3_bind_text(m_stmt, index, buffer, bytes, SQLITE_TRANSIENT);
            } else {
                const QByteArray utf8 = text.toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(raw.constData());
        // SQLite takes a null pointer as NULL, so an array without data is passed as "" with size
        // 0 to stay an empty blob.
        rc = sqlite3_bind_blob(
            m_stmt, index, bytes.constData() ? bytes.constData() : "", int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        // Dates, booleans, narrower integers and invalid values take this way. bindConverted()
        // reports its own errors, hence the direct return.
        bindConverted(index, dbStorageOf(raw));
        return;
    }
    if (rc != SQLITE_OK)
        m_connection->fail(rc);
}

void DbStatement::bindConverted(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(
                m_stmt, index, bytes.constData() ? bytes.constData() : "", int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Only text is left at this point, because dbStorageOf() gives no other type.
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection->fail(rc);
}

// The first value goes to parameter 1. On SQLite, parameters beyond the list keep what was bound
// before, or NULL if nothing was.
void DbStatement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void DbStatement::bindRow(const QVector<QVariant> &values)
{
    const int count = int(values.size());
    const QVariant *value = values.constData();
    if (m_server) [[unlikely]] {
        for (int i = 0; i < count; ++i)
            m_server->bind(i + 1, value[i]);
        return;
    }
    // Numbers and NULLs, most of a row, straight in; the rest as bind() does.
    for (int i = 0; i < count; ++i) {
        const QVariant &v = value[i];
        int rc;
        switch (DbVariant::typeOf(v)) {
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, i + 1, DbVariant::doubleOf(v));
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.data_ptr().get<qlonglong>());
            break;
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, i + 1);
            break;
        default:
            // bind() throws on failure by itself, so the check below is skipped; rc has no value
            // on this branch.
            bind(i + 1, v);
            continue;
        }
        if (rc != SQLITE_OK) [[unlikely]]
            m_connection->fail(rc);
    }
}

// True means a row is ready to be read, false that the statement has finished; errors are thrown.
bool DbStatement::step()
{
    refuseInsideCallback();
    if (m_server) [[unlikely]]
        return m_server->step();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run, so that the statement gives up its locks and can be bound again. The
    // handle still holds the error message afterwards, for fail() to read.
    sqlite3_reset(m_stmt);
    m_connection->fail(rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
}

// Also sets all parameters back to NULL, so a value left out of the next binding cannot carry over
// from the last run. The result of sqlite3_reset() is ignored because it only repeats the error of
// the latest step.
void DbStatement::reset()
{
    if (m_server) [[unlikely]] {
        m_server->reset(false);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

// For running again with the same values, or with just some of them bound anew.
void DbStatement::resetKeepingBindings()
{
    if (m_server) [[unlikely]] {
        m_server->reset(true);
        return;
    }
    sqlite3_reset(m_stmt);
}

int DbStatement::columnCount() const
{
    if (m_server) [[unlikely]]
        return m_server->columnCount();
    return sqlite3_column_count(m_stmt);
}

// Columns are numbered from 0, while parameters are numbered from 1.
QVariant DbStatement::column(int index) const
{
    if (m_server) [[unlikely]]
        return m_server->column(index);
    // Through the column's value: one look-up of the column instead of two
    // (every column of every row read comes here). Connections are used by
    // one thread only, so the unprotected value is safe to read.
    return storedValue(sqlite3_column_value(m_stmt, index), index, nullptr);
}

QVariant DbStatement::column(int index, DbTextCells &texts) const
{
    if (m_server) [[unlikely]]
        return m_server->column(index, &texts);
    return storedValue(sqlite3_column_value(m_stmt, index), index, &texts);
}

// Writes into an existing variant where storedValue() makes a new one. The two map SQLite's types
// in the same way, and a change to one has to be made in the other.
inline void DbStatement::storeValue(sqlite3_value *value, int index, QVariant &out, DbTextCells *texts)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        DbVariant::setInt64(out, sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        DbVariant::setDouble(out, sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        DbVariant::setShared(out, texts ? texts->text(index, text, bytes) : QString::fromUtf8(text, bytes));
        break;
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        // An empty blob becomes an empty array that is not null, which keeps it apart from NULL,
        // read as an invalid variant.
        DbVariant::setShared(
            out, size > 0 ? (texts ? texts->bytes(index, data, size) : QByteArray(data, size)) : QByteArray(""));
        break;
    }
    default:
        DbVariant::clear(out);
        break;
    }
}

// Fills out[0] to out[count - 1], which the caller provides: first 2 and count 3 read columns 2, 3
// and 4. The cache is given the statement's column number, not the position in out.
void DbStatement::readColumns(int first, int count, QVariant *out, DbTextCells *texts) const
{
    if (m_server) [[unlikely]] {
        for (int i = 0; i < count; ++i)
            m_server->storeColumn(first + i, out[i], texts);
        return;
    }
    for (int i = 0; i < count; ++i)
        storeValue(sqlite3_column_value(m_stmt, first + i), first + i, out[i], texts);
}

QVariant DbStatement::storedValue(sqlite3_value *value, int index, DbTextCells *texts)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return DbVariant::ofInt64(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return DbVariant::ofDouble(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        return QVariant(texts ? texts->text(index, text, bytes) : QString::fromUtf8(text, bytes));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        return QVariant(
            size > 0 ? (texts ? texts->bytes(index, data, size) : QByteArray(data, size)) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

// Looks up a value in the column's table, where each hash has exactly one slot. Null means the
// column is not cached and the caller builds the value itself. With found false, the slot returned
// is empty or holds another value, and the caller has to overwrite it.
DbTextCells::Slot *DbTextCells::slotOf(int column, const char *data, int size, bool &found)
{
    found = false;
    if (column < 0)
        return nullptr;
    if (size_t(column) >= m_columns.size())
        m_columns.resize(size_t(column) + 1);
    Column &c = m_columns[size_t(column)];
    if (c.off)
        return nullptr;
    // A column that has found few repeats after a while stops looking.
    if (++c.lookups == 256) {
        // The limit is 256 / 8 = 32: with 31 hits so far the column is switched off for good and
        // its table freed, with 32 both counters start again and the next round is judged afresh.
        if (c.hits < c.lookups / 8) {
            c.off = true;
            c.table.reset();
            return nullptr;
        }
        c.lookups = c.hits = 0;
    }
    if (!c.table)
        c.table = std::make_unique<Slot[]>(tableSize);
    // Eight bytes at a time (slot codes are a hundred and twenty of them).
    quint64 hash = 14695981039346656037ull;
    int i = 0;
    // A value of 120 bytes takes 15 rounds; one of 13 takes a single round and then five single
    // bytes below. memcpy is used because the data need not be aligned for a 64-bit read.
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i)
        hash = (hash ^ quint8(data[i])) * 1099511628211ull;
    Slot &slot = c.table[(hash ^ (hash >> 32) ^ (hash >> 16)) % tableSize];
    // The bytes themselves are compared, so two values with the same hash cannot be mistaken for
    // each other. An unused slot has size 0 and never matches, since both callers pass only sizes
    // above 0.
    found = slot.bytes.size() == size && std::memcmp(slot.bytes.constData(), data, size_t(size)) == 0;
    if (found)
        ++c.hits;
    return &slot;
}

// Returns a string that shares its data with the slot, so a value repeated over many rows is
// decoded and allocated once. Long and empty texts bypass the cache.
QString DbTextCells::text(int column, const char *utf8, int bytes)
{
    if (bytes > longestShared || bytes <= 0)
        return QString::fromUtf8(utf8, bytes);
    bool found = false;
    Slot *slot = slotOf(column, utf8, bytes, found);
    if (!slot)
        return QString::fromUtf8(utf8, bytes);
    // (A slot a blob of the same bytes filled has no text yet.)
    if (!found || slot->text.isNull()) {
        if (!found)
            slot->bytes = QByteArray(utf8, bytes);
        slot->text = QString::fromUtf8(utf8, bytes);
    }
    return slot->text;
}

QByteArray DbTextCells::bytes(int column, const char *data, int size)
{
    if (size > longestSharedBlob || size <= 0)
        return QByteArray(data, size);
    bool found = false;
    Slot *slot = slotOf(column, data, size, found);
    if (!slot)
        return QByteArray(data, size);
    if (!found) {
        slot->bytes = QByteArray(data, size);
        // The old text belongs to the bytes just replaced. If it stayed, a later text() call with
        // the new bytes would find the slot and return the wrong string.
        slot->text = QString();
    }
    return slot->bytes;
}

QString DbStatement::columnName(int index) const
{
    if (m_server)
        return m_server->columnName(index);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

QString DbStatement::columnDeclType(int index) const
{
    if (m_server)
        return m_server->columnDeclType(index);
    const char *type = sqlite3_column_decltype(m_stmt, index);
    // SQLite gives no declared type for an expression such as a sum; the result is then a null
    // string.
    return type ? QString::fromUtf8(type) : QString();
}

// Names the table a column comes from, not its alias in the query. It is empty for expressions,
// and for every column on a server connection.
QString DbStatement::columnTable(int index) const
{
    if (m_server)
        return QString();
    const char *table = sqlite3_column_table_name(m_stmt, index);
    return table ? QString::fromUtf8(table) : QString();
}
