/*
 * Rewrites SQL written for SQLite into the form PostgreSQL accepts, and builds the tables, indexes
 * and support functions that the rewritten SQL relies on. translate() cuts the text into tokens,
 * hands them from one pass to the next, joins them and then inspects the joined text; what the
 * passes learn on the way is gathered in one DbSqlText. The table half creates a base table in
 * schema engine with a record id, a view of it in public, and a trigger that applies the field
 * rules the column types don't express. Both halves must agree on names: lower case, base tables
 * under engine, record id in engine_id. The engine schema script has to run before the objects
 * script, which creates functions inside that schema.
 */
#include "platform/db/DbPgDialect.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <vector>

// ---------------------------------------------------------------------------
// SQL in the server's form.
//
// A text is cut into tokens once; each difference between the engine's SQL
// and the server's is one pass over them, and the tokens are joined again.

namespace {

// A piece of the SQL text. The passes change, insert or erase tokens, and joined() writes them
// back in order, so whatever a pass leaves alone reaches the server as it was written.
struct Token
{
    enum class Kind {
        Word, // a keyword or a bare name
        Quoted, // "name"; text holds the name without quotes
        String, // 'text', as written
        Comment, // -- or /* */, as written
        Parameter, // ?, ?NNN or :name, as written; replaced by $n
        Open,
        Close,
        Comma,
        Semicolon,
        Space,
        Other, // any other character
    };
    Kind kind;
    QString text;
};
using Tokens = std::vector<Token>;
using Kind = Token::Kind;

// isLetter() takes letters of any script, so a bare Japanese name starts a word just as an ASCII
// one does.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// The token being read spans i up to but not including j; each branch moves j past its end. A
// literal, quoted name or block comment with no end runs to the end of the text instead of
// failing.
Tokens tokenize(const QString &sql)
{
    Tokens tokens;
    tokens.reserve(size_t(sql.size() / 3));
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        qsizetype j = i + 1;
        Kind kind = Kind::Other;
        if (c == QLatin1Char('(')) {
            kind = Kind::Open;
        } else if (c == QLatin1Char(')')) {
            kind = Kind::Close;
        } else if (c == QLatin1Char(',')) {
            kind = Kind::Comma;
        } else if (c == QLatin1Char(';')) {
            kind = Kind::Semicolon;
        } else if (c.isSpace()) {
            // One token for each blank character, so the passes have to loop over blanks rather
            // than skip a single token.
            kind = Kind::Space;
        } else if (c == QLatin1Char('\'')) {
            kind = Kind::String;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    // A doubled quote belongs to the literal. In 'it''s' the scan meets the pair
                    // at 3 and 4, goes on at 5 and ends after the quote at 6, giving one token;
                    // otherwise the tail would be read as SQL.
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        } else if (c == QLatin1Char('"')) {
            qsizetype end = sql.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                end = n;
            // Pushed here rather than at the end of the loop because the text leaves out the
            // quotes. A doubled quote inside a name yields two neighbouring tokens, and joined()
            // puts the pair back between them.
            tokens.push_back({Kind::Quoted, sql.mid(i + 1, end - i - 1)});
            // Without a closing quote end is n, and end + 1 would lie past the text.
            i = qMin(end + 1, n);
            continue;
        } else if (c == QLatin1Char('-') && j < n && sql.at(j) == QLatin1Char('-')) {
            kind = Kind::Comment;
            // The newline stays outside the comment and becomes a Space token, so text inserted
            // after it isn't swallowed by the comment.
            j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
        } else if (c == QLatin1Char('/') && j < n && sql.at(j) == QLatin1Char('*')) {
            kind = Kind::Comment;
            j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
        } else if (c == QLatin1Char('?')) {
            kind = Kind::Parameter;
            while (j < n && sql.at(j).isDigit())
                ++j;
        } else if (c == QLatin1Char(':') && j < n && isWordStart(sql.at(j))
            && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            // The colons of a cast such as x::text don't get here: the first is followed by no
            // letter, the second is preceded by a colon. Both stay Other and are joined again
            // unchanged.
            kind = Kind::Parameter;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
        } else if (isWordStart(c)) {
            kind = Kind::Word;
            // Digits continue a word but don't start one, so the number 10 comes out as two Other
            // tokens, one per digit.
            while (j < n
                && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
        }
        tokens.push_back({kind, sql.mid(i, j - i)});
        i = j;
    }
    return tokens;
}

QString joined(const Tokens &tokens)
{
    QString text;
    for (const Token &t : tokens) {
        if (t.kind == Kind::Quoted)
            text += QLatin1Char('"') + t.text + QLatin1Char('"');
        else
            text += t.text;
    }
    return text;
}

// The dot must be the very next token; with a blank or comment between them the name isn't taken
// for a schema.
bool followedByDot(const Tokens &tokens, size_t at)
{
    return at + 1 < tokens.size() && tokens[at + 1].kind == Kind::Other && tokens[at + 1].text == QLatin1String(".");
}

// SQLite's parameters ("?", "?NNN", ":name") as the server's "$n": one
// number per name, the names kept for binding by name.
void numberParameters(Tokens &tokens, DbSqlText &out)
{
    // The highest number given so far. out.names grows along with it, and entry i holds the name
    // of $(i + 1), empty for a parameter without one. For example ?, :a, ?5, :a, ? become $1, $2,
    // $5, $2, $6.
    int highest = 0;
    auto numberOf = [&](const QString &name) {
        // Names match without regard to case, so :Id and :ID share a number. An empty name matches
        // nothing, which gives each plain ? a number of its own.
        for (int i = 0; i < out.names.size(); ++i)
            if (!name.isEmpty() && out.names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i + 1;
        while (out.names.size() < highest)
            out.names.append(QString());
        out.names.append(name);
        highest = int(out.names.size());
        return highest;
    };
    for (Token &t : tokens) {
        if (t.kind != Kind::Parameter)
            continue;
        int number;
        if (t.text.startsWith(QLatin1Char(':'))) {
            number = numberOf(t.text.mid(1));
        } else if (t.text.size() > 1) {
            number = t.text.mid(1).toInt();
            // An explicit number may jump ahead; the entries between are filled with empty names
            // so that a later name still lands at the index of its own number.
            while (out.names.size() < number)
                out.names.append(QString());
            highest = qMax(highest, number);
        } else {
            number = numberOf(QString());
        }
        t.text = QLatin1Char('$') + QString::number(number);
    }
    out.parameterCount = highest;
    while (out.names.size() < highest)
        out.names.append(QString());
}

// The server keeps every name of the program's tables unquoted, that is in
// lower case; the engine's schemas "main" and "memory" are its "engine" and
// the connection's temporary one.
void serverNames(Tokens &tokens)
{
    for (size_t k = 0; k < tokens.size(); ++k) {
        Token &t = tokens[k];
        if (t.kind == Kind::Quoted) {
            // The server folds bare words itself but takes quoted names literally, and joined()
            // puts the quotes back, so these have to be lowered here.
            t.text = t.text.toLower();
            if (t.text == QLatin1String("main") && followedByDot(tokens, k))
                t = {Kind::Word, QStringLiteral("engine")};
        } else if (t.kind == Kind::Word && followedByDot(tokens, k)) {
            // Only a word before a dot is a schema; a column or alias called main or memory
            // elsewhere keeps its name.
            if (t.text.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
                t.text = QStringLiteral("engine");
            else if (t.text.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
                t.text = QStringLiteral("pg_temp");
        }
    }
}

// The aliases (the names after AS) as the statement writes them.
void noteAliases(const Tokens &tokens, DbSqlText &out)
{
    // The last token that was neither blank nor comment, so AS and its alias may be any distance
    // apart. The key is in lower case, as the server reports an unquoted name, and the value keeps
    // the case of the statement.
    const Token *previous = nullptr;
    for (const Token &t : tokens) {
        if (t.kind == Kind::Space || t.kind == Kind::Comment)
            continue;
        if ((t.kind == Kind::Word || t.kind == Kind::Quoted) && previous && previous->kind == Kind::Word
            && previous->text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
            out.aliases.insert(t.text.toLower(), t.text);
        previous = &t;
    }
}

// SQLite's LIKE ignores the case of ASCII letters and of nothing else: the
// server's ILIKE under the "C" collation, which folds ASCII letters only.
// The collation goes on the left operand, before the NOT of a NOT LIKE.
void asciiCaseLike(Tokens &tokens)
{
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Kind::Word || tokens[k].text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            continue;
        tokens[k].text = QStringLiteral("ILIKE");
        // Walks back from LIKE to the end of the left operand: name NOT LIKE 'a%' becomes name
        // COLLATE "C" NOT ILIKE 'a%'. Placed after NOT, the collation would be a syntax error.
        size_t at = k;
        while (at > 0 && (tokens[at - 1].kind == Kind::Space || tokens[at - 1].kind == Kind::Comment))
            --at;
        if (at > 0 && tokens[at - 1].kind == Kind::Word
            && tokens[at - 1].text.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) {
            --at;
            while (at > 0 && (tokens[at - 1].kind == Kind::Space || tokens[at - 1].kind == Kind::Comment))
                --at;
        }
        tokens.insert(tokens.begin() + qsizetype(at),
            {Token {Kind::Space, QStringLiteral(" ")}, Token {Kind::Word, QStringLiteral("COLLATE \"C\"")}});
        // The two inserted tokens moved ILIKE to k + 2; the loop goes on behind it.
        k += 2;
    }
}

// SQLite sorts NULL before every value, the server after: each item of an
// ORDER BY says where NULLs go unless it says so itself.
void sortNullsFirst(Tokens &tokens)
{
    // An ORDER BY whose list is still being read. depth is the parenthesis level it stands at; the
    // two flags describe the current item and are cleared by endItem().
    struct OrderBy
    {
        int depth;
        bool saysNulls = false;
        bool descending = false;
    };
    // A stack, since a subquery or window inside an item can have its own ORDER BY. In ORDER BY
    // f(a, b), c DESC the comma inside f is one level deeper and ends nothing, so the result is
    // f(a, b) NULLS FIRST, c DESC NULLS LAST.
    QList<OrderBy> orders;
    int depth = 0;
    QString previousWord;
    Tokens out;
    out.reserve(tokens.size() + 8);
    // Works on out, which doesn't yet hold the token that ended the item, so the clause lands
    // before that comma, bracket or keyword.
    auto endItem = [&] {
        OrderBy &o = orders.last();
        if (!o.saysNulls) {
            // After the item's last word, before the blanks and comments that follow it.
            auto at = out.end();
            while (at != out.begin() && ((at - 1)->kind == Kind::Space || (at - 1)->kind == Kind::Comment))
                --at;
            // Inserting may move the vector's storage, so the position is taken anew from the
            // returned iterator.
            at = out.insert(at, {Kind::Space, QStringLiteral(" ")});
            out.insert(
                at + 1, {Kind::Word, o.descending ? QStringLiteral("NULLS LAST") : QStringLiteral("NULLS FIRST")});
        }
        o.saysNulls = false;
        o.descending = false;
    };
    auto inOrderHere = [&] { return !orders.isEmpty() && orders.last().depth == depth; };
    for (Token &t : tokens) {
        switch (t.kind) {
        case Kind::Open:
            ++depth;
            break;
        case Kind::Close:
        case Kind::Comma:
        case Kind::Semicolon:
            // Checked before the depth goes down: the bracket closing OVER (ORDER BY x) still
            // belongs to the level of that ORDER BY. A comma ends the item but keeps the list
            // open.
            if (inOrderHere()) {
                endItem();
                if (t.kind != Kind::Comma)
                    orders.removeLast();
            }
            if (t.kind == Kind::Close) {
                --depth;
                if (!orders.isEmpty() && orders.last().depth > depth)
                    orders.removeLast();
            }
            break;
        case Kind::Word: {
            const QString upper = t.text.toUpper();
            if (inOrderHere()) {
                // Words that can follow the sort list at the same level, among them the window
                // frame words ROWS, RANGE and GROUPS. The last item's NULLS clause has to come
                // before them.
                static const QStringList ends {QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
                    QStringLiteral("FETCH"), QStringLiteral("FOR"), QStringLiteral("UNION"), QStringLiteral("EXCEPT"),
                    QStringLiteral("INTERSECT"), QStringLiteral("RETURNING"), QStringLiteral("ROWS"),
                    QStringLiteral("RANGE"), QStringLiteral("GROUPS")};
                if (ends.contains(upper)) {
                    endItem();
                    orders.removeLast();
                } else if (upper == QLatin1String("NULLS")) {
                    orders.last().saysNulls = true;
                } else if (upper == QLatin1String("DESC")) {
                    orders.last().descending = true;
                } else if (upper == QLatin1String("ASC")) {
                    orders.last().descending = false;
                }
            }
            // previousWord changes with words alone, so blanks and comments between ORDER and BY
            // don't matter, and the BY of GROUP BY or PARTITION BY opens no list.
            if (upper == QLatin1String("BY") && previousWord == QLatin1String("ORDER"))
                orders.append(OrderBy {depth});
            previousWord = upper;
            break;
        }
        default:
            break;
        }
        out.push_back(std::move(t));
    }
    // Lists that run to the end of the text had no token to close them.
    while (!orders.isEmpty()) {
        endItem();
        orders.removeLast();
    }
    tokens = std::move(out);
}

// A transaction of the server is a writer's from its start: SQLite's
// "BEGIN IMMEDIATE" is its plain BEGIN.
void plainBegin(Tokens &tokens)
{
    size_t k = 0;
    // Returns the index of the next word and steps past it, or tokens.size() if something other
    // than a blank comes first.
    auto nextWord = [&] {
        while (k < tokens.size() && tokens[k].kind == Kind::Space)
            ++k;
        return k < tokens.size() && tokens[k].kind == Kind::Word ? k++ : tokens.size();
    };
    const size_t begin = nextWord();
    if (begin == tokens.size() || tokens[begin].text.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) != 0)
        return;
    const size_t immediate = nextWord();
    if (immediate == tokens.size()
        || tokens[immediate].text.compare(QLatin1String("IMMEDIATE"), Qt::CaseInsensitive) != 0)
        return;
    // Erases from just after BEGIN through IMMEDIATE, blanks between included; what follows stays,
    // so BEGIN IMMEDIATE; becomes BEGIN;.
    tokens.erase(tokens.begin() + qsizetype(begin) + 1, tokens.begin() + qsizetype(immediate) + 1);
}

// Which table an INSERT, UPDATE or DELETE writes (for the change bookkeeping
// of open datasets); an INSERT into a base table returns the record ids it
// made.
void noteWriteTarget(QString &text, DbSqlText &out)
{
    using Write = DbSqlText::Write;
    // Matched against the joined text, in which main and memory are already engine and pg_temp. It
    // is anchored at the start, so a statement that begins with anything else, such as SELECT or
    // WITH, leaves the write fields of out as they were.
    static const QRegularExpression write(
        QStringLiteral(
            "^\\s*(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+(engine\\.|public\\.|pg_temp\\.)?\"?([\\w]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = write.match(text);
    if (!m.hasMatch())
        return;
    const QString verb = m.captured(1).left(1).toUpper();
    out.write = verb == QLatin1String("I") ? Write::Insert : verb == QLatin1String("U") ? Write::Update : Write::Delete;
    out.target = m.captured(3).toLower().toUtf8();
    // The engine's own catalogue tables have no record ids.
    static const QStringList catalogue {QStringLiteral("catalog"), QStringLiteral("fields"), QStringLiteral("indexes")};
    out.memoryTarget = m.captured(2).startsWith(QLatin1String("pg_temp"), Qt::CaseInsensitive);
    // Needs the engine prefix: a write through the view, with public or no schema, isn't a base
    // write and gets no RETURNING.
    out.baseTarget = m.captured(2).startsWith(QLatin1String("engine"), Qt::CaseInsensitive)
        && !catalogue.contains(m.captured(3).toLower());
    static const QRegularExpression returning(
        QStringLiteral("\\sRETURNING\\s"), QRegularExpression::CaseInsensitiveOption);
    if (out.write == Write::Insert && out.baseTarget && !returning.match(text).hasMatch()) {
        // RETURNING has to be part of the INSERT, so closing blanks and semicolons go first:
        // INSERT INTO engine.t(a) VALUES($1); ends as VALUES($1) RETURNING engine_id.
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char(';')))
            text.chop(1);
        text += QLatin1String(" RETURNING engine_id");
    }
}

} // namespace

const DbDialect &DbDialect::server()
{
    return DbPgDialect::instance();
}

const DbPgDialect &DbPgDialect::instance()
{
    static const DbPgDialect dialect;
    return dialect;
}

// The order of the passes matters. Aliases are noted before serverNames() lowers quoted names, or
// their case would be lost, and noteWriteTarget() needs the schema names that serverNames() puts
// in.
DbSqlText DbPgDialect::translate(const QString &sql) const
{
    DbSqlText out;
    Tokens tokens = tokenize(sql);
    plainBegin(tokens);
    numberParameters(tokens, out);
    noteAliases(tokens, out);
    serverNames(tokens);
    asciiCaseLike(tokens);
    sortNullsFirst(tokens);
    QString text = joined(tokens);
    noteWriteTarget(text, out);
    // A plain search of the whole text, so the name inside a literal or comment counts too.
    out.usesNow = text.contains(QLatin1String("engine_now"), Qt::CaseInsensitive);
    out.text = text.toUtf8();
    return out;
}

// ---------------------------------------------------------------------------
// Types and tables.

QString DbPgDialect::name(const QString &name)
{
    // Lowered to match what serverNames() and the server's own folding make of the same name in a
    // query. A quote inside the name is doubled so that it doesn't end the identifier.
    QString n = name.toLower();
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The column type alone doesn't carry everything: a VarChar is plain text whose size is kept by
// the trigger from createTableStatements(), and an AutoInc is a plain integer that the same
// trigger fills.
QString DbPgDialect::storedType(const DbFieldDef &f)
{
    switch (f.type) {
    case DbFieldType::SmallInt:
        return QStringLiteral("smallint");
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
        return QStringLiteral("integer");
    case DbFieldType::LargeInt:
        return QStringLiteral("bigint");
    case DbFieldType::Float:
    case DbFieldType::Money:
    case DbFieldType::Time:
        return QStringLiteral("double precision");
    case DbFieldType::Boolean:
        return QStringLiteral("boolean");
    case DbFieldType::Date:
        return QStringLiteral("date");
    case DbFieldType::Timestamp:
        return QStringLiteral("timestamp(3)");
    case DbFieldType::Bytes:
    case DbFieldType::Blob:
    case DbFieldType::Graphic:
        return QStringLiteral("bytea");
    case DbFieldType::VarChar:
    case DbFieldType::Memo:
    case DbFieldType::Unknown:
        break;
    }
    return QStringLiteral("text");
}

QString DbPgDialect::storedDefault(const DbFieldDef &f) const
{
    // The server refuses a number as the default of a boolean column, so TRUE or FALSE is spelled
    // out. A string counts as on only if it reads "true" in any case; QVariant's own conversion
    // would take nearly any non-empty string for true.
    if (f.type == DbFieldType::Boolean && (f.defaultValue.isValid() && !f.defaultCurrentDate)) {
        const QVariant v = f.defaultValue;
        const bool on = v.typeId() == QMetaType::QString
            ? v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            : v.toBool();
        return on ? QStringLiteral(" DEFAULT TRUE") : QStringLiteral(" DEFAULT FALSE");
    }
    return defaultClause(f);
}

QString DbPgDialect::columnDefinition(const DbFieldDef &f) const
{
    return name(f.name) + QLatin1Char(' ') + storedType(f) + storedDefault(f);
}

// The statements depend on one another and must run in the order returned: the view, function,
// trigger and indexes need the table, and the trigger needs its function. The view leaves out
// engine_id, and being a plain selection from one table it can be written through, with the base
// table's trigger still applying.
QStringList DbPgDialect::createTableStatements(const DbTableDef &def) const
{
    const QString bare = stripMemoryPrefix(def.name);
    const QString base = QStringLiteral("engine.") + name(bare);
    // BY DEFAULT lets an INSERT supply its own engine_id; otherwise the server numbers the row.
    QStringList columns {QStringLiteral("engine_id bigint GENERATED BY DEFAULT AS IDENTITY")};
    QStringList viewColumns;
    QStringList rules;
    for (const DbFieldDef &f : def.fields) {
        // The name is taken by the record id column. The check throws before any statement is
        // handed out.
        if (f.name.compare(QLatin1String("engine_id"), Qt::CaseInsensitive) == 0)
            throw EEngineError(EngineErrors::SqlParse, QStringLiteral("列名 engine_id は使えません"));
        const QString col = name(f.name);
        columns << columnDefinition(f);
        viewColumns << col;
        if (f.type == DbFieldType::VarChar || f.type == DbFieldType::Memo) {
            // Empty text is stored as NULL, on UPDATE as well as INSERT.
            QString rule = QStringLiteral("IF NEW.%1 = '' THEN NEW.%1 := NULL;").arg(col);
            // The byte length is a cheap first test: in UTF-8 no character takes fewer bytes than
            // cp932len() counts for it, so a text that passes needs no counting. With size 5, あいう
            // has 9 bytes and counts 6, and is cut to あい. If not even the first character fits,
            // the cut leaves nothing and NULL is stored. A size of 0 sets no limit.
            if (f.type == DbFieldType::VarChar && f.size > 0)
                rule += QStringLiteral(" ELSIF octet_length(NEW.%1) > %2 AND public.cp932len(NEW.%1) > %2 THEN "
                                       "NEW.%1 := nullif(engine.cp932cut(NEW.%1, %2), '');")
                            .arg(col)
                            .arg(f.size);
            rules << rule + QStringLiteral(" END IF;");
        }
        // A missing number becomes the highest in the table plus one, or 1 in an empty table:
        // after 3 and 7 comes 8. A number given by the INSERT is kept.
        if (f.type == DbFieldType::AutoInc)
            rules << QStringLiteral("IF TG_OP = 'INSERT' AND NEW.%1 IS NULL THEN NEW.%1 := "
                                    "(SELECT coalesce(max(%1), 0) + 1 FROM %2); END IF;")
                         .arg(col, base);
    }
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1(%2)").arg(base, columns.join(QLatin1Char(',')));
    statements << QStringLiteral("CREATE VIEW public.%1 AS SELECT %2 FROM %3")
                      .arg(name(bare), viewColumns.join(QLatin1Char(',')), base);
    if (!rules.isEmpty()) {
        const QString function = QStringLiteral("engine.") + name(bare + QStringLiteral("__rules"));
        // The body is quoted with $engine$ so that the single quotes in the rules need no
        // doubling.
        statements << QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $engine$ BEGIN %2 "
                                     "RETURN NEW; END $engine$")
                          .arg(function, rules.join(QLatin1Char(' ')));
        statements << QStringLiteral("CREATE TRIGGER engine_rules BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                                     "EXECUTE FUNCTION %2()")
                          .arg(base, function);
    }
    // IF NOT EXISTS: a key made anew for an altered table runs this too.
    statements << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2(engine_id)")
                      .arg(name(bare + QStringLiteral("__engine_id")), base);
    if (!def.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString &k : def.primaryKey)
            key << name(k);
        // The rules above turn empty key texts into NULL, and a primary key would refuse those. A
        // plain unique index would accept any number of them; NULLS NOT DISTINCT makes two equal
        // keys clash even where they hold NULL.
        statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2(%3) NULLS NOT DISTINCT")
                          .arg(name(bare + QStringLiteral("__engine_key")), base, key.join(QLatin1Char(',')));
    }
    return statements;
}

// bare is the table name without a schema. Index names are shared by the whole schema on the
// server, so the table's name goes in front: index ByName of Orders becomes orders__byname.
QString DbPgDialect::createIndexStatement(const QString &bare, const DbIndexDef &index, bool ifNotExists) const
{
    QStringList fields;
    for (const QString &f : index.fields)
        fields << name(f);
    return QStringLiteral("CREATE INDEX %1%2 ON engine.%3(%4)")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), name(bare + QStringLiteral("__") + index.name),
            name(bare), fields.join(QLatin1Char(',')));
}

// An empty result means the type has no special declaration; storeTypeOf() relies on that to fall
// back to text.
QString DbPgDialect::declaredTypeOf(unsigned typeOid)
{
    switch (typeOid) {
    case oidBool:
        return QStringLiteral("BOOLEAN INTEGER");
    case oidDate:
        return QStringLiteral("DATE TEXT");
    case oidTimestamp:
    case oidTimestampTz:
        return QStringLiteral("TIMESTAMP TEXT");
    default:
        return QString();
    }
}

// Gives an answer for any type id: what neither switch knows is kept as MEMO TEXT.
QString DbPgDialect::storeTypeOf(unsigned typeOid)
{
    switch (typeOid) {
    case oidInt2:
    case oidInt4:
        return QStringLiteral("INTEGER");
    case oidInt8:
    case oidOid:
        return QStringLiteral("LARGEINT INTEGER");
    case oidFloat4:
    case oidFloat8:
    case oidNumeric:
        return QStringLiteral("FLOAT");
    case oidBytea:
        return QStringLiteral("BLOB");
    default: {
        const QString declared = declaredTypeOf(typeOid);
        return declared.isEmpty() ? QStringLiteral("MEMO TEXT") : declared;
    }
    }
}

// ---------------------------------------------------------------------------
// The engine's objects on the server.

const char *DbPgDialect::engineSchemaSql()
{
    // Plain CREATE statements, so this fails where the schema already exists; it is for a database
    // that has none yet.
    return R"SQL(
CREATE SCHEMA engine;
CREATE TABLE engine.catalog(tbl text PRIMARY KEY, name text NOT NULL, major integer, minor integer,
    description text, password text);
CREATE TABLE engine.fields(tbl text NOT NULL, pos integer NOT NULL, name text NOT NULL, decl text NOT NULL,
    dflt text, PRIMARY KEY(tbl, pos));
CREATE TABLE engine.indexes(tbl text NOT NULL, name text NOT NULL, fields text NOT NULL, PRIMARY KEY(tbl, name));
)SQL";
}

// Each statement replaces its object or skips an existing one, so the script can be run again on a
// database in use. Order counts within it: the server checks the body of an SQL function when
// creating it, so strftime for timestamps precedes the date and text forms that call it, and the
// concat_step functions precede the aggregates built on them.
const char *DbPgDialect::engineObjectsSql()
{
    // cp932cut stops before the character that would pass the size, so none is halved: aあい cut to
    // 3 counts 1, then 3, would reach 5, and returns aあ. group_concat has no starting value, so a
    // group of nothing but NULLs gives NULL. The clock functions treat an unset and an empty
    // setting alike and fall back to the server's time. The closing loop names its indexes as
    // createTableStatements() does; with another name, IF NOT EXISTS would build a second index on
    // the same column.
    return R"SQL(
CREATE COLLATION IF NOT EXISTS public.ja (provider = icu, locale = 'ja');
-- CP932 bytes of a text: one for ASCII and half-width katakana, two for the rest.
CREATE OR REPLACE FUNCTION public.cp932len(t text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT coalesce(sum(CASE WHEN ascii(c) < 128 OR ascii(c) BETWEEN 65377 AND 65439 THEN 1 ELSE 2 END), 0)::integer
    FROM regexp_split_to_table(t, '') AS c $$;
CREATE OR REPLACE FUNCTION engine.cp932cut(t text, size integer) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE n integer := 0; w integer; i integer := 0; c text;
BEGIN
    FOREACH c IN ARRAY regexp_split_to_array(t, '') LOOP
        w := CASE WHEN ascii(c) < 128 OR ascii(c) BETWEEN 65377 AND 65439 THEN 1 ELSE 2 END;
        EXIT WHEN n + w > size;
        n := n + w;
        i := i + 1;
    END LOOP;
    RETURN left(t, i);
END $$;
CREATE OR REPLACE FUNCTION public."if"(boolean, anyelement, anyelement) RETURNS anyelement
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $1 THEN $2 ELSE $3 END $$;
CREATE OR REPLACE FUNCTION public."if"(boolean, text, text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $1 THEN $2 ELSE $3 END $$;
CREATE OR REPLACE FUNCTION public."if"(bigint, anyelement, anyelement) RETURNS anyelement
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $1 <> 0 THEN $2 ELSE $3 END $$;
CREATE OR REPLACE FUNCTION public.ifnull(anyelement, anyelement) RETURNS anyelement
    LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce($1, $2) $$;
-- SQLite's hex of bytes: upper-case digits, '' for NULL.
CREATE OR REPLACE FUNCTION public.hex(bytea) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(upper(encode($1, 'hex')), '') $$;
CREATE OR REPLACE FUNCTION public.engine_fold(text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT lower($1) $$;
-- SQLite's strftime for the parts the engine's SQL takes from dates.
CREATE OR REPLACE FUNCTION public.strftime(fmt text, t timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT replace(replace(replace(replace(replace(replace(replace(fmt,
        '%Y', to_char(t, 'YYYY')), '%m', to_char(t, 'MM')), '%d', to_char(t, 'DD')),
        '%w', extract(dow FROM t)::integer::text), '%H', to_char(t, 'HH24')), '%M', to_char(t, 'MI')),
        '%S', to_char(t, 'SS')) $$;
CREATE OR REPLACE FUNCTION public.strftime(fmt text, d date) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT public.strftime(fmt, d::timestamp) $$;
CREATE OR REPLACE FUNCTION public.strftime(fmt text, t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT public.strftime(fmt, t::timestamp) $$;
-- SQLite's group_concat: the values that are not NULL joined by the separator.
CREATE OR REPLACE FUNCTION engine.concat_step(acc text, v text, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v ELSE acc || sep || v END $$;
CREATE OR REPLACE FUNCTION engine.concat_step(acc text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT engine.concat_step(acc, v, ',') $$;
CREATE OR REPLACE AGGREGATE public.group_concat(text, text) (SFUNC = engine.concat_step, STYPE = text);
CREATE OR REPLACE AGGREGATE public.group_concat(text) (SFUNC = engine.concat_step, STYPE = text);
-- The client's settable clock: set on the connection when it moved, else the server's.
CREATE OR REPLACE FUNCTION public.engine_today() RETURNS date LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('engine.today', true), '')::date, current_date) $$;
CREATE OR REPLACE FUNCTION public.engine_now() RETURNS timestamp(3) LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('engine.now', true), '')::timestamp(3), localtimestamp(3)) $$;
-- Rows are read back by their record id (a block of ids, or a range): without
-- an index each read is a scan of the whole table. Tables made before the
-- index came with the table get it here.
DO $engine$ DECLARE t record; BEGIN
    FOR t IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             JOIN pg_attribute a ON a.attrelid = c.oid AND a.attname = 'engine_id' AND NOT a.attisdropped
             WHERE n.nspname = 'engine' AND c.relkind = 'r' LOOP
        EXECUTE format('CREATE UNIQUE INDEX IF NOT EXISTS %I ON engine.%I(engine_id)',
                       t.relname || '__engine_id', t.relname);
    END LOOP;
END $engine$;
)SQL";
}
