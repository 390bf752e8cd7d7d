/*
 * Checks a folder browser: its properties, the mapping of special folders to numbers and paths,
 * and what Execute() returns for different choices. Most runs use a scripted responder that
 * records each request and returns a prepared path in place of a dialog. The last test opens the
 * real dialog and operates it from a timer. In both cases the answer has to be arranged before
 * Execute() is called, because that call returns only after the choice is made.
 */
#include "controls/plFileDialog.h"

#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives each test its own temporary tree with data/db1 and other, which goes away with m_tmp.
// Tests compare paths as text, so they build them from the cleaned m_root.
class BrowseFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = QDir::cleanPath(m_tmp.path());
        // mkpath also creates data on the way to db1; the tests use both levels.
        ASSERT_TRUE(QDir(m_root).mkpath(QStringLiteral("data/db1")));
        ASSERT_TRUE(QDir(m_root).mkpath(QStringLiteral("other")));
    }
    // Only joins the text and does not look at the disk, so tests also use it to name folders that
    // do not exist.
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    QTemporaryDir m_tmp;
    QString m_root;
};

// Runs check() on the modal dialog once it is up; check() closes it.
void whenDialogShown(const std::function<void(QWidget *)> &check)
{
    // Allocated on the heap because it has to go on ticking after this function has returned,
    // while Execute() waits in the dialog.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // The timer stops before check() runs, because check() may process events itself and
            // another tick would find the same dialog and start check() again. Deletion is
            // deferred because this code still runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start();
}

} // namespace

TEST(BrowseFolderProperties, NewComponentAndBounds)
{
    TplBrowseFolder browser;
    EXPECT_EQ(browser.AboutVCL(), QStringLiteral("Version 9.03"));
    EXPECT_EQ(browser.RootSpecialDir(), sfDesktop);
    EXPECT_EQ(browser.InitSpecialDir(), sfNone);
    EXPECT_EQ(browser.browseFlags(), 0x1u);
    EXPECT_EQ(browser.FormWidth(), 500);
    EXPECT_EQ(browser.FormHeight(), 400);

    // 300 is not taken for either side and the size stays 500 by 400, while a width of 640 is
    // accepted.
    browser.setFormHeight(300);
    browser.setFormWidth(300);
    EXPECT_EQ(browser.FormHeight(), 400);
    EXPECT_EQ(browser.FormWidth(), 500);
    browser.setFormWidth(640);
    EXPECT_EQ(browser.FormWidth(), 640);

    browser.setOptions({bifReturnOnlyFSDirs, bifStatusText, bifNewDialogStyle, bifShareAble});
    // Each option adds one bit, together 0x8045.
    EXPECT_EQ(browser.browseFlags(), 0x1u | 0x4u | 0x40u | 0x8000u);
}

TEST(BrowseFolderProperties, ShellFolderNumbers)
{
    // sfNone and sfDesktop share the number 0, so the number alone cannot tell them apart.
    const struct {
        TplBFSpecialDir dir;
        int id;
    } cases[] = {{sfNone, 0},         {sfDesktop, 0},         {sfMyVidio, 14},       {sfDesktopDirectory, 16},
                 {sfConnections, 49}, {sfCommon_Music, 53},   {sfCdburn_Area, 59},   {sfComputersNearme, 61},
                 {sfProfiles, 62},    {sfLocal_AppData, 28}, {sfProgram_Files, 38}, {sfMyPictures, 39}};
    for (const auto &c : cases)
        EXPECT_EQ(specialDirId(c.dir), c.id) << int(c.dir);
}

TEST(BrowseFolderProperties, SpecialFoldersMapToXdgOrRoot)
{
    // With true the desktop becomes the top of the file system; the false form is what
    // StartFolderFallsBack expects as the start folder.
    EXPECT_EQ(specialDirPath(sfDesktop, true), QStringLiteral("/"));
    EXPECT_EQ(specialDirPath(sfDrives, true), QStringLiteral("/"));
    EXPECT_EQ(specialDirPath(sfWindows, false), QStringLiteral("/"));
    // The expected paths are asked from Qt, so the test holds under any user's folder settings.
    EXPECT_EQ(specialDirPath(sfMyDocuments, false), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(specialDirPath(sfLocal_AppData, false),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_EQ(specialDirPath(sfProfile, false), QDir::homePath());
}

TEST_F(BrowseFolderTest, ScriptedChoiceBelowRoot)
{
    ScriptedResponder responder;
    TplBrowseFolder browser;
    browser.setRootDir(m_root);
    // The special root starts as sfDesktop; with sfNone the folder given to setRootDir is the
    // root.
    browser.setRootSpecialDir(sfNone);
    browser.setInitDir(path(QStringLiteral("data")));
    browser.setTitle(QStringLiteral("データベースのフォルダを選択してください"));
    int shown = 0;
    QStringList seen;
    browser.OnShow = [&](QObject *sender) {
        EXPECT_EQ(sender, &browser);
        ++shown;
    };
    browser.OnSelectionChanged = [&](QObject *, QWidget *, const QString &dir, QString &, bool &) { seen << dir; };

    responder.answerFile(path(QStringLiteral("data/db1")));
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.FolderName(), path(QStringLiteral("data/db1")));
    // Stops the test here if nothing was asked, because the next lines index the first request.
    ASSERT_EQ(responder.fileRequests.size(), 1);
    EXPECT_EQ(responder.fileRequests[0].kind, Dialogs::FileKind::Folder);
    EXPECT_EQ(responder.fileRequests[0].directory, path(QStringLiteral("data")));
    EXPECT_EQ(responder.fileRequests[0].caption, browser.Title());
    EXPECT_EQ(shown, 1);
    // The handler is told of the start folder first and then of the folder chosen.
    EXPECT_EQ(seen, QStringList({path(QStringLiteral("data")), path(QStringLiteral("data/db1"))}));

    // Cancel clears the previous choice.
    responder.answerFile(QString());
    // An empty answer stands for Cancel.
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(browser.FolderName().isEmpty());

    // A folder outside the root or one that does not exist is not a choice.
    responder.answerFile(QDir::cleanPath(m_root + QStringLiteral("/..")));
    // The parent of the root does exist, so it is refused only for lying outside.
    EXPECT_FALSE(browser.Execute());
    responder.answerFile(path(QStringLiteral("missing")));
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(browser.FolderName().isEmpty());
}

TEST_F(BrowseFolderTest, StartFolderFallsBack)
{
    ScriptedResponder responder;
    TplBrowseFolder browser;

    // No initial folder: the desktop.
    responder.answerFile(QString());
    EXPECT_FALSE(browser.Execute());
    ASSERT_EQ(responder.fileRequests.size(), 1);
    EXPECT_EQ(responder.fileRequests[0].directory, QDir::cleanPath(specialDirPath(sfDesktop, false)));

    // A vanished initial folder opens the dialog at the root.
    browser.setRootDir(m_root);
    // Without sfNone the desktop would still be the root and the expected folder below would not
    // be m_root.
    browser.setRootSpecialDir(sfNone);
    browser.setInitDir(path(QStringLiteral("gone/away")));
    responder.answerFile(path(QStringLiteral("other")));
    EXPECT_TRUE(browser.Execute());
    EXPECT_EQ(responder.fileRequests.last().directory, m_root);
    EXPECT_EQ(browser.FolderName(), path(QStringLiteral("other")));

    // So does an initial folder outside the root.
    browser.setInitDir(QDir::tempPath());
    // The system's temporary folder exists, unlike gone/away, so only its place outside the root
    // sends the dialog back there.
    responder.answerFile(QString());
    browser.Execute();
    EXPECT_EQ(responder.fileRequests.last().directory, m_root);

    // Without a root there is nothing to browse: no dialog at all.
    browser.setRootDir(path(QStringLiteral("gone")));
    // The count is taken before the call, so an unchanged count shows that nobody was asked for a
    // folder.
    const auto asked = responder.fileRequests.size();
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(responder.fileRequests.size(), asked);
}

TEST_F(BrowseFolderTest, SelectionHandlerCanRefuseOk)
{
    ScriptedResponder responder;
    TplBrowseFolder browser;
    browser.setRootDir(m_root);
    browser.setRootSpecialDir(sfNone);
    // ok arrives as true and status empty on each call, so a handler that leaves them alone
    // accepts the folder.
    browser.OnSelectionChanged = [](QObject *, QWidget *, const QString &dir, QString &status, bool &ok) {
        EXPECT_TRUE(status.isEmpty());
        EXPECT_TRUE(ok);
        ok = !dir.endsWith(QStringLiteral("/other"));
    };
    responder.answerFile(path(QStringLiteral("other")));
    // The folder exists and lies below the root, so the handler's refusal alone makes this run
    // fail.
    EXPECT_FALSE(browser.Execute());
    responder.answerFile(path(QStringLiteral("data")));
    EXPECT_TRUE(browser.Execute());
}

TEST_F(BrowseFolderTest, RealDialogKeepsPlaceAndSize)
{
    // A responder still in place would answer instead of the dialog, and the timer would find no
    // window to operate.
    ASSERT_EQ(Dialogs::responder(), nullptr);
    TplBrowseFolder browser;
    browser.setRootDir(m_root);
    browser.setRootSpecialDir(sfNone);
    browser.setInitDir(path(QStringLiteral("data")));
    browser.setTitle(QStringLiteral("フォルダを選択"));
    browser.setCaption(QStringLiteral("参照"));
    browser.setOptions({bifReturnOnlyFSDirs, bifStatusText});
    browser.setFormLeft(30);
    browser.setFormTop(40);
    browser.setFormWidth(600);
    browser.setFormHeight(450);
    browser.OnSelectionChanged = [](QObject *, QWidget *, const QString &dir, QString &status, bool &) {
        status = QFileInfo(dir).fileName();
    };

    // What the dialog shows is copied into these variables while it is open and compared after
    // Execute() has returned.
    QRect opened;
    QString caption, title, status, start;
    whenDialogShown([&](QWidget *dialog) {
        opened = QRect(dialog->pos(), dialog->size());
        caption = dialog->windowTitle();
        // The children are found by object name, so these names in the dialog have to stay as they
        // are.
        title = dialog->findChild<QLabel *>(QStringLiteral("TitleLabel"))->text();
        auto *chooser = dialog->findChild<QFileDialog *>(QStringLiteral("FolderChooser"));
        start = QDir::cleanPath(chooser->directory().absolutePath());
        // Lets pending events through first, so the status label is read after the handler's text
        // has reached it.
        QApplication::processEvents();
        status = dialog->findChild<QLabel *>(QStringLiteral("StatusLabel"))->text();
        // Moved and resized before accepting, as the browser takes over the place and size the
        // dialog has when it closes.
        dialog->move(50, 60);
        dialog->resize(650, 480);
        chooser->setDirectory(path(QStringLiteral("data/db1")));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.FolderName(), path(QStringLiteral("data/db1")));
    EXPECT_EQ(opened, QRect(30, 40, 600, 450));
    EXPECT_EQ(caption, QStringLiteral("参照"));
    EXPECT_EQ(title, QStringLiteral("フォルダを選択"));
    EXPECT_EQ(start, path(QStringLiteral("data")));
    EXPECT_EQ(status, QStringLiteral("data"));
    EXPECT_EQ(browser.FormLeft(), 50);
    EXPECT_EQ(browser.FormTop(), 60);
    EXPECT_EQ(browser.FormWidth(), 650);
    EXPECT_EQ(browser.FormHeight(), 480);

    // The next dialog opens where the last one was left; cancelling it
    // returns no folder.
    whenDialogShown([&](QWidget *dialog) {
        opened = QRect(dialog->pos(), dialog->size());
        // Rejecting the inner chooser also closes the dialog around it, otherwise Execute() would
        // not return.
        dialog->findChild<QFileDialog *>(QStringLiteral("FolderChooser"))->reject();
    });
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(browser.FolderName().isEmpty());
    EXPECT_EQ(opened, QRect(50, 60, 650, 480));
}
