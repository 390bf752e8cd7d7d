#pragma once

#include "platform/db/DbDataSet.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

struct sqlite3_stmt;
struct DbSqlText;

// A parameter of a query. Named parameters (":aDate") are one parameter per
// name however often the name occurs; "?" parameters are positional.
// Binding follows the storage rules: QDate as 'yyyy-MM-dd', QDateTime as
// timestamp text, bool as 0/1, an empty text as NULL.
class DbParam
{
public:
    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    bool isNull() const { return m_value.isNull(); }
    void clear() { m_value = QVariant(); }
    void setAsString(const QString &value) { m_value = value; }
    void setAsInteger(qint64 value) { m_value = value; }
    void setAsFloat(double value) { m_value = value; }
    void setAsCurrency(double value) { m_value = value; }
    void setAsBoolean(bool value) { m_value = value; }
    void setAsDate(const QDate &value) { m_value = value; }
    void setAsDateTime(const QDateTime &value) { m_value = value; }
    void setAsBytes(const QByteArray &value) { m_value = value; }

    QString m_name;
    QVariant m_value;
};

// A query component. The SQL is built line by line (sql().append(...) or
// add()), joined with line breaks. A text may hold several statements
// separated by ";" (split with SQLite's own parser); parameters carry across
// them, and the rows of the last SELECT stay open. Statements are prepared
// once and reopened with new parameter values until the SQL changes.
//
// Besides SQLite's SQL a script may hold the engine's own statements, handled
// here: the creation texts (CREATE TABLE / CREATE INDEX with their options),
// "\MEMORY\name" (or "MEMORY"-database) tables, "SELECT ... INTO t",
// "DROP TABLE [IF EXISTS] t" and "EMPTY TABLE [IF EXISTS] t" (the old table of
// a SELECT ... INTO stays when the SELECT fails). Comments of both kinds are
// skipped; a text SQLite cannot read is an error, never dropped.
//
// A progress handler, when set, is called while a statement runs (percent
// done is an estimate) and can abort it: the statement stops and
// EEngineError(OperationAborted) is thrown. The handler must not run SQL; use
// DbEngine::runWhenIdle for that.
class DbQuery : public DbDataSet
{
    Q_OBJECT

public:
    explicit DbQuery(DbDatabase *database, QObject *parent = nullptr);
    ~DbQuery() override;

    QStringList &sql() { return m_sql; }
    void add(const QString &line) { m_sql.append(line); }
    void clearSql() { m_sql.clear(); }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    void setSqlText(const QString &text);

    // Parameters, known after prepare() (prepare runs on demand).
    int paramCount();
    DbParam &params(int index);
    DbParam &paramByName(const QString &name); // throws EDatabaseError when missing
    DbParam *findParam(const QString &name);

    void prepare();
    void unprepare();
    bool isPrepared() const;

    // open(): run the script; its last statement must return rows.
    // execSql(): run the script; rows of a last SELECT stay open.
    void execSql();
    int rowsAffected() const { return m_rowsAffected; }

    // At most this many rows are read; -1 (the default): all; 0: none, the
    // result's columns only.
    int maxRowCount() const { return m_maxRowCount; }
    void setMaxRowCount(int count) { m_maxRowCount = count < 0 ? -1 : count; }

    // An editable result: a SELECT from one table whose rows edits write back.
    bool requestLive() const { return m_requestLive; }
    void setRequestLive(bool on) { m_requestLive = on; }

    // A result read once from its first row to its end (next() after
    // next()): its rows are read from the store as the caller moves on
    // instead of all at opening, so a long result is never held whole.
    // first() runs the query again; moving back, locate, lookup,
    // recordCount() and filters are refused. For read-only results of one
    // statement (not with requestLive); others are read whole as usual.
    bool forwardOnly() const { return m_forwardOnly; }
    void setForwardOnly(bool on) { m_forwardOnly = on; }

    // Return false to abort the running statement.
    using ProgressHandler = std::function<bool(int percentDone)>;
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

protected:
    void openSource() override;
    void closeSource() override;
    void releaseStatements() override;
    QString baseTable() const override { return m_liveTable; }
    bool readRow(qint64 rowid, QVector<QVariant> &values, const QVector<int> *only = nullptr) const override;
    bool streamNext() override;

private:
    struct Prepared;
    void run(bool needRows);
    void runOnServer(bool needRows);
    // A script on a server database: each statement in turn, the forms the
    // server cannot run as they are each taken by a routine of its own.
    void runScriptOnServer();
    struct ScriptValues;
    void runStatementOnServer(QString statement, bool last, bool onlyStatement, ScriptValues &values);
    // DELETE FROM a memory table: emptied in the process; false, having
    // done nothing, for any other statement.
    bool emptyMemoryTableHere(const QString &statement);
    // The last SELECT of a script asked for a live result: opened on the
    // rows' base table with their record ids when it reads one table of the
    // program (st is then that statement); false to read it as it is.
    bool openLiveResult(std::unique_ptr<DbStatement> &st, const QString &statement, const QVariantList &bound);
    // The rows of the script's result (live: its first column is the
    // record id).
    void readServerRows(DbStatement &st, bool live);
    // A statement of a script on a server database that names memory tables
    // and nothing else: run on the process's memory database, its "?"
    // parameters taken from unnamed at positional on.
    void runOnMemoryDatabase(
        const QString &statement, bool last, const QList<const DbParam *> &unnamed, int &positional);
    // INSERT INTO a memory table of rows a SELECT on the server's tables
    // reads: false, having done nothing, for any other statement.
    bool insertServerRowsIntoMemory(const QString &statement, const QStringList &memoryTables,
        const std::function<QVariantList(const DbSqlText &)> &valuesFor);
    QStringList m_sql;
    QString m_preparedText;
    QStringList m_preparedLines; // m_sql as prepared
    bool linesAsPrepared() const;
    std::unique_ptr<Prepared> m_prepared;
    QList<DbParam> m_params;
    int m_rowsAffected = 0;
    int m_maxRowCount = -1;
    bool m_requestLive = false;
    bool m_forwardOnly = false;
    // A forward-only result being read: the single statement stands on the
    // row the dataset holds, the next ones still to come.
    bool m_streamOpen = false;
    int m_streamRows = 0; // rows read of it so far
    void endStream();
    bool planTexts(sqlite3_stmt *stmt);
    bool readTableShape(DbTextRule &rule) const;
    bool textsPutRightBeforeStep(sqlite3_stmt *stmt);
    bool m_executing = false;
    QString m_liveTable;
    // Rows of an execSql() run, handed to the opening that follows it.
    bool m_haveRun = false;
    QVector<DbFieldDef> m_ranColumns;
    std::vector<std::shared_ptr<Row>> m_ranRows;
    static constexpr size_t spareRowLimit = 16;
    std::vector<std::shared_ptr<Row>> m_spareRows; // rows of the last run, refilled by the next
    ProgressHandler m_progress;
};
