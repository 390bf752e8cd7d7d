#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Every message box, question and standard dialog of the program goes
// through here, so that tests can answer them with a script and read what
// was shown. Without a responder the real Qt dialogs are used.
namespace Dialogs {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum Button {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
};
using Buttons = int;

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class FileKind { Open, Save, Folder };

// What a box showed, as a responder sees it.
struct Message
{
    QString text;
    QString caption; // empty: the application's title
    MsgType type = MsgType::Information;
    Buttons buttons = mbOK;
    int defaultResult = mrNone;
};

struct FileRequest
{
    FileKind kind = FileKind::Open;
    QString caption;
    QString directory; // initial folder or file
    QString filter; // Qt filter text, "CSV (*.csv)"
    QString defaultSuffix; // save: the extension the chosen name gets, without the dot
};

// How the save question treats the chosen name.
struct SaveOptions
{
    // Added to a name that has no extension ("csv", no dot); empty: none.
    QString defaultSuffix;
    // The chosen name's extension, whatever it is, becomes defaultSuffix
    // ("a.txt" is saved as "a.csv").
    bool replaceSuffix = false;
    // An existing file is replaced only after the user agreed.
    bool confirmOverwrite = true;
};

// Answers dialogs instead of a person. The program installs none.
class Responder
{
public:
    virtual ~Responder() = default;
    // Returns the ModalResult of the button pressed.
    virtual int message(const Message &message) = 0;
    // Returns false when the dialog was cancelled.
    virtual bool color(QColor &color) = 0;
    // Returns the chosen path, empty when cancelled.
    virtual QString file(const FileRequest &request) = 0;
};

// Installs a responder (nullptr: the real dialogs again). Not owned.
void setResponder(Responder *responder);
Responder *responder();

// The parent that boxes without an explicit one use (the main window).
void setDefaultParent(QWidget *parent);

// A message box with the given buttons; returns the ModalResult pressed.
// Closing the box without a button gives mrCancel (or mrNo / mrOk where the
// box has neither Cancel nor another choice, as Windows does).
int messageDlg(const QString &text, MsgType type, Buttons buttons, int defaultResult = mrNone);
// The same with an explicit caption.
int messageBox(const QString &text, const QString &caption, MsgType type, Buttons buttons, int defaultResult = mrNone);
// An information box with an OK button and the application's title.
void showMessage(const QString &text);
// The application's title "ベロトリム4": the caption of boxes that name no
// other.
QString applicationTitle();

// The colour dialog. Returns false when cancelled; color is changed only on OK.
bool chooseColor(QColor &color);

QString getOpenFileName(const QString &caption, const QString &directory, const QString &filter);
QString getSaveFileName(const QString &caption, const QString &directory, const QString &filter);
// The save question with a default suffix and the overwrite confirmation.
// `fileName` is the proposed file (or folder). Returns the name to write,
// suffix applied; empty when cancelled. When the file exists the question
// "<name> は既に存在します。\n上書きしますか？" (warning, Yes/No, No the default)
// is asked about that final name; No asks for the file again.
QString getSaveFileName(
    const QString &caption, const QString &fileName, const QString &filter, const SaveOptions &options);
// The name with the options' suffix applied.
QString applySaveSuffix(const QString &fileName, const SaveOptions &options);
QString getExistingDirectory(const QString &caption, const QString &directory);

} // namespace Dialogs
