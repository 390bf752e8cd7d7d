#pragma once

#include "support/ScriptedResponder.h"
#include "support/ServerSession.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

// A data module on a temporary home: the XDG data folder (and so the
// "Morvandelle" folder with the sample database) and the settings file live
// in a QTemporaryDir for the test's life.
class DataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toUtf8());
        m_ini = std::make_unique<TMemIniFile>(m_home.filePath(QStringLiteral("berotrim4.ini")));
        IniSettings = m_ini.get();
        dm1 = new Tdm1;
        m_responder = std::make_unique<ScriptedResponder>();
    }

    void TearDown() override
    {
        // What the boxes said explains most failures.
        if (HasFailure())
            for (const QString &text : m_responder->shownTexts())
                std::cerr << "shown: " << text.toStdString() << '\n';
        m_responder.reset();
        delete dm1;
        dm1 = nullptr;
        IniSettings = nullptr;
        m_ini.reset();
        if (m_oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QString folder(const QString &name) const { return m_home.filePath(name); }

    // Configures the session on a local folder and connects; true on success.
    bool connectTo(const QString &localDatabase)
    {
        TSessionInfo info;
        LoadSessionInfo(info);
        info.LocalDatabase = localDatabase;
        if (ServerDb::active()) {
            ServerDb::pointAt(info, localDatabase); // the server database standing for that folder
            // The folder stays this PC's place for the database's files
            // (backups), as the main window's settings keep it.
            dm1->dbDatabase1->close();
            dm1->dbDatabase1->setDirectory(localDatabase);
            QDir().mkpath(localDatabase);
        }
        ConfigureSession(info);
        dm1->dbSession1->open();
        return EstablishConnection(info);
    }

    DbDatabase &db() { return *dm1->dbDatabase1; }

    // One value of a one-row query.
    QVariant scalar(const QString &sql)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    void exec(const QString &sql)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        q.execSql();
    }

    QTemporaryDir m_home;
    QByteArray m_oldDataHome;
    std::unique_ptr<TMemIniFile> m_ini;
    std::unique_ptr<ScriptedResponder> m_responder;
};
