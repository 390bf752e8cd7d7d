#include "core/ErrorReporter.h"

#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"

#include <QStringList>

#include <cerrno>

namespace {

// The code's own text; when the engine's message is that text followed by
// a detail of its own ("(…)" naming the database and why, the statement's
// fault), the detail stays: it tells the user what the bare text cannot.
QString withEngineDetail(const QString &text, const EEngineError &engine)
{
    const QString &message = engine.message();
    return message.size() > text.size() && message.startsWith(text) ? message : text;
}

// What went wrong with a file, in the words of someone who chose it.
QString fileCause(const EInOutError &io)
{
    switch (io.errorCode()) {
    case ENOENT:
    case ENOTDIR:
        return io.access() == EInOutError::Access::Write
            ? QStringLiteral("その場所には書き込めません（フォルダーがないか、ファイルを置けない場所です）。")
            : QStringLiteral("ファイルがありません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスする権限がありません。");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("ディスクがいっぱいです。");
    case EROFS:
        return QStringLiteral("書き込みできない場所です（読み取り専用）。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダーです。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ほかのプログラムが使用中です。");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました。");
    default:
        return QString();
    }
}

QString &lastShownText()
{
    static QString text;
    return text;
}

} // namespace

QString DatabaseErrorText(const std::exception &e)
{
    if (const auto *engine = dynamic_cast<const EEngineError *>(&e)) {
        // The engine reports its codes as 16-bit numbers.
        switch (quint16(engine->errorCode())) {
        case EngineErrors::ConnectFailed:
            return QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')")
                .arg(engine->serverName());
        case EngineErrors::LoginFailed:
            return withEngineDetail(QStringLiteral("提供されたログイン情報は無効です。"), *engine);
        case EngineErrors::SqlParse:
            return withEngineDetail(QStringLiteral("SQL parsing error"), *engine);
        case EngineErrors::AuthFailed:
            return withEngineDetail(QStringLiteral("DB認証できませんでした。"), *engine);
        case EngineErrors::CompressFailed:
            return QStringLiteral("データの圧縮に失敗しました。");
        case EngineErrors::DecompressFailed:
            return withEngineDetail(QStringLiteral("圧縮データの解凍に失敗しました。"), *engine);
        default:
            return engine->message();
        }
    }
    if (const auto *io = dynamic_cast<const EInOutError *>(&e)) {
        // The file and the cause first; the system's number last, for
        // whoever helps the user.
        QStringList lines;
        if (!io->message().isEmpty())
            lines << io->message();
        if (const QString cause = fileCause(*io); !cause.isEmpty() && !io->message().contains(cause))
            lines << cause;
        if (lines.isEmpty())
            lines << QStringLiteral("ファイルの読み書きに失敗しました。");
        lines << QStringLiteral("（入出力エラー #%1）").arg(io->errorCode());
        return lines.join(QLatin1Char('\n'));
    }
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void ShowDatabaseError(const std::exception &e)
{
    try {
        const QString text = DatabaseErrorText(e);
        // Another PC's restore refuses every write and read that follows
        // until the database is connected anew: the user is told once, not
        // by every step of the work that meets it.
        if (text == DbDatabase::restoredElsewhereText() && lastShownText() == text)
            return;
        lastShownText() = text;
        Dialogs::messageDlg(lastShownText(), Dialogs::MsgType::Warning, Dialogs::mbOK);
    } catch (...) {
        // Reporting an error must never raise a new one into the caller's handler.
    }
}

bool TakeDatabaseErrorShown(const QString &text)
{
    const bool shown = lastShownText() == text;
    lastShownText().clear();
    return shown;
}
