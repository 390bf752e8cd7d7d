/*
 * Tests the message, colour and file questions of the Dialogs functions, both with real boxes and
 * with scripted answers. Without a responder a real QMessageBox opens, and a timer set beforehand
 * presses a key or button in it. With a ScriptedResponder, the test queues answers in the order
 * the questions will come, makes the calls, then checks what was shown or requested. A responder
 * is in force from its construction to the end of its scope, so it has to exist before the first
 * call it should answer.
 */
#include "platform/DialogService.h"

#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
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
    // messageDlg blocks until the box is answered, so the action has to be queued before the call
    // and runs inside the box's own event loop. Capturing by reference works because the locals of
    // runRealBox are still alive while messageDlg waits.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A modal widget of another class also gives null here and is reported as a missing box.
        if (!box) {
            ADD_FAILURE() << "no message box shown";
            return;
        }
        // The title is taken while the box is still open, as the caller gets back nothing but the
        // result.
        if (title)
            *title = box->windowTitle();
        EXPECT_EQ(box->text(), text);
        act(box);
    });
    return messageDlg(text, type, buttons, defaultResult);
}

// Compares the whole label including the shortcut mark, so callers pass "いいえ(&N)" with its
// ampersand. Gives null when no button matches.
QPushButton *buttonLabelled(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == label)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

// In these rows Escape gives Cancel where there is one, otherwise No, and OK when that is the sole
// button. Enter presses the default button.
TEST(DialogService, RealBoxesAnswerAsWindowsDoes)
{
    // An active responder would answer in place of the real box, and the timer would find nothing
    // to act on.
    ASSERT_EQ(responder(), nullptr);
    const auto key = [](Qt::Key k) { return [k](QMessageBox *box) { QTest::keyClick(box, k); }; };
    const auto click = [](const char *label) {
        // The inner lambda returns nothing because ASSERT_NE can only be used in a void function.
        // It holds a copy of the label pointer, which stays valid since the labels are string
        // literals.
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
        // With mrNone the box picks its own default, Yes or OK in these rows; mrNo moves it, so
        // that Enter answers No.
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
    // messageDlg takes no caption, so the title has to follow from the message type.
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
    // This local hides the function responder() for the rest of the test.
    ScriptedResponder responder;
    // Answers are used up in call order: mrYes goes to messageDlg, mrCancel to messageBox.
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
    // An invalid QColor stands for a cancelled dialog. The first call turns red into blue, the
    // second returns false.
    responder.answerColor(QColor(0, 0, 255));
    responder.answerColor(QColor());
    EXPECT_TRUE(chooseColor(color));
    EXPECT_EQ(color, QColor(0, 0, 255));
    EXPECT_FALSE(chooseColor(color)); // cancelled: unchanged
    EXPECT_EQ(color, QColor(0, 0, 255));

    // File answers share one queue across the save, open and folder dialogs, and an empty text
    // stands for Cancel.
    responder.answerFile(QStringLiteral("/tmp/a.csv"));
    responder.answerFile(QString());
    responder.answerFile(QStringLiteral("/tmp"));
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), QStringLiteral("/tmp"), QStringLiteral("CSV (*.csv)")),
        QStringLiteral("/tmp/a.csv"));
    EXPECT_EQ(getOpenFileName(QStringLiteral("開く"), QString(), QString()), QString());
    EXPECT_EQ(getExistingDirectory(QStringLiteral("フォルダ"), QString()), QStringLiteral("/tmp"));
    // The at() calls below need three entries, so a wrong count has to end the test here.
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
    // The end of the inner responder must bring back the one before it, not merely clear the
    // pointer.
    EXPECT_EQ(responder(), &outer);
}

// Only the last suffix of the file name counts: "a.b.txt" becomes "a.b.csv", and the point in the
// folder "/d.x" is ignored. A lone point at the end counts as no suffix. An empty name stays
// empty, so a cancelled dialog does not turn into a file called ".csv".
TEST(DialogService, SaveSuffixes)
{
    const SaveOptions add {QStringLiteral("bkp")};
    // The second member makes the suffix replace another one; without it, as in add, "Backup.old"
    // is kept.
    const SaveOptions replace {QStringLiteral("csv"), true};
    const struct
    {
        const char *chosen;
        // Refers to add or replace above, which outlive the table.
        const SaveOptions &options;
        const char *written;
    } cases[] = {
        {"/d/Backup", add, "/d/Backup.bkp"},
        {"/d/Backup.", add, "/d/Backup.bkp"},
        {"/d/Backup.old", add, "/d/Backup.old"},
        {"/d.x/Backup", add, "/d.x/Backup.bkp"},
        {"/d/日次集計.txt", replace, "/d/日次集計.csv"},
        {"/d/a.b.txt", replace, "/d/a.b.csv"},
        {"/d/a.csv", replace, "/d/a.csv"},
        {"/d/a", replace, "/d/a.csv"},
        {"", replace, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applySaveSuffix(QString::fromUtf8(c.chosen), c.options), QString::fromUtf8(c.written)) << c.chosen;
}

TEST(DialogService, SaveQuestionConfirmsOverwritingTheNameWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("月集計.csv"));
    {
        // The inner block closes the file; that it exists is all the later steps need.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString filter = QStringLiteral("CSVファイル (*.csv)");
    const SaveOptions csv {QStringLiteral("csv"), true};
    ScriptedResponder responder;

    // A new name: no question.
    responder.answerFile(dir.filePath(QStringLiteral("新規.txt")));
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), dir.filePath(QStringLiteral("月集計.csv")), filter, csv),
        dir.filePath(QStringLiteral("新規.csv")));
    ASSERT_EQ(responder.fileRequests.size(), 1);
    EXPECT_EQ(responder.fileRequests.at(0).kind, FileKind::Save);
    EXPECT_EQ(responder.fileRequests.at(0).directory, dir.filePath(QStringLiteral("月集計.csv")));
    EXPECT_EQ(responder.fileRequests.at(0).defaultSuffix, QStringLiteral("csv"));
    EXPECT_TRUE(responder.shown().isEmpty());

    // "月集計.txt" is written as the existing "月集計.csv": asked about that
    // name; No asks for the file again, Yes takes it.
    responder.clear();
    // Both "月集計.txt" and the bare "月集計" end up as the existing name, so the question comes twice.
    // The script therefore alternates: file, No, file, Yes.
    responder.answerFile(dir.filePath(QStringLiteral("月集計.txt")));
    responder.answer(mrNo);
    responder.answerFile(dir.filePath(QStringLiteral("月集計")));
    responder.answer(mrYes);
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), dir.path(), filter, csv), existing);
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown().at(0).text, QStringLiteral("月集計.csv は既に存在します。\n上書きしますか？"));
    EXPECT_EQ(responder.shown().at(0).type, MsgType::Warning);
    EXPECT_EQ(responder.shown().at(0).buttons, mbYes | mbNo);
    // No is the default, so a hasty Enter does not overwrite the file.
    EXPECT_EQ(responder.shown().at(0).defaultResult, mrNo);
    ASSERT_EQ(responder.fileRequests.size(), 2);
    EXPECT_EQ(responder.fileRequests.at(1).directory, existing); // the dialog opens on the refused name

    // Cancelled after a No: nothing to write.
    responder.clear();
    responder.answerFile(existing);
    responder.answer(mrNo);
    responder.answerFile(QString());
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), dir.path(), filter, csv), QString());

    // Without the confirmation an existing file is taken as it is.
    responder.clear();
    responder.answerFile(existing);
    SaveOptions quiet = csv;
    quiet.confirmOverwrite = false;
    EXPECT_EQ(getSaveFileName(QStringLiteral("保存"), dir.path(), filter, quiet), existing);
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

} // namespace
