#include "platform/Browser.h"

#include "platform/DialogService.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// xdg-open fails at once when it finds nothing to open the page with. On a
// desktop without a session of its own it may instead run the browser
// itself and end only when the browser does: how that ends says nothing
// about the opening, which the user has seen.
constexpr qint64 launcherAnswersWithinMs = 10000;

void sayNotOpened(const QUrl &url)
{
    Dialogs::messageDlg(noBrowserText(url), Dialogs::MsgType::Warning, Dialogs::mbOK);
}

} // namespace

QString noBrowserText(const QUrl &url)
{
    // A file is named by its path, which a file manager or another PC's
    // browser can open; a page by its address.
    const bool file = url.isLocalFile();
    return QStringLiteral("ブラウザが見つからないため、開けませんでした。\n次の%1をブラウザで開いてください。\n%2")
        .arg(file ? QStringLiteral("ファイル") : QStringLiteral("ページ"),
            file ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString());
}

void openInBrowser(const QUrl &url, const std::function<void(const QString &)> &note)
{
    const auto tell = [note](const QString &text) {
        if (note)
            note(text);
    };
    tell(QStringLiteral("ブラウザを起動しています…"));
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(url);
        tell(QString());
        if (!opened)
            sayNotOpened(url);
        return;
    }
    // Owned by no window: a browser that xdg-open runs may outlive them.
    auto *process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    QObject::connect(
        process, &QProcess::finished, process, [process, url, clock, tell](int code, QProcess::ExitStatus how) {
            process->deleteLater();
            tell(QString());
            if ((how != QProcess::NormalExit || code != 0) && clock.elapsed() < launcherAnswersWithinMs)
                sayNotOpened(url);
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        tell(QString());
        sayNotOpened(url);
    });
    process->start();
}
