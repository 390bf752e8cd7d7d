#include "platform/Browser.h"

#include "platform/DialogService.h"

#include <QDesktopServices>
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
    Dialogs::messageDlg(QStringLiteral("ブラウザで %1 を開けませんでした。").arg(url.toDisplayString()),
        Dialogs::MsgType::Warning, Dialogs::mbOK);
}

} // namespace

void openInBrowser(const QUrl &url)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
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
    QObject::connect(process, &QProcess::finished, process, [process, url, clock](int code, QProcess::ExitStatus how) {
        process->deleteLater();
        if ((how != QProcess::NormalExit || code != 0) && clock.elapsed() < launcherAnswersWithinMs)
            sayNotOpened(url);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        sayNotOpened(url);
    });
    process->start();
}
