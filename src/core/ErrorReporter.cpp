#include "core/ErrorReporter.h"

#include "platform/DialogService.h"
#include "platform/Exceptions.h"

QString DatabaseErrorText(const std::exception &e)
{
    if (const auto *engine = dynamic_cast<const EEngineError *>(&e)) {
        // The engine reports its codes as 16-bit numbers.
        switch (quint16(engine->errorCode())) {
        case EngineErrors::ConnectFailed:
            return QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')")
                .arg(engine->serverName());
        case EngineErrors::LoginFailed:
            return QStringLiteral("提供されたログイン情報は無効です。");
        case EngineErrors::SqlParse:
            return QStringLiteral("SQL parsing error");
        case EngineErrors::AuthFailed:
            return QStringLiteral("DB認証できませんでした。");
        case EngineErrors::CompressFailed:
            return QStringLiteral("データの圧縮に失敗しました。");
        case EngineErrors::DecompressFailed:
            return QStringLiteral("圧縮データの解凍に失敗しました。");
        default:
            return engine->message();
        }
    }
    if (const auto *io = dynamic_cast<const EInOutError *>(&e))
        return QStringLiteral("入出力エラー。データが他でオープンされていませんか？　#")
            + QString::number(io->errorCode());
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void ShowDatabaseError(const std::exception &e)
{
    try {
        Dialogs::messageDlg(DatabaseErrorText(e), Dialogs::MsgType::Warning, Dialogs::mbOK);
    } catch (...) {
        // Reporting an error must never raise a new one into the caller's handler.
    }
}
