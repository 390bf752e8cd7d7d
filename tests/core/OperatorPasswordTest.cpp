#include "core/OperatorPassword.h"

#include "support/ScriptedResponder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the prompt through the modal runner, as every dialog of the
// program is answered: types into it and presses a button.
void answerPrompt(ScriptedResponder &responder, const QString &typed, bool ok, bool *shown)
{
    responder.answerDialog([=](QDialog *d) {
        auto *dialog = qobject_cast<TfmPwdDlg *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        *shown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("パスワードの入力"));
        EXPECT_TRUE(dialog->PwdText->text().isEmpty());
        EXPECT_EQ(dialog->PwdText->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->PwdText, typed);
        QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        return dialog->result();
    });
}

TEST(OperatorPassword, GateAsksOnlyWhenGuarded)
{
    ScriptedResponder responder;
    TfmPwdDlg prompt;
    fmPwdDlg = &prompt;
    // Nothing stored, or the lock flag off: no prompt at all.
    EXPECT_TRUE(AskOperatorPassword(QString(), 1));
    EXPECT_TRUE(AskOperatorPassword(QStringLiteral("secret"), 0));

    struct Case {
        const char *typed;
        bool ok;
        bool passes;
        bool warned;
    };
    const Case cases[] = {
        {"secret", true, true, false},
        {"moplutre", true, true, false},
        {"Secret", true, false, true},
        {"secret", false, false, false}, // cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        responder.clear();
        if (c.warned)
            responder.answer(Dialogs::mrOk);
        bool shown = false;
        answerPrompt(responder, QString::fromLatin1(c.typed), c.ok, &shown);
        // A prompt run past the modal runner is nobody's to answer: it is
        // closed after a while and the test fails below.
        QTimer::singleShot(3000, &prompt, [&prompt] { prompt.reject(); });
        EXPECT_EQ(AskOperatorPassword(QStringLiteral("secret"), 1), c.passes);
        EXPECT_TRUE(shown);
        EXPECT_EQ(responder.pendingDialogAnswers(), 0);
        EXPECT_EQ(responder.shownTexts(),
                  c.warned ? QStringList{QStringLiteral("パスワードが一致しません。")} : QStringList());
    }
    fmPwdDlg = nullptr;
}

} // namespace
