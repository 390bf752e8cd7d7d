/*
 * Turns the engine's CREATE TABLE and CREATE INDEX texts into DbTableDef and DbIndexDef values. A
 * lexer cuts the text into tokens, a parser holds one unread token at a time, and the two DbDdl
 * functions walk the statement with it. The parser's accept methods consume a token only when it
 * matches; its expect methods throw EEngineError(SqlParse) when it does not. Reading ends at the
 * end of the text or at the first semicolon. The rest is the field look-up and the out-of-line
 * halves of two DbVariant setters.
 */
#include "platform/db/DbTypes.h"

#include "platform/Exceptions.h"
#include "platform/db/DbDialect.h"

#include <QRegularExpression>

// The pointer leads into the fields list, so it holds only until that list changes. Of two equal
// names the first is found.
const DbFieldDef *DbTableDef::field(const QString &fieldName) const
{
    for (const DbFieldDef &f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace {

struct TypeName
{
    const char *name;
    DbFieldType type;
};

// Several spellings share one logical type, so the declared word is lost: DECIMAL comes back as
// Float just as FLOAT does.
const TypeName typeNames[] = {
    {"SMALLINT", DbFieldType::SmallInt},
    {"WORD", DbFieldType::Word},
    {"INTEGER", DbFieldType::Integer},
    {"INT", DbFieldType::Integer},
    {"AUTOINC", DbFieldType::AutoInc},
    {"LARGEINT", DbFieldType::LargeInt},
    {"BIGINT", DbFieldType::LargeInt},
    {"FLOAT", DbFieldType::Float},
    {"REAL", DbFieldType::Float},
    {"DOUBLE", DbFieldType::Float},
    {"NUMERIC", DbFieldType::Float},
    {"DECIMAL", DbFieldType::Float},
    {"MONEY", DbFieldType::Money},
    {"BCD", DbFieldType::Money},
    {"BOOLEAN", DbFieldType::Boolean},
    {"BOOL", DbFieldType::Boolean},
    {"DATE", DbFieldType::Date},
    {"TIME", DbFieldType::Time},
    {"TIMESTAMP", DbFieldType::Timestamp},
    {"DATETIME", DbFieldType::Timestamp},
    {"VARCHAR", DbFieldType::VarChar},
    {"CHAR", DbFieldType::VarChar},
    {"TEXT", DbFieldType::VarChar},
    {"MEMO", DbFieldType::Memo},
    {"BYTES", DbFieldType::Bytes},
    {"VARBYTES", DbFieldType::Bytes},
    {"BLOB", DbFieldType::Blob},
    {"GRAPHIC", DbFieldType::Graphic},
};

// Tokens of a creation text.
struct Token
{
    // A default token is an End token; next() relies on this when the text has run out.
    enum Kind { End, Word, Quoted, String, Number, Punct } kind = End;
    QString text;
};

// Never fails: a character that starts no other token becomes a Punct token, and a quote left open
// runs to the end of the text. Refusing bad text is the parser's work.
class Lexer
{
public:
    explicit Lexer(const QString &text) : m_text(text) { }

    Token next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        // Further calls after the end give End again, so the parser may advance past it.
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        // Single quotes make a String, double quotes and brackets a Quoted token. name() takes
        // only the second kind, text() takes both.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++m_pos;
            while (m_pos < m_text.size()) {
                if (m_text.at(m_pos) == close) {
                    // A doubled quote stands for one quote inside the text: "a""b" is read as a"b.
                    // Brackets have no such escape; the first ] closes them.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == close && close != QLatin1Char(']')) {
                        t.text += close;
                        m_pos += 2;
                        continue;
                    }
                    break;
                }
                t.text += m_text.at(m_pos++);
            }
            // Steps over the closing quote. For an unclosed one the position ends up one past the
            // size, which is why the end test above uses >=.
            ++m_pos;
            t.kind = c == QLatin1Char('\'') ? Token::String : Token::Quoted;
            return t;
        }
        // A minus sign belongs to the number only when a digit follows directly; otherwise it
        // falls through to Punct.
        if (c.isDigit() || (c == QLatin1Char('-') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit())) {
            t.kind = Token::Number;
            t.text += m_text.at(m_pos++);
            // Points are taken without counting them, so 1.5 is one token; number() refuses it
            // later, a DEFAULT takes it as a double.
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                t.text += m_text.at(m_pos++);
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('\\')) {
            t.kind = Token::Word;
            while (m_pos < m_text.size()
                && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')
                    || m_text.at(m_pos) == QLatin1Char('\\')))
                t.text += m_text.at(m_pos++);
            return t;
        }
        t.kind = Token::Punct;
        t.text = c;
        ++m_pos;
        return t;
    }

private:
    QString m_text;
    int m_pos = 0;
};

// m_tok is always the next token not yet consumed. Tests look at it, and only advance() moves on,
// so a failed accept leaves the position unchanged.
class Parser
{
public:
    explicit Parser(const QString &text) : m_lexer(text), m_source(text) { advance(); }

    bool isWord(const char *word) const
    {
        // Only bare words match. A column named "PRIMARY" in quotes is therefore read as a name,
        // not as the start of the key clause.
        return m_tok.kind == Token::Word && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(char c) const { return m_tok.kind == Token::Punct && m_tok.text == QLatin1Char(c); }
    void expectWord(const char *word)
    {
        if (!isWord(word))
            error();
        advance();
    }
    void expectPunct(char c)
    {
        if (!isPunct(c))
            error();
        advance();
    }
    bool acceptWord(const char *word)
    {
        if (!isWord(word))
            return false;
        advance();
        return true;
    }
    // Keywords are not reserved here: any bare word passes as a name.
    QString name()
    {
        if (m_tok.kind != Token::Word && m_tok.kind != Token::Quoted)
            error();
        const QString n = m_tok.text;
        advance();
        return n;
    }
    int number()
    {
        if (m_tok.kind != Token::Number)
            error();
        // A whole number an int holds; "1.5" or twenty digits are no length.
        bool ok = false;
        const int n = m_tok.text.toInt(&ok);
        if (!ok)
            error();
        advance();
        return n;
    }
    QString text()
    {
        if (m_tok.kind != Token::Quoted && m_tok.kind != Token::String)
            error();
        const QString t = m_tok.text;
        advance();
        return t;
    }
    // Reads "(a DESC, b)" as a and b; the sort words are dropped. An empty list throws, because a
    // name must follow the bracket or a comma.
    QStringList nameList()
    {
        QStringList names;
        expectPunct('(');
        for (;;) {
            names << name();
            // The chain stops at the first match, so at most one of these words may follow a name.
            acceptWord("ASC") || acceptWord("DESC") || acceptWord("NOCASE");
            if (isPunct(',')) {
                advance();
                continue;
            }
            break;
        }
        expectPunct(')');
        return names;
    }
    // Options of a table or index: returns false when the token is none.
    bool tableOption(DbTableDef &def)
    {
        if (acceptWord("COMPRESS")) {
            // The compression's name must be there but is not kept.
            name();
            return true;
        }
        if (acceptWord("DESCRIPTION")) {
            def.description = text();
            return true;
        }
        if (acceptWord("LOCALE")) {
            // The word CODE is optional, and the locale may be a number or a quoted text; neither
            // is kept.
            acceptWord("CODE");
            if (m_tok.kind == Token::Number)
                number();
            else
                text();
            return true;
        }
        if (acceptWord("USER")) {
            const bool major = acceptWord("MAJOR");
            // Without MAJOR the word has to be MINOR; the flag then picks which version field
            // receives the number.
            if (!major)
                expectWord("MINOR");
            expectWord("VERSION");
            (major ? def.userMajorVersion : def.userMinorVersion) = number();
            return true;
        }
        if (acceptWord("ENCRYPTED")) {
            expectWord("WITH");
            def.password = text();
            return true;
        }
        if (acceptWord("NOBACKUP") || acceptWord("INDEX") || acceptWord("BLOB"))
            return true;
        if (acceptWord("TEXT")) { // TEXT INDEX (...) / stop words: not used here
            return true;
        }
        return false;
    }
    bool atEnd() const { return m_tok.kind == Token::End || isPunct(';'); }
    const Token &token() const { return m_tok; }
    void advance() { m_tok = m_lexer.next(); }
    // The message quotes the current token, so callers raise the error before advancing. Both
    // texts go into one arg() call so that a %1 inside the statement is not replaced.
    [[noreturn]] void error() const
    {
        throw EEngineError(EngineErrors::SqlParse,
            QStringLiteral("SQL parsing error: 「%1」付近\n%2").arg(m_tok.text, m_source.left(200)));
    }

private:
    Lexer m_lexer;
    QString m_source;
    Token m_tok;
};

} // namespace

namespace DbDdl {

// The result alone can't tell a caller why it is Unknown; ok reports whether the name was found
// and may be null.
DbFieldType typeFromName(const QString &typeName, bool *ok)
{
    for (const TypeName &t : typeNames)
        if (typeName.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return t.type;
        }
    if (ok)
        *ok = false;
    return DbFieldType::Unknown;
}

// Reads the head, then columns and key clauses in any order, then the table options. Anything left
// over throws, so a definition is returned only for a text read to its end.
DbTableDef parseCreateTable(const QString &statement)
{
    Parser p(statement);
    DbTableDef def;
    p.expectWord("CREATE");
    p.acceptWord("TEMPORARY");
    p.expectWord("TABLE");
    // The clause is checked for form only; the definition does not record that it was there.
    if (p.acceptWord("IF")) {
        p.expectWord("NOT");
        p.expectWord("EXISTS");
    }
    def.name = DbDialect::stripMemoryPrefix(p.name(), &def.inMemory);
    // The first name was the schema, not the table. It decides inMemory and is then replaced by
    // the name behind the point; a schema other than memory is dropped.
    if (p.isPunct('.')) { // schema-qualified: memory."name"
        p.advance();
        def.inMemory = def.name.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0;
        def.name = p.name();
    }
    p.expectPunct('(');
    for (;;) {
        if (p.acceptWord("PRIMARY")) {
            p.expectWord("KEY");
            def.primaryKey = p.nameList();
            // Options may stand right after the key, inside the brackets, and go into the same
            // definition as those behind the closing one.
            while (p.tableOption(def)) { }
        } else {
            DbFieldDef f;
            f.name = p.name();
            bool ok = false;
            f.type = typeFromName(p.name(), &ok);
            if (!ok)
                p.error();
            if (p.isPunct('(')) {
                p.advance();
                f.size = p.number();
                if (f.size < 0)
                    p.error();
                // For DECIMAL(10,2) size becomes 10; the second number is read and dropped.
                if (p.isPunct(',')) {
                    p.advance();
                    p.number();
                }
                p.expectPunct(')');
            }
            // Attributes are taken in any order until a token is none of them.
            for (;;) {
                if (p.acceptWord("DEFAULT")) {
                    // The value is only looked at here; the advance() below consumes it, so an
                    // error still names the bad token. DEFAULT NULL leaves defaultValue invalid,
                    // the same as no DEFAULT.
                    const Token t = p.token();
                    if (t.kind == Token::Word) {
                        const QString w = t.text.toUpper();
                        if (w == QLatin1String("CURRENT_DATE"))
                            f.defaultCurrentDate = true;
                        else if (w == QLatin1String("TRUE"))
                            f.defaultValue = true;
                        else if (w == QLatin1String("FALSE"))
                            f.defaultValue = false;
                        else if (w != QLatin1String("NULL"))
                            p.error();
                    } else if (t.kind == Token::Number) {
                        // 1.5 becomes a double, 10 a 64-bit integer.
                        f.defaultValue = t.text.contains(QLatin1Char('.')) ? QVariant(t.text.toDouble())
                                                                           : QVariant(t.text.toLongLong());
                    } else if (t.kind == Token::String || t.kind == Token::Quoted) {
                        f.defaultValue = t.text;
                    } else {
                        p.error();
                    }
                    p.advance();
                } else if (p.acceptWord("NOT")) {
                    // NOT NULL is accepted but not kept; DbFieldDef has no member for it.
                    p.expectWord("NULL");
                } else if (p.acceptWord("NULL")) {
                } else if (p.acceptWord("DESCRIPTION")) {
                    p.text();
                } else if (p.acceptWord("COMPRESS")) {
                    p.name();
                } else {
                    break;
                }
            }
            def.fields << f;
        }
        // After a comma another column or key must follow: "(a INT,)" throws when name() meets the
        // bracket.
        if (p.isPunct(',')) {
            p.advance();
            continue;
        }
        break;
    }
    p.expectPunct(')');
    while (p.tableOption(def)) { }
    if (!p.atEnd())
        p.error();
    if (def.fields.isEmpty())
        p.error();
    // A key on the engine's built-in record identifier is the record id
    // itself: no declared column, and the table keeps its record order.
    if (def.primaryKey.size() == 1
        && def.primaryKey.first().compare(QLatin1String("RecordID"), Qt::CaseInsensitive) == 0
        && !def.field(def.primaryKey.first()))
        def.primaryKey.clear();
    // Checked only now because the key clause may stand before the columns it names.
    for (const QString &k : def.primaryKey)
        if (!def.field(k))
            p.error();
    return def;
}

// The output arguments are filled while reading, so after an exception they may hold part of a
// statement.
void parseCreateIndex(const QString &statement, QString &tableName, DbIndexDef &index)
{
    Parser p(statement);
    p.expectWord("CREATE");
    // At most one of the two words is taken, and neither is passed on to the caller.
    p.acceptWord("UNIQUE") || p.acceptWord("NOCASE");
    p.expectWord("INDEX");
    if (p.acceptWord("IF")) {
        p.expectWord("NOT");
        p.expectWord("EXISTS");
    }
    index.name = p.name();
    p.expectWord("ON");
    tableName = p.name();
    if (p.isPunct('.')) {
        p.advance();
        const bool memory = tableName.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0;
        // There is no inMemory output here, so the mark travels in the name: memory."t" gives
        // \MEMORY\t. Other schemas are dropped.
        tableName = (memory ? QStringLiteral("\\MEMORY\\") : QString()) + p.name();
    }
    index.fields = p.nameList();
    // tableOption() needs a definition to write to; the options of an index are thrown away with
    // this one.
    DbTableDef ignored;
    while (p.tableOption(ignored)) { }
    if (!p.atEnd())
        p.error();
}

} // namespace DbDdl

// Reached from setDouble() when v still owns something; the assignment releases that first, which
// writing in place would skip.
void DbVariant::replaceWithDouble(QVariant &v, double value)
{
    v = ofDouble(value);
}

void DbVariant::replaceWithInt64(QVariant &v, qint64 value)
{
    v = ofInt64(value);
}
