#include "platform/DialogService.h"

#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Dialogs;

// Runs `act` on the real box once it is shown, then returns the box's result.
int runRealBox(const QString &text, MsgType type, Buttons buttons, int defaultResult,
    const std::function<void(QMessageBox *)> &act, QString *title = nullptr)
{
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box shown";
            return;
        }
        if (title)
            *title = box->windowTitle();
        EXPECT_EQ(box->text(), text);
        act(box);
    });
    return messageDlg(text, type, buttons, defaultResult);
}

QPushButton *buttonLabelled(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == label)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

TEST(DialogService, RealBoxesAnswerAsWindowsDoes)
{
    ASSERT_EQ(responder(), nullptr);
    const auto key = [](Qt::Key k) { return [k](QMessageBox *box) { QTest::keyClick(box, k); }; };
    const auto click = [](const char *label) {
        return [label](QMessageBox *box) {
            QPushButton *b = buttonLabelled(box, QString::fromUtf8(label));
            ASSERT_NE(b, nullptr) << label;
            b->click();
        };
    };
    const struct
    {
        const char *name;
        Buttons buttons;
        int defaultResult;
        std::function<void(QMessageBox *)> act;
        int expected;
    } cases[] = {
        {"Yes/No, No clicked", mbYes | mbNo, mrNone, click("いいえ(&N)"), mrNo},
        {"Yes/No, Yes clicked", mbYes | mbNo, mrNone, click("はい(&Y)"), mrYes},
        {"Yes/No, Escape", mbYes | mbNo, mrNone, key(Qt::Key_Escape), mrNo},
        {"Yes/No, Enter on the default Yes", mbYes | mbNo, mrNone, key(Qt::Key_Return), mrYes},
        {"Yes/No, Enter on a No default", mbYes | mbNo, mrNo, key(Qt::Key_Return), mrNo},
        {"Yes/No/Cancel, Escape", mbYes | mbNo | mbCancel, mrNone, key(Qt::Key_Escape), mrCancel},
        {"OK, Escape", mbOK, mrNone, key(Qt::Key_Escape), mrOk},
        {"OK/Cancel, Enter", mbOK | mbCancel, mrNone, key(Qt::Key_Return), mrOk},
        {"OK/Cancel, Cancel clicked", mbOK | mbCancel, mrNone, click("キャンセル"), mrCancel},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            runRealBox(QStringLiteral("保存しますか？"), MsgType::Confirmation, c.buttons, c.defaultResult, c.act),
            c.expected)
            << c.name;
    }
    const struct
    {
        MsgType type;
        const char *title;
    } titles[] = {{MsgType::Warning, "警告"}, {MsgType::Error, "エラー"}, {MsgType::Information, "情報"},
        {MsgType::Confirmation, "確認"}};
    for (const auto &t : titles) {
        QString title;
        runRealBox(QStringLiteral("x"), t.type, mbOK, mrNone, key(Qt::Key_Return), &title);
        EXPECT_EQ(title, QString::fromUtf8(t.title));
    }
}

TEST(DialogService, ResponderAnswersAndRecords)
{
    ScriptedResponder responder;
    responder.answer(mrYes);
    responder.answer(mrCancel);
    EXPECT_EQ(messageDlg(QStringLiteral("削除しますか？"), MsgType::Confirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(messageBox(QStringLiteral("終了しますか？"), QStringLiteral("ベロトリム4"), MsgType::Confirmation,
                  mbYes | mbNo | mbCancel),
        mrCancel);
    showMessage(QStringLiteral("完了しました。")); // OK-only boxes need no script
    EXPECT_EQ(responder.shownTexts(),
        QStringList(
            {QStringLiteral("削除しますか？"), QStringLiteral("終了しますか？"), QStringLiteral("完了しました。")}));
    EXPECT_EQ(responder.shown().at(1).caption, QStringLiteral("ベロトリム4"));
    EXPECT_EQ(responder.shown().at(2).type, MsgType::Information);

    QColor color(Qt::red);
    responder.answerColor(QColor(0, 0, 255));
    responder.answerColor(QColor());
    EXPECT_TRUE(chooseColor(color));
    EXPECT_EQ(color, QColor(0, 0, 255));
    EXPECT_FALSE(chooseColor(color)); // cancelled: unchanged
    EXPECT_EQ(color, QColor(0, 0, 255));

    responder.answerFile(QStringLiteral("/tmp/a.csv"));
    responder.answerFile(QString());
    responder.answerFile(QStringLiteral("/tmp"));
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), QStringLiteral("/tmp"), QStringLiteral("CSV (*.csv)")),
        QStringLiteral("/tmp/a.csv"));
    EXPECT_EQ(getOpenFileName(QStringLiteral("開く"), QString(), QString()), QString());
    EXPECT_EQ(getExistingDirectory(QStringLiteral("フォルダ"), QString()), QStringLiteral("/tmp"));
    ASSERT_EQ(responder.fileRequests.size(), 3);
    EXPECT_EQ(responder.fileRequests.at(0).kind, FileKind::Save);
    EXPECT_EQ(responder.fileRequests.at(0).filter, QStringLiteral("CSV (*.csv)"));
    EXPECT_EQ(responder.fileRequests.at(1).kind, FileKind::Open);
    EXPECT_EQ(responder.fileRequests.at(2).kind, FileKind::Folder);
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

TEST(DialogService, RespondersNest)
{
    ScriptedResponder outer;
    {
        ScriptedResponder inner;
        EXPECT_EQ(responder(), &inner);
    }
    EXPECT_EQ(responder(), &outer);
}

} // namespace
