#pragma once

#include "platform/DialogService.h"
#include "platform/ModalDialogs.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

// Answers the program's dialogs from a script and records what they showed.
// Installs itself for its lifetime, also as the runner of the program's own
// modal dialogs (Dialogs::execModal). A box with no scripted answer left
// fails the running test and is answered with the box's escape result; a
// modal dialog without one fails it and is rejected.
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

    // Answers for the modal dialogs, used in order: each gets the prepared
    // dialog (to fill in and click, as a user would) and returns its result.
    // The plain form returns the result without touching the dialog.
    void answerDialog(std::function<int(QDialog *)> answer);
    void answerDialog(int result);
    // The dialogs run so far: each one's objectName, or its class name.
    const QStringList &shownDialogs() const { return m_dialogs; }
    int pendingDialogAnswers() const { return int(m_dialogAnswers.size()); }
    void clear();

    int message(const Dialogs::Message &message) override;
    bool color(QColor &color) override;
    QString file(const Dialogs::FileRequest &request) override;
    int modal(QDialog *dialog);

    QList<Dialogs::FileRequest> fileRequests;

private:
    Dialogs::Responder *m_previous = nullptr;
    Dialogs::ModalRunner m_previousRunner;
    QList<std::function<int(QDialog *)>> m_dialogAnswers;
    QStringList m_dialogs;
    QList<Dialogs::Message> m_shown;
    QList<int> m_answers;
    QList<QColor> m_colors;
    QList<QString> m_files;
};
