#include "ShellFixture.h"

#include "controls/ReportDispatch.h"
#include "controls/StrGridEx.h"
#include "controls/uPrevBox.h"
#include "controls/uPrintDlg.h"
#include "core/services/MaintenanceServices.h"
#include "maintenance/udbConnect.h"
#include "masters/uMtNumArnge.h"
#include "platform/Exceptions.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"
#include "shell/ShellLook.h"
#include "shell/ShellStartup.h"
#include "shell/uAbout.h"
#include "shell/uBasicInf.h"
#include "shell/uOption.h"
#include "shiftplan/uStSpec.h"
#include "support/TestChild.h"
#include "support/UserInput.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

namespace {

// A calendar that records what the main window asked of it and, like the
// real one, ends the lock row's edit when it registers or cancels.
class RecordingCalendar : public QWidget, public TfmStCalendarService
{
public:
    explicit RecordingCalendar(QWidget *owner) : QWidget(owner), m_week(new QWidget(this))
    {
        setObjectName(QStringLiteral("fmStCalendar"));
        fmStCalendar = this;
    }
    ~RecordingCalendar() override
    {
        if (fmStCalendar == this)
            fmStCalendar = nullptr;
    }
    QWidget *form() override { return this; }
    QWidget *WeekSetupPanel() override { return m_week; }
    bool SaveCalendar() override
    {
        ++saves;
        if (saveSucceeds)
            dm1->tbTables->post();
        return saveSucceeds;
    }
    void CancelEdits() override
    {
        ++cancels;
        dm1->tbTables->cancel();
    }
    void LabelBtn5Click(QObject *) override { ++todayJumps; }
    bool PrintCalendar() override { return true; }

    static inline int saves = 0;
    static inline int cancels = 0;
    static inline int todayJumps = 0;
    static inline bool saveSucceeds = true;

private:
    QWidget *m_week;
};

class RecordingPattern : public QWidget, public TfmMtPatternService
{
public:
    explicit RecordingPattern(QWidget *owner) : QWidget(owner)
    {
        setObjectName(QStringLiteral("fmMtPattern"));
        fmMtPattern = this;
    }
    ~RecordingPattern() override
    {
        if (fmMtPattern == this)
            fmMtPattern = nullptr;
    }
    QWidget *form() override { return this; }
    bool SavePatterns() override { return true; }
    void CancelEdits() override {}
    void ChangeCellWidth(int step) override { steps << step; }

    static inline QList<int> steps;
};

// A time clock that, like the real one, frees itself when closed.
class FreeingTimeClock : public QWidget, public TfmTimeClockService
{
public:
    explicit FreeingTimeClock(QWidget *owner) : QWidget(owner), m_view(new QTreeWidget(this))
    {
        setObjectName(QStringLiteral("fmTimeClock"));
        setAttribute(Qt::WA_DeleteOnClose);
        fmTimeClock = this;
    }
    ~FreeingTimeClock() override
    {
        if (fmTimeClock == this)
            fmTimeClock = nullptr;
    }
    QWidget *form() override { return this; }
    QTreeWidget *TimeRecorderView() override { return m_view; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (fmTimeClock == this)
            fmTimeClock = nullptr;
        QWidget::closeEvent(event);
    }

private:
    QTreeWidget *m_view;
};

class MainWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        RecordingCalendar::saves = RecordingCalendar::cancels = RecordingCalendar::todayJumps = 0;
        RecordingCalendar::saveSucceeds = true;
        RecordingPattern::steps.clear();
        attendanceScreens().createTimeClock
            = [](QWidget *o) -> TfmTimeClockService * { return new FreeingTimeClock(o); };
    }

    void useRecordingCalendar()
    {
        masterScreens().createCalendar = [](QWidget *o) -> TfmStCalendarService * { return new RecordingCalendar(o); };
    }

    bool isCurrent(auto *service) const { return service && fmAMain->CurrentForm() == service->form(); }

    // The window's place (its frame's corner) and size in the settings.
    void writeLayout(QPoint corner, QSize size)
    {
        writeSettings([&](TMemIniFile &ini) {
            ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Left"), corner.x());
            ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Top"), corner.y());
            ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Width"), size.width());
            ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Height"), size.height());
        });
    }

    QRect savedLayout() const
    {
        TMemIniFile ini(settingsPath());
        const auto value
            = [&](const char *key) { return ini.readInteger(QStringLiteral("Layout"), QString::fromLatin1(key), 0); };
        return QRect(
            QPoint(value("Window Left"), value("Window Top")), QSize(value("Window Width"), value("Window Height")));
    }
};

// ---------------------------------------------------------------------------
// Start-up

TEST_F(MainWindowTest, FirstRunBuildsTheSampleAndWritesSettingsOnlyAtExit)
{
    useRecordingCalendar();
    start();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    EXPECT_TRUE(DatabaseVerified);
    ASSERT_TRUE(isCurrent(fmStCalendar));
    EXPECT_EQ(RecordingCalendar::todayJumps, 1);
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【カレンダー】 - ") + GetSampleDatabaseDir());
    EXPECT_EQ(fmAMain->panelText(0), GetSampleDatabaseDir());
    EXPECT_EQ(fmAMain->statusIconShown(), 1);
    // Nothing remembered: most of the screen, never below the minimum size.
    const QRect available = fmAMain->screen()->availableGeometry();
    EXPECT_GE(fmAMain->width(), std::max(960, available.width() * 85 / 100));
    EXPECT_GE(fmAMain->height(), std::max(600, available.height() * 85 / 100));
    EXPECT_LE(fmAMain->height(), std::max(600, available.height()));
    EXPECT_TRUE(action("eShiftSpec")->isEnabled());
    EXPECT_TRUE(action("eMtNumArnge")->isVisible());
    EXPECT_FALSE(action("ePost")->isEnabled());
    EXPECT_TRUE(action("ePrint")->isEnabled()); // lock row open and browsing
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));

    fmAMain->resize(1000, 700);
    action("eLeftToolBar")->trigger();
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();

    const QFileInfo file(settingsPath());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    TMemIniFile ini(settingsPath());
    EXPECT_EQ(ini.readInteger(QStringLiteral("Layout"), QStringLiteral("Window Width"), 0), 1000);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Layout"), QStringLiteral("Window Height"), 0), 700);
    EXPECT_TRUE(ini.readBool(QStringLiteral("Display"), QStringLiteral("LeftToolBar"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Display"), QStringLiteral("StatusBar"), false));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("Session Info"), QStringLiteral("FileDirectory")));
    EXPECT_EQ(ini.readString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), QString()),
              GetSampleDatabaseDir());
    // The remote settings are never written.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Session Info"), QStringLiteral("RemoteAddress")));
}

TEST_F(MainWindowTest, HistoryAndSavedLayoutSurviveARun)
{
    writeSettings([this](TMemIniFile &ini) {
        ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Width"), 1100);
        ini.writeInteger(QStringLiteral("Layout"), QStringLiteral("Window Height"), 500);
        ini.writeString(QStringLiteral("DBHistory"), QStringLiteral("History0"), folder(QStringLiteral("a")));
        ini.writeString(QStringLiteral("DBHistory"), QStringLiteral("History1"), SampleDatabaseMarker);
        ini.writeBool(QStringLiteral("Display"), QStringLiteral("StatusBar"), false);
    });
    start();
    // No wider than the test's screen has room for: the minimum width.
    EXPECT_EQ(fmAMain->width(), 960);
    EXPECT_EQ(fmAMain->height(), 600);
    EXPECT_FALSE(fmAMain->StatusBar1->isVisible());
    EXPECT_EQ(fmAMain->DBHistory, QStringList({folder(QStringLiteral("a")), SampleDatabaseMarker}));
    fmAMain->DBHistory.prepend(folder(QStringLiteral("b")));
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();
    TMemIniFile ini(settingsPath());
    EXPECT_EQ(ini.readString(QStringLiteral("DBHistory"), QStringLiteral("History0"), QString()),
              folder(QStringLiteral("b")));
    EXPECT_EQ(ini.readString(QStringLiteral("DBHistory"), QStringLiteral("History2"), QString()),
              SampleDatabaseMarker);
}

// The window comes back where it was left: the place saved is the frame's
// corner and is given back as the frame's; a place on no screen centres it.
// (The test screen is narrower than the window's minimum width.)
TEST_F(MainWindowTest, TheWindowComesBackWhereItWasLeft)
{
    writeLayout(QPoint(30, 20), QSize(960, 650));
    for (int run = 0; run < 3; ++run) {
        start();
        QApplication::processEvents();
        EXPECT_EQ(fmAMain->frameGeometry().topLeft(), QPoint(30 + run * 5, 20 + run * 5)) << run;
        EXPECT_EQ(fmAMain->size(), QSize(960, 650)) << run;
        fmAMain->move(fmAMain->frameGeometry().topLeft() + QPoint(5, 5));
        ASSERT_TRUE(fmAMain->close());
        destroyStartupForms();
        TMemIniFile ini(settingsPath());
        EXPECT_EQ(ini.readInteger(QStringLiteral("Layout"), QStringLiteral("Window Left"), 0), 35 + run * 5);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Layout"), QStringLiteral("Window Top"), 0), 25 + run * 5);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Layout"), QStringLiteral("Window Height"), 0), 650);
    }

    // A screen that is gone: centred on the one there is, as large as it
    // has room for, its title bar on it even when the window is wider.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QSize size : {QSize(960, 600), available.size() + QSize(200, 100)}) {
        writeLayout(QPoint(-5000, 3000), size);
        start();
        QApplication::processEvents();
        const QRect frame = fmAMain->frameGeometry();
        EXPECT_EQ(frame.left(), available.left());
        EXPECT_EQ(fmAMain->width(), fmAMain->minimumWidth());
        EXPECT_GE(frame.top(), available.top());
        EXPECT_LE(frame.bottom(), available.bottom());
        EXPECT_LE(std::abs(frame.center().y() - available.center().y()), 20);
        fmAMain->hide();
        destroyStartupForms();
    }
}

// A window closed maximised comes back maximised, over the place and size
// it had before: restored, it is where it was.
TEST_F(MainWindowTest, AWindowClosedMaximisedComesBackMaximised)
{
    writeLayout(QPoint(30, 20), QSize(960, 650));
    start();
    QApplication::processEvents();
    fmAMain->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(fmAMain->isMaximized());
    ASSERT_NE(fmAMain->size(), QSize(960, 650));
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();
    EXPECT_EQ(savedLayout(), QRect(QPoint(30, 20), QSize(960, 650)));

    start();
    QApplication::processEvents();
    EXPECT_TRUE(fmAMain->isMaximized());
    fmAMain->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(fmAMain->frameGeometry().topLeft(), QPoint(30, 20));
    // Closed restored, it comes back restored.
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();
    start();
    QApplication::processEvents();
    EXPECT_FALSE(fmAMain->isMaximized());
    fmAMain->hide();
    destroyStartupForms();
}

// The program run once more on a screen of the size the parent names (the
// window system's screen as a 1280x800 or 1920x1080 PC has it), on the
// parent's settings: it leaves the window where the parent says and closes,
// or checks that the window lies whole on the screen, maximised or not as
// the parent expects.
TEST_F(MainWindowTest, OnAScreenOfTheParentsSize)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "only run as a child process";
    qputenv("XDG_DATA_HOME", TestChild::value("HOME").toUtf8());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(TestChild::value("WIDTH").toInt(), TestChild::value("HEIGHT").toInt()));
    start();
    QApplication::processEvents();
    if (TestChild::value("MODE") == QLatin1String("leave")) {
        const QStringList place = TestChild::value("PLACE").split(QLatin1Char(','));
        ASSERT_EQ(place.size(), 4);
        fmAMain->resize(place[2].toInt(), place[3].toInt());
        fmAMain->move(place[0].toInt(), place[1].toInt());
        QApplication::processEvents();
        ASSERT_EQ(fmAMain->frameGeometry().topLeft(), QPoint(place[0].toInt(), place[1].toInt()));
        if (TestChild::value("MAXIMISE") == QLatin1String("1")) {
            fmAMain->showMaximized();
            QApplication::processEvents();
        }
    } else if (TestChild::value("MODE") == QLatin1String("first")) {
        // Nothing remembered: most of the screen, whole on it.
        const QRect frame = fmAMain->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_GE(frame.width(), available.width() * 85 / 100) << frame.width();
        EXPECT_GE(frame.height(), available.height() * 85 / 100) << frame.height();
    } else {
        EXPECT_EQ(fmAMain->isMaximized(), TestChild::value("MAXIMISE") == QLatin1String("1"));
        if (fmAMain->isMaximized()) {
            // Restored, it fits too.
            fmAMain->showNormal();
            QApplication::processEvents();
        }
        const QRect frame = fmAMain->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Shrunk no more than it must: about as large as the screen's room.
        EXPECT_GT(frame.width(), available.width() - 40);
        EXPECT_GT(frame.height(), available.height() - 60);
    }
    ASSERT_TRUE(fmAMain->close());
}

// A first start on a 1280x800 or a 1920x1080 screen; and a window left in
// the lower right of a 1920x1080 screen, also maximised, and opened on a
// 1280x800 one: whole on it (its buttons, the right end of
// the tool bar and the status bar within reach), maximised when it was.
TEST_F(MainWindowTest, TheWholeWindowComesBackOnASmallerScreen)
{
    QTemporaryDir screens;
    ASSERT_TRUE(screens.isValid());
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const auto restorePlatform = qScopeGuard([&] { qputenv("QT_QPA_PLATFORM", platform); });
    const auto onScreen = [&](QSize size, const QHash<QString, QString> &values) {
        const QString config = screens.filePath(QStringLiteral("%1x%2.json").arg(size.width()).arg(size.height()));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"screen\", \"x\": 0, "
                                  "\"y\": 0, \"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        QHash<QString, QString> all = values;
        if (!all.contains(QStringLiteral("HOME")))
            all.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("share")));
        all.insert(QStringLiteral("WIDTH"), QString::number(size.width()));
        all.insert(QStringLiteral("HEIGHT"), QString::number(size.height()));
        TestChild child(QStringLiteral("MainWindowTest.OnAScreenOfTheParentsSize"), all);
        EXPECT_TRUE(child.finished(120000)) << child.output();
    };
    // The first start fills most of the screen it opens on, and a size
    // remembered on a larger screen comes back whole on a smaller one.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        onScreen(size,
            {{QStringLiteral("MODE"), QStringLiteral("first")},
                {QStringLiteral("HOME"), m_home.filePath(QStringLiteral("first%1").arg(size.width()))}});
    }
    for (const char *maximise : {"0", "1"}) {
        SCOPED_TRACE(maximise);
        onScreen(QSize(1920, 1080),
            {{QStringLiteral("MODE"), QStringLiteral("leave")},
                {QStringLiteral("PLACE"), QStringLiteral("600,250,1300,800")}, {QStringLiteral("MAXIMISE"), QString::fromLatin1(maximise)}});
        onScreen(QSize(1280, 800),
            {{QStringLiteral("MODE"), QStringLiteral("check")}, {QStringLiteral("MAXIMISE"), QString::fromLatin1(maximise)}});
    }
}

// Each way a start-up database can be refused: the message, the calendar,
// and only the connection, new-database, upgrade, options, about and exit
// actions left.
TEST_F(MainWindowTest, RefusedDatabasesLeaveOnlyTheConnectionActions)
{
    struct Case {
        const char *name;
        std::function<QString(MainWindowTest &)> prepare; // gives the LocalDatabase setting
        QString message;
    };
    const QString noData = QStringLiteral("接続先にデータがありません。");
    const QString unknown = QStringLiteral("認識できないデータベースです。正しい接続先を指定して下さい。");
    const QString upgrade = QStringLiteral("旧バージョンからは機能拡張に伴いデータの更新処理が必要です。\n"
                                           "メニューの[保守]-[更新]を実行する必要があります。");
    const Case cases[] = {
        {"missing folder", [](MainWindowTest &t) { return t.folder(QStringLiteral("gone/shop")); }, noData},
        {"empty folder",
         [](MainWindowTest &t) {
             QDir().mkpath(t.folder(QStringLiteral("empty")));
             return t.folder(QStringLiteral("empty"));
         },
         noData},
        {"table missing",
         [](MainWindowTest &t) {
             t.buildDatabase(t.folder(QStringLiteral("odd")),
                             [](DbDatabase &db) { db.dropTable(QStringLiteral("scheHope")); });
             return t.folder(QStringLiteral("odd"));
         },
         unknown},
        {"table of a newer version",
         [](MainWindowTest &t) {
             t.buildDatabase(t.folder(QStringLiteral("newer")),
                             [](DbDatabase &db) { db.setUserVersion(QStringLiteral("scheSpec"), 5, 0); });
             return t.folder(QStringLiteral("newer"));
         },
         unknown},
        {"older version",
         [](MainWindowTest &t) {
             t.buildDatabase(t.folder(QStringLiteral("old")),
                             [](DbDatabase &db) { db.setUserVersion(QStringLiteral("BasicInf"), 3, 0); });
             return t.folder(QStringLiteral("old"));
         },
         upgrade},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString where = c.prepare(*this);
        writeSettings([&](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), where);
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 3);
        });
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        start();
        EXPECT_EQ(m_responder->shownTexts(), QStringList{c.message});
        EXPECT_FALSE(DatabaseVerified);
        // The begin screen falls back to the calendar.
        EXPECT_TRUE(isCurrent(fmStCalendar));
        for (const char *name : {"edbOpen", "edbNew", "edbUpDate", "eOption", "eClose", "eAbout", "eOnlineHelp"})
            EXPECT_TRUE(action(name)->isEnabled()) << name;
        for (const char *name : {"eBasicInf", "edbClear", "edbRepair", "edbImport", "edbExport", "edbBackup",
                                 "edbRestore", "edbSalary", "eNarrow", "eLock", "eMtSection", "eMtPattern",
                                 "eCalendar", "eShiftSpec", "eStWeek", "eTimeClock", "eTimeCard", "eSumNitiji",
                                 "eYojiEmp", "ePrint", "ePost"})
            EXPECT_FALSE(action(name)->isEnabled()) << name;
        EXPECT_FALSE(action("eMtNumArnge")->isVisible());
        EXPECT_FALSE(action("eTimeClockColumnHeaders")->isVisible());
        EXPECT_TRUE(action("edbUpDate")->isVisible());
        destroyStartupForms();
    }
}

TEST_F(MainWindowTest, BeginScreenFollowsTheOptions)
{
    struct Case {
        int beginForm;
        const char *caption;
    };
    const Case cases[] = {{0, "ベロトリム 【カレンダー】"},
                          {1, "ベロトリム 【タイムレコーダー】"},
                          {2, "ベロトリム 【希望シフト】"},
                          {3, "ベロトリム 【予定シフト】"},
                          {4, "ベロトリム"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.beginForm);
        writeSettings([&](TMemIniFile &ini) {
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), c.beginForm);
        });
        start();
        EXPECT_EQ(
            fmAMain->windowTitle(), QString::fromUtf8(c.caption) + QStringLiteral(" - ") + GetSampleDatabaseDir());
        EXPECT_EQ(fmAMain->CurrentForm() == nullptr, c.beginForm == 4);
        destroyStartupForms();
    }
}

// The program's own start shows the same window as the tests' start and
// leaves only what its first frame does not need (the long-lived dialogs,
// the connection dialog, the window's icon, the masters and the tables of
// dated rows) until that frame is up; a start screen that works on the plans gets all of it before
// it is built.
TEST_F(MainWindowTest, ProgramStartLeavesDialogsAndDatedTablesUntilTheFirstFrame)
{
    // The connection dialogs as the program registers them.
    const MaintenanceScreenFactories kept = maintenanceScreens();
    const auto restore = qScopeGuard([kept] { maintenanceScreens() = kept; });
    registerConnectionDialogs();
    const auto seen = [] {
        QStringList texts = {fmAMain->windowTitle(), QString::number(fmAMain->statusIconShown())};
        for (int i = 0; i < TfmAMain::PanelCount; ++i)
            texts << fmAMain->panelText(i);
        for (QAction *a : fmAMain->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
            texts << a->objectName() + QString::number(a->isEnabled()) + QString::number(a->isVisible());
        return texts.join(QLatin1Char('\n')).toStdString();
    };
    const auto datedTables = [] {
        return QList<DbTable *>{dm1->tbSftHope, dm1->tbSftSpec, dm1->tbSftTmp, dm1->tbTimeCard, dm1->tbSpecNinji,
            dm1->tbEmployee, dm1->tbPattern, dm1->tbSection, dm1->tbEmpClass};
    };
    const auto startFirstFrameFirst = [this] {
        createStartupForms(StartupPace::FirstFrameFirst);
        fmAMain->setModalRunner([this](QDialog *d) { return m_modal ? m_modal(d) : 0; });
        fmAMain->show();
    };

    start();
    const std::string allAtOnce = seen();
    destroyStartupForms();

    startFirstFrameFirst();
    EXPECT_EQ(seen(), allAtOnce);
    EXPECT_NE(fmAMain->windowIcon().cacheKey(), programIcon().cacheKey());
    EXPECT_TRUE(dm1->tbCalendar->isActive());
    EXPECT_TRUE(dm1->tbBasicInf->isActive());
    EXPECT_EQ(fmOption, nullptr);
    EXPECT_EQ(fmBasicInf, nullptr);
    EXPECT_EQ(fmdbOpen, nullptr);
    for (DbTable *t : datedTables())
        EXPECT_FALSE(t->isActive()) << t->tableName().toStdString();
    // Made by the event loop after the first frame; the bound only tells a
    // hang.
    EXPECT_TRUE(QTest::qWaitFor([] { return fmOption != nullptr; }, 60000));
    EXPECT_NE(fmBasicInf, nullptr);
    EXPECT_NE(fmdbOpen, nullptr);
    EXPECT_NE(fmPrintDlg, nullptr);
    EXPECT_NE(fmPrevBox, nullptr);
    EXPECT_EQ(fmAMain->windowIcon().cacheKey(), programIcon().cacheKey());
    for (DbTable *t : datedTables())
        EXPECT_TRUE(t->isActive()) << t->tableName().toStdString();
    destroyStartupForms();

    writeSettings([](TMemIniFile &ini) {
        ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 3);
    });
    startFirstFrameFirst();
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【予定シフト】 - ") + GetSampleDatabaseDir());
    EXPECT_NE(fmOption, nullptr);
    for (DbTable *t : datedTables())
        EXPECT_TRUE(t->isActive()) << t->tableName().toStdString();
}

// The program's start paints the tool bar's icons beside the building of the
// window, on the font worker: the window shows the icons it would paint
// itself.
TEST_F(MainWindowTest, ToolBarIconsPaintedAheadAreTheOnesPaintedAtOnce)
{
    const auto icons = [] {
        QList<QImage> images;
        for (QAction *a : fmAMain->ToolBar1->actions())
            images << (a->icon().isNull() ? QImage() : a->icon().pixmap(24, 24).toImage());
        return images;
    };
    start();
    const QList<QImage> atOnce = icons();
    destroyStartupForms();

    // As the program begins it: the font configuration ahead, then the
    // worker that goes on from it.
    loadFontConfigurationAhead();
    beginStartupWarmUp();
    start();
    const QList<QImage> ahead = icons();
    endStartupWarmUp();
    EXPECT_EQ(ahead.size(), atOnce.size());
    EXPECT_TRUE(ahead == atOnce);
}

// The title bar shows the caption a screen sets and the open database,
// nothing after them: the program gives Qt no display name for the window
// system to append, and boxes without a caption of their own still carry
// the application title.
TEST_F(MainWindowTest, WindowTitleIsTheScreensCaptionAndTheDatabase)
{
    const QString testName = QCoreApplication::applicationName();
    const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(testName); });
    setApplicationIdentity();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    start();
    action("eCalendar")->trigger();
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【カレンダー】 - ") + GetSampleDatabaseDir());
    EXPECT_FALSE(fmAMain->windowTitle().contains(QStringLiteral("ベロトリム4")));
    Dialogs::showMessage(QStringLiteral("完了しました。"));
    ASSERT_FALSE(m_responder->shown().isEmpty());
    EXPECT_EQ(m_responder->shown().last().caption, QStringLiteral("ベロトリム4"));
}

// The window, the task bar and the About box show the icon the menu entry
// shows (the pictures the package installs), and the menu entry, the title
// and the About box one name. The desktop file is named to Qt, so that the
// desktop matches the windows to the menu entry.
TEST_F(MainWindowTest, WindowAboutBoxAndMenuShareOneIconAndOneName)
{
    const QString testName = QCoreApplication::applicationName();
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationName(testName);
        QGuiApplication::setDesktopFileName(QString());
        QGuiApplication::setWindowIcon(QIcon());
    });
    setApplicationIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("jp.morvandelle.berotrim4"));
    writeSettings([](TMemIniFile &ini) { ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 4); });
    start();
    AboutBox->show();
    QApplication::processEvents();
    const auto *shownIcon = AboutBox->findChild<QLabel *>(QStringLiteral("ProgramIcon"));
    ASSERT_TRUE(shownIcon);
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage installed
            = QImage(QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../data/icons/berotrim4-%1.png").arg(size)))
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(installed.isNull());
        for (const QIcon &icon : {QGuiApplication::windowIcon(), fmAMain->windowIcon(), AboutBox->windowIcon()})
            EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), installed);
        if (size == 48) {
            EXPECT_EQ(shownIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), installed);
        }
    }
    AboutBox->hide();

    QFile entry(QStringLiteral(TEST_BINARY_DIR "/../../data/jp.morvandelle.berotrim4.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    const QStringList names = lines.filter(QRegularExpression(QStringLiteral("^Name=")));
    ASSERT_EQ(names.size(), 1);
    const QString name = names.first().mid(5);
    EXPECT_EQ(name, AboutBox->findChild<QLabel *>(QStringLiteral("ProductName"))->text());
    EXPECT_TRUE(fmAMain->windowTitle().startsWith(name)) << fmAMain->windowTitle().toStdString();
    action("eCalendar")->trigger();
    EXPECT_TRUE(fmAMain->windowTitle().startsWith(name + QStringLiteral(" 【")));
}

// Every hosted screen names the open database in the title and in the
// status bar, beside whatever note the screen writes there; another database
// connected is named at once on the screen shown.
TEST_F(MainWindowTest, EveryScreenNamesTheOpenDatabase)
{
    start();
    fmAMain->resize(1280, 760); // the width of a small laptop's screen
    QApplication::processEvents();
    const auto statusBarNames = [](const QString &database) {
        if (fmAMain->panelText(0) == database)
            return true;
        const auto *beside = fmAMain->StatusBar1->findChild<QLabel *>(QStringLiteral("DatabaseLabel"));
        return beside && beside->isVisible() && !beside->text().isEmpty() && beside->toolTip() == database;
    };
    const struct
    {
        const char *action;
        const char *caption;
    } screens[] = {{"eShiftSpec", "予定シフト"}, {"eStWeek", "週間シフト"}, {"eStMonth", "月間シフト"},
        {"eShiftHope", "希望シフト"}, {"eMtEmployee", "従業員台帳"}, {"eMtPattern", "勤務パターン"},
        {"eYojiEmp", "予定実績表"}, {"eTimeClock", "タイムレコーダー"}, {"eCalendar", "カレンダー"}};
    for (const auto &s : screens) {
        SCOPED_TRACE(s.action);
        action(s.action)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(fmAMain->windowTitle(),
            QStringLiteral("ベロトリム 【") + QString::fromUtf8(s.caption) + QStringLiteral("】 - ")
                + GetSampleDatabaseDir());
        EXPECT_TRUE(statusBarNames(GetSampleDatabaseDir())) << fmAMain->panelText(0).toStdString();
    }
    // Hovering the planned shifts writes hints into the status bar's
    // database panel; the database stays named beside them and comes back
    // when the hint goes.
    action("eShiftSpec")->trigger();
    fmAMain->setPanelText(0, QStringLiteral("E001：青木"));
    EXPECT_TRUE(fmAMain->windowTitle().endsWith(QStringLiteral(" - ") + GetSampleDatabaseDir()));
    EXPECT_TRUE(statusBarNames(GetSampleDatabaseDir()));
    fmAMain->setPanelText(0, QString());
    EXPECT_EQ(fmAMain->panelText(0), GetSampleDatabaseDir());

    // A second shop: a copy of the sample's database file in a folder of its own.
    const QString other = folder(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(GetSampleDatabaseDir() + QStringLiteral("/zavurad.db"), other + QStringLiteral("/zavurad.db")));
    fmAMain->SessionInfo.LocalDatabase = other;
    fmAMain->ConnectDatabase();
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【予定シフト】 - ") + other);
    action("eCalendar")->trigger();
    EXPECT_EQ(fmAMain->panelText(0), other);
}

// ---------------------------------------------------------------------------
// Screens, guards and pending edits

TEST_F(MainWindowTest, ScreenActionsHostOneScreenAtATime)
{
    start();
    action("eShiftSpec")->trigger();
    ASSERT_TRUE(isCurrent(fmStSpec));
    QWidget *spec = fmStSpec->form();
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【予定シフト】 - ") + GetSampleDatabaseDir());
    EXPECT_TRUE(spec->isVisible());
    EXPECT_EQ(spec->parentWidget(), fmAMain->FromPanel);

    action("eStWeek")->trigger();
    EXPECT_TRUE(isCurrent(fmStWeek));
    EXPECT_FALSE(spec->isVisible()); // hidden and kept
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
    EXPECT_EQ(fmAMain->statusIconShown(), 2);

    action("eShiftSpec")->trigger();
    EXPECT_EQ(fmStSpec->form(), spec);

    // The time clock frees itself when another screen replaces it.
    action("eTimeClock")->trigger();
    ASSERT_TRUE(isCurrent(fmTimeClock));
    QPointer<QWidget> clock = fmTimeClock->form();
    action("eCalendar")->trigger();
    EXPECT_EQ(fmTimeClock, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clock.isNull());

    action("eYojiEmp")->trigger();
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【予定実績表】 - ") + GetSampleDatabaseDir());
    action("eYojiMonth")->trigger(); // already there: only the tab changes
    EXPECT_EQ(fmSmYojitu->activePage(), 2);
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【予定実績表】 - ") + GetSampleDatabaseDir());

    // Busy: nothing moves.
    BusyFlag = true;
    action("eShiftHope")->trigger();
    EXPECT_TRUE(isCurrent(fmSmYojitu));
    BusyFlag = false;
}

TEST_F(MainWindowTest, PendingEditsAreRegisteredCancelledOrKept)
{
    struct Case {
        const char *name;
        bool autoPost;
        int answer; // -1: no question expected
        bool saveSucceeds;
        bool switched;
        int saves;
        int cancels;
    };
    const Case cases[] = {
        {"yes", false, Dialogs::mrYes, true, true, 1, 0},
        {"no", false, Dialogs::mrNo, true, true, 0, 1},
        {"closed", false, Dialogs::mrCancel, true, false, 0, 0},
        {"save fails", false, Dialogs::mrYes, false, false, 1, 0},
        {"auto register", true, -1, true, true, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCalendar::saves = RecordingCalendar::cancels = 0;
        RecordingCalendar::saveSucceeds = c.saveSucceeds;
        writeSettings([&](TMemIniFile &ini) {
            ini.writeBool(QStringLiteral("Display"), QStringLiteral("AutoPost"), c.autoPost);
        });
        useRecordingCalendar();
        start();
        ASSERT_TRUE(isCurrent(fmStCalendar));
        dm1->tbTables->edit(); // the calendar took its edit lock
        EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
        EXPECT_TRUE(action("ePost")->isEnabled());
        m_responder->clear();
        if (c.answer >= 0)
            m_responder->answer(c.answer);
        action("eShiftHope")->trigger();
        EXPECT_EQ(m_responder->shownTexts(),
                  c.answer >= 0 ? QStringList{QStringLiteral("編集中のデータを登録しますか？")} : QStringList{});
        EXPECT_EQ(isCurrent(fmStHope), c.switched);
        EXPECT_EQ(RecordingCalendar::saves, c.saves);
        EXPECT_EQ(RecordingCalendar::cancels, c.cancels);
        if (c.switched) {
            EXPECT_FALSE(action("ePost")->isEnabled());
        }
        if (dm1->tbTables->state() == DbState::Edit)
            dm1->tbTables->cancel();
        destroyStartupForms();
    }
}

TEST_F(MainWindowTest, ScreenLockIsStoredAndBlocksScreenChanges)
{
    start();
    // No operator password: the lock cannot be set.
    m_responder->answer(Dialogs::mrOk);
    action("eLock")->trigger();
    EXPECT_EQ(m_responder->lastText(),
              QStringLiteral("画面ロック(解除)を行うには管理者パスワードの登録が必要です。"));
    EXPECT_FALSE(action("eLock")->isChecked());

    DbTable *basic = dm1->tbBasicInf;
    basic->edit();
    basic->fieldByName(QStringLiteral("Password"))->setAsString(QStringLiteral("abc"));
    basic->post();

    int prompts = 0;
    bool typedRight = false;
    ShellSeams::setPasswordPrompt([&](const QString &password, bool flag) {
        ++prompts;
        return password.isEmpty() || !flag || typedRight;
    });
    action("eLock")->trigger(); // wrong password: stays unlocked
    EXPECT_FALSE(action("eLock")->isChecked());
    typedRight = true;
    action("eLock")->trigger();
    EXPECT_TRUE(action("eLock")->isChecked());
    EXPECT_EQ(prompts, 2);
    basic->refresh();
    EXPECT_TRUE(basic->fieldByName(QStringLiteral("Lock_10"))->asBoolean());
    EXPECT_EQ(fmAMain->statusIconShown(), 2);

    // Locked: screens and tasks do nothing; print still works.
    action("eShiftSpec")->trigger();
    action("eMtPattern")->trigger();
    EXPECT_TRUE(isCurrent(fmStCalendar));
    EXPECT_TRUE(fmAMain->printReportNames() == QStringList{QStringLiteral("カレンダー")});

    // A restart on the same database starts locked.
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();
    start();
    EXPECT_TRUE(action("eLock")->isChecked());
    action("eLock")->trigger();
    EXPECT_FALSE(action("eLock")->isChecked());
    EXPECT_EQ(fmAMain->statusIconShown(), 0);
}

// ---------------------------------------------------------------------------
// Print and cell width

TEST_F(MainWindowTest, PrintDialogOffersTheReportsOfTheCurrentScreen)
{
    start();
    struct Case {
        const char *action;
        QStringList names;
    };
    const QList<Case> cases = {
        {"eCalendar", {QStringLiteral("カレンダー")}},
        {"eMtEmployee", {QStringLiteral("従業員一覧表"), QStringLiteral("従業員台帳")}},
        {"eShiftHope", {QStringLiteral("希望シフト表　A4縦"), QStringLiteral("希望シフト表　A4縦（白紙）")}},
        {"eShiftSpec",
         {QStringLiteral("日別シフト表　A4横"), QStringLiteral("日別シフト表　A3縦"), QStringLiteral("日別シフト表　A4縦"),
          QStringLiteral("日別シフト表　A3縦（複数日）")}},
        {"eStMonth",
         {QStringLiteral("月間シフト表【勤務と時刻】　A3横"), QStringLiteral("月間シフト表【時刻】　A3横"),
          QStringLiteral("半月シフト表【前月】　A4縦"), QStringLiteral("半月シフト表【後月】　A4縦"),
          QStringLiteral("月間シフト表【時刻】　A4横")}},
        {"eSumNitiji", {QStringLiteral("出勤表【予定】A4横"), QStringLiteral("出勤表【予定】A4横（全員）")}},
        {"eSumNenji", {QStringLiteral("年集計表【予定】A4横"), QStringLiteral("年集計表【予定】A3縦")}},
        {"eSumBelong", {QStringLiteral("所属集計表【予定】A4横")}},
        {"eYojiEmp", {}},
        {"eMtPattern", {}},
    };
    QStringList offered;
    int selected = -2;
    m_modal = [&](QDialog *d) {
        EXPECT_EQ(d, fmPrintDlg);
        offered = comboItems(fmPrintDlg->ComboBox2);
        selected = fmPrintDlg->ComboBox2->currentIndex();
        return 0;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        action(c.action)->trigger();
        fmAMain->ePrintExecute();
        EXPECT_EQ(offered, c.names);
        EXPECT_EQ(selected, c.names.isEmpty() ? -1 : 0);
        for (const QString &name : offered)
            EXPECT_TRUE(ReportDispatch::reportNames().contains(name)) << name.toStdString();
    }
    EXPECT_FALSE(BusyFlag);

    // The planned-shift screen offers nothing while it is loading.
    action("eShiftSpec")->trigger();
    fmStSpec->form()->setEnabled(false);
    EXPECT_TRUE(fmAMain->printReportNames().isEmpty());
}

// The lock row going back to browse (a punch, a save elsewhere) enables
// printing only on a screen that has reports to offer.
TEST_F(MainWindowTest, LockRowBrowseEnablesPrintOnlyWhereThereAreReports)
{
    start();
    for (const char *screen : {"eTimeClock", "eMtPattern", "eCalendar"}) {
        SCOPED_TRACE(screen);
        action(screen)->trigger();
        dm1->dsTablesStateChange(nullptr);
        ASSERT_EQ(dm1->tbTables->state(), DbState::Browse);
        EXPECT_EQ(action("ePrint")->isEnabled(), !fmAMain->printReportNames().isEmpty());
    }
    EXPECT_TRUE(action("ePrint")->isEnabled()); // the calendar has its report
    action("eTimeClock")->trigger();
    dm1->dsTablesStateChange(nullptr);
    EXPECT_FALSE(action("ePrint")->isEnabled());
}

TEST_F(MainWindowTest, CellWidthKeysReachThePatternScreenAndMarkTheShiftViews)
{
    masterScreens().createPattern = [](QWidget *o) -> TfmMtPatternService * { return new RecordingPattern(o); };
    start();
    fmAMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmAMain));

    // On the calendar only the shift views are marked for rebuilding.
    ViewFresh[ViewIndex::HopeShift] = ViewFresh[ViewIndex::PlannedShift] = ViewFresh[ViewIndex::WeekView] = true;
    QTest::keyClick(fmAMain, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_FALSE(ViewFresh[ViewIndex::HopeShift]);
    EXPECT_FALSE(ViewFresh[ViewIndex::PlannedShift]);
    EXPECT_TRUE(ViewFresh[ViewIndex::WeekView]);

    action("eMtPattern")->trigger();
    ASSERT_TRUE(isCurrent(fmMtPattern));
    QTest::keyClick(fmAMain, Qt::Key_F9, Qt::ControlModifier);
    QTest::keyClick(fmAMain, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(RecordingPattern::steps, QList<int>({1, 2}));

    // Busy: the keys do nothing.
    BusyFlag = true;
    QTest::keyClick(fmAMain, Qt::Key_F10, Qt::ControlModifier);
    BusyFlag = false;
    EXPECT_EQ(RecordingPattern::steps.size(), 2);
}

TEST_F(MainWindowTest, AbortRequestStopsTheNextQueryStep)
{
    start();
    bool abort = false;
    fmAMain->QueryProgress(nullptr, 40, abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(fmAMain->Gauge1->value(), 40);
    AbortRequested = true;
    fmAMain->QueryProgress(nullptr, 50, abort);
    EXPECT_TRUE(abort);
    EXPECT_FALSE(AbortRequested);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("中断"));
}

TEST_F(MainWindowTest, QueriesReportProgressAndStopThroughTheMainWindow)
{
    start();
    ASSERT_TRUE(DatabaseVerified);
    DbQuery query(dm1->dbDatabase1);
    query.add(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000)"));
    query.add(QStringLiteral("SELECT COUNT(*) FROM c"));
    query.setProgressHandler(MainWindowQueryProgress());
    fmAMain->Gauge1->setRange(0, 100);
    fmAMain->Gauge1->reset();
    query.open();
    EXPECT_EQ(query.field(0)->asInteger(), 100000);
    EXPECT_GE(fmAMain->Gauge1->value(), 0); // moved from its reset state
    EXPECT_EQ(fmAMain->panelText(5), QString());

    // Asked to stop (the window is closing): the query ends with the abort
    // error, the request is used up and the status says so.
    query.close();
    AbortRequested = true;
    try {
        query.open();
        ADD_FAILURE() << "the query ran to its end";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::OperationAborted);
    }
    EXPECT_FALSE(AbortRequested);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("中断"));

    // Without the main window the request still stops it.
    TfmAMain *window = fmAMain;
    fmAMain = nullptr;
    query.close();
    AbortRequested = true;
    EXPECT_THROW(query.open(), EEngineError);
    fmAMain = window;
    EXPECT_FALSE(AbortRequested);
}

} // namespace

TEST_F(MainWindowTest, SettingsEditStateReachesTheStatusBar)
{
    start();
    ASSERT_TRUE(fmBasicInf);
    fmBasicInf->FormShow();
    dm1->tbBasicInf->edit();
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("編集"));
    dm1->tbBasicInf->cancel();
    EXPECT_EQ(fmAMain->panelText(5), QString());
}

// Qt's own dialogs (the file chooser of the print dialog, for one) speak
// Japanese like the program, where the system holds Qt's translations.
TEST_F(MainWindowTest, QtOwnDialogsSpeakJapanese)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed";
    start();
    for (const char *text : {"Look in:", "File &name:"})
        EXPECT_NE(QCoreApplication::translate("QFileDialog", text), QString::fromLatin1(text)) << text;
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

namespace {

// Sets environment variables for a test and puts them back after it (an
// empty value: unset).
class Environment
{
public:
    explicit Environment(const QList<std::pair<const char *, QString>> &values)
    {
        for (const auto &[name, value] : values) {
            m_old.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~Environment()
    {
        for (const Old &old : std::as_const(m_old)) {
            if (old.set)
                qputenv(old.name, old.value);
            else
                qunsetenv(old.name);
        }
    }

    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    struct Old
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Old> m_old;
};

// A PC without a desktop session of its own, on which the real xdg-open
// hands a page to the program named by BROWSER; the desktop's shared data
// folders are dataDirs.
Environment genericDesktop(const QString &browser, const QString &dataDirs)
{
    return Environment({{"BROWSER", browser}, {"XDG_DATA_DIRS", dataDirs}, {"DISPLAY", QString()},
        {"WAYLAND_DISPLAY", QString()}, {"XDG_CURRENT_DESKTOP", QString()}, {"DESKTOP_SESSION", QString()},
        {"KDE_FULL_SESSION", QString()}, {"GNOME_DESKTOP_SESSION_ID", QString()}});
}

const QString builtShare = QStringLiteral(TEST_BINARY_DIR "/../../share");

// Whether a process the test program started (any of its threads) still
// runs or is not yet reaped: Qt reaps its own and reports their end as it
// does.
bool childProcessesLeft()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

// The help menu opens the guide that comes with the program: the home page
// its front page, the help its table of contents; both are real files,
// opened through xdg-open in the browser it finds.
TEST_F(MainWindowTest, HelpMenuOpensTheGuideThatComesWithTheProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is not installed";
    QTemporaryDir folder;
    const QString browser = folder.filePath(QStringLiteral("browser"));
    const QString opened = folder.filePath(QStringLiteral("opened"));
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'%1'\n").arg(opened).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Environment desktop = genericDesktop(browser, builtShare);
    start();
    m_responder->clear();
    fmAMain->findChild<QAction *>(QStringLiteral("Action22"))->trigger();
    fmAMain->findChild<QAction *>(QStringLiteral("eOnlineHelp"))->trigger();
    QStringList urls;
    auto read = [&] {
        QFile file(opened);
        urls = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
        return urls.size() == 2;
    };
    ASSERT_TRUE(QTest::qWaitFor(read, 10000)) << urls.join(u' ').toStdString();
    // Each xdg-open's end, which says nothing here.
    ASSERT_TRUE(QTest::qWaitFor([] { return !childProcessesLeft(); }, 60000));
    EXPECT_TRUE(m_responder->shown().isEmpty()) << m_responder->lastText().toStdString();
    // Each xdg-open runs on its own: either may have been first.
    urls.sort();
    for (const QString &text : std::as_const(urls)) {
        const QUrl url(text);
        EXPECT_TRUE(url.isLocalFile()) << text.toStdString();
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/berotrim4/guide/index.html")));
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << url.toLocalFile().toStdString();
    }
    EXPECT_TRUE(QUrl(urls[0]).fragment().isEmpty());
    EXPECT_EQ(QUrl(urls[1]).fragment(), QStringLiteral("contents"));
    QFile guide(QUrl(urls[1]).toLocalFile());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    EXPECT_TRUE(guide.readAll().contains("id=\"contents\""));
}

// Without the guide, or without a way to show it, the help says so: no
// xdg-open at all, or an xdg-open that finds no browser that opens the
// guide (it fails quietly then).
TEST_F(MainWindowTest, HelpSaysSoWithoutTheGuideOrABrowser)
{
    QTemporaryDir empty;
    {
        const Environment dirs({{"XDG_DATA_DIRS", empty.path()}});
        start();
        m_responder->clear();
        fmAMain->findChild<QAction *>(QStringLiteral("eOnlineHelp"))->trigger();
        ASSERT_EQ(m_responder->shown().size(), 1);
        EXPECT_TRUE(m_responder->lastText().startsWith(QStringLiteral("ガイドが見つかりません。")));
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Warning);
    }
    struct Case
    {
        const char *what;
        QString path;
    };
    const Case cases[] = {{"no xdg-open", empty.path()}, {"xdg-open without a browser", qEnvironmentVariable("PATH")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path != empty.path() && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
            ADD_FAILURE() << "xdg-open (xdg-utils) is not installed";
            continue;
        }
        // The browser xdg-open is pointed at fails; Qt without xdg-open
        // looks for none.
        const Environment desktop
            = genericDesktop(c.path == empty.path() ? QString() : QStringLiteral("false"), builtShare);
        const Environment path({{"PATH", c.path}});
        m_responder->clear();
        // Told at once: the box without xdg-open, else the status bar's
        // note that a browser is on its way, while xdg-open looks for one.
        fmAMain->findChild<QAction *>(QStringLiteral("Action22"))->trigger();
        if (c.path == empty.path()) {
            EXPECT_EQ(m_responder->shown().size(), 1);
        } else {
            EXPECT_TRUE(m_responder->shown().isEmpty());
            EXPECT_EQ(fmAMain->StatusBar1->currentMessage(), QStringLiteral("ブラウザを起動しています…"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_responder->shown().isEmpty(); }, 10000));
        ASSERT_EQ(m_responder->shown().size(), 1);
        // The box says that no browser was found and names the guide's file.
        const QString text = m_responder->lastText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("ブラウザが見つからないため"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("/berotrim4/guide/index.html"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(text.section(u'\n', -1))) << text.toStdString();
        EXPECT_EQ(m_responder->shown().first().type, Dialogs::MsgType::Warning);
        EXPECT_TRUE(fmAMain->StatusBar1->currentMessage().isEmpty());
    }
}

// A screen chosen from a menu whose first item lies over the tool bar: the
// window system then tells the button under the pointer that the mouse
// entered it. The tool bar lights the button of the screen shown, not that
// one, until the mouse really moves onto it.
TEST_F(MainWindowTest, TheToolBarLightsTheButtonOfTheScreenShown)
{
    start();
    QToolBar *bar = fmAMain->ToolBar1;
    const auto buttonOf = [this, bar](const char *name) { return bar->widgetForAction(action(name)); };
    // A button is lit when its face has the hot-track colour.
    const auto lit = [bar] {
        QStringList names;
        for (QAction *a : bar->actions()) {
            QWidget *button = bar->widgetForAction(a);
            if (a->isSeparator() || !button || !button->isVisible())
                continue;
            const QImage face = fmAMain->grab(QRect(button->mapTo(fmAMain, QPoint()), button->size())).toImage();
            if (face.pixelColor(1, face.height() / 2) == QColor(185, 236, 255))
                names << a->objectName();
        }
        return names;
    };
    const auto enter = [](QWidget *button, QEvent::Type type, QPoint local) {
        if (type == QEvent::Enter) {
            button->setAttribute(Qt::WA_UnderMouse, true);
            QEnterEvent event(local, local, button->mapToGlobal(local));
            QApplication::sendEvent(button, &event);
        } else {
            QHoverEvent event(type, local, button->mapToGlobal(local), local);
            QApplication::sendEvent(button, &event);
        }
    };
    EXPECT_EQ(lit(), QStringList {QStringLiteral("eCalendar")});
    struct Case
    {
        const char *menu, *screen, *under;
    };
    for (const Case &c : {Case {"勤怠", "eTimeClock", "eShiftHope"}, Case {"集計表", "eSumNitiji", "eShiftSpec"}}) {
        SCOPED_TRACE(c.screen);
        QWidget *under = buttonOf(c.under);
        ASSERT_TRUE(under);
        const QPoint centre = under->rect().center();
        const QPoint point = under->mapToGlobal(centre);
        QMenu *menu = nullptr;
        for (QMenu *m : fmAMain->menuBar()->findChildren<QMenu *>())
            if (m->title().startsWith(QString::fromUtf8(c.menu)))
                menu = m;
        ASSERT_TRUE(menu);
        // The menu's item for the screen lies over the button; a click on
        // it chooses the screen and closes the menu.
        QAction *choice = menu->findChild<QAction *>(QString::fromLatin1(c.screen) + QStringLiteral("Item"));
        ASSERT_TRUE(choice);
        const QRect item = menu->actionGeometry(choice);
        menu->popup(point - item.center());
        QApplication::processEvents();
        ASSERT_EQ(menu->mapToGlobal(item.center()), point);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, item.center());
        QApplication::processEvents();
        ASSERT_FALSE(menu->isVisible());
        enter(under, QEvent::Enter, centre);
        enter(under, QEvent::HoverEnter, centre);
        EXPECT_EQ(lit(), QStringList {QString::fromLatin1(c.screen)});
        under->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(under, &leave);
    }
    action("eCalendar")->trigger();
    EXPECT_EQ(lit(), QStringList {QStringLiteral("eCalendar")});
}

// Ctrl+Alt and a click anywhere on the status bar flips the timing display
// once; a plain click leaves it.
TEST_F(MainWindowTest, CtrlAltClickOnTheStatusBarFlipsTheTimingDisplayOnce)
{
    start();
    ShowElapsedTime = false;
    auto *panel0 = fmAMain->StatusBar1->findChild<QLabel *>(QStringLiteral("Panel0"));
    ASSERT_TRUE(panel0);
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::mouseClick(panel0, Qt::LeftButton, ctrlAlt);
    EXPECT_TRUE(ShowElapsedTime);
    QTest::mouseClick(fmAMain->StatusBar1, Qt::RightButton, ctrlAlt, QPoint(2, 2));
    EXPECT_FALSE(ShowElapsedTime);
    QTest::mouseClick(panel0, Qt::LeftButton);
    QTest::mouseClick(panel0, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(ShowElapsedTime);
}

namespace {

// A focusable control that keeps the keys it was given.
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            keys << event->keyCombination();
    }
};

} // namespace

// The planned-shift keys (Shift+A, Ctrl+C, F5, ...) belong to that screen:
// on any other screen the focused control gets them.
TEST_F(MainWindowTest, PlannedShiftKeysReachOtherScreensControls)
{
    start();
    ASSERT_TRUE(fmStCalendar);
    ASSERT_TRUE(isCurrent(fmStCalendar));
    auto *recorder = new KeyRecorder(fmStCalendar->form());
    recorder->setFocusPolicy(Qt::StrongFocus);
    recorder->show();
    fmAMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmAMain));
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(recorder, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(recorder, Qt::Key_F5);
    EXPECT_EQ(recorder->keys,
        QList<QKeyCombination>({QKeyCombination(Qt::ShiftModifier, Qt::Key_A),
            QKeyCombination(Qt::ControlModifier, Qt::Key_C), QKeyCombination(Qt::Key_F5)}));

    // The staffing master's own row keys work on its grid.
    action("eMtNumArnge")->trigger();
    auto *staffing = dynamic_cast<TfmMtNumArnge *>(fmMtNumArnge);
    ASSERT_TRUE(staffing);
    staffing->StrGridEx2->setFocus();
    for (QAction *own : {staffing->eRowCopy, staffing->eRowUndo}) {
        int fired = 0;
        const auto c = QObject::connect(own, &QAction::triggered, [&fired] { ++fired; });
        QTest::keyClick(staffing->StrGridEx2, own == staffing->eRowCopy ? Qt::Key_C : Qt::Key_Z, Qt::ControlModifier);
        QObject::disconnect(c);
        EXPECT_EQ(fired, 1) << own->objectName().toStdString();
    }
    action("eCalendar")->trigger();

    QAction *sort = fmAMain->findChild<QAction *>(QStringLiteral("eSort01"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(sort);
    EXPECT_FALSE(sort->isEnabled());
    fmAMain->findChild<QAction *>(QStringLiteral("eShiftSpec"))->trigger();
    ASSERT_TRUE(isCurrent(fmStSpec));
    EXPECT_TRUE(sort->isEnabled());
    fmAMain->findChild<QAction *>(QStringLiteral("eCalendar"))->trigger();
    EXPECT_FALSE(sort->isEnabled());
}

// "LeftToolBar" on in the settings enlarges the window when the begin screen
// opens; the exit backup shows only behind the right password, and the window
// closes either way.
TEST_F(MainWindowTest, LeftToolBarAtStartAndTheExitBackupBehindItsGate)
{
    writeLayout(QPoint(30, 20), QSize(960, 600));
    writeSettings([](TMemIniFile &ini) {
        ini.writeBool(QStringLiteral("Display"), QStringLiteral("LeftToolBar"), true);
        ini.writeBool(QStringLiteral("Backup"), QStringLiteral("BackupFlg"), true);
    });
    int backups = 0;
    maintenanceScreens().createTask = [&backups](MaintenanceTask task, QWidget *parent) -> QDialog * {
        if (task == MaintenanceTask::Backup)
            ++backups;
        return new QDialog(parent);
    };
    start();
    EXPECT_TRUE(action("eLeftToolBar")->isChecked());
    EXPECT_EQ(fmAMain->width(), 960);
    EXPECT_EQ(fmAMain->height(), 640);
    EXPECT_EQ(fmAMain->toolBarArea(fmAMain->ToolBar1), Qt::LeftToolBarArea);

    DbTable *basic = dm1->tbBasicInf;
    basic->edit();
    basic->fieldByName(QStringLiteral("Password"))->setAsString(QStringLiteral("abc"));
    basic->fieldByName(QStringLiteral("Lock_02"))->setAsBoolean(true);
    basic->post();
    bool typedRight = false;
    int prompts = 0;
    ShellSeams::setPasswordPrompt([&](const QString &password, bool flag) {
        ++prompts;
        return password.isEmpty() || !flag || typedRight;
    });
    // A wrong password: no backup, and the window still closes.
    EXPECT_TRUE(fmAMain->close());
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(backups, 0);

    fmAMain->show();
    typedRight = true;
    EXPECT_TRUE(fmAMain->close());
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(backups, 1);
}

namespace {

// A week view whose showing fails, as a screen whose first load meets a
// database error would.
class FailingWeek : public QWidget, public TfmStWeekService
{
public:
    explicit FailingWeek(QWidget *owner) : QWidget(owner) { fmStWeek = this; }
    ~FailingWeek() override
    {
        if (fmStWeek == this)
            fmStWeek = nullptr;
    }
    QWidget *form() override { return this; }

protected:
    void showEvent(QShowEvent *) override { throw EDatabaseError(QStringLiteral("週間の読込に失敗")); }
};

} // namespace

// A screen that fails while it is built or shown ends in the error box; the
// program goes on and the next screen opens.
TEST_F(MainWindowTest, AScreenFailingToOpenIsReportedAndTheProgramGoesOn)
{
    hostedScreens().createStMonth
        = [](QWidget *) -> TfmStMonthService * { throw EDatabaseError(QStringLiteral("月間の作成に失敗")); };
    hostedScreens().createStWeek = [](QWidget *o) -> TfmStWeekService * { return new FailingWeek(o); };
    start();
    m_responder->clear();
    action("eStMonth")->trigger();
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("月間の作成に失敗")));
    action("eStWeek")->trigger();
    ASSERT_EQ(m_responder->shown().size(), 2);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("週間の読込に失敗")));
    action("eCalendar")->trigger();
    EXPECT_TRUE(isCurrent(fmStCalendar));
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【カレンダー】 - ") + GetSampleDatabaseDir());

    // The same for the list masters and the database tasks.
    masterScreens().createListMaster
        = [](ListMasterKind, QWidget *) -> QDialog * { throw EDatabaseError(QStringLiteral("部門の作成に失敗")); };
    maintenanceScreens().createTask
        = [](MaintenanceTask, QWidget *) -> QDialog * { throw EDatabaseError(QStringLiteral("保守の作成に失敗")); };
    action("eMtSection")->trigger();
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("部門の作成に失敗")));
    action("edbBackup")->trigger();
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("保守の作成に失敗")));
    EXPECT_TRUE(isCurrent(fmStCalendar));
    ASSERT_TRUE(fmAMain->close());
    destroyStartupForms();

    // The same for the begin screen chosen in the options.
    hostedScreens().createStHope
        = [](QWidget *) -> TfmStHopeService * { throw EDatabaseError(QStringLiteral("希望の作成に失敗")); };
    writeSettings(
        [](TMemIniFile &ini) { ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 2); });
    m_responder->clear();
    start();
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("希望の作成に失敗")));
    EXPECT_EQ(fmAMain->CurrentForm(), nullptr);
    EXPECT_TRUE(action("eCalendar")->isEnabled());
}

// The month grid carries its own copy, paste, clear and undo keys; while it
// has the focus each key runs its command once, as the main window's keys for
// the planned-shift screen step aside instead of making the key ambiguous.
TEST_F(MainWindowTest, MonthGridKeysRunTheirCommandOnce)
{
    writeSettings(
        [](TMemIniFile &ini) { ini.writeInteger(QStringLiteral("Display"), QStringLiteral("Spec View"), 2); });
    start();
    action("eShiftSpec")->trigger();
    auto *s = dynamic_cast<TfmStSpec *>(fmStSpec);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->ViewMode(), 2);
    fmAMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmAMain));
    s->MonthGrid->setFocus();
    struct Key
    {
        Qt::Key key;
        QAction *own;
        const char *window;
    };
    const Key keys[]
        = {{Qt::Key_C, s->eSpecManthCopy, "eSpecRowCopy"}, {Qt::Key_V, s->eSpecMonthPaste, "eSpecRowPaste"},
            {Qt::Key_X, s->eSpecMonthClear, "eSpecRowCut"}, {Qt::Key_Z, s->eSpecMonthUndo, "eSpecRowUndo"}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.window);
        QAction *window = fmAMain->findChild<QAction *>(QString::fromLatin1(k.window), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(window);
        int fired = 0;
        const auto a = QObject::connect(k.own, &QAction::triggered, [&fired] { ++fired; });
        const auto b = QObject::connect(window, &QAction::triggered, [&fired] { ++fired; });
        QTest::keyClick(s->MonthGrid, k.key, Qt::ControlModifier);
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_EQ(fired, 1);
    }
    // Away from the month grid the main window's keys are live again.
    s->MonthGrid->clearFocus();
    EXPECT_TRUE(fmAMain->findChild<QAction *>(QStringLiteral("eSpecRowCopy"), Qt::FindDirectChildrenOnly)->isEnabled());
}
