#include "core/OperatorPassword.h"

#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Types into the prompt once it is up and presses a button.
void answerPrompt(const QString &typed, bool ok, bool *shown)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<TfmPwdDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *shown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("パスワードの入力"));
        EXPECT_TRUE(dialog->PwdText->text().isEmpty());
        EXPECT_EQ(dialog->PwdText->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->PwdText, typed);
        QTest::mouseClick(ok ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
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
        answerPrompt(QString::fromLatin1(c.typed), c.ok, &shown);
        EXPECT_EQ(AskOperatorPassword(QStringLiteral("secret"), 1), c.passes);
        EXPECT_TRUE(shown);
        EXPECT_EQ(responder.shownTexts(),
                  c.warned ? QStringList{QStringLiteral("パスワードが一致しません。")} : QStringList());
    }
    fmPwdDlg = nullptr;
}

} // namespace
