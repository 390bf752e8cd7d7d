/*
 * Keeps a separate first-in, first-out queue of answers for message boxes, colour dialogs, file
 * dialogs and modal dialogs, and takes one entry per dialog. Messages, file requests and modal
 * dialogs are recorded before the queue is looked at, so an unscripted one still appears in the
 * record. Running out of answers adds a test failure but does not throw or stop, so the program
 * under test gets a cancelling or default result and runs on.
 */
#include "ScriptedResponder.h"

#include <QDialog>

#include <gtest/gtest.h>

ScriptedResponder::ScriptedResponder() : m_previous(Dialogs::responder())
{
    Dialogs::setResponder(this);
    m_previousRunner = Dialogs::setModalRunner([this](QDialog *dialog) { return modal(dialog); });
}

// Puts back what the constructor found, so responders must be destroyed in reverse order of
// creation. Destroying an older one while a newer one is installed would uninstall the newer one.
ScriptedResponder::~ScriptedResponder()
{
    Dialogs::setModalRunner(std::move(m_previousRunner));
    Dialogs::setResponder(m_previous);
}

void ScriptedResponder::answerDialog(std::function<int(QDialog *)> answer)
{
    m_dialogAnswers.append(std::move(answer));
}

void ScriptedResponder::answerDialog(int result)
{
    // The dialog is still shown and hidden around this answer, so its show handlers run here too.
    m_dialogAnswers.append([result](QDialog *) { return result; });
}

int ScriptedResponder::modal(QDialog *dialog)
{
    const QString name = dialog->objectName();
    m_dialogs.append(name.isEmpty() ? QString::fromLatin1(dialog->metaObject()->className()) : name);
    if (m_dialogAnswers.isEmpty()) {
        ADD_FAILURE() << "unscripted dialog: " << m_dialogs.last().toStdString();
        return QDialog::Rejected;
    }
    // Shown, as exec would, so that the dialog's show handlers fill it.
    dialog->show();
    // The entry leaves the queue before it runs, so an answer that opens another modal dialog uses
    // the next entry. Its return value replaces any result its clicks set on the dialog.
    const int result = m_dialogAnswers.takeFirst()(dialog);
    dialog->setResult(result);
    dialog->hide();
    return result;
}

void ScriptedResponder::answer(int modalResult)
{
    m_answers.append(modalResult);
}

void ScriptedResponder::answerColor(const QColor &color)
{
    m_colors.append(color);
}

void ScriptedResponder::answerFile(const QString &path)
{
    m_files.append(path);
}

QStringList ScriptedResponder::shownTexts() const
{
    QStringList texts;
    for (const auto &m : m_shown)
        texts.append(m.text);
    return texts;
}

QString ScriptedResponder::lastText() const
{
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}

void ScriptedResponder::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_colors.clear();
    m_files.clear();
    fileRequests.clear();
    m_dialogAnswers.clear();
    m_dialogs.clear();
}

int ScriptedResponder::message(const Dialogs::Message &message)
{
    m_shown.append(message);
    if (!m_answers.isEmpty()) {
        const int answer = m_answers.takeFirst();
        // An answer the box has no button for is a broken script.
        static const struct
        {
            int result;
            Dialogs::Button button;
        } offered[] = {{Dialogs::mrOk, Dialogs::mbOK}, {Dialogs::mrCancel, Dialogs::mbCancel},
            {Dialogs::mrYes, Dialogs::mbYes}, {Dialogs::mrNo, Dialogs::mbNo}, {Dialogs::mrAbort, Dialogs::mbAbort},
            {Dialogs::mrRetry, Dialogs::mbRetry}, {Dialogs::mrIgnore, Dialogs::mbIgnore}};
        // A box that names no buttons is checked as if it had OK.
        const Dialogs::Buttons buttons = message.buttons ? message.buttons : Dialogs::mbOK;
        for (const auto &o : offered) {
            // Results outside the table pass unchecked. A mismatch, such as mrYes for an OK and
            // Cancel box, fails the test but is still returned.
            if (o.result == answer && !(buttons & o.button))
                ADD_FAILURE() << "scripted answer " << answer << " has no button in: " << message.text.toStdString();
        }
        return answer;
    }
    // A box with only OK needs no script.
    if (message.buttons == Dialogs::mbOK)
        return Dialogs::mrOk;
    ADD_FAILURE() << "unscripted question: " << message.text.toStdString();
    // Cancel goes before No: Yes/No/Cancel gives mrCancel, Yes/No gives mrNo.
    if (message.buttons & Dialogs::mbCancel)
        return Dialogs::mrCancel;
    if (message.buttons & Dialogs::mbNo)
        return Dialogs::mrNo;
    return Dialogs::mrOk;
}

bool ScriptedResponder::color(QColor &color)
{
    if (m_colors.isEmpty()) {
        ADD_FAILURE() << "unscripted colour dialog";
        return false;
    }
    const QColor c = m_colors.takeFirst();
    // The invalid entry is used up, and the caller's colour stays as it was.
    if (!c.isValid())
        return false;
    color = c;
    return true;
}

QString ScriptedResponder::file(const Dialogs::FileRequest &request)
{
    fileRequests.append(request);
    if (m_files.isEmpty()) {
        ADD_FAILURE() << "unscripted file dialog: " << request.caption.toStdString();
        return QString();
    }
    return m_files.takeFirst();
}
