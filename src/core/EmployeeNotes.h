#pragma once

#include <QMap>
#include <QString>

// The employees a run (a paste, a save, a recalculation) had to treat apart
// on some of their days, each with a word on why, named together in one
// message when the run ends: never once per row.
class TEmployeeNotes
{
public:
    explicit TEmployeeNotes(QString heading) : m_heading(std::move(heading)) { }

    // Notes the employee; the detail of his first note is the one told.
    void note(const QString &code, const QString &name, const QString &detail);
    bool isEmpty() const { return m_notes.isEmpty(); }
    // The heading, then one line per employee in code order: the name and,
    // in brackets, the detail.
    QString text() const;
    // Shows the text (information, OK) when any employee was noted.
    void tell() const;
    void clear() { m_notes.clear(); }

private:
    QString m_heading;
    QMap<QString, QString> m_notes; // code -> line
};
