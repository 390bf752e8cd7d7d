/*
 * Asks the user for a folder and checks that the answer lies below a root. Execute() resolves the
 * root and the start folder, then takes one of two paths: the dialog service when a responder is
 * installed, otherwise a modal dialog around an embedded QFileDialog. Both report selections
 * through notifySelection() and set m_folderName just before returning true. Paths are compared as
 * text, so they pass through cleanAbsolute() before isBelow(). The dialog's position and size
 * carry over from one run to the next.
 */
#include "controls/plFileDialog.h"

#include "platform/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int minFormWidth = 500;
constexpr int minFormHeight = 400;

// Works on the text, apart from the working directory that completes a relative path:
// "/data/a/../b/" becomes "/data/b", and symbolic links stay unresolved.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Both arguments must be cleaned. The root itself counts as below, and the added slash keeps
// "/data2" out of "/data". The root "/" needs its own test, as adding a slash would give "//".
bool isBelow(const QString &path, const QString &root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QString standardPath(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

unsigned browseOptionFlag(TplBrowseOption option)
{
    // Indexed by the enum's order, so the two lists must change together. bifUseNewUI, at index 7,
    // gives 0x50, the bits of bifNewDialogStyle (0x40) and bifEditBox (0x10) combined.
    static const unsigned flags[] = {0x1,  0x2,   0x4,   0x8,   0x10,  0x20,   0x40,   0x50,
                                     0x80, 0x100, 0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x8000};
    return flags[option];
}

int specialDirId(TplBFSpecialDir dir)
{
    // The shell's numbering skips 15, 50-52 and 60.
    const int ord = int(dir);
    if (dir == sfNone)
        return 0;
    // sfNone occupies ordinal 0 and shifts the first entries by one: sfPrograms, ordinal 3, gives
    // 2.
    if (ord < sfDesktopDirectory)
        return ord - 1;
    // The skipped 15 cancels that shift, so sfDesktopDirectory, ordinal 16, gives 16.
    if (ord <= sfConnections)
        return ord;
    // sfCommon_Music, ordinal 50, gives 53; past the gap at 60, sfComputersNearme, ordinal 57,
    // gives 61.
    if (ord <= sfCdburn_Area)
        return ord + 3;
    return ord + 4;
}

QString specialDirPath(TplBFSpecialDir dir, bool asRoot)
{
    switch (dir) {
    // location() passes sfNone when neither a special folder nor a path is set, so it acts as the
    // desktop.
    case sfNone:
    case sfDesktop:
        if (asRoot)
            return QStringLiteral("/");
        [[fallthrough]];
    case sfDesktopDirectory: {
        const QString desktop = standardPath(QStandardPaths::DesktopLocation);
        return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    }
    case sfPersonal:
    case sfMyDocuments:
        return standardPath(QStandardPaths::DocumentsLocation);
    case sfMyMusic:
        return standardPath(QStandardPaths::MusicLocation);
    case sfMyVidio:
        return standardPath(QStandardPaths::MoviesLocation);
    case sfMyPictures:
        return standardPath(QStandardPaths::PicturesLocation);
    case sfFonts:
        return standardPath(QStandardPaths::FontsLocation);
    case sfPrograms:
    case sfStartMenu:
        return standardPath(QStandardPaths::ApplicationsLocation);
    case sfAppData:
        return standardPath(QStandardPaths::GenericConfigLocation);
    case sfLocal_AppData:
        return standardPath(QStandardPaths::GenericDataLocation);
    case sfInternet_Cache:
        return standardPath(QStandardPaths::GenericCacheLocation);
    case sfProfile:
        return QDir::homePath();
    default:
        return QStringLiteral("/");
    }
}

TplBrowseFolder::TplBrowseFolder(QObject *owner) : QObject(owner) {}

TplBrowseFolder::~TplBrowseFolder() = default;

unsigned TplBrowseFolder::browseFlags() const
{
    unsigned flags = 0;
    for (TplBrowseOption option : m_options)
        flags |= browseOptionFlag(option);
    return flags;
}

void TplBrowseFolder::setFormWidth(int value)
{
    // Values below the minimum are raised, both from callers and when executeWithDialog() saves
    // the dialog's size.
    m_formWidth = qMax(value, minFormWidth);
}

void TplBrowseFolder::setFormHeight(int value)
{
    m_formHeight = qMax(value, minFormHeight);
}

namespace {

// A folder comes from its special-folder property unless that is sfNone and
// a path is given; a path that names no existing folder gives none.
QString location(TplBFSpecialDir special, const QString &path, bool asRoot)
{
    if (special != sfNone || path.isEmpty()) {
        const QString dir = specialDirPath(special, asRoot);
        return QFileInfo(dir).isDir() ? cleanAbsolute(dir) : QString();
    }
    const QFileInfo info(path);
    return info.isDir() ? cleanAbsolute(path) : QString();
}

} // namespace

QString TplBrowseFolder::rootLocation() const
{
    // m_rootDir counts only while m_rootSpecialDir is sfNone. The default is sfDesktop, which
    // resolves to "/" whatever path is set.
    return location(m_rootSpecialDir, m_rootDir, true);
}

QString TplBrowseFolder::initialLocation() const
{
    return location(m_initSpecialDir, m_initDir, false);
}

QString TplBrowseFolder::windowCaption() const
{
    // The platform dialog's own caption when none is set.
    return m_caption.isEmpty() ? QStringLiteral("フォルダーの参照") : m_caption;
}

QWidget *TplBrowseFolder::ownerWidget() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window();
    }
    return nullptr;
}

bool TplBrowseFolder::Execute()
{
    // Cleared first, so a failed or cancelled run never leaves the previous folder behind.
    m_folderName.clear();
    const QString root = rootLocation();
    if (root.isEmpty())
        return false;
    // A start folder that has gone (a removed drive, a deleted database
    // folder) or lies outside the root opens the dialog at the root rather
    // than not at all.
    QString initial = initialLocation();
    if (initial.isEmpty() || !isBelow(initial, root))
        initial = root;
    if (Dialogs::responder())
        return executeWithResponder(root, initial);
    return executeWithDialog(root, initial);
}

// OnSelectionChanged gets okEnabled by reference and may change it; without a handler the caller's
// value comes back.
bool TplBrowseFolder::notifySelection(QWidget *wnd, const QString &directory, QString &statusText, bool okEnabled)
{
    statusText.clear();
    if (OnSelectionChanged)
        OnSelectionChanged(this, wnd, directory, statusText, okEnabled);
    return okEnabled;
}

bool TplBrowseFolder::executeWithResponder(const QString &root, const QString &initial)
{
    if (OnShow)
        OnShow(this);
    QString status;
    // The result is ignored for the start folder; the handler can refuse only the chosen one,
    // further down.
    notifySelection(nullptr, initial, status, true);
    const QString answer = Dialogs::getExistingDirectory(m_title.isEmpty() ? windowCaption() : m_title, initial);
    if (answer.isEmpty())
        return false;
    const QString chosen = cleanAbsolute(answer);
    // The tree offers only existing folders below the root.
    if (!QFileInfo(chosen).isDir() || !isBelow(chosen, root))
        return false;
    if (!notifySelection(nullptr, chosen, status, true))
        return false;
    m_folderName = chosen;
    return true;
}

bool TplBrowseFolder::executeWithDialog(const QString &root, const QString &initial)
{
    QDialog dialog(ownerWidget());
    dialog.setObjectName(QStringLiteral("plBrowseFolderDialog"));
    dialog.setWindowTitle(windowCaption());
    auto *layout = new QVBoxLayout(&dialog);

    auto *title = new QLabel(m_title, &dialog);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setWordWrap(true);
    title->setVisible(!m_title.isEmpty());
    layout->addWidget(title);

    auto *chooser = new QFileDialog(&dialog, QString(), initial);
    chooser->setObjectName(QStringLiteral("FolderChooser"));
    // Makes the chooser a child widget inside this dialog instead of a window of its own; that
    // needs Qt's own dialog, not the native one.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly, !m_options.count(bifBrowseIncludeFiles));
    chooser->setOption(QFileDialog::ReadOnly, m_options.count(bifNoNewFolderButton) > 0);
    chooser->setSidebarUrls({QUrl::fromLocalFile(root)});
    layout->addWidget(chooser);

    auto *status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("StatusLabel"));
    status->setVisible(m_options.count(bifStatusText) > 0);
    layout->addWidget(status);

    QPushButton *okButton = nullptr;
    // Stays null if the chooser has no such button, which is why each use below tests it.
    if (auto *box = chooser->findChild<QDialogButtonBox *>())
        okButton = box->button(QDialogButtonBox::Open);

    auto selectionChanged = [&](const QString &path) {
        if (path.isEmpty())
            return;
        QString text;
        // The button's present state is the handler's starting value, so a handler that leaves it
        // alone changes nothing.
        const bool enabled = notifySelection(&dialog, cleanAbsolute(path), text, okButton ? okButton->isEnabled() : true);
        status->setText(text);
        if (okButton)
            okButton->setEnabled(enabled);
    };
    // The tree is rooted: wandering above the root brings the user back.
    connect(chooser, &QFileDialog::directoryEntered, &dialog, [&](const QString &dir) {
        if (!isBelow(cleanAbsolute(dir), root)) {
            chooser->setDirectory(root);
            return;
        }
        selectionChanged(dir);
    });
    connect(chooser, &QFileDialog::currentChanged, &dialog, selectionChanged);
    connect(chooser, &QFileDialog::accepted, &dialog, &QDialog::accept);
    connect(chooser, &QFileDialog::rejected, &dialog, &QDialog::reject);

    // Position 0, 0 means none was set. On a free area of 1920 x 1080 at the origin, a 500 x 400
    // dialog goes to 710, 340.
    if (m_formLeft == 0 && m_formTop == 0) {
        QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, m_formWidth, m_formHeight);
        dialog.move(area.x() + (area.width() - m_formWidth) / 2, area.y() + (area.height() - m_formHeight) / 2);
    } else {
        dialog.move(m_formLeft, m_formTop);
    }
    dialog.resize(m_formWidth, m_formHeight);

    // Queued, so the first notification and OnShow run from the event loop that exec() starts
    // below, not before the dialog opens.
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            selectionChanged(initial);
            if (OnShow)
                OnShow(this);
        },
        Qt::QueuedConnection);

    const int result = dialog.exec();

    // The next dialog opens where and as large as this one was left.
    m_formLeft = dialog.x();
    m_formTop = dialog.y();
    setFormWidth(dialog.width());
    setFormHeight(dialog.height());

    // Tested after the geometry is saved, so the place and size of a cancelled dialog are kept
    // too.
    if (result != QDialog::Accepted)
        return false;
    const QStringList files = chooser->selectedFiles();
    if (files.isEmpty())
        return false;
    const QString chosen = cleanAbsolute(files.first());
    // Checked again because the redirect above covers entered folders, not a selected path. Any
    // existing path passes here, while the responder route insists on a folder.
    if (!QFileInfo(chosen).exists() || !isBelow(chosen, root))
        return false;
    m_folderName = chosen;
    return true;
}
