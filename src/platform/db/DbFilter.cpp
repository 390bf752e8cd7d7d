/*
 * Turns the text of a filter into a tree of conditions, which can then be tested against a row or
 * written out as SQL. parse() runs a recursive descent parser whose methods call each other from
 * the loosest binding, OR, down to single operands, and any text it can't read to the end throws
 * EDatabaseError. matches() walks the tree and asks a callback for column values; toSql() walks
 * the same tree and builds a text. Neither changes the tree, so one parsed filter serves any
 * number of rows.
 */
#include "platform/db/DbFilter.h"

#include "platform/Exceptions.h"
#include "platform/db/DbDialect.h"

// And, Or and Compare use both branches, Not only the left one; Field and Literal are leaves. The
// parser puts leaves only below a Compare, so the top of a tree is always a condition.
struct DbFilter::Node
{
    // A node starts as a Literal without a value, which is the NULL literal; the parser relies on
    // this for NULL and IS NULL.
    enum Kind { And, Or, Not, Compare, Field, Literal } kind = Literal;
    QString op; // Compare: = <> < <= > >=
    QString name; // Field
    QVariant value; // Literal (invalid = NULL)
    std::shared_ptr<Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<DbFilter::Node>;

// One pass over the text with m_pos as the only moving state. Each parse method starts at m_pos
// and leaves it behind what it has read.
class FilterParser
{
public:
    explicit FilterParser(const QString &text) : m_text(text) { }

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        skipSpace();
        // Text left over is an error: in "A = 1 B" the condition ends before B.
        if (m_pos < m_text.size())
            fail();
        return n;
    }

private:
    [[noreturn]] void fail() const { throw EDatabaseError(QStringLiteral("フィルタ式が不正です: %1").arg(m_text)); }
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // Moves on only when the word matches; otherwise just spaces are skipped, so callers can try
    // one word after another.
    bool keyword(const char *word)
    {
        skipSpace();
        const QLatin1String w(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + int(w.size());
        // The word must end here, or a column called ORDER would be read as OR followed by DER.
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }
    NodePtr binary(DbFilter::Node::Kind kind, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<DbFilter::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }
    // AND is read one level down and so binds tighter: "A = 1 OR B = 2 AND C = 3" groups as A = 1
    // OR (B = 2 AND C = 3). Equal operators group from the left.
    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        while (keyword("OR"))
            n = binary(DbFilter::Node::Or, n, parseAnd());
        return n;
    }
    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (keyword("AND"))
            n = binary(DbFilter::Node::And, n, parseNot());
        return n;
    }
    // NOT takes the whole comparison after it but stops at AND: "NOT A = 1 AND B = 2" means (NOT A
    // = 1) AND B = 2. Calling itself lets NOT be repeated.
    NodePtr parseNot()
    {
        if (keyword("NOT"))
            return binary(DbFilter::Node::Not, parseNot(), nullptr);
        return parseComparison();
    }
    NodePtr parseComparison()
    {
        skipSpace();
        // Parentheses enclose conditions, not operands: after "(A)" a following "= 1" is left over
        // and parseAll() rejects it.
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('(')) {
            const int save = m_pos;
            ++m_pos;
            NodePtr inner = parseOr();
            skipSpace();
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(')')) {
                ++m_pos;
                return inner;
            }
            m_pos = save;
            fail();
        }
        NodePtr left = parseOperand();
        if (keyword("IS")) {
            const bool negate = keyword("NOT");
            if (!keyword("NULL"))
                fail();
            // IS NULL becomes a comparison with a NULL literal, so that evaluate() and toSqlText()
            // have one form of the NULL test to handle.
            auto n = binary(DbFilter::Node::Compare, left, std::make_shared<DbFilter::Node>());
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            return n;
        }
        skipSpace();
        // The signs of two characters must come first: otherwise "<=" would be taken as "<" and
        // the "=" would fail as an operand.
        static const char *const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_pos += int(o.size());
                auto n = binary(DbFilter::Node::Compare, left, parseOperand());
                n->op = o == QLatin1String("!=") ? QStringLiteral("<>") : QString(o);
                return n;
            }
        }
        // A lone Boolean field.
        auto t = std::make_shared<DbFilter::Node>();
        // Booleans are stored as 1 or 0, so the field alone means field = 1.
        t->value = qint64(1);
        auto n = binary(DbFilter::Node::Compare, left, t);
        n->op = QStringLiteral("=");
        return n;
    }
    NodePtr parseOperand()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail();
        auto n = std::make_shared<DbFilter::Node>();
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('\'')) {
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail();
                if (m_text.at(m_pos) == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote in the text: 'O''Brien' gives O'Brien.
                    // A single one ends the literal.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text.at(m_pos++);
            }
            n->kind = DbFilter::Node::Literal;
            n->value = s.isEmpty() ? QVariant() : QVariant(s); // an empty text is NULL
            return n;
        }
        // A minus counts only as the first character. Shapes such as "1.2.3" or a lone "-" are
        // collected here and then rejected by the conversion.
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            QString s;
            while (m_pos < m_text.size()
                && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')
                    || (s.isEmpty() && m_text.at(m_pos) == QLatin1Char('-'))))
                s += m_text.at(m_pos++);
            bool ok = false;
            n->kind = DbFilter::Node::Literal;
            if (s.contains(QLatin1Char('.')))
                n->value = s.toDouble(&ok);
            else
                n->value = s.toLongLong(&ok);
            if (!ok)
                fail();
            return n;
        }
        if (keyword("NULL")) {
            n->kind = DbFilter::Node::Literal;
            return n;
        }
        if (keyword("TRUE") || keyword("FALSE")) {
            n->kind = DbFilter::Node::Literal;
            // Both words have just been passed, so the last four characters tell them apart:
            // "TRUE" gives 1, and "ALSE" from FALSE gives 0.
            n->value = qint64(m_text.mid(m_pos - 4, 4).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
            return n;
        }
        QString name;
        // Quotes or brackets allow names with spaces and names that spell a keyword, such as
        // [NULL].
        if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) != close)
                name += m_text.at(m_pos++);
            ++m_pos;
        } else {
            while (
                m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
                name += m_text.at(m_pos++);
        }
        if (name.isEmpty())
            fail();
        n->kind = DbFilter::Node::Field;
        n->name = name;
        return n;
    }

    QString m_text;
    int m_pos = 0;
};

QVariant operandValue(const DbFilter::Node &n, const std::function<QVariant(const QString &)> &column)
{
    return n.kind == DbFilter::Node::Field ? column(n.name) : n.value;
}

// A bool is not counted as a number, so the column callback has to give Booleans as 1 or 0 for a
// lone Boolean field to match.
bool isNumber(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int;
}

// Two numbers compare by value, anything else as text by character code: 9 is below 10, but "9" is
// above "10". Dates in their stored form sort correctly this way, as 2024-01-31 comes before
// 2024-02-01.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

bool evaluate(const DbFilter::Node &n, const std::function<QVariant(const QString &)> &column)
{
    switch (n.kind) {
    case DbFilter::Node::And:
        // The right side isn't evaluated once the left one decides, so the callback may not be
        // asked for every column.
        return evaluate(*n.left, column) && evaluate(*n.right, column);
    case DbFilter::Node::Or:
        return evaluate(*n.left, column) || evaluate(*n.right, column);
    case DbFilter::Node::Not:
        return !evaluate(*n.left, column);
    case DbFilter::Node::Compare: {
        const QVariant a = operandValue(*n.left, column);
        const QVariant b = operandValue(*n.right, column);
        // Only a NULL written in the filter makes a NULL test. A column that happens to be NULL is
        // dealt with further down.
        const bool nullTest = (n.left->kind == DbFilter::Node::Literal && !n.left->value.isValid())
            || (n.right->kind == DbFilter::Node::Literal && !n.right->value.isValid());
        if (nullTest) {
            // Tests the side opposite the NULL literal, so "NULL = A" works like "A = NULL". An
            // ordering sign against NULL is false.
            const bool isNull = !(n.left->kind == DbFilter::Node::Literal ? b : a).isValid();
            return n.op == QLatin1String("=") ? isNull : (n.op == QLatin1String("<>") ? !isNull : false);
        }
        // A NULL column fulfils no comparison, not even "<>", and two NULL columns aren't equal.
        if (!a.isValid() || !b.isValid())
            return false;
        const int c = compareValues(a, b);
        if (n.op == QLatin1String("="))
            return c == 0;
        if (n.op == QLatin1String("<>"))
            return c != 0;
        if (n.op == QLatin1String("<"))
            return c < 0;
        if (n.op == QLatin1String("<="))
            return c <= 0;
        if (n.op == QLatin1String(">"))
            return c > 0;
        return c >= 0;
    }
    default:
        return false;
    }
}

QString operandSql(const DbFilter::Node &n)
{
    if (n.kind == DbFilter::Node::Field)
        return DbDialect::quoteIdentifier(n.name);
    if (!n.value.isValid())
        return QStringLiteral("NULL");
    if (n.value.typeId() == QMetaType::QString)
        return DbDialect::quoteString(n.value.toString());
    // Seventeen significant digits are enough for the same double to be read back from the text.
    if (n.value.typeId() == QMetaType::Double)
        return QString::number(n.value.toDouble(), 'g', 17);
    return QString::number(n.value.toLongLong());
}

// Every condition gets its own parentheses, so the grouping of the tree holds in the SQL whatever
// the precedence there.
QString toSqlText(const DbFilter::Node &n)
{
    switch (n.kind) {
    case DbFilter::Node::And:
        return QStringLiteral("(%1 AND %2)").arg(toSqlText(*n.left), toSqlText(*n.right));
    case DbFilter::Node::Or:
        return QStringLiteral("(%1 OR %2)").arg(toSqlText(*n.left), toSqlText(*n.right));
    case DbFilter::Node::Not:
        return QStringLiteral("(NOT %1)").arg(toSqlText(*n.left));
    case DbFilter::Node::Compare: {
        const bool leftNull = n.left->kind == DbFilter::Node::Literal && !n.left->value.isValid();
        const bool rightNull = n.right->kind == DbFilter::Node::Literal && !n.right->value.isValid();
        // A comparison with NULL is never true in SQL, so it has to be written as IS NULL or IS
        // NOT NULL.
        if (leftNull || rightNull) {
            const QString other = operandSql(leftNull ? *n.right : *n.left);
            if (n.op == QLatin1String("="))
                return QStringLiteral("(%1 IS NULL)").arg(other);
            if (n.op == QLatin1String("<>"))
                return QStringLiteral("(%1 IS NOT NULL)").arg(other);
            return QStringLiteral("0");
        }
        return QStringLiteral("(%1 %2 %3)").arg(operandSql(*n.left), n.op, operandSql(*n.right));
    }
    default:
        return operandSql(n);
    }
}

} // namespace

// The parser throws rather than return an empty tree, so a filter made here has a root; matches()
// and toSql() use it without a test.
std::shared_ptr<DbFilter> DbFilter::parse(const QString &text)
{
    auto f = std::make_shared<DbFilter>();
    f->m_root = FilterParser(text).parseAll();
    return f;
}

// The callback gets the column name as written in the filter, without quotes or brackets, and
// returns an invalid QVariant for NULL.
bool DbFilter::matches(const std::function<QVariant(const QString &)> &column) const
{
    return evaluate(*m_root, column);
}

QString DbFilter::toSql() const
{
    return toSqlText(*m_root);
}
