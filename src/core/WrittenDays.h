#pragma once

#include <QDate>
#include <QSet>
#include <QString>

// The days and the staff whose planned-shift rows a command wrote, gathered
// as it writes them, for the message that closes it: what was stored, never
// what was asked for.
class TWrittenDays
{
public:
    void add(const QDate &day, const QString &code)
    {
        m_days.insert(day);
        m_staff.insert(code);
    }
    bool isEmpty() const { return m_staff.isEmpty(); }
    int days() const { return int(m_days.size()); }
    int staff() const { return int(m_staff.size()); }
    // "3日、2人"
    QString text() const { return QStringLiteral("%1日、%2人").arg(days()).arg(staff()); }

private:
    QSet<QDate> m_days;
    QSet<QString> m_staff;
};
