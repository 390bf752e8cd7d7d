#pragma once

#include "platform/DialogService.h"

#include <QColor>
#include <QList>
#include <QString>

// Answers the program's dialogs from a script and records what they showed.
// Installs itself for its lifetime. A box with no scripted answer left fails
// the running test and is answered with the box's escape result.
class ScriptedResponder : public Dialogs::Responder
{
public:
    ScriptedResponder();
    ~ScriptedResponder() override;

    // Queue answers, used in order.
    void answer(int modalResult);
    void answerColor(const QColor &color); // an invalid colour means Cancel
    void answerFile(const QString &path);  // empty means Cancel

    const QList<Dialogs::Message> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    QString lastText() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    int message(const Dialogs::Message &message) override;
    bool color(QColor &color) override;
    QString file(const Dialogs::FileRequest &request) override;

    QList<Dialogs::FileRequest> fileRequests;

private:
    Dialogs::Responder *m_previous = nullptr;
    QList<Dialogs::Message> m_shown;
    QList<int> m_answers;
    QList<QColor> m_colors;
    QList<QString> m_files;
};
