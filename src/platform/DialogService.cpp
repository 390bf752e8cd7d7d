/*
 * Turns requests for message boxes, colours and file names into modal Qt dialogs, or hands them to
 * an installed responder, whose answer is returned as it stands. Message functions funnel into
 * messageBox and file functions into askFile, and these two, with chooseColor, are where the
 * responder is consulted. Two file-level variables hold the state: the responder and the fallback
 * parent widget. The save question with options builds on both paths, looping between the file
 * dialog and an overwrite box.
 */
#include "platform/DialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Dialogs {

namespace {

// Not owned, so whoever installs a responder must reset this before destroying it.
Responder *currentResponder = nullptr;
// QPointer turns null when the widget is destroyed, so parentWidget then falls back to the active
// window instead of using a dangling pointer.
QPointer<QWidget> defaultParent;

QWidget *parentWidget()
{
    if (defaultParent)
        return defaultParent;
    return QApplication::activeWindow();
}

QMessageBox::Icon iconOf(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return QMessageBox::Warning;
    case MsgType::Error:
        return QMessageBox::Critical;
    case MsgType::Information:
        return QMessageBox::Information;
    case MsgType::Confirmation:
        return QMessageBox::Question;
    case MsgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Used by runBox for an empty caption. Custom has no word of its own and takes the application
// title.
QString defaultCaption(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return QStringLiteral("警告");
    case MsgType::Error:
        return QStringLiteral("エラー");
    case MsgType::Information:
        return QStringLiteral("情報");
    case MsgType::Confirmation:
        return QStringLiteral("確認");
    case MsgType::Custom:
        break;
    }
    return applicationTitle();
}

// The result a box gives when it is closed without pressing a button.
int escapeResult(Buttons buttons)
{
    // The order matters: Yes|No gives mrNo, while Yes|No|Cancel gives mrCancel. A set with none of
    // the three, such as Abort|Retry|Ignore, also gives mrCancel, although no button carries that
    // result.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

int runBox(const Message &m)
{
    QMessageBox box(parentWidget());
    box.setIcon(iconOf(m.type));
    box.setWindowTitle(m.caption.isEmpty() ? defaultCaption(m.type) : m.caption);
    box.setText(m.text);
    struct Choice
    {
        Button button;
        const char16_t *label;
        QMessageBox::ButtonRole role;
        int result;
    };
    // Buttons are created in table order, whatever the caller's mask looks like, so this order
    // decides which one counts as the first.
    static const Choice choices[] = {
        {mbYes, u"はい(&Y)", QMessageBox::YesRole, mrYes},
        {mbNo, u"いいえ(&N)", QMessageBox::NoRole, mrNo},
        {mbOK, u"OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, u"キャンセル", QMessageBox::RejectRole, mrCancel},
        {mbAbort, u"中止(&A)", QMessageBox::DestructiveRole, mrAbort},
        {mbRetry, u"再試行(&R)", QMessageBox::ActionRole, mrRetry},
        {mbIgnore, u"無視(&I)", QMessageBox::ActionRole, mrIgnore},
    };
    // Without an explicit default, OK is the default, else Yes, else the
    // first button, as on Windows.
    int wantedDefault = m.defaultResult;
    // Yes|No without an explicit default gives mrYes; Abort|Retry|Ignore leaves mrNone, and the
    // loop below then makes Abort the default.
    if (wantedDefault == mrNone)
        wantedDefault = (m.buttons & mbOK) ? mrOk : (m.buttons & mbYes) ? mrYes : mrNone;
    const int escape = escapeResult(m.buttons);
    QList<QPair<QAbstractButton *, int>> made;
    for (const Choice &c : choices) {
        if (!(m.buttons & c.button))
            continue;
        QPushButton *b = box.addButton(QString::fromUtf16(c.label), c.role);
        made.append({b, c.result});
        if (c.result == wantedDefault || (wantedDefault == mrNone && made.size() == 1))
            box.setDefaultButton(b);
        if (c.result == escape)
            box.setEscapeButton(b);
    }
    // A mask with no known flag would leave the box without a button of ours, so it gets a plain
    // OK.
    if (made.isEmpty()) {
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        made.append({ok, mrOk});
    }
    box.exec();
    // These are custom buttons, for which exec() returns no usable standard button code; the
    // clicked pointer is matched to its ModalResult instead.
    for (const auto &p : made) {
        if (box.clickedButton() == p.first)
            return p.second;
    }
    return escapeResult(m.buttons);
}

} // namespace

void setResponder(Responder *responder)
{
    currentResponder = responder;
}

Responder *responder()
{
    return currentResponder;
}

void setDefaultParent(QWidget *parent)
{
    defaultParent = parent;
}

int messageBox(const QString &text, const QString &caption, MsgType type, Buttons buttons, int defaultResult)
{
    Message m {text, caption, type, buttons, defaultResult};
    // The responder sees the caption as passed, possibly empty, because the default caption is
    // filled in only by runBox.
    if (currentResponder)
        return currentResponder->message(m);
    return runBox(m);
}

int messageDlg(const QString &text, MsgType type, Buttons buttons, int defaultResult)
{
    return messageBox(text, QString(), type, buttons, defaultResult);
}

void showMessage(const QString &text)
{
    // The title is passed explicitly, since an empty caption would show 情報 for this type.
    messageBox(text, applicationTitle(), MsgType::Information, mbOK);
}

QString applicationTitle()
{
    return QStringLiteral("ベロトリム4");
}

bool chooseColor(QColor &color)
{
    if (currentResponder)
        return currentResponder->color(color);
    const QColor chosen = QColorDialog::getColor(color, parentWidget());
    // Qt reports a cancelled colour dialog as an invalid colour, so the caller's value is
    // overwritten only after this check.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

// Gives the chosen path, or an empty string on cancel. The Qt dialogs are not told
// r.defaultSuffix; only a responder sees it, and adding the suffix is left to the caller.
static QString askFile(const FileRequest &r)
{
    if (currentResponder)
        return currentResponder->file(r);
    switch (r.kind) {
    case FileKind::Open:
        return QFileDialog::getOpenFileName(parentWidget(), r.caption, r.directory, r.filter);
    case FileKind::Save:
        // The overwrite question is ours, asked about the name as it will
        // be written (suffix applied).
        return QFileDialog::getSaveFileName(
            parentWidget(), r.caption, r.directory, r.filter, nullptr, QFileDialog::DontConfirmOverwrite);
    case FileKind::Folder:
        // ShowDirsOnly is Qt's default here, but passing any options replaces that default, so it
        // has to be repeated.
        return QFileDialog::getExistingDirectory(
            parentWidget(), r.caption, r.directory, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
    return QString();
}

QString getOpenFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return askFile({FileKind::Open, caption, directory, filter, QString()});
}

QString getSaveFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return askFile({FileKind::Save, caption, directory, filter, QString()});
}

QString applySaveSuffix(const QString &fileName, const SaveOptions &options)
{
    // An empty name means cancelled and must stay empty, or the save loop would take a bare suffix
    // for a file.
    if (fileName.isEmpty() || options.defaultSuffix.isEmpty())
        return fileName;
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start or the end does not count as an extension: ".abc" becomes ".abc.csv".
    // Only the last dot matters, so "a.b.txt" with replaceSuffix becomes "a.b.csv".
    const bool hasSuffix = dot > 0 && dot < name.size() - 1;
    if (hasSuffix && !options.replaceSuffix)
        return fileName;
    // "a." and "a" both become "a.csv"; "a.txt" with replaceSuffix too.
    const QString base = dot > 0 ? name.left(dot) : name;
    // Cutting the name off the original text keeps the folder part exactly as given: "/tmp/a.txt"
    // has 10 characters, minus 5 for the name, leaving "/tmp/".
    const QString folder = fileName.left(fileName.size() - name.size());
    return folder + base + QLatin1Char('.') + options.defaultSuffix;
}

QString getSaveFileName(
    const QString &caption, const QString &fileName, const QString &filter, const SaveOptions &options)
{
    QString proposed = fileName;
    for (;;) {
        // The suffix goes on before the existence test, so typing "a" is checked against an
        // existing "a.csv".
        const QString chosen
            = applySaveSuffix(askFile({FileKind::Save, caption, proposed, filter, options.defaultSuffix}), options);
        if (chosen.isEmpty() || !options.confirmOverwrite || !QFileInfo::exists(chosen))
            return chosen;
        const QString text
            = QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(QFileInfo(chosen).fileName());
        // Closing this box counts as No through escapeResult, so only an explicit Yes returns an
        // existing name.
        if (messageBox(text, QStringLiteral("名前を付けて保存"), MsgType::Warning, mbYes | mbNo, mrNo) == mrYes)
            return chosen;
        // The next round opens on the refused name, suffix included, so the user can edit it; the
        // loop ends on cancel, a free name or a Yes.
        proposed = chosen;
    }
}

QString getExistingDirectory(const QString &caption, const QString &directory)
{
    return askFile({FileKind::Folder, caption, directory, QString(), QString()});
}

} // namespace Dialogs
