/*
 * Turns field definitions into SQLite column declarations and reads declared types back into field
 * definitions, and holds the quoting, date and naming helpers that go with them. A column
 * declaration is the quoted name, the type from columnType and the clause from defaultClause.
 * Dates and timestamps are kept as fixed-width text, year first, which dateFromText turns back
 * into a date. The helpers keep no state, and the one dialect object is shared by all callers of
 * sqlite().
 */
#include "platform/db/DbDialect.h"


namespace {

// The local engine: SQLite runs the engine's SQL as it is.
class DbSqliteDialect final : public DbDialect
{
public:
    bool isServer() const override { return false; }
    DbSqlText translate(const QString &sql) const override
    {
        DbSqlText out;
        out.text = sql.toUtf8();
        return out;
    }
    // A VarChar field Name of size 30 with default x gives "Name" VARCHAR(30) DEFAULT 'x'. The
    // default clause brings its own leading space, so a field without one adds nothing.
    QString columnDefinition(const DbFieldDef &f) const override
    {
        return quoteIdentifier(f.name) + QLatin1Char(' ') + columnType(f) + defaultClause(f);
    }
    QString storedDefault(const DbFieldDef &f) const override { return defaultClause(f); }
};

} // namespace

// The object is built on the first call and shared from then on; callers get a reference and must
// not delete it.
const DbDialect &DbDialect::sqlite()
{
    static const DbSqliteDialect dialect;
    return dialect;
}

// The first word is what fieldFromDeclaredType later looks up, so it must keep the engine's type
// apart from others stored alike. The rest steers SQLite's column affinity: INTEGER, REAL, TEXT or
// BLOB. Unknown gives an empty type, which SQLite accepts in a column declaration.
QString DbDialect::columnType(const DbFieldDef &f)
{
    switch (f.type) {
    case DbFieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case DbFieldType::Word:
        return QStringLiteral("WORD INTEGER");
    case DbFieldType::Integer:
        return QStringLiteral("INTEGER");
    case DbFieldType::AutoInc:
        return QStringLiteral("AUTOINC INTEGER");
    case DbFieldType::LargeInt:
        return QStringLiteral("LARGEINT INTEGER");
    case DbFieldType::Float:
        return QStringLiteral("FLOAT");
    case DbFieldType::Money:
        return QStringLiteral("MONEY REAL");
    case DbFieldType::Boolean:
        return QStringLiteral("BOOLEAN INTEGER");
    case DbFieldType::Date:
        return QStringLiteral("DATE TEXT");
    case DbFieldType::Time:
        return QStringLiteral("TIME REAL");
    case DbFieldType::Timestamp:
        return QStringLiteral("TIMESTAMP TEXT");
    case DbFieldType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(f.size);
    case DbFieldType::Memo:
        return QStringLiteral("MEMO TEXT");
    case DbFieldType::Bytes:
        return QStringLiteral("BYTES BLOB(%1)").arg(f.size);
    case DbFieldType::Blob:
        return QStringLiteral("BLOB");
    case DbFieldType::Graphic:
        return QStringLiteral("GRAPHIC BLOB");
    case DbFieldType::Unknown:
        break;
    }
    return QString();
}

// Reverses columnType: "BYTES BLOB(16)" looks up BYTES, skips to the parenthesis and takes 16 as
// the size. Text with no leading type name returns a field with only its name set.
DbFieldDef DbDialect::fieldFromDeclaredType(const QString &name, const QString &declaredType)
{
    DbFieldDef f;
    f.name = name;
    if (declaredType.isEmpty())
        return f;
    // "NAME ... (size ...": the type's name, then the first number after
    // the first parenthesis (every column of every table opened passes
    // here, so it is read by hand).
    const QStringView d(declaredType);
    const auto isSpace = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < d.size() && isSpace(d[i]))
        ++i;
    const qsizetype nameStart = i;
    while (i < d.size() && ((d[i] >= u'A' && d[i] <= u'Z') || (d[i] >= u'a' && d[i] <= u'z') || d[i] == u'_'))
        ++i;
    if (i == nameStart)
        return f;
    f.type = DbDdl::typeFromName(d.mid(nameStart, i - nameStart).toString());
    while (i < d.size() && d[i] != u'(')
        ++i;
    if (i < d.size()) {
        ++i;
        while (i < d.size() && isSpace(d[i]))
            ++i;
        const qsizetype digits = i;
        while (i < d.size() && isDigit(d[i]))
            ++i;
        // No digits, or a number too large for int, gives size 0; in "(10,2)" only the 10 counts.
        f.size = d.mid(digits, i - digits).toInt();
    }
    // A declared type starting with TEXT has no length limit, so it becomes a memo if the lookup
    // answered VarChar.
    if (f.type == DbFieldType::VarChar && declaredType.startsWith(QLatin1String("TEXT"), Qt::CaseInsensitive))
        f.type = DbFieldType::Memo;
    return f;
}

QString DbDialect::defaultClause(const DbFieldDef &f)
{
    // The current date wins over any fixed default. SQLite needs the parentheses around an
    // expression default, and engine_today() is not built in, so the connection has to register
    // it.
    if (f.defaultCurrentDate)
        return QStringLiteral(" DEFAULT (engine_today())");
    if (!f.defaultValue.isValid())
        return QString();
    switch (f.defaultValue.typeId()) {
    case QMetaType::Bool:
        return f.defaultValue.toBool() ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
    case QMetaType::LongLong:
    case QMetaType::Int:
        // An integer default on a real-valued field is written as a real literal: 5 becomes 5.0.
        if (f.type == DbFieldType::Float || f.type == DbFieldType::Money)
            return QStringLiteral(" DEFAULT %1.0").arg(f.defaultValue.toLongLong());
        return QStringLiteral(" DEFAULT %1").arg(f.defaultValue.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits are enough for a double to read back as the same value.
        return QStringLiteral(" DEFAULT %1").arg(QString::number(f.defaultValue.toDouble(), 'g', 17));
    default: {
        const QString text = f.defaultValue.toString();
        // For a Boolean field, text other than "true" in any case, even empty text, means 0; for
        // other types empty text means no default clause.
        if (f.type == DbFieldType::Boolean)
            return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" DEFAULT 1")
                                                                                 : QStringLiteral(" DEFAULT 0");
        return text.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + quoteString(text);
    }
    }
}

// Doubles embedded quotes, so a"b becomes "a""b".
QString DbDialect::quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Doubles embedded apostrophes, so O'Brien becomes 'O''Brien'.
QString DbDialect::quoteString(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// An invalid date yields the empty literal '', not NULL.
QString DbDialect::quoteDate(const QDate &date)
{
    return quoteString(dateText(date));
}

// Numbers Monday 1 to Sunday 7: Sunday is (0 + 6) % 7 + 1 = 7, Monday (1 + 6) % 7 + 1 = 1. The
// column goes in as given, so the caller quotes it beforehand.
QString DbDialect::weekdayExpression(const QString &dateColumn)
{
    // SQLite numbers Sunday 0 to Saturday 6.
    return QStringLiteral("((CAST(strftime('%w', %1) AS INTEGER) + 6) % 7 + 1)").arg(dateColumn);
}

QString DbDialect::yearExpression(const QString &dateColumn)
{
    return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(dateColumn);
}

// The cast drops the leading zero: '07' becomes 7.
QString DbDialect::monthExpression(const QString &dateColumn)
{
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(dateColumn);
}

// Dates are written and read for every row: the common four-digit years go
// without the format parser.
QString DbDialect::dateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    int y, m, d;
    date.getDate(&y, &m, &d);
    if (y < 1000 || y > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
        char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-', char16_t(u'0' + d / 10),
        char16_t(u'0' + d % 10)};
    // The array has no terminator, so the length is passed; QString copies the characters before
    // the array goes away.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString DbDialect::timestampText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // "yyyy-MM-dd HH:mm:ss.zzz" put together by hand: a save stamps every
    // row it writes, and the locale's formatter costs more than the row.
    const QDate d = time.date();
    const QTime t = time.time();
    // The digit loop below has four places for the year and no sign, so other years take the
    // formatter.
    if (d.year() < 0 || d.year() > 9999)
        return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int parts[] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    const int widths[] = {4, 2, 2, 2, 2, 2, 3};
    const char16_t separators[] = {u'-', u'-', u' ', u':', u':', u'.'};
    // 17 digits and 6 separators make 23 characters.
    char16_t text[23];
    int at = 0;
    for (int i = 0; i < 7; ++i) {
        int value = parts[i];
        // Fills each part from its last digit backwards, which pads with zeros: 45 milliseconds
        // become 045.
        for (int k = widths[i] - 1; k >= 0; --k, value /= 10)
            text[at + k] = char16_t(u'0' + value % 10);
        at += widths[i];
        if (i < 6)
            text[at++] = separators[i];
    }
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

// Reads only the first ten characters, so a timestamp gives its date part. Well-formed digits with
// an impossible month or day give an invalid QDate.
QDate DbDialect::dateFromText(const QString &text)
{
    if (text.size() >= 10) {
        const QChar *c = text.constData();
        auto digit = [c](int i) { return c[i] >= u'0' && c[i] <= u'9' ? c[i].unicode() - u'0' : -1; };
        const int y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3), m0 = digit(5), m1 = digit(6),
                  d0 = digit(8), d1 = digit(9);
        if (y0 >= 0 && y1 >= 0 && y2 >= 0 && y3 >= 0 && m0 >= 0 && m1 >= 0 && d0 >= 0 && d1 >= 0 && c[4] == u'-'
            && c[7] == u'-')
            return QDate(y0 * 1000 + y1 * 100 + y2 * 10 + y3, m0 * 10 + m1, d0 * 10 + d1);
    }
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

// SQLite has three names for the row id, and a real column of the same name hides that one. Picks
// the first still free, ignoring case, or returns an empty string when all are taken.
QString DbDialect::recordIdName(const QStringList &columnNames)
{
    for (const char *name : {"_rowid_", "oid", "rowid"})
        if (!columnNames.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QLatin1String(name);
    return QString();
}

// "\MEMORY\Temp" becomes "Temp" with the flag set to true. The prefix matches in any case, the
// flag is written either way, and inMemory may be null.
QString DbDialect::stripMemoryPrefix(const QString &name, bool *inMemory)
{
    static const QString prefix = QStringLiteral("\\MEMORY\\");
    if (name.startsWith(prefix, Qt::CaseInsensitive)) {
        if (inMemory)
            *inMemory = true;
        return name.mid(prefix.size());
    }
    if (inMemory)
        *inMemory = false;
    return name;
}
