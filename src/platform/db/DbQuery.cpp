#include "platform/db/DbQuery.h"

#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbDialect.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbField.h"
#include "platform/Codec.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

struct DbQuery::Prepared
{
    QByteArray script; // UTF-8 text after the memory-table rewrite
    std::unique_ptr<DbStatement> single; // the one statement of a one-statement script
    // On a server: the one statement, kept prepared there, and its text.
    std::unique_ptr<DbStatement> serverSingle;
    QString serverSingleText;
    quint64 serverSingleEpoch = 0; // the connection's tables epoch it was prepared in
    // The single statement's result columns as last described, with the
    // names and declared types they were made from.
    QVector<DbFieldDef> columns;
    QList<QByteArray> columnSources;
    // Parameters bound as dates: of the single statement, and per statement
    // text of a script.
    QSet<int> singleDates;
    QHash<QString, QSet<int>> scriptDates;
    // The single statement's parameters, once worked out: which of the
    // query's parameters each takes (-1: none), and whether it is bound as a
    // date, with the dates it was given lately and their stored texts (a
    // month of them, chosen by the day).
    struct DateText
    {
        QDate date;
        QVariant text;
    };
    struct Slot
    {
        int param = -1;
        bool date = false;
        std::vector<DateText> dateTexts;
    };
    static constexpr qint64 dateTextCount = 64;
    std::vector<Slot> singleSlots;
    bool singleSlotsKnown = false;
    DbWriteTargets singleTargets; // what the single statement may write
    // The single statement's texts, when they can be put right before it
    // runs (see textsPutRightBeforeStep): the parameters that give the text
    // columns it writes, with the columns' sizes. Worked out once for the
    // tables as they are (their epoch).
    struct TextSlot
    {
        int parameter = 0; // 1-based
        int size = 0; // CP932 bytes; 0: no size
    };
    std::vector<TextSlot> textSlots;
    bool textPlanKnown = false;
    bool textPlanUsable = false;
    quint64 textPlanEpoch = 0;
    DbTextCells singleTexts; // the texts the single statement's rows repeat
};

namespace {

// Where the literal, quoted name or comment starting at i ends (the index
// after it), or i when none starts there. An unterminated one runs to the
// end of the text, where SQLite then reports it.
template<typename Text, typename Char> int skipQuotedOrComment(const Text &text, int i)
{
    const int n = int(text.size());
    const Char c = text.at(i);
    auto is = [](Char x, char y) { return x == Char(y); };
    if (is(c, '\'') || is(c, '"') || is(c, '`') || is(c, '[')) {
        const Char close = is(c, '[') ? Char(']') : c;
        for (int j = i + 1; j < n; ++j) {
            if (text.at(j) != close)
                continue;
            if (!is(close, ']') && j + 1 < n && text.at(j + 1) == close) { // doubled: part of the text
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    if (is(c, '-') && i + 1 < n && is(text.at(i + 1), '-')) {
        for (int j = i + 2; j < n; ++j)
            if (is(text.at(j), '\n'))
                return j + 1;
        return n;
    }
    if (is(c, '/') && i + 1 < n && is(text.at(i + 1), '*')) {
        for (int j = i + 2; j + 1 < n; ++j)
            if (is(text.at(j), '*') && is(text.at(j + 1), '/'))
                return j + 2;
        return n;
    }
    return i;
}

int skipQuoted(const QString &text, int i)
{
    return skipQuotedOrComment<QString, QChar>(text, i);
}

int skipQuoted(const QByteArray &text, int i)
{
    return skipQuotedOrComment<QByteArray, char>(text, i);
}

// The index of the first character that is neither blank, nor a comment, nor
// a ';' from i on.
int skipBlank(const QByteArray &text, int i)
{
    while (i < text.size()) {
        const char c = text.at(i);
        if (QChar::isSpace(uchar(c)) || c == ';') {
            ++i;
            continue;
        }
        if ((c == '-' || c == '/') && skipQuoted(text, i) != i) {
            i = skipQuoted(text, i);
            continue;
        }
        break;
    }
    return i;
}

// "\MEMORY\name" (quoted or not) outside string literals and comments ->
// memory."name".
QString rewriteMemoryNames(const QString &text)
{
    QString out;
    out.reserve(text.size());
    static const QString prefix = QStringLiteral("\\MEMORY\\");
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool quoted
            = c == QLatin1Char('"') && text.mid(i + 1, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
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
        const int skipped = skipQuoted(text, i);
        if (skipped != i) {
            out += QStringView(text).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Byte offset of the end of the statement starting at from (its ';' or the
// end of the text): a ';' outside literals and comments where SQLite's own
// parser finds the statement complete (a trigger body holds several).
int statementEnd(const QByteArray &text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        const int skipped = skipQuoted(text, i);
        if (skipped != i) {
            i = skipped - 1;
            continue;
        }
        if (text.at(i) == ';' && sqlite3_complete(text.mid(from, i - from + 1).constData()))
            return i;
    }
    return int(text.size());
}

// The statement without the blanks and comments before it.
QString withoutLeadingComments(const QString &statement)
{
    const QByteArray utf8 = statement.toUtf8();
    const int start = skipBlank(utf8, 0);
    return start == 0 ? statement.trimmed() : QString::fromUtf8(utf8.mid(start)).trimmed();
}

// Position of a top-level INTO in a SELECT, or -1.
int topLevelInto(const QString &statement)
{
    int depth = 0;
    for (int i = 0; i < statement.size(); ++i) {
        const int skipped = skipQuoted(statement, i);
        if (skipped != i) {
            i = skipped - 1;
            continue;
        }
        const QChar c = statement.at(i);
        if (c == QLatin1Char('(')) {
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

// The parameters of one statement that are compared with, or written to,
// a DATE column (SQLite's 1-based indexes): their values are bound in the
// stored form ('yyyy-MM-dd'), whatever form the caller gave (a date-time,
// "yyyy/MM/dd" text), so that "=", BETWEEN and IN match as on dates.
QSet<int> dateParameters(sqlite3 *db, sqlite3_stmt *stmt, const QString &sql)
{
    QSet<int> result;
    if (sqlite3_bind_parameter_count(stmt) == 0)
        return result;
    struct Token
    {
        enum Kind { Name, Param, Op, Other } kind;
        QString text; // names unquoted; operators as written
        int index = 0; // Param: SQLite's index
    };
    QList<Token> tokens;
    int largest = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int skipped = skipQuoted(sql, i);
        if (skipped != i) {
            if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`'))
                tokens.append({Token::Name, sql.mid(i + 1, skipped - i - 2), 0});
            else if (c == QLatin1Char('\''))
                tokens.append({Token::Other, QString(), 0});
            i = skipped;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            tokens.append({Token::Name, sql.mid(i, j - i), 0});
            i = j;
            continue;
        }
        if (c == QLatin1Char('?')) {
            int j = i + 1;
            while (j < n && sql.at(j).isDigit())
                ++j;
            const int index = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : largest + 1;
            largest = std::max(largest, index);
            tokens.append({Token::Param, QString(), index});
            i = j;
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n
            && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            const int index = sqlite3_bind_parameter_index(stmt, sql.mid(i, j - i).toUtf8().constData());
            largest = std::max(largest, index);
            tokens.append({Token::Param, QString(), index});
            i = j;
            continue;
        }
        static const QString twoChar[] = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
            QStringLiteral("!="), QStringLiteral("==")};
        QString op(c);
        const QStringView pair = QStringView(sql).mid(i, 2);
        for (const QString &t : twoChar)
            if (pair == t)
                op = t;
        tokens.append({QStringLiteral("=<>!=(),.").contains(c) ? Token::Op : Token::Other, op, 0});
        i += int(op.size());
    }
    auto isWord = [&](int k, const char *word) {
        return k >= 0 && k < tokens.size() && tokens.at(k).kind == Token::Name
            && tokens.at(k).text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto isOp = [&](int k, const char *op) {
        return k >= 0 && k < tokens.size() && tokens.at(k).kind == Token::Op && tokens.at(k).text == QLatin1String(op);
    };
    static const QStringList comparisons {"=", "==", "<>", "!=", "<", "<=", ">", ">="};
    auto isComparison = [&](int k) {
        return k >= 0 && k < tokens.size() && tokens.at(k).kind == Token::Op && comparisons.contains(tokens.at(k).text);
    };
    // Every name in the text that is a table: the places a column may come from.
    QStringList tables;
    for (const Token &t : tokens)
        if (t.kind == Token::Name && !tables.contains(t.text, Qt::CaseInsensitive)) {
            const QByteArray name = t.text.toUtf8();
            if (sqlite3_table_column_metadata(
                    db, nullptr, name.constData(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                == SQLITE_OK)
                tables << t.text;
        }
    if (tables.isEmpty())
        return result;
    QHash<QString, bool> known;
    auto isDateColumn = [&](int k) {
        if (k < 0 || k >= tokens.size() || tokens.at(k).kind != Token::Name)
            return false;
        const QString column = tokens.at(k).text;
        const auto it = known.constFind(column.toLower());
        if (it != known.constEnd())
            return *it;
        bool date = false;
        const QByteArray col = column.toUtf8();
        for (const QString &table : tables) {
            const char *type = nullptr;
            if (sqlite3_table_column_metadata(
                    db, nullptr, table.toUtf8().constData(), col.constData(), &type, nullptr, nullptr, nullptr, nullptr)
                    == SQLITE_OK
                && type && qstrnicmp(type, "DATE", 4) == 0 && (type[4] == '\0' || type[4] == ' ')) {
                date = true;
                break;
            }
        }
        known.insert(column.toLower(), date);
        return date;
    };
    // A list of values ("(:a, 'x', :b") ends, looking back from a token, at
    // the first token that is neither a comma, a parameter nor a literal.
    // Where each token's list begins, and the commas before each token, are
    // found in one pass: an IN list or a VALUES row of some hundred
    // parameters would otherwise be walked back once per parameter.
    const int count = int(tokens.size());
    std::vector<int> listOpen(size_t(count), -1), commas(size_t(count) + 1, 0);
    auto inList
        = [&](int k) { return isOp(k, ",") || tokens.at(k).kind == Token::Param || tokens.at(k).kind == Token::Other; };
    for (int k = 0; k < count; ++k) {
        listOpen[size_t(k)] = k > 0 && inList(k - 1) ? listOpen[size_t(k - 1)] : k - 1;
        commas[size_t(k) + 1] = commas[size_t(k)] + (isOp(k, ",") ? 1 : 0);
    }
    QHash<int, QList<int>> insertColumns; // by the token index of VALUES' "("
    for (int k = 0; k < count; ++k) {
        if (tokens.at(k).kind != Token::Param)
            continue;
        bool date = false;
        // column op :p  /  :p op column
        if (isComparison(k - 1))
            date = isDateColumn(k - 2);
        if (!date && isComparison(k + 1))
            date = isOp(k + 3, ".") ? isDateColumn(k + 4) : isDateColumn(k + 2);
        // column [NOT] BETWEEN :p AND :q
        if (!date && isWord(k - 1, "BETWEEN"))
            date = isDateColumn(isWord(k - 2, "NOT") ? k - 3 : k - 2);
        if (!date && isWord(k - 1, "AND") && isWord(k - 3, "BETWEEN"))
            date = isDateColumn(isWord(k - 4, "NOT") ? k - 5 : k - 4);
        // column [NOT] IN (..., :p, ...)
        const int j = listOpen[size_t(k)];
        if (!date && isOp(j, "(") && isWord(j - 1, "IN"))
            date = isDateColumn(isWord(j - 2, "NOT") ? j - 3 : j - 2);
        // INSERT INTO t (a, b, ...) VALUES (:x, :y, ...): by position
        if (!date && isOp(j, "(") && isWord(j - 1, "VALUES") && isOp(j - 2, ")")) {
            auto columns = insertColumns.find(j);
            if (columns == insertColumns.end()) {
                columns = insertColumns.insert(j, {}); // token indexes of the column list
                for (int m = j - 3; m >= 0 && !isOp(m, "("); --m)
                    if (tokens.at(m).kind == Token::Name)
                        columns->prepend(m);
            }
            const int position = commas[size_t(k)] - commas[size_t(j) + 1];
            if (position < columns->size())
                date = isDateColumn(columns->at(position));
        }
        if (date)
            result.insert(tokens.at(k).index);
    }
    return result;
}

} // namespace

DbQuery::DbQuery(DbDatabase *database, QObject *parent) : DbDataSet(database, parent) { }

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
    if (m_prepared && linesAsPrepared())
        return;
    const QString text = sqlText();
    if (m_prepared && text == m_preparedText) {
        m_preparedLines = m_sql;
        return;
    }
    if (isActive())
        close();
    endStream();
    // Parameters in order of first appearance; "?" ones are positional.
    QList<DbParam> params;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const int skipped = skipQuoted(text, i); // literals, quoted names and comments hold no parameters
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (c == QLatin1Char('?')) {
            DbParam p;
            params.append(p);
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < text.size()
            && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_'))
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
    const int start = skipBlank(script, 0);
    const int end = statementEnd(script, start);
    const int rest = skipBlank(script, end);
    const QString first = withoutLeadingComments(QString::fromUtf8(script.mid(start, end - start)));
    static const QRegularExpression engineStatement(
        QStringLiteral("^(CREATE\\s|EMPTY\\s|DROP\\s+TABLE\\s)"), QRegularExpression::CaseInsensitiveOption);
    if (rest >= script.size() && !first.isEmpty() && !engineStatement.match(first).hasMatch()
        && !(first.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && topLevelInto(first) >= 0)
        && !m_requestLive && !m_database->isRemote()) {
        DbConnection::WriteCollector collect(*m_database->connection(), m_prepared->singleTargets);
        m_prepared->single = std::make_unique<DbStatement>(*m_database->connection(), first);
        m_prepared->singleDates
            = dateParameters(m_database->connection()->handle(), m_prepared->single->handle(), first);
    }
}

void DbQuery::unprepare()
{
    if (isActive())
        close();
    endStream();
    m_prepared.reset();
    m_preparedText.clear();
    m_preparedLines.clear();
}

void DbQuery::releaseStatements()
{
    DbDataSet::releaseStatements();
    unprepare();
}

bool DbQuery::linesAsPrepared() const
{
    // Lines still shared with the prepared ones were not changed since (a
    // change of either copy detaches it): no look at their characters, which
    // a row of fifty parameters would otherwise take fifty times.
    if (m_sql.constData() == m_preparedLines.constData() && m_sql.size() == m_preparedLines.size())
        return true;
    return m_sql == m_preparedLines;
}

bool DbQuery::isPrepared() const
{
    // Asked before every parameter access: lines shared with the prepared
    // ones compare without joining.
    if (!m_prepared)
        return false;
    return linesAsPrepared() || m_preparedText == sqlText();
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
    if (!m_columns.isEmpty()) {
        // The rows the run left open become the dataset's: the script is
        // not run a second time.
        m_ranColumns = std::move(m_columns);
        m_ranRows = std::move(m_rows);
        m_haveRun = true;
        auto forget = qScopeGuard([this] {
            m_haveRun = false;
            m_ranColumns.clear();
            m_ranRows.clear();
        });
        open();
    }
}

namespace {

// Whether a statement names memory tables and no other table: every table
// after FROM, JOIN, INTO and UPDATE is one ("\MEMORY\name", or memory."name"
// as a script has it), and none stands in a list of tables.
bool namesMemoryTablesOnly(const QString &sql)
{
    static const QRegularExpression source(
        QStringLiteral("\\b(FROM|JOIN|INTO|UPDATE)\\s+(\"\\\\MEMORY\\\\[^\"]+\"|memory\\.\"[^\"]+\"|\\S+)"
                       "(\\s+(AS\\s+)?(?!(WHERE|ORDER|GROUP|LIMIT|HAVING|UNION|"
                       "LEFT|RIGHT|INNER|OUTER|CROSS|JOIN|ON)\\b)\\w+)?\\s*(,?)"),
        QRegularExpression::CaseInsensitiveOption);
    bool any = false;
    for (auto it = source.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(2);
        if ((!table.startsWith(QLatin1String("\"\\MEMORY\\"), Qt::CaseInsensitive)
                && !table.startsWith(QLatin1String("memory.\""), Qt::CaseInsensitive))
            || !m.captured(6).isEmpty())
            return false;
        any = true;
    }
    return any;
}

// Whether a query is one SELECT that reads memory tables and nothing else.
bool readsMemoryTablesOnly(const QString &text)
{
    QString sql = text.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !sql.contains(QLatin1Char(';'))
        && namesMemoryTablesOnly(sql);
}

// The database each query open on memory tables beside a server database
// was given (it runs on the process's memory database meanwhile).
QHash<const DbQuery *, DbDatabase *> &givenDatabases()
{
    static QHash<const DbQuery *, DbDatabase *> given;
    return given;
}

} // namespace

void DbQuery::openSource()
{
    if (m_haveRun) {
        m_haveRun = false;
        m_columns = std::move(m_ranColumns);
        m_rows = std::move(m_ranRows);
        m_ranColumns.clear();
        m_ranRows.clear();
        m_streaming = m_streamOpen;
        return;
    }
    if (m_database->isRemote() && readsMemoryTablesOnly(sqlText())) {
        // Memory tables stay the process's own beside a server database:
        // read (and edited) where they are.
        givenDatabases().insert(this, m_database);
        m_database = DbDatabase::memoryDatabase(m_database->session());
        try {
            run(true);
        } catch (...) {
            closeSource();
            throw;
        }
        return;
    }
    run(true);
}

void DbQuery::closeSource()
{
    if (const auto given = givenDatabases().find(this); given != givenDatabases().end()) {
        m_database = given.value();
        givenDatabases().erase(given);
    }
    m_liveTable.clear();
    endStream();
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

// A table as a statement of a script names it ("memory.t": "\\MEMORY\\t").
QString tableRef(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1String("memory."), Qt::CaseInsensitive))
        name = QStringLiteral("\\MEMORY\\") + name.mid(7);
    name.remove(QLatin1Char('"'));
    return name;
}

// SELECT ... INTO t: the table the rows go into and the SELECT without
// "INTO t" (before + after). No target for any other statement.
struct SelectInto
{
    QString target;
    QString before;
    QString after;
};

SelectInto splitSelectInto(const QString &statement)
{
    SelectInto out;
    if (!statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return out;
    const int into = topLevelInto(statement);
    if (into < 0)
        return out;
    const QString rest = statement.mid(into + 4).trimmed();
    int nameEnd = 0;
    bool inQuote = false;
    while (nameEnd < rest.size() && (inQuote || !rest.at(nameEnd).isSpace())) {
        if (rest.at(nameEnd) == QLatin1Char('"'))
            inQuote = !inQuote;
        ++nameEnd;
    }
    out.target = tableRef(rest.left(nameEnd));
    out.before = statement.left(into);
    out.after = rest.mid(nameEnd);
    return out;
}

// The engine's own statements of a script (table and index creation texts,
// EMPTY TABLE, DROP TABLE), run by the database itself; false for any other.
bool runEngineStatement(DbDatabase &db, const QString &statement)
{
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+(TEMPORARY\\s+)?TABLE\\s"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression emptyTable(
        QStringLiteral("^EMPTY\\s+TABLE\\s+(IF\\s+EXISTS\\s+)?(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropTable(QStringLiteral("^DROP\\s+TABLE\\s+(IF\\s+EXISTS\\s+)?(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ifNotExists(
        QStringLiteral("\\sIF\\s+NOT\\s+EXISTS\\s"), QRegularExpression::CaseInsensitiveOption);
    if (createTable.match(statement).hasMatch()
        && !statement.contains(QRegularExpression(
            QStringLiteral("\\sAS\\s+SELECT\\s"), QRegularExpression::CaseInsensitiveOption))) {
        DbTableDef def = DbDdl::parseCreateTable(statement);
        if (db.isMemory())
            def.inMemory = true;
        db.createTable(def, ifNotExists.match(statement).hasMatch());
    } else if (createIndex.match(statement).hasMatch()) {
        QString table;
        DbIndexDef index;
        DbDdl::parseCreateIndex(statement, table, index);
        db.createIndex(table, index, ifNotExists.match(statement).hasMatch());
    } else if (const auto m = emptyTable.match(statement); m.hasMatch()) {
        db.emptyTable(tableRef(m.captured(2)), !m.captured(1).isEmpty());
    } else if (const auto d = dropTable.match(statement); d.hasMatch()) {
        db.dropTable(tableRef(d.captured(2)), !d.captured(1).isEmpty());
    } else {
        return false;
    }
    return true;
}

// The tokens of one SQL statement, as far as the text rules need them:
// names (bare or quoted), literals, parameters and single punctuation
// characters. False for a text this reader does not follow.
struct SqlToken
{
    enum Kind { Word, Quoted, Literal, Parameter, Punct } kind;
    QByteArray text; // quoted names unquoted; parameters with their mark
};

bool sqlTokens(const QByteArray &sql, std::vector<SqlToken> &out)
{
    const int n = int(sql.size());
    auto at = [&](int i) { return i < n ? uchar(sql.at(i)) : uchar(0); };
    auto wordStart = [](uchar c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    auto wordChar = [](uchar c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    int i = 0;
    while (i < n) {
        const uchar c = at(i);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && at(i) != '\n')
                ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            const int end = int(sql.indexOf("*/", i + 2));
            if (end < 0)
                return false;
            i = end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const uchar close = c == '[' ? ']' : c;
            QByteArray text;
            int j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (at(j) == close) {
                    if (close != ']' && at(j + 1) == close) {
                        text += char(close);
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql.at(j);
            }
            out.push_back({c == '\'' ? SqlToken::Literal : SqlToken::Quoted, text});
            i = j + 1;
        } else if ((c == 'x' || c == 'X') && at(i + 1) == '\'') {
            ++i; // a blob literal: the literal that follows
        } else if (wordStart(c)) {
            int j = i;
            while (j < n && wordChar(at(j)))
                ++j;
            out.push_back({SqlToken::Word, sql.mid(i, j - i)});
            i = j;
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(at(i + 1)))) {
            int j = i;
            while (j < n
                && (std::isalnum(at(j)) || at(j) == '.'
                    || ((at(j) == '+' || at(j) == '-') && (at(j - 1) == 'e' || at(j - 1) == 'E'))))
                ++j;
            out.push_back({SqlToken::Literal, sql.mid(i, j - i)});
            i = j;
        } else if (c == '?') {
            int j = i + 1;
            while (j < n && std::isdigit(at(j)))
                ++j;
            out.push_back({SqlToken::Parameter, sql.mid(i, j - i)});
            i = j;
        } else if (c == ':' || c == '@' || c == '$') {
            int j = i + 1;
            while (j < n && wordChar(at(j)))
                ++j;
            if (j == i + 1 || at(j) == ':' || at(j) == '(')
                return false;
            out.push_back({SqlToken::Parameter, sql.mid(i, j - i)});
            i = j;
        } else {
            out.push_back({SqlToken::Punct, QByteArray(1, char(c))});
            ++i;
        }
    }
    return true;
}

// What a one-table INSERT ... (columns) VALUES (...) or UPDATE ... SET
// writes: its table and, per column it writes, the token of its value when
// that is one parameter or NULL (-1 for any other expression).
struct SqlWrite
{
    bool insert = false;
    QByteArray schema; // empty when not named
    QByteArray table;
    QList<QByteArray> columns;
    QList<int> valueTokens;
};

bool readSqlWrite(const std::vector<SqlToken> &t, SqlWrite &w)
{
    const int n = int(t.size());
    int p = 0;
    auto isWord = [&](int i, const char *word) {
        return i < n && t[size_t(i)].kind == SqlToken::Word && qstricmp(t[size_t(i)].text.constData(), word) == 0;
    };
    auto isPunct = [&](int i, char c) {
        return i < n && t[size_t(i)].kind == SqlToken::Punct && t[size_t(i)].text.at(0) == c;
    };
    auto isName = [&](int i) {
        return i < n && (t[size_t(i)].kind == SqlToken::Word || t[size_t(i)].kind == SqlToken::Quoted);
    };
    // One parameter or NULL standing alone as a value.
    auto single = [&](int i, const std::function<bool(int)> &ends) {
        return i < n && (t[size_t(i)].kind == SqlToken::Parameter || isWord(i, "NULL")) && ends(i + 1);
    };
    // Past an expression: to the first of its top-level tokens that ends it.
    auto skipExpression = [&](int i, const std::function<bool(int)> &ends) {
        int depth = 0;
        for (; i < n; ++i) {
            if (depth == 0 && ends(i))
                break;
            if (isPunct(i, '('))
                ++depth;
            else if (isPunct(i, ')') && --depth < 0)
                return -1;
        }
        return depth == 0 ? i : -1;
    };
    // A value at p: its token when it is a parameter or NULL alone, else -1;
    // p goes past it. False when its brackets do not match.
    auto takeValue = [&](const std::function<bool(int)> &ends) {
        if (single(p, ends)) {
            w.valueTokens << p++;
            return true;
        }
        w.valueTokens << -1;
        p = skipExpression(p, ends);
        return p >= 0;
    };
    auto tableName = [&]() {
        if (!isName(p))
            return false;
        w.table = t[size_t(p++)].text;
        if (isPunct(p, '.')) {
            if (!isName(p + 1))
                return false;
            w.schema = w.table;
            w.table = t[size_t(p + 1)].text;
            p += 2;
        }
        return true;
    };
    auto atEnd = [&](int i) { return i >= n || (isPunct(i, ';') && i + 1 == n); };
    if (isWord(p, "INSERT")) {
        w.insert = true;
        ++p;
        if (!isWord(p++, "INTO") || !tableName() || !isPunct(p++, '('))
            return false;
        for (;;) {
            if (!isName(p))
                return false;
            w.columns << t[size_t(p++)].text;
            if (isPunct(p, ')'))
                break;
            if (!isPunct(p++, ','))
                return false;
        }
        ++p;
        if (!isWord(p++, "VALUES") || !isPunct(p++, '('))
            return false;
        const auto ends = [&](int i) { return isPunct(i, ',') || isPunct(i, ')'); };
        for (int k = 0; k < w.columns.size(); ++k) {
            if (!takeValue(ends))
                return false;
            if (!isPunct(p++, k + 1 < w.columns.size() ? ',' : ')'))
                return false;
        }
        return atEnd(p);
    }
    if (!isWord(p++, "UPDATE") || !tableName() || !isWord(p++, "SET"))
        return false;
    const auto ends = [&](int i) {
        return isPunct(i, ',') || isPunct(i, ';') || (i < n && t[size_t(i)].kind == SqlToken::Word
            && (isWord(i, "WHERE") || isWord(i, "FROM") || isWord(i, "RETURNING") || isWord(i, "ORDER")
                || isWord(i, "LIMIT")));
    };
    for (;;) {
        if (!isName(p) || !isPunct(p + 1, '='))
            return false;
        if (w.columns.contains(t[size_t(p)].text))
            return false;
        w.columns << t[size_t(p)].text;
        p += 2;
        if (!takeValue([&](int i) { return i >= n || ends(i); }))
            return false;
        if (!isPunct(p, ','))
            break;
        ++p;
    }
    if (isWord(p, "WHERE")) {
        p = skipExpression(p + 1, [&](int i) { return isPunct(i, ';') || isWord(i, "RETURNING"); });
        if (p < 0)
            return false;
    }
    return atEnd(p);
}

} // namespace

// Reads what decides whether a table's texts can be put right before a
// statement writes them: false when a trigger other than the engine's
// numbering one and its checks may write the table, a column is generated or hidden, or
// the columns are not those of the rule; the text columns whose default is
// not NULL into rule.textDefaults.
bool DbQuery::readTableShape(DbTextRule &rule) const
{
    sqlite3 *db = m_database->connection()->handle();
    const QByteArray schema = DbDialect::quoteIdentifier(QString::fromUtf8(rule.schema)).toUtf8();
    auto rowsOf = [&](const QByteArray &sql, const std::function<bool(sqlite3_stmt *)> &row) {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q, nullptr) != SQLITE_OK) {
            sqlite3_finalize(q);
            return false;
        }
        sqlite3_bind_text(q, 1, rule.table.constData(), int(rule.table.size()), SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(q) > 1)
            sqlite3_bind_text(q, 2, rule.schema.constData(), int(rule.schema.size()), SQLITE_TRANSIENT);
        bool ok = true;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(q)) == SQLITE_ROW)
            ok = row(q);
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(q);
        return ok;
    };
    const QByteArray numbering = rule.table + "__autoinc";
    if (!rowsOf("SELECT name FROM " + schema + ".sqlite_master WHERE type='trigger' AND tbl_name=?1 COLLATE NOCASE",
            [&](sqlite3_stmt *q) {
                // The numbering and the checks (ensureRowCheck), which write nothing.
                const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(q, 0));
                return qstricmp(name, numbering.constData()) == 0 || QByteArray(name).contains("__check_");
            }))
        return false;
    int columns = 0;
    rule.textDefaults.clear();
    return rowsOf("SELECT name, dflt_value, hidden FROM pragma_table_xinfo(?1, ?2)",
               [&](sqlite3_stmt *q) {
                   ++columns;
                   if (sqlite3_column_int(q, 2) != 0)
                       return false;
                   const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
                   const bool noDefault = sqlite3_column_type(q, 1) == SQLITE_NULL
                       || qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)), "NULL") == 0;
                   for (const QByteArray &text : std::as_const(rule.names))
                       if (!noDefault && qstricmp(text.constData(), name.constData()) == 0)
                           rule.textDefaults << name;
                   return true;
               })
        && columns == rule.columnCount;
}

// Whether the texts the single statement writes can be put right before it
// runs, as DbTextRuleGuard would put them right after: it is an INSERT ...
// VALUES or UPDATE ... SET of one table of the program, each text column it
// writes takes a parameter used nowhere else or NULL, the text columns an
// INSERT leaves out take NULL, and no trigger of the table but the
// engine's own numbering (which writes no text) writes the table. Fills the
// statement's textSlots.
bool DbQuery::planTexts(sqlite3_stmt *stmt)
{
    Prepared &p = *m_prepared;
    p.textSlots.clear();
    // The one table the statement writes texts of.
    const DbWriteTargets::Target *target = nullptr;
    std::shared_ptr<DbTextRule> rule;
    for (const DbWriteTargets::Target &t : p.singleTargets.targets) {
        std::shared_ptr<DbTextRule> r = m_database->textRuleOf(t.schema, t.table);
        if (!t.writesTextsOf(r.get()))
            continue;
        if (target)
            return false;
        target = &t;
        rule = r;
    }
    if (!target)
        return false;
    std::vector<SqlToken> tokens;
    SqlWrite w;
    if (!sqlTokens(p.script, tokens) || !readSqlWrite(tokens, w))
        return false;
    if (qstricmp(w.table.constData(), target->table.constData()) != 0
        || (!w.schema.isEmpty() && qstricmp(w.schema.constData(), target->schema.constData()) != 0)
        || w.insert != target->inserts)
        return false;
    auto indexIn = [](const QList<QByteArray> &names, const QByteArray &name) {
        for (int k = 0; k < names.size(); ++k)
            if (qstricmp(names.at(k).constData(), name.constData()) == 0)
                return k;
        return -1;
    };
    auto columnOf = [&](const QByteArray &name) { return indexIn(w.columns, name); };
    auto isText = [&](const QByteArray &name) { return indexIn(rule->names, name) >= 0; };
    // Text columns written otherwise (by a trigger) are left to the guard.
    for (const QByteArray &column : target->updatedColumns)
        if (isText(column) && (w.insert || columnOf(column) < 0))
            return false;

    // The table's shape, read again only when the schema changed (here or
    // on another connection: a trigger made elsewhere).
    int schemaVersion = -1;
    {
        const QByteArray sql = "PRAGMA " + DbDialect::quoteIdentifier(QString::fromUtf8(target->schema)).toUtf8()
            + ".schema_version";
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(m_database->connection()->handle(), sql.constData(), int(sql.size()), &q, nullptr)
                == SQLITE_OK
            && sqlite3_step(q) == SQLITE_ROW)
            schemaVersion = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    if (schemaVersion < 0)
        return false;
    if (rule->shape == DbTextRule::ShapeUnread || rule->schemaVersion != schemaVersion) {
        rule->shape = readTableShape(*rule) ? DbTextRule::Plain : DbTextRule::Other;
        rule->schemaVersion = schemaVersion;
    }
    if (rule->shape != DbTextRule::Plain)
        return false;
    if (w.insert)
        for (const QByteArray &name : std::as_const(rule->textDefaults))
            if (columnOf(name) < 0)
                return false; // left out, it would take a text default

    // The statement's parameters numbered as SQLite numbers them.
    std::vector<int> numberOf(tokens.size(), 0);
    QHash<QByteArray, int> named;
    int count = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != SqlToken::Parameter)
            continue;
        const QByteArray &text = tokens[i].text;
        int number;
        if (text == "?") {
            number = ++count;
        } else if (text.startsWith('?')) {
            number = text.mid(1).toInt();
            count = std::max(count, number);
        } else {
            number = named.value(text, 0);
            if (number == 0) {
                number = ++count;
                named.insert(text, number);
            }
            if (sqlite3_bind_parameter_index(stmt, text.constData()) != number)
                return false;
        }
        numberOf[i] = number;
    }
    if (count != sqlite3_bind_parameter_count(stmt))
        return false;
    for (int k = 0; k < rule->names.size(); ++k) {
        const int column = columnOf(rule->names.at(k));
        if (column < 0)
            continue;
        const int token = w.valueTokens.at(column);
        if (token < 0)
            return false;
        if (tokens[size_t(token)].kind != SqlToken::Parameter)
            continue; // NULL
        const int number = numberOf[size_t(token)];
        if (std::count(numberOf.begin(), numberOf.end(), number) != 1 || p.singleDates.contains(number))
            return false;
        p.textSlots.push_back({number, rule->sizes.at(k)});
    }
    return true;
}

// The texts the single statement is about to write, put right in its bound
// parameters: an empty text is NULL already, a long one is cut to its size.
// False (nothing changed) when the statement is not one whose texts can be
// seen before it runs, or a value would become a text only in SQLite (a
// number bound for a text column): the guard then looks at what it writes.
bool DbQuery::textsPutRightBeforeStep(sqlite3_stmt *stmt)
{
    Prepared &p = *m_prepared;
    if (!p.textPlanKnown || p.textPlanEpoch != m_database->changeEpoch()) {
        p.textPlanUsable = planTexts(stmt);
        p.textPlanKnown = true;
        p.textPlanEpoch = m_database->changeEpoch();
    }
    if (!p.textPlanUsable)
        return false;
    static const QVariant none;
    // First every value is looked at, then the long ones are bound again.
    QVarLengthArray<std::pair<int, QString>, 4> cut;
    for (const Prepared::TextSlot &slot : p.textSlots) {
        const int param = p.singleSlots[size_t(slot.parameter - 1)].param;
        const QVariant &raw = param >= 0 ? m_params.at(param).m_value : none;
        QString text;
        switch (DbVariant::typeOf(raw)) {
        case QMetaType::UnknownType:
        case QMetaType::QByteArray:
            continue;
        case QMetaType::QString:
            text = *static_cast<const QString *>(raw.constData());
            break;
        case QMetaType::LongLong:
        case QMetaType::Double:
            return false;
        default: {
            const QVariant stored = dbStorageOf(raw);
            if (stored.typeId() == QMetaType::QString)
                text = stored.toString();
            else if (stored.isValid() && stored.typeId() != QMetaType::QByteArray)
                return false;
            break;
        }
        }
        // UTF-8 takes at most three bytes for each UTF-16 unit.
        if (text.isEmpty() || slot.size <= 0 || text.size() * 3 <= slot.size)
            continue;
        const QByteArray utf8 = text.toUtf8();
        if (dbTextBreaksRule(utf8.constData(), int(utf8.size()), slot.size))
            cut.push_back({slot.parameter, Codec::cutCp932(text, slot.size)});
    }
    if (!cut.isEmpty()) {
        DbStatement binder(*m_database->connection(), stmt);
        auto release = qScopeGuard([&] { binder.release(); });
        for (const auto &[parameter, text] : cut)
            binder.bind(parameter, QVariant(text));
    }
    return true;
}

void DbQuery::run(bool needRows)
{
    if (m_executing)
        throw EDatabaseError(QStringLiteral("問い合わせは実行中です"));
    m_database->open();
    prepare();
    if (m_database->isRemote()) {
        runOnServer(needRows);
        return;
    }
    DbConnection &connection = *m_database->connection();
    sqlite3 *db = connection.handle();
    endStream();
    m_executing = true;
    m_rowsAffected = 0;
    m_columns.clear();
    if (m_spareRows.empty())
        for (size_t i = 0; i < m_rows.size() && i < spareRowLimit; ++i)
            m_spareRows.push_back(m_rows.at(i));
    m_rows.clear();
    m_liveTable.clear();
    m_lazy = false;
    ProgressState progress {&m_progress};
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
    // Where the search for the next unnamed parameter goes on: the unnamed
    // parameters before m_params[unnamedCursor] number unnamedSeen.
    qsizetype unnamedCursor = 0;
    int unnamedSeen = 0;
    static const DbFieldDef dateField = [] {
        DbFieldDef f;
        f.type = DbFieldType::Date;
        return f;
    }();
    // The single statement runs again and again (a row at a time): its
    // parameters are matched to the query's once, and a date given again is
    // bound as the text it was turned into before.
    auto bindSingle = [&](sqlite3_stmt *stmt) {
        Prepared &p = *m_prepared;
        const int count = sqlite3_bind_parameter_count(stmt);
        if (!p.singleSlotsKnown) {
            p.singleSlots.assign(size_t(count), Prepared::Slot());
            int unnamed = 0;
            for (int i = 1; i <= count; ++i) {
                Prepared::Slot &slot = p.singleSlots[size_t(i - 1)];
                slot.date = p.singleDates.contains(i);
                const char *rawName = sqlite3_bind_parameter_name(stmt, i);
                if (!rawName || rawName[0] == '?') {
                    for (int k = 0, seen = 0; k < int(m_params.size()); ++k)
                        if (m_params.at(k).m_name.isEmpty() && seen++ == unnamed) {
                            slot.param = k;
                            break;
                        }
                    ++unnamed;
                } else {
                    const QString name = QString::fromUtf8(rawName + 1);
                    for (int k = 0; k < int(m_params.size()); ++k)
                        if (m_params.at(k).m_name.compare(name, Qt::CaseInsensitive) == 0) {
                            slot.param = k;
                            break;
                        }
                }
            }
            p.singleSlotsKnown = true;
        }
        DbStatement binder(connection, stmt);
        auto release = qScopeGuard([&] { binder.release(); });
        static const QVariant none;
        for (int i = 1; i <= count; ++i) {
            Prepared::Slot &slot = p.singleSlots[size_t(i - 1)];
            const QVariant *given = slot.param >= 0 ? &m_params.at(slot.param).m_value : &none;
            QVariant converted;
            if (slot.date && given->isValid()) {
                if (given->typeId() == QMetaType::QDate) {
                    const QDate date = given->toDate();
                    if (slot.dateTexts.empty())
                        slot.dateTexts.resize(size_t(Prepared::dateTextCount));
                    Prepared::DateText &known = slot.dateTexts[size_t(
                        (date.toJulianDay() % Prepared::dateTextCount + Prepared::dateTextCount)
                        % Prepared::dateTextCount)];
                    if (known.date != date || !known.text.isValid()) {
                        known.date = date;
                        known.text = DbField::toStorage(dateField, *given);
                    }
                    given = &known.text;
                } else {
                    try {
                        converted = DbField::toStorage(dateField, *given);
                        given = &converted;
                    } catch (const EDatabaseError &) { // not a date at all: compared as given
                    }
                }
            }
            binder.bind(i, *given);
        }
    };

    auto bindParams = [&](sqlite3_stmt *stmt, const QSet<int> &dates) {
        const int count = sqlite3_bind_parameter_count(stmt);
        DbStatement binder(connection, stmt);
        for (int i = 1; i <= count; ++i) {
            const char *rawName = sqlite3_bind_parameter_name(stmt, i);
            static const QVariant none;
            const QVariant *given = &none;
            if (!rawName || rawName[0] == '?') {
                // The positional-th unnamed parameter. Positions only grow,
                // so the search goes on from where the last one was found
                // (a statement binds some thirty of them a row).
                while (unnamedCursor < m_params.size()
                    && !(m_params.at(unnamedCursor).m_name.isEmpty() && unnamedSeen == positional)) {
                    if (m_params.at(unnamedCursor).m_name.isEmpty())
                        ++unnamedSeen;
                    ++unnamedCursor;
                }
                if (unnamedCursor < m_params.size())
                    given = &m_params.at(unnamedCursor).m_value;
                ++positional;
            } else {
                const QString name = QString::fromUtf8(rawName + 1);
                for (const DbParam &p : m_params)
                    if (p.m_name.compare(name, Qt::CaseInsensitive) == 0) {
                        given = &p.m_value;
                        break;
                    }
            }
            QVariant converted;
            if (dates.contains(i) && given->isValid()) {
                try {
                    converted = DbField::toStorage(dateField, *given);
                    given = &converted;
                } catch (const EDatabaseError &) { // not a date at all: compared as given
                }
            }
            try {
                binder.bind(i, *given);
            } catch (...) {
                binder.release();
                throw;
            }
        }
        binder.release();
    };

    // Open tables follow what a statement changed: rows SQLite removed
    // without reporting each (a DELETE without WHERE) and changes of the
    // tables themselves count as changes of unknown extent.
    auto noteWrites = [&](sqlite3_stmt *stmt, quint64 writesBefore) {
        if (sqlite3_stmt_readonly(stmt))
            return;
        const char *text = sqlite3_sql(stmt);
        while (text && *text && QChar::isSpace(uchar(*text)))
            ++text;
        const bool ddl = text
            && (qstrnicmp(text, "ALTER", 5) == 0 || qstrnicmp(text, "CREATE", 6) == 0
                || qstrnicmp(text, "DROP", 4) == 0);
        if (ddl || quint64(sqlite3_changes(db)) > m_database->rowWrites() - writesBefore)
            m_database->noteUnknownChanges();
    };

    auto scriptDatesOf = [&](sqlite3_stmt *stmt, const QString &text) -> const QSet<int> & {
        auto it = m_prepared->scriptDates.find(text);
        if (it == m_prepared->scriptDates.end())
            it = m_prepared->scriptDates.insert(text, dateParameters(db, stmt, text));
        return *it;
    };

    auto readRows = [&](sqlite3_stmt *stmt, bool live) {
        DbStatement reader(connection, stmt);
        const int first = live ? 1 : 0;
        const int count = sqlite3_column_count(stmt);
        m_columns.clear();
        // A statement run again describes the same columns: reuse them while
        // their names and declared types are unchanged.
        // Compared in place first: a statement run row after row would
        // otherwise copy every name and type for every run.
        const bool reusable = m_prepared->single && stmt == m_prepared->single->handle();
        bool same = reusable && m_prepared->columnSources.size() == 2 * (count - first);
        for (int c = first; same && c < count; ++c) {
            const char *decl = sqlite3_column_decltype(stmt, c);
            same = qstrcmp(m_prepared->columnSources.at(2 * (c - first)).constData(), sqlite3_column_name(stmt, c)) == 0
                && qstrcmp(m_prepared->columnSources.at(2 * (c - first) + 1).constData(), decl ? decl : "") == 0;
        }
        if (same) {
            m_columns = m_prepared->columns;
        } else {
            QList<QByteArray> sources;
            for (int c = first; c < count; ++c) {
                const char *decl = sqlite3_column_decltype(stmt, c);
                sources << QByteArray(sqlite3_column_name(stmt, c)) << QByteArray(decl ? decl : "");
            }
            for (int i = 0; i < sources.size(); i += 2)
                m_columns << DbDialect::fieldFromDeclaredType(
                    QString::fromUtf8(sources.at(i)), QString::fromUtf8(sources.at(i + 1)));
            if (reusable) {
                m_prepared->columns = m_columns;
                m_prepared->columnSources = sources;
            }
        }
        DbTextCells scriptTexts;
        DbTextCells &texts = reusable ? m_prepared->singleTexts : scriptTexts;
        // A forward-only result stops at its first row; the others are read
        // as the caller moves on (streamNext).
        const bool stream = m_forwardOnly && reusable && !live && !(filtered() && !filter().trimmed().isEmpty())
            && m_prepared->singleTargets.targets.isEmpty() && sqlite3_stmt_readonly(stmt);
        int rows = 0;
        try {
            while ((m_maxRowCount < 0 || rows < m_maxRowCount) && reader.step()) {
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
                // The first rows stand alone (they are the spares of the next
                // run); a long result is made in blocks.
                if (!row)
                    row = rows < int(spareRowLimit) ? std::make_shared<Row>() : newRow();
                if (live)
                    row->rowid = reader.column(0).toLongLong();
                row->values.resize(count - first);
                // Built in place: no value made and moved for every cell.
                reader.readColumns(first, count - first, row->values.data(), &texts);
                m_rows.push_back(std::move(row));
                ++rows;
                if (stream) {
                    m_streamOpen = true;
                    m_streamRows = rows;
                    m_streaming = true;
                    break;
                }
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
            // bindParams binds every parameter of the statement, so the
            // last run's values need no clearing first.
            bindSingle(stmt);
            // Texts put right before the statement runs need no guard: no
            // savepoint, no look at every row written.
            std::optional<DbTextRuleGuard> rules;
            if (m_prepared->singleTargets.targets.isEmpty() || sqlite3_column_count(stmt) > 0
                || !textsPutRightBeforeStep(stmt))
                rules.emplace(*m_database, m_prepared->singleTargets);
            if (sqlite3_column_count(stmt) > 0) {
                try {
                    readRows(stmt, false);
                } catch (...) {
                    m_streamOpen = false;
                    sqlite3_reset(stmt);
                    throw;
                }
            } else {
                const quint64 writesBefore = m_database->rowWrites();
                const int rc = sqlite3_step(stmt);
                if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                    sqlite3_reset(stmt);
                    m_database->noteRolledBackWrites();
                    connection.fail(rc, m_preparedText);
                }
                m_rowsAffected = sqlite3_changes(db);
                noteWrites(stmt, writesBefore);
            }
            if (!m_streamOpen)
                sqlite3_reset(stmt);
            if (rules)
                rules->finish();
        } else {
            const QByteArray &script = m_prepared->script;
            int pos = 0;
            for (;;) {
                pos = skipBlank(script, pos);
                if (pos >= script.size())
                    break;
                const int end = statementEnd(script, pos);
                const QString statement = withoutLeadingComments(QString::fromUtf8(script.mid(pos, end - pos)));
                if (!runEngineStatement(*m_database, statement)) {
                    QString sqlText = statement;
                    QString intoTarget, intoBuilt; // SELECT ... INTO: the table and its stand-in being built
                    if (const SelectInto into = splitSelectInto(statement); !into.target.isEmpty()) {
                        // SELECT ... INTO t: the table is made anew from the
                        // rows, built under another name first: a SELECT that
                        // fails leaves the old table in place.
                        intoTarget = into.target;
                        QString bare;
                        const QString schema = m_database->schemaOf(intoTarget, &bare);
                        intoBuilt = schema + QLatin1Char('.')
                            + DbDialect::quoteIdentifier(bare + QStringLiteral("__engine_into"));
                        connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(intoBuilt));
                        sqlText = QStringLiteral("CREATE TABLE %1 AS %2 %3").arg(intoBuilt, into.before, into.after);
                    }
                    const QByteArray utf8 = sqlText.toUtf8();
                    sqlite3_stmt *stmt = nullptr;
                    const char *tail = nullptr;
                    DbWriteTargets targets;
                    int rc;
                    {
                        DbConnection::WriteCollector collect(connection, targets);
                        rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
                    }
                    if (rc != SQLITE_OK)
                        connection.fail(rc, sqlText);
                    // Whatever SQLite did not take is an error, never dropped.
                    if (tail && skipBlank(utf8, int(tail - utf8.constData())) < utf8.size()) {
                        sqlite3_finalize(stmt);
                        throw EEngineError(EngineErrors::SqlParse,
                            QStringLiteral("SQL parsing error: 文の後に余分な文字があります\n%1")
                                .arg(sqlText.left(300)));
                    }
                    if (!stmt) {
                        pos = end;
                        continue;
                    }
                    // The next statement decides whether this one's rows stay open.
                    const bool last = skipBlank(script, end) >= script.size();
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
                            const bool memory = live && qstrcmp(schema, "memory") == 0 && !m_database->isMemory();
                            const QString liveTable = live
                                ? (memory ? QStringLiteral("\\MEMORY\\") : QString()) + QString::fromUtf8(table)
                                : QString();
                            const QString recordId = live ? m_database->tableDef(liveTable).recordId : QString();
                            if (live && m.hasMatch() && !recordId.isEmpty()) {
                                const QString liveText = QStringLiteral("SELECT %1 AS engine_rowid, ").arg(recordId)
                                    + sqlText.mid(m.capturedEnd());
                                const QByteArray liveUtf8 = liveText.toUtf8();
                                sqlite3_stmt *liveStmt = nullptr;
                                if (sqlite3_prepare_v2(
                                        db, liveUtf8.constData(), int(liveUtf8.size()), &liveStmt, nullptr)
                                    == SQLITE_OK) {
                                    m_liveTable = liveTable;
                                    m_recordId = recordId;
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
                        bindParams(stmt, scriptDatesOf(stmt, sqlText));
                        DbTextRuleGuard rules(*m_database, targets);
                        try {
                            readRows(stmt, live);
                        } catch (...) {
                            sqlite3_finalize(stmt);
                            throw;
                        }
                        sqlite3_finalize(stmt);
                        rules.finish();
                    } else {
                        bindParams(stmt, scriptDatesOf(stmt, sqlText));
                        DbTextRuleGuard rules(*m_database, targets);
                        const quint64 writesBefore = m_database->rowWrites();
                        int step;
                        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) { }
                        if (step != SQLITE_DONE) {
                            sqlite3_finalize(stmt);
                            m_database->noteRolledBackWrites();
                            connection.fail(step, sqlText);
                        }
                        m_rowsAffected += sqlite3_changes(db);
                        noteWrites(stmt, writesBefore);
                        sqlite3_finalize(stmt);
                        rules.finish();
                        if (!intoTarget.isEmpty()) {
                            QString bare;
                            m_database->schemaOf(intoTarget, &bare);
                            m_database->dropTable(intoTarget, true);
                            connection.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                                .arg(intoBuilt, DbDialect::quoteIdentifier(bare)));
                        }
                    }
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

void DbQuery::endStream()
{
    if (!m_streamOpen)
        return;
    m_streamOpen = false;
    if (m_prepared && m_prepared->single)
        sqlite3_reset(m_prepared->single->handle());
}

bool DbQuery::streamNext()
{
    if (!m_streamOpen || m_rows.size() != 1)
        return false;
    if (m_maxRowCount >= 0 && m_streamRows >= m_maxRowCount) {
        endStream();
        return false;
    }
    DbStatement &statement = *m_prepared->single;
    bool more = false;
    try {
        more = statement.step();
    } catch (...) {
        m_streamOpen = false; // (step() reset it)
        throw;
    }
    if (!more) {
        endStream();
        return false;
    }
    // Read into the row held, in place: no row is made per row read.
    QVector<QVariant> &values = m_rows.front()->values;
    statement.readColumns(0, int(values.size()), values.data(), &m_prepared->singleTexts);
    ++m_streamRows;
    return true;
}

bool DbQuery::readRow(qint64 rowid, QVector<QVariant> &values, const QVector<int> *only) const
{
    if (m_liveTable.isEmpty() || rowid == 0)
        return false;
    QStringList names;
    for (const DbFieldDef &c : m_columns)
        names << DbDialect::quoteIdentifier(c.name);
    return fetchRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                        .arg(names.join(QLatin1Char(',')), qualifiedBaseTable(), m_recordId),
        rowid, values, only);
}

void DbQuery::runOnServer(bool needRows)
{
    DbConnection &connection = *m_database->connection();
    m_executing = true;
    m_rowsAffected = 0;
    m_columns.clear();
    m_rows.clear();
    m_liveTable.clear();
    m_lazy = false;
    DbEngine::enterStatement();
    int ticks = 0;
    bool aborted = false;
    if (m_progress)
        connection.server()->progress = [&] {
            aborted = !m_progress(std::min(99, ++ticks % 100));
            return !aborted;
        };
    auto cleanup = qScopeGuard([&] {
        if (m_progress)
            connection.server()->progress = nullptr;
        m_executing = false;
        DbEngine::leaveStatement();
    });
    try {
        runScriptOnServer();
    } catch (const EEngineError &) {
        if (aborted)
            throw EEngineError(EngineErrors::OperationAborted, QStringLiteral("問い合わせが中断されました"));
        throw;
    }
    if (needRows && m_columns.isEmpty())
        throw EDatabaseError(QStringLiteral("問い合わせは結果セットを返しませんでした"));
}

// The values of a script's parameters, statement after statement: named
// ones by name, "?" ones in order across the statements.
struct DbQuery::ScriptValues
{
    explicit ScriptValues(const QList<DbParam> &params) : params(params)
    {
        for (const DbParam &p : params)
            if (p.m_name.isEmpty())
                unnamed << &p;
    }
    QVariantList of(const DbPgSql &sql)
    {
        QVariantList values;
        for (int i = 0; i < sql.parameterCount; ++i) {
            const QString &name = sql.names.at(i);
            QVariant value;
            if (name.isEmpty()) {
                if (positional < unnamed.size())
                    value = unnamed.at(positional)->m_value;
                ++positional;
            } else {
                for (const DbParam &p : params)
                    if (p.m_name.compare(name, Qt::CaseInsensitive) == 0) {
                        value = p.m_value;
                        break;
                    }
            }
            values << value;
        }
        return values;
    }
    const QList<DbParam> &params;
    QList<const DbParam *> unnamed;
    int positional = 0;
};

namespace {

// The memory tables a statement names ("memory."name""), each once.
QStringList memoryTablesNamedIn(const QString &statement)
{
    static const QRegularExpression memoryName(
        QStringLiteral("\\bmemory\\.\"([^\"]+)\""), QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto it = memoryName.globalMatch(statement); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

// CREATE TABLE t AS SELECT: made from the rows as SELECT ... INTO t would
// make it, so that a memory table is made in the process's memory database
// (the server could make it only among its own tables). Returns t and leaves
// the SELECT in statement; no target for any other statement, nor for
// "IF NOT EXISTS" of a table there already (alreadyThere: nothing to do).
QString createTableAsTarget(DbDatabase &db, QString &statement, bool &alreadyThere)
{
    static const QRegularExpression createAs(
        QStringLiteral(
            "^CREATE\\s+(?:TEMPORARY\\s+)?TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?((?:\\w+\\.)?(?:\"[^\"]+\"|\\w+))"
            "\\s*AS\\s+(SELECT\\s.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    alreadyThere = false;
    const auto m = createAs.match(statement);
    if (!m.hasMatch())
        return QString();
    const QString target = tableRef(m.captured(2));
    if (db.tableExists(target)) {
        if (!m.captured(1).isEmpty()) {
            alreadyThere = true;
            return QString();
        }
        throw EEngineError(EngineErrors::SqlParse, // as SQLite refuses it locally
            QStringLiteral("テーブル %1 は既に存在します").arg(DbDialect::stripMemoryPrefix(target)));
    }
    statement = m.captured(3);
    return target;
}

} // namespace

void DbQuery::runScriptOnServer()
{
    ScriptValues values(m_params);
    const QByteArray &script = m_prepared->script;
    for (int pos = 0;;) {
        pos = skipBlank(script, pos);
        if (pos >= script.size())
            break;
        const int end = statementEnd(script, pos);
        const bool last = skipBlank(script, end) >= script.size();
        const bool onlyStatement = last && pos == skipBlank(script, 0);
        const QString statement = withoutLeadingComments(QString::fromUtf8(script.mid(pos, end - pos)));
        pos = end;
        if (statement.isEmpty() || runEngineStatement(*m_database, statement) || emptyMemoryTableHere(statement))
            continue;
        runStatementOnServer(statement, last, onlyStatement, values);
    }
}

bool DbQuery::emptyMemoryTableHere(const QString &statement)
{
    // Emptying a memory table is the process's own business: no copy of it
    // goes to the server and back.
    static const QRegularExpression emptyMemory(
        QStringLiteral("^DELETE\\s+FROM\\s+(memory\\.\"[^\"]+\")\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = emptyMemory.match(statement);
    if (!m.hasMatch())
        return false;
    const QString table = tableRef(m.captured(1));
    DbDatabase *memory = m_database->memoryFor(table);
    if (!memory || !memory->tableExists(table))
        return false;
    DbConnection &local = *memory->connection();
    local.exec(QStringLiteral("DELETE FROM ") + m.captured(1));
    m_rowsAffected += local.changes();
    memory->noteUnknownChanges();
    return true;
}

void DbQuery::runStatementOnServer(QString statement, bool last, bool onlyStatement, ScriptValues &values)
{
    DbConnection &connection = *m_database->connection();
    // The memory tables it names, copied to the server for it.
    QStringList memoryTables = memoryTablesNamedIn(statement);
    auto dropCopies = qScopeGuard([&] {
        for (const QString &name : std::as_const(memoryTables)) {
            try {
                m_database->remoteDropMemoryCopy(name);
            } catch (...) {
            }
        }
    });
    QString intoTarget;
    if (const SelectInto into = splitSelectInto(statement); !into.target.isEmpty()) {
        intoTarget = into.target;
        statement = into.before + QLatin1Char(' ') + into.after;
    } else {
        bool alreadyThere = false;
        intoTarget = createTableAsTarget(*m_database, statement, alreadyThere);
        if (alreadyThere)
            return;
    }
    if (intoTarget.isEmpty() && !memoryTables.isEmpty()) {
        // A statement on memory tables alone runs where they are, in the
        // process; rows a server query adds to a memory table are read from
        // the server and written here. Neither copies a memory table to the
        // server and back.
        if (namesMemoryTablesOnly(statement) && !(last && m_requestLive)) {
            memoryTables.clear();
            runOnMemoryDatabase(statement, last, values.unnamed, values.positional);
            return;
        }
        if (insertServerRowsIntoMemory(statement, memoryTables, [&](const DbSqlText &sql) { return values.of(sql); })) {
            memoryTables.clear();
            return;
        }
    }
    if (!intoTarget.isEmpty())
        memoryTables.removeAll(DbDialect::stripMemoryPrefix(intoTarget));
    for (const QString &name : std::as_const(memoryTables))
        m_database->remoteCopyMemoryIn(name);
    // The one statement of a query run again and again (a month after
    // another) stays prepared on the server from run to run.
    const bool reusable = onlyStatement && memoryTables.isEmpty() && intoTarget.isEmpty() && !m_requestLive;
    std::unique_ptr<DbStatement> st;
    if (reusable && m_prepared->serverSingle && m_prepared->serverSingleText == statement
        && m_prepared->serverSingleEpoch == connection.server()->tablesEpoch()) {
        st = std::move(m_prepared->serverSingle);
        st->reset();
    } else {
        st = std::make_unique<DbStatement>(connection, statement);
    }
    auto keep = qScopeGuard([&] {
        if (reusable && st) {
            m_prepared->serverSingle = std::move(st);
            m_prepared->serverSingleText = statement;
            m_prepared->serverSingleEpoch = connection.server()->tablesEpoch();
        }
    });
    const QVariantList bound = values.of(st->server()->sql());
    st->bindAll(bound);
    if (!intoTarget.isEmpty()) {
        m_database->remoteSelectInto(intoTarget, *st, statement, bound);
        return;
    }
    // Run first, the rows it reads tell their columns: no round trip to the
    // server to ask for them. (A live result is another statement.)
    if (last && !m_requestLive)
        st->server()->execute();
    if (last && st->columnCount() > 0) {
        const bool live = m_requestLive && openLiveResult(st, statement, bound);
        readServerRows(*st, live);
        return;
    }
    while (st->step()) { }
    m_rowsAffected += st->server()->changes();
    if (st->server()->sql().memoryTarget) {
        for (const QString &name : std::as_const(memoryTables))
            if (name.compare(QString::fromUtf8(st->server()->sql().target), Qt::CaseInsensitive) == 0)
                m_database->remoteCopyMemoryOut(name);
    }
    static const QRegularExpression ddl(
        QStringLiteral("^(ALTER|CREATE|DROP|TRUNCATE)\\s"), QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(statement).hasMatch()) {
        connection.server()->forgetDeclarations();
        m_database->noteUnknownChanges();
    }
}

bool DbQuery::openLiveResult(std::unique_ptr<DbStatement> &st, const QString &statement, const QVariantList &bound)
{
    // A live result edits the rows where they are: a plain SELECT of one
    // table of the program is read from its base table with the record ids
    // (the table's view has none). Anything else is read as it is.
    static const QRegularExpression plainSelect(
        QStringLiteral("^SELECT\\s+(?!DISTINCT\\s)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = plainSelect.match(statement);
    const QString table = m.hasMatch() ? m_database->remoteLiveTable(*st) : QString();
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+\"?(\\w+)\"?(\\s+(AS\\s+)?(?!(WHERE|ORDER|"
                                                        "GROUP|LIMIT|HAVING|WINDOW|UNION|OFFSET)\\b)\\w+)?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto f = from.match(statement, m.capturedEnd());
    if (table.isEmpty() || !f.hasMatch() || f.captured(1).compare(table, Qt::CaseInsensitive) != 0)
        return false;
    QString liveText = statement;
    liveText.replace(f.capturedStart(), f.capturedLength(),
        QStringLiteral("FROM engine.%1 %2")
            .arg(f.captured(1).toLower(),
                f.captured(2).isEmpty() ? QStringLiteral("AS ") + f.captured(1).toLower() : f.captured(2)));
    liveText = QStringLiteral("SELECT engine_id AS engine_rowid, ") + liveText.mid(m.capturedEnd());
    try {
        auto liveSt = std::make_unique<DbStatement>(*m_database->connection(), liveText);
        liveSt->bindAll(bound);
        st = std::move(liveSt);
    } catch (const EEngineError &) { // read as it is
        return false;
    }
    m_liveTable = table;
    m_recordId = QStringLiteral("engine_id");
    return true;
}

void DbQuery::readServerRows(DbStatement &st, bool live)
{
    const int first = live ? 1 : 0;
    const int count = st.columnCount();
    // Read from the base table, a "*" brings its hidden record id along: it
    // is no column of the rows.
    QList<int> shown;
    for (int c = first; c < count; ++c) {
        if (live && st.columnName(c).compare(QLatin1String("engine_id"), Qt::CaseInsensitive) == 0)
            continue;
        shown << c;
        m_columns << DbDialect::fieldFromDeclaredType(st.columnName(c), st.columnDeclType(c));
    }
    int rows = 0;
    // Texts that repeat down a column (dates, codes, names) are one text
    // shared, as the local engine reads them.
    DbTextCells texts;
    const DbPgStatement &server = *st.server();
    while ((m_maxRowCount < 0 || rows < m_maxRowCount) && st.step()) {
        auto row = newRow();
        if (live)
            row->rowid = st.column(0).toLongLong();
        row->values.resize(shown.size());
        QVariant *values = row->values.data();
        for (int i = 0; i < shown.size(); ++i)
            server.storeColumn(shown.at(i), values[i], &texts);
        m_rows.push_back(std::move(row));
        ++rows;
    }
}

void DbQuery::runOnMemoryDatabase(
    const QString &statement, bool last, const QList<const DbParam *> &unnamed, int &positional)
{
    DbQuery local(DbDatabase::memoryDatabase(m_database->session()));
    local.setSqlText(statement);
    local.paramCount(); // parses its parameters
    for (DbParam &p : local.m_params) {
        const DbParam *given = nullptr;
        if (p.m_name.isEmpty()) {
            if (positional < unnamed.size())
                given = unnamed.at(positional);
            ++positional;
        } else {
            for (const DbParam &q : std::as_const(m_params))
                if (q.m_name.compare(p.m_name, Qt::CaseInsensitive) == 0) {
                    given = &q;
                    break;
                }
        }
        if (given)
            p.m_value = given->m_value;
    }
    local.run(false);
    m_rowsAffected += local.m_rowsAffected;
    if (last && !local.m_columns.isEmpty()) {
        m_columns = std::move(local.m_columns);
        m_rows = std::move(local.m_rows);
    }
}

bool DbQuery::insertServerRowsIntoMemory(const QString &statement, const QStringList &memoryTables,
    const std::function<QVariantList(const DbSqlText &)> &valuesFor)
{
    static const QRegularExpression insertSelect(
        QStringLiteral("^INSERT\\s+INTO\\s+memory\\.\"([^\"]+)\"\\s*(?:\\(([^()]*)\\))?\\s*((?:SELECT|WITH)\\s.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = insertSelect.match(statement);
    // Only when the rows come from the server's tables alone.
    if (!m.hasMatch() || memoryTables.size() != 1 || memoryTables.first().compare(m.captured(1), Qt::CaseInsensitive) != 0
        || m.captured(3).contains(QLatin1String("memory.\""), Qt::CaseInsensitive))
        return false;
    // A parameter among the columns it selects takes its type from the
    // column it goes into, which only the INSERT says.
    static const QRegularExpression selected(QStringLiteral("^(?:SELECT|WITH)\\s(.*?)\\bFROM\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto columns = selected.match(m.captured(3));
    static const QRegularExpression parameter(QStringLiteral("\\?|:[A-Za-z_]"));
    if (!columns.hasMatch() || columns.captured(1).contains(parameter))
        return false;
    const QString target = QStringLiteral("\\MEMORY\\") + m.captured(1);
    DbDatabase *memory = m_database->memoryFor(target);
    if (!memory || !memory->tableExists(target))
        return false;
    const DbTableDef def = memory->tableDef(target);
    QList<DbFieldDef> fields;
    if (m.captured(2).trimmed().isEmpty()) {
        fields = def.fields;
    } else {
        for (QString name : m.captured(2).split(QLatin1Char(','))) {
            name = name.trimmed().remove(QLatin1Char('"'));
            const auto field = std::find_if(def.fields.cbegin(), def.fields.cend(),
                [&](const DbFieldDef &f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
            if (field == def.fields.cend())
                return false; // the server's copy says what is wrong
            fields << *field;
        }
    }
    DbStatement read(*m_database->connection(), m.captured(3));
    read.bindAll(valuesFor(read.server()->sql()));
    read.server()->execute();
    if (read.columnCount() != fields.size())
        throw EEngineError(EngineErrors::SqlParse,
            QStringLiteral("SQL parsing error: %1 列に %2 個の値を挿入しようとしました\n%3")
                .arg(fields.size())
                .arg(read.columnCount())
                .arg(statement.left(300)));
    // Every row is read before any is written: a SELECT that fails leaves
    // the table as it was.
    QVariantList values;
    int rows = 0;
    // Texts that repeat down a column (dates, codes) are read once.
    DbTextCells texts;
    QVariant cell;
    while (read.step()) {
        // Written past the storage rules on the server: they hold here.
        for (int c = 0; c < fields.size(); ++c) {
            read.server()->storeColumn(c, cell, &texts);
            values << DbField::toStorage(fields.at(c), cell);
        }
        ++rows;
    }
    QStringList names;
    for (const DbFieldDef &f : std::as_const(fields))
        names << DbDialect::quoteIdentifier(f.name);
    memory->writeMemoryRows(def.name, names, values);
    m_rowsAffected += rows;
    return true;
}

