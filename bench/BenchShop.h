#pragma once

#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "platform/db/DbSession.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// A new shop database in the folder "shop" of a temporary home, opened by the
// data module with its own settings file, as the program opens its database.
// False (after saying so) when it cannot be created.
inline bool openBenchShop(const QTemporaryDir &home, std::unique_ptr<TMemIniFile> &ini, std::unique_ptr<Tdm1> &module)
{
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    ini = std::make_unique<TMemIniFile>(home.filePath(QStringLiteral("bench.ini")));
    IniSettings = ini.get();
    module = std::make_unique<Tdm1>();
    dm1 = module.get();

    TSessionInfo info;
    LoadSessionInfo(info);
    info.LocalDatabase = home.filePath(QStringLiteral("shop"));
    ConfigureSession(info);
    dm1->dbSession1->open();
    if (!EstablishConnection(info) || !CreateMissingTables()) {
        std::fprintf(stderr, "cannot create the database\n");
        return false;
    }
    return true;
}
