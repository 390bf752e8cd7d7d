/*
 * Converts between the values the program works with and the form in which a dataset keeps them:
 * NULL, 64-bit integers, doubles, texts and byte arrays. toStorage() and fromStorage() hold the
 * rules for each field type. A setter goes through setValue() and toStorage() or, when its
 * argument already is the stored form, writes straight into the slot that bufferValue() hands out.
 * A getter fetches the stored value first and reads its result from that. The field keeps no
 * record data of its own and asks its dataset at each call; the one thing cached here is the date
 * set last.
 */
#include "platform/db/DbField.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbDialect.h"

// The definition is copied, but the dataset is only pointed to, so it must outlive the field.
DbField::DbField(DbDataSet *dataSet, int index, const DbFieldDef &def, bool lookup)
    : m_dataSet(dataSet), m_index(index), m_def(def), m_lookup(lookup)
{
}

namespace {

// 'yyyy-MM-dd' with a year of four digits from 1000 on, as dates are stored.
bool isStoredDateText(const QString &t)
{
    // Only the shape is checked: 2024-13-45 would pass, so the caller has to know already that the
    // text is a date, as toStorage() does. The length test comes first because it keeps every at()
    // in range.
    if (t.size() != 10 || t.at(0) == u'0' || t.at(4) != u'-' || t.at(7) != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return false;
    return true;
}

} // namespace

// Types that share a stored form share a branch. Number, Boolean and date types trim a text before
// reading it, and a blank one is NULL. A text that can't be read throws EDatabaseError, except for
// a Boolean, where it counts as false.
QVariant DbField::toStorage(const DbFieldDef &def, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (def.type) {
    case DbFieldType::SmallInt:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
    case DbFieldType::LargeInt: {
        // The whole text must be an integer: " 12 " gives 12, while "12.5" throws and is not
        // rounded.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' は有効な整数ではありません").arg(t));
            return QVariant(n);
        }
        // Rounded to the nearest whole number: 2.6 is stored as 3.
        if (value.typeId() == QMetaType::Double)
            return QVariant(qint64(qRound64(value.toDouble())));
        return QVariant(value.toLongLong());
    }
    case DbFieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // Only "true" in any case, "1" and "-1" are true; any other text, "yes" included, is
            // stored as 0.
            return QVariant(qint64(t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                        || t == QLatin1String("-1")
                    ? 1
                    : 0));
        }
        // Any number but 0 is stored as 1, so -1 and 5 both become 1. Tests for equality with 1
        // depend on this, such as the one DbFilter makes of a lone Boolean field.
        return QVariant(qint64(value.toBool() || value.toLongLong() != 0 ? 1 : 0));
    case DbFieldType::Float:
    case DbFieldType::Money:
    case DbFieldType::Time: {
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' は有効な数値ではありません").arg(t));
            return QVariant(d);
        }
        return QVariant(value.toDouble());
    }
    case DbFieldType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // Only the first ten characters count, so "2024-01-31 10:00" is accepted here and
            // reduced to its date at the end.
            d = DbDialect::dateFromText(t);
            // Already in its stored form, as a database gives it: kept.
            if (d.isValid() && isStoredDateText(t))
                return QVariant(t);
            // The slash form is the one asString() gives, so a text read from a date field can be
            // set again: "2024/01/31" is stored as 2024-01-31.
            if (!d.isValid())
                d = QDate::fromString(t.left(10), QStringLiteral("yyyy/MM/dd"));
            if (!d.isValid())
                throw EDatabaseError(QStringLiteral("'%1' は有効な日付ではありません").arg(t));
        }
        // A text without a date has thrown by now. What can still be invalid is a QDate or
        // QDateTime, and that is stored as NULL.
        return d.isValid() ? QVariant(DbDialect::dateText(d)) : QVariant();
    }
    case DbFieldType::Timestamp: {
        QDateTime t;
        if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            t = value.toDate().startOfDay();
        else {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            t = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!t.isValid())
                t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!t.isValid())
                throw EDatabaseError(QStringLiteral("'%1' は有効な日時ではありません").arg(s));
        }
        return t.isValid() ? QVariant(DbDialect::timestampText(t)) : QVariant();
    }
    case DbFieldType::VarChar:
    case DbFieldType::Memo: {
        // Bytes are read as UTF-8. A Boolean is spelled out separately below to match asString(),
        // since QVariant would write it in small letters.
        QString t = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        if (value.typeId() == QMetaType::Bool)
            t = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // No character takes more than two CP932 bytes: short texts fit.
        if (def.type == DbFieldType::VarChar && def.size > 0 && t.size() * 2 > def.size)
            t = Codec::cutCp932(t, def.size);
        // Tested after the cut, so that a text of which the cut leaves nothing is NULL too.
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case DbFieldType::Bytes:
    case DbFieldType::Blob:
    case DbFieldType::Graphic: {
        // A null array is replaced by an empty one, which keeps "no bytes" apart from NULL; NULL
        // has already returned at the top.
        QByteArray b = value.toByteArray();
        if (b.isNull())
            b = QByteArray("");
        return QVariant(b);
    }
    case DbFieldType::Unknown:
        break;
    }
    // Without a known type there is no rule to apply, and the value takes the general stored form.
    return dbStorageOf(value);
}

// The way back from toStorage(), for value() and for the types asString() has to format. It
// doesn't throw: a stored text that is no date gives a valid QVariant holding an invalid QDate or
// QDateTime, so callers must test the date itself as well.
QVariant DbField::fromStorage(const DbFieldDef &def, const QVariant &stored)
{
    if (!stored.isValid())
        return QVariant();
    switch (def.type) {
    case DbFieldType::Boolean:
        return QVariant(stored.toLongLong() != 0);
    case DbFieldType::Date:
        return QVariant(DbDialect::dateFromText(stored.toString()));
    case DbFieldType::Timestamp: {
        QDateTime t = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // A text without milliseconds, such as 2024-01-31 10:20:30, doesn't fit the stored pattern
        // and is read as ISO instead.
        if (!t.isValid())
            t = QDateTime::fromString(stored.toString(), Qt::ISODate);
        return QVariant(t);
    }
    case DbFieldType::SmallInt:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
        return QVariant(int(stored.toLongLong()));
    case DbFieldType::LargeInt:
        return QVariant(stored.toLongLong());
    case DbFieldType::Float:
    case DbFieldType::Money:
    case DbFieldType::Time:
        if (DbVariant::typeOf(stored) == QMetaType::Double) // the stored form of numbers
            return DbVariant::ofDouble(DbVariant::doubleOf(stored));
        return QVariant(stored.toDouble());
    // Texts, bytes and untyped values are used in the form in which they are stored.
    default:
        return stored;
    }
}

// A value at hand is returned without a copy; otherwise the dataset supplies it and may use
// computed to hold it. Callers therefore declare computed in their own frame, and the reference
// must not be used after computed is gone.
inline const QVariant &DbField::stored(QVariant &computed) const
{
    if (const QVariant *v = m_dataSet->storedValueAtHand(this))
        return *v;
    return m_dataSet->fieldValueRef(this, computed);
}

QVariant DbField::value() const
{
    QVariant computed;
    return fromStorage(m_def, stored(computed));
}

// The conversion runs before the dataset is called, so a value that can't be converted throws
// without touching the record.
void DbField::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(this, toStorage(m_def, value));
}

const QVariant *DbField::storedValueAtHand() const
{
    return m_dataSet->storedValueAtHand(this);
}

// Looks at the stored value without converting it. An empty byte array is therefore not NULL,
// while an empty text already became NULL when it was set.
bool DbField::isNull() const
{
    // At hand while browsing (asked for every field of every row read): no
    // value to make and drop.
    if (const QVariant *v = m_dataSet->storedValueAtHand(this)) [[likely]]
        return !v->isValid();
    QVariant computed;
    return !m_dataSet->fieldValueRef(this, computed).isValid();
}

// NULL is the same for every type, so no conversion is needed. Byte fields need this call to
// become NULL, as setAsBytes() stores even an empty array as a value.
void DbField::clear()
{
    m_dataSet->setFieldValue(this, QVariant());
}

QString DbField::asString() const
{
    QVariant computed;
    const QVariant &held = stored(computed);
    // A text column's text is its stored form (read for every cell of a grid).
    if ((m_def.type == DbFieldType::VarChar || m_def.type == DbFieldType::Memo || m_def.type == DbFieldType::Unknown)
        && DbVariant::typeOf(held) == QMetaType::QString)
        return *static_cast<const QString *>(held.constData());
    // NULL, as often as not in a wide row, reads as an empty text of any type.
    if (!held.isValid())
        return QString();
    // From here on the field's type decides the text: a stored 1 reads "True" in a Boolean field
    // and "1" in an integer field.
    const QVariant v = fromStorage(m_def, held);
    if (!v.isValid())
        return QString();
    switch (m_def.type) {
    case DbFieldType::Date:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case DbFieldType::Timestamp:
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    case DbFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case DbFieldType::Float:
    case DbFieldType::Money:
    case DbFieldType::Time:
        // Fifteen significant digits hide the rounding noise of binary fractions: the sum of 0.1
        // and 0.2 reads "0.3".
        return QString::number(v.toDouble(), 'g', 15);
    case DbFieldType::Bytes:
    case DbFieldType::Blob:
    case DbFieldType::Graphic:
        // Latin-1 turns each byte into one character, so the text is as long as the data.
        return QString::fromLatin1(v.toByteArray());
    default:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
}

// The length test must stay in step with the one in toStorage(). With a VARCHAR of size 20, up to
// 10 characters are written directly; 11 or more go through setValue(), where the cut is made if
// needed.
void DbField::setAsString(const QString &text)
{
    // A text into a text column that needs no cutting is its own stored
    // form (codes and names are set for every row written).
    if ((m_def.type == DbFieldType::VarChar || m_def.type == DbFieldType::Memo)
        && !(m_def.type == DbFieldType::VarChar && m_def.size > 0 && text.size() * 2 > m_def.size)) {
        QVariant &slot = m_dataSet->bufferValue(this);
        // This path bypasses toStorage(), so it has to turn the empty text into NULL itself.
        if (text.isEmpty())
            DbVariant::clear(slot);
        else
            DbVariant::setShared(slot, text);
        return;
    }
    setValue(text);
}

// Works on the stored form, whatever the field's type. A double is rounded, so 2.6 reads as 3; a
// text must be a whole number within the int range, or it throws, as a stored date does.
int DbField::asInteger() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' は有効な整数ではありません").arg(v.toString()));
        return n;
    }
    return int(v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong());
}

void DbField::setAsInteger(int value)
{
    setAsLargeInt(value);
}

qint64 DbField::asLargeInt() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    return v.isValid() ? v.toLongLong() : 0;
}

void DbField::setAsLargeInt(qint64 value)
{
    switch (m_def.type) {
    case DbFieldType::SmallInt:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
    case DbFieldType::LargeInt:
        DbVariant::setInt64(m_dataSet->bufferValue(this), value); // already the stored form
        return;
    // Other types need converting: 5 becomes 1 in a Boolean field and "5" in a text field.
    default:
        setValue(QVariant(value));
    }
}

double DbField::asFloat() const
{
    // The stored form of numbers, at hand: read for every field of every row
    // (the rest apart, so that this needs no stack frame).
    if (const QVariant *v = m_dataSet->storedValueAtHand(this); v && DbVariant::typeOf(*v) == QMetaType::Double)
        [[likely]]
        return DbVariant::doubleOf(*v);
    return asFloatSlowly();
}

// Answers what asFloat() can't: values not at hand, NULL, integers and texts. The test for a
// double is repeated because the value may only now have come from the dataset.
double DbField::asFloatSlowly() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    if (DbVariant::typeOf(v) == QMetaType::Double) // the stored form of numbers: read for every field of every row
        return DbVariant::doubleOf(v);
    if (!v.isValid())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' は有効な数値ではありません").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

void DbField::setAsFloat(double value)
{
    switch (m_def.type) {
    case DbFieldType::Float:
    case DbFieldType::Money:
    case DbFieldType::Time:
        // Already the stored form (screens set numbers column after column):
        // written in place.
        DbVariant::setDouble(m_dataSet->bufferValue(this), value);
        return;
    // Kept in a function of its own so that the path above has no QVariant to build and destroy.
    default:
        setConverted(value);
    }
}

void DbField::setConverted(double value)
{
    setValue(QVariant(value));
}

bool DbField::asBoolean() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // Compared as a double, because as an integer 0.4 would round to 0 and read as false.
    return v.toDouble() != 0.0;
}

void DbField::setAsBoolean(bool value)
{
    setValue(QVariant(value));
}

// Takes the date at the start of the stored text, so a timestamp field gives its day.
QDate DbField::asDate() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    if (!v.isValid())
        return QDate();
    return DbDialect::dateFromText(v.toString());
}

void DbField::setAsDate(const QDate &value)
{
    if (m_def.type == DbFieldType::Date) {
        QVariant &slot = m_dataSet->bufferValue(this);
        if (!value.isValid()) {
            DbVariant::clear(slot);
            return;
        }
        // Rows are written date after date: the text of the date set last
        // serves the rows of the same day.
        if (value != m_lastDate || m_lastDateText.isEmpty()) {
            // Text and date are renewed together: the test above trusts the text whenever the date
            // matches.
            m_lastDateText = DbDialect::dateText(value);
            m_lastDate = value;
        }
        DbVariant::setShared(slot, m_lastDateText);
        return;
    }
    // A timestamp field makes this the start of the day, a text field a text.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

QDateTime DbField::asDateTime() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    if (!v.isValid())
        return QDateTime();
    const QString s = v.toString();
    QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        // Last attempt, for a text that starts with a date but goes on with no readable time: it
        // reads as the start of that day. If this fails too, the result is an invalid time, not an
        // exception.
        const QDate d = DbDialect::dateFromText(s);
        if (d.isValid())
            t = d.startOfDay();
    }
    return t;
}

void DbField::setAsDateTime(const QDateTime &value)
{
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

QByteArray DbField::asBytes() const
{
    QVariant computed;
    const QVariant &v = stored(computed);
    // A text gives its UTF-8 bytes, the encoding in which toStorage() reads bytes into a text
    // field.
    return v.isValid() ? v.toByteArray() : QByteArray();
}

void DbField::setAsBytes(const QByteArray &value)
{
    if (m_def.type == DbFieldType::Bytes || m_def.type == DbFieldType::Blob || m_def.type == DbFieldType::Graphic) {
        // Stored as given; no bytes is an empty value, not NULL.
        DbVariant::setShared(m_dataSet->bufferValue(this), value.isNull() ? QByteArray("") : value);
        return;
    }
    setValue(QVariant(value));
}
