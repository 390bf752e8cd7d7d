#pragma once

#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class DbDataSet;

// A field of a dataset's current record. Reading works in every open state;
// writing only in edit or insert state (EDatabaseError otherwise). Values are
// normalised on write as the storage rules say: an empty text becomes NULL, a
// VARCHAR is cut to its CP932 size, a date keeps only the date.
//
// Conversions follow the component library: a NULL reads as 0, False, an
// empty text, an invalid date or an empty byte array.
class DbField
{
public:
    DbField(DbDataSet *dataSet, int index, const DbFieldDef &def, bool lookup = false);

    QString fieldName() const { return m_def.name; }
    DbFieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }
    bool isLookup() const { return m_lookup; }
    DbDataSet *dataSet() const { return m_dataSet; }
    const DbFieldDef &def() const { return m_def; }

    QVariant value() const; // QVariant() when NULL
    void setValue(const QVariant &value);
    bool isNull() const;
    void clear();

    QString asString() const; // DATE as "yyyy/MM/dd", TIMESTAMP "yyyy/MM/dd H:mm:ss", Boolean "True"/"False"
    void setAsString(const QString &text);
    int asInteger() const;
    void setAsInteger(int value);
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 value);
    double asFloat() const;
    void setAsFloat(double value);
    double asCurrency() const { return asFloat(); }
    void setAsCurrency(double value) { setAsFloat(value); }
    bool asBoolean() const;
    void setAsBoolean(bool value);
    QDate asDate() const;
    void setAsDate(const QDate &value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &value);

    // The stored value of the current record while it is at hand (browsing,
    // the record read and in step with the store), nullptr otherwise: one
    // look at a field for screens that read every field of many records.
    const QVariant *storedValueAtHand() const;

    // The value as stored: NULL, qint64, double, QString or QByteArray.
    static QVariant toStorage(const DbFieldDef &def, const QVariant &value);
    // A stored value read back as the field's type.
    static QVariant fromStorage(const DbFieldDef &def, const QVariant &stored);

private:
    double asFloatSlowly() const;
    void setConverted(double value);
    // The stored value (see DbDataSet::fieldValueRef).
    const QVariant &stored(QVariant &computed) const;
    DbDataSet *m_dataSet;
    int m_index;
    DbFieldDef m_def;
    bool m_lookup;
    QDate m_lastDate; // setAsDate(): the date set last and its stored text
    QString m_lastDateText;
};
