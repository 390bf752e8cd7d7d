#pragma once

#include "shell/ShellFixture.h"

#include "platform/Clock.h"
#include "support/RawSql.h"

#include <QDateTime>

#include <utility>
#include <vector>

// The program started through the shell on a shop database a test builds in
// its temporary home. "Today" is 2024-05-20 10:30.
class ShellShopFixture : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    }

    void TearDown() override
    {
        ShellFixture::TearDown();
        Clock::reset();
    }

    // SQL on the shop's database file itself, past the engine (triggers);
    // on the server database standing for it under the server switch.
    void rawSql(const QString &sql)
    {
        if (ServerDb::active())
            ServerDb::runRawSql(m_shop, sql);
        else
            RunRawSql(m_shop + QStringLiteral("/zavurad.db"), sql);
    }

    // Settings that open the shop in m_shop, start on no screen and hold the
    // m_display entries under [Display].
    void writeShopSettings()
    {
        writeSettings([this](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), m_shop);
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
            for (const auto &[key, value] : m_display)
                ini.writeString(QStringLiteral("Display"), key, value);
        });
    }

    std::vector<std::pair<QString, QString>> m_display;
    QString m_shop;
};
