#pragma once

#include "support/ScriptedResponder.h"
#include "support/ServerSession.h"
#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/services/AttendanceServices.h"
#include "core/services/MaintenanceServices.h"
#include "core/services/MasterServices.h"
#include "core/udm1.h"
#include "maintenance/MaintenanceScreens.h"
#include "masters/MasterScreens.h"
#include "platform/IniFile.h"
#include "platform/xwinapi.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "shell/HostedScreens.h"
#include "shell/ShellSeams.h"
#include "shell/ShellStartup.h"
#include "shell/uAMain.h"
#include "reports/ReportScreens.h"
#include "shiftplan/ShiftPlanRegistration.h"
#include "views/ViewScreens.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

// The whole start-up on a temporary home: the XDG data folder (with
// "Morvandelle", its settings file and the sample database) lives in a
// QTemporaryDir. Screen factories a test replaces are put back afterwards.
class ShellFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toUtf8());
        m_masters = masterScreens();
        m_attendance = attendanceScreens();
        m_maintenance = maintenanceScreens();
        m_hosted = hostedScreens();
        // The program's own screens, as main() registers them; a test may
        // replace one before it starts the program.
        registerMasterScreens();
        registerShiftPlanScreens();
        registerViewScreens();
        registerReportScreens();
        registerMaintenanceScreens();
        BusyFlag = false;
        AbortRequested = false;
        DatabaseVerified = false;
        ViewFresh.fill(false);
        CurrentBasicInf = TBasicInf{};
        forgetRemoteLogin();
        m_responder = std::make_unique<ScriptedResponder>();
        // Under the server switch the program starts on the server database
        // standing for the folder its settings name (the sample stays local:
        // the program builds it in its folder).
        if (ServerDb::active())
            ShellSeams::setStartSessionHook([](TSessionInfo &info) {
                if (!isSampleFolder(info.LocalDatabase))
                    ServerDb::pointAt(info, resolveLocalDatabase(info.LocalDatabase));
            });
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const QString &text : m_responder->shownTexts())
                std::cerr << "shown: " << text.toStdString() << '\n';
        if (fmAMain)
            fmAMain->setModalRunner([](QDialog *) { return 0; });
        destroyStartupForms();
        forgetRemoteLogin();
        ShellSeams::setPasswordPrompt(nullptr);
        ShellSeams::setStartSessionHook(nullptr);
        masterScreens() = m_masters;
        attendanceScreens() = m_attendance;
        maintenanceScreens() = m_maintenance;
        hostedScreens() = m_hosted;
        m_responder.reset();
        if (m_oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    // The login to the database server that the program keeps for its run,
    // none given yet, as at a program's start.
    static void forgetRemoteLogin()
    {
        RemoteLoginGiven = false;
        RemoteLoginUser.clear();
        RemoteLoginPassword.clear();
    }

    QString settingsPath() const
    {
        return m_home.filePath(QStringLiteral("share/Morvandelle/")) + GetIniFileName();
    }

    // Runs SQL with positional values.
    static void run(DbDatabase &db, const QString &sql, const QVariantList &values = {})
    {
        DbQuery q(&db);
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.execSql();
    }

    // Writes settings before the program starts.
    void writeSettings(const std::function<void(TMemIniFile &)> &fill)
    {
        QDir().mkpath(m_home.filePath(QStringLiteral("share/Morvandelle")));
        TMemIniFile ini(settingsPath());
        fill(ini);
        ini.updateFile();
    }

    // Builds a database in folder with a data module of its own, then lets
    // `change` alter it through the connected database.
    void buildDatabase(const QString &folder, const std::function<void(DbDatabase &)> &change = {})
    {
        TMemIniFile ini(m_home.filePath(QStringLiteral("scratch.ini")));
        IniSettings = &ini;
        dm1 = new Tdm1;
        TSessionInfo info;
        info.LocalDatabase = folder;
        if (ServerDb::active() && !isSampleFolder(folder))
            ServerDb::pointAt(info, folder);
        ConfigureSession(info);
        dm1->dbSession1->open();
        ASSERT_TRUE(EstablishConnection(info));
        ASSERT_TRUE(CreateMissingTables());
        if (change)
            change(*dm1->dbDatabase1);
        delete dm1;
        dm1 = nullptr;
        IniSettings = nullptr;
    }

    // The program as main() starts it; modal dialogs are answered by
    // `modal` (cancel when none is set).
    void start()
    {
        createStartupForms();
        fmAMain->setModalRunner([this](QDialog *d) { return m_modal ? m_modal(d) : 0; });
        fmAMain->show();
    }

    // When the tests run against the database server: the started program
    // connected to a fresh server database with the program's tables
    // instead of its local one (false, and nothing done, otherwise).
    bool moveToServer(const QString &name)
    {
        if (!ServerDb::active())
            return false;
        TSessionInfo &info = fmAMain->SessionInfo;
        ServerDb::pointAt(info, folder(name));
        ConfigureSession(info);
        EXPECT_TRUE(EstablishConnection(info));
        EXPECT_TRUE(CreateMissingTables());
        DatabaseVerified = fmAMain->ConnectDatabase();
        return true;
    }

    static bool isSampleFolder(const QString &localDatabase)
    {
        return QDir::cleanPath(resolveLocalDatabase(localDatabase)) == QDir::cleanPath(GetSampleDatabaseDir());
    }

    // The restore dialog filled in with the backup file and run, as a user
    // would; its result, for the modal runner.
    static int runRestoreDialog(QDialog *d, const QString &file)
    {
        d->findChild<QLineEdit *>(QStringLiteral("BackupFilesName"))->setText(file);
        d->findChild<QPushButton *>(QStringLiteral("ExeButton"))->click();
        return d->result();
    }

    QAction *action(const char *name) const
    {
        return fmAMain->findChild<QAction *>(QString::fromLatin1(name));
    }

    QString folder(const QString &name) const { return m_home.filePath(name); }

    QTemporaryDir m_home;
    QByteArray m_oldDataHome;
    std::unique_ptr<ScriptedResponder> m_responder;
    std::function<int(QDialog *)> m_modal;
    MasterScreenFactories m_masters;
    AttendanceScreenFactories m_attendance;
    MaintenanceScreenFactories m_maintenance;
    HostedScreenFactories m_hosted;
};
