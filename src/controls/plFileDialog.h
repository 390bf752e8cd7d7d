#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <set>

class QWidget;

// Dialog flags, in their declared order; browseOptionFlag() gives each one's
// bit in the folder-browse flag word.
enum TplBrowseOption {
    bifReturnOnlyFSDirs,
    bifDontGoBelowDomain,
    bifStatusText,
    bifReturnFSAncestors,
    bifEditBox,
    bifValidate,
    bifNewDialogStyle,
    bifUseNewUI,
    bifbrowseIncludeURLs,
    bifUAHint,
    bifNoNewFolderButton,
    bifNoTranslateTargets,
    bifBroowseForComputer,
    bifBrowseForPrinter,
    bifBrowseIncludeFiles,
    bifShareAble,
};
using TplBrowseOptions = std::set<TplBrowseOption>;

unsigned browseOptionFlag(TplBrowseOption option);

// Special folders, named after the shell folders of the original platform.
enum TplBFSpecialDir {
    sfNone,
    sfDesktop,
    sfInternet,
    sfPrograms,
    sfControls,
    sfPrinters,
    sfPersonal,
    sfFavorites,
    sfStartup,
    sfRecent,
    sfSendTo,
    sfBitBucket,
    sfStartMenu,
    sfMyDocuments,
    sfMyMusic,
    sfMyVidio,
    sfDesktopDirectory,
    sfDrives,
    sfNetWork,
    sfNetHood,
    sfFonts,
    sfTemplates,
    sfCommon_StartMenu,
    sfCommon_Programs,
    sfCommon_Startup,
    sfCommon_DesktopDirectory,
    sfAppData,
    sfPrintHood,
    sfLocal_AppData,
    sfAltSartup,
    sfCommon_AltSartup,
    sfCommon_Favorites,
    sfInternet_Cache,
    sfCookies,
    sfHistory,
    sfComman_AppData,
    sfWindows,
    sfSystem,
    sfProgram_Files,
    sfMyPictures,
    sfProfile,
    sfSystemX86,
    sfProgram_filesX86,
    sfProgram_Files_Common,
    sfProgram_Files_CommanX86,
    sfCommon_Templates,
    sfCommon_Documents,
    sfCommon_Admintools,
    sfAdmintools,
    sfConnections,
    sfCommon_Music,
    sfCommon_Pictures,
    sfCommon_Video,
    sfResources,
    sfResources_Localized,
    sfCommon_OEM_links,
    sfCdburn_Area,
    sfComputersNearme,
    sfProfiles,
};

// The shell folder number (CSIDL) a special folder stands for; sfNone and
// sfDesktop both give the desktop, 0.
int specialDirId(TplBFSpecialDir dir);

// Where a special folder lives here. Folders that Linux has (documents,
// music, application data, ...) map to their XDG folders; the desktop as the
// top of the browsed tree, "My Computer" and every folder Linux has no
// counterpart for map to the file-system root "/". As a place to start in,
// the desktop is the XDG desktop folder (the home folder when that is
// missing).
QString specialDirPath(TplBFSpecialDir dir, bool asRoot);

using TplBrowseEvent = std::function<void(QObject *Sender)>;
using TplBrowseChangeEvent = std::function<void(QObject *Sender, QWidget *Wnd, const QString &Directory,
                                                QString &StatusText, bool &OKBtnEnabled)>;

// Lets the user pick a folder below a root folder. The dialog is Qt's own
// (non-native) folder chooser; when a dialog responder is installed (tests)
// the choice is asked through the dialog service instead.
class TplBrowseFolder : public QObject
{
    Q_OBJECT
public:
    explicit TplBrowseFolder(QObject *owner = nullptr);
    ~TplBrowseFolder() override;

    QString AboutVCL() const { return QStringLiteral("Version 9.03"); }

    QString RootDir() const { return m_rootDir; }
    void setRootDir(const QString &value) { m_rootDir = value; }
    TplBFSpecialDir RootSpecialDir() const { return m_rootSpecialDir; }
    void setRootSpecialDir(TplBFSpecialDir value) { m_rootSpecialDir = value; }
    QString InitDir() const { return m_initDir; }
    void setInitDir(const QString &value) { m_initDir = value; }
    TplBFSpecialDir InitSpecialDir() const { return m_initSpecialDir; }
    void setInitSpecialDir(TplBFSpecialDir value) { m_initSpecialDir = value; }
    TplBrowseOptions Options() const { return m_options; }
    void setOptions(const TplBrowseOptions &value) { m_options = value; }
    // The OR of the flags of Options.
    unsigned browseFlags() const;
    QString Title() const { return m_title; }
    void setTitle(const QString &value) { m_title = value; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value) { m_caption = value; }
    int FormWidth() const { return m_formWidth; }
    void setFormWidth(int value);
    int FormHeight() const { return m_formHeight; }
    void setFormHeight(int value);
    int FormLeft() const { return m_formLeft; }
    void setFormLeft(int value) { m_formLeft = value; }
    int FormTop() const { return m_formTop; }
    void setFormTop(int value) { m_formTop = value; }

    TplBrowseEvent OnShow;
    TplBrowseChangeEvent OnSelectionChanged;

    // The full path of the folder chosen by the last successful Execute.
    QString FolderName() const { return m_folderName; }

    // True when the user chose a folder (FolderName set); false when the
    // dialog was cancelled or could not open.
    bool Execute();

    // The folders Execute would use now; empty when there is none.
    QString rootLocation() const;
    QString initialLocation() const;

private:
    bool executeWithResponder(const QString &root, const QString &initial);
    bool executeWithDialog(const QString &root, const QString &initial);
    // Calls OnSelectionChanged; returns whether OK may be pressed.
    bool notifySelection(QWidget *wnd, const QString &directory, QString &statusText, bool okEnabled);
    QString windowCaption() const;
    QWidget *ownerWidget() const;

    QString m_rootDir;
    TplBFSpecialDir m_rootSpecialDir = sfDesktop;
    QString m_initDir;
    TplBFSpecialDir m_initSpecialDir = sfNone;
    TplBrowseOptions m_options{bifReturnOnlyFSDirs};
    QString m_title;
    QString m_caption;
    int m_formWidth = 500;
    int m_formHeight = 400;
    int m_formLeft = 0;
    int m_formTop = 0;
    QString m_folderName;
};
