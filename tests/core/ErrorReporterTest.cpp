/*
 * Feeds ShowDatabaseError a table of exceptions and checks the dialog that each one produces. Two
 * lambdas build the engine and I/O errors, the table pairs them with the full expected text, and
 * the loop queues an answer on a ScriptedResponder, makes the call and reads the recorded message
 * back. The text depends on the exception's dynamic type, then on its code, and for some engine
 * codes on whether the message already carries the text of that code.
 */
#include "core/ErrorReporter.h"

#include "platform/Exceptions.h"
#include "support/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace {

struct ReporterCase
{
    const char *name;
    // Held through the base class but created as the concrete type, so *error keeps the dynamic
    // type on which the expected text depends.
    std::shared_ptr<std::exception> error;
    QString expected;
};

TEST(ErrorReporter, ShowsOneWarningWithTheTextOfTheError)
{
    // With no server given, 11280 still gets its suffix, with nothing between the quotes.
    const auto engine = [](int code, const char *message, const QString &server = QString()) {
        return std::make_shared<EEngineError>(code, QString::fromUtf8(message), server);
    };
    using enum EInOutError::Access;
    // The access changes the wording for one and the same code: ENOENT blames the folder under
    // Write and the file under Read. The expected texts spell the numbers out, so the platform
    // must define ENOENT as 2, EACCES as 13, ENOSPC as 28 and EIO as 5.
    const auto io = [](int code, const char *message, EInOutError::Access access) {
        return std::make_shared<EInOutError>(code, QString::fromUtf8(message), access);
    };
    // A bare message such as "login" for 11287 gives way to the fixed text of the code, while 8708
    // and 10258 show what they were given. Error 32 has no reason line, so its number follows the
    // message directly; an empty message, as with EIO, leaves no blank first line.
    const ReporterCase cases[] = {
        {"11280 with server", engine(11280, "connect", QStringLiteral("db1.example")),
            QStringLiteral("データベースサーバーとの接続を確立できません。(db server 'db1.example')")},
        {"11280 without server", engine(11280, "connect"),
            QStringLiteral("データベースサーバーとの接続を確立できません。(db server '')")},
        {"11287", engine(11287, "login"), QStringLiteral("提供されたログイン情報は無効です。")},
        {"11949", engine(11949, "near FROM"), QStringLiteral("SQL parsing error")},
        {"12036", engine(12036, "auth"), QStringLiteral("DB認証できませんでした。")},
        // The engine's own detail after the code's text stays.
        {"12036 with the engine's detail", engine(12036, "DB認証できませんでした。(データベース 'shop2')"),
            QStringLiteral("DB認証できませんでした。(データベース 'shop2')")},
        {"11949 with the engine's detail", engine(11949, "SQL parsing error: near \"FORM\""),
            QStringLiteral("SQL parsing error: near \"FORM\"")},
        {"11287 with the engine's detail", engine(11287, "提供されたログイン情報は無効です。(shop)"),
            QStringLiteral("提供されたログイン情報は無効です。(shop)")},
        {"15001", engine(15001, "zlib"), QStringLiteral("データの圧縮に失敗しました。")},
        {"15002", engine(15002, "zlib"), QStringLiteral("圧縮データの解凍に失敗しました。")},
        {"8708 keeps its own text", engine(8708, "レコードが変更されています"),
            QStringLiteral("レコードが変更されています")},
        {"10258 keeps its own text", engine(10258, "ロックされています"), QStringLiteral("ロックされています")},
        // A file error names the file and says what is wrong in words; the
        // system's number comes last.
        {"I/O error 32", std::make_shared<EInOutError>(32, QStringLiteral("ファイル a.csv に書き込めません。")),
            QStringLiteral("ファイル a.csv に書き込めません。\n（入出力エラー #32）")},
        {"a missing folder when writing", io(ENOENT, "ファイル /proc/a.bkp を作成できません。", Write),
            QStringLiteral("ファイル /proc/a.bkp を作成できません。\n"
                           "その場所には書き込めません（フォルダーがないか、ファイルを置けない場所です）。\n"
                           "（入出力エラー #2）")},
        {"a missing file when reading", io(ENOENT, "ファイル a.bkp を開けません。", Read),
            QStringLiteral("ファイル a.bkp を開けません。\nファイルがありません。\n（入出力エラー #2）")},
        {"no permission", io(EACCES, "ファイル a.bkp を開けません。", Read),
            QStringLiteral("ファイル a.bkp を開けません。\nアクセスする権限がありません。\n（入出力エラー #13）")},
        {"disk full", io(ENOSPC, "ファイル a.csv に書き込めません。", Write),
            QStringLiteral("ファイル a.csv に書き込めません。\nディスクがいっぱいです。\n（入出力エラー #28）")},
        {"no text", io(EIO, "", Other), QStringLiteral("ディスクの読み書きに失敗しました。\n（入出力エラー #5）")},
        // a database error without an engine code is not an engine error
        {"plain database error", std::make_shared<EDatabaseError>(QStringLiteral("Table is busy")),
            QStringLiteral("Table is busy")},
        {"own exception", std::make_shared<Exception>(QStringLiteral("abc")), QStringLiteral("abc")},
        {"standard exception", std::make_shared<std::runtime_error>("abc"), QStringLiteral("abc")},
    };
    for (const ReporterCase &c : cases) {
        ScriptedResponder responder;
        // The answer has to be queued before the call, since the dialog is answered while
        // ShowDatabaseError runs.
        responder.answer(Dialogs::mrOk);
        ShowDatabaseError(*c.error);
        // ASSERT rather than EXPECT, because first() must not be reached on an empty list. A
        // failure here leaves the whole test, so later rows do not run.
        ASSERT_EQ(responder.shown().size(), 1) << c.name;
        const Dialogs::Message &m = responder.shown().first();
        EXPECT_EQ(m.text, c.expected) << c.name;
        EXPECT_EQ(m.type, Dialogs::MsgType::Warning) << c.name;
        EXPECT_EQ(m.buttons, Dialogs::mbOK) << c.name;
        // Zero shows that the dialog took the queued OK.
        EXPECT_EQ(responder.pendingAnswers(), 0) << c.name;
    }
}

} // namespace
