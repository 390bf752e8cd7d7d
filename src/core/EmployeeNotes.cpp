/*
 * Gathers one line per employee code while work runs, then joins them under the heading into one
 * message box.
 */
#include "core/EmployeeNotes.h"

#include "platform/DialogService.h"

#include <QStringList>

void TEmployeeNotes::note(const QString &code, const QString &name, const QString &detail)
{
    if (m_notes.contains(code))
        return;
    // Without a name the code stands in, so the user can still tell who is meant.
    const QString who = name.isEmpty() ? code : name;
    m_notes.insert(code, detail.isEmpty() ? who : who + QStringLiteral("（") + detail + QStringLiteral("）"));
}

QString TEmployeeNotes::text() const
{
    QStringList lines {m_heading};
    for (const QString &line : m_notes)
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

void TEmployeeNotes::tell() const
{
    if (!isEmpty())
        Dialogs::messageDlg(text(), Dialogs::MsgType::Information, Dialogs::mbOK);
}
