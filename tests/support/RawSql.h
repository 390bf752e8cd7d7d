#pragma once

#include "platform/db/DbConnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

// Runs SQL on a database file past the engine, on a connection of its own:
// for statements the engine's script splitter does not take, such as a
// trigger body that makes a later write fail.
inline void RunRawSql(const QString &dbFile, const QString &sql)
{
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(dbFile);
        ASSERT_TRUE(raw.open());
        // The engine's functions, which its checks call when a row is written.
        const QVariant handle = raw.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            dbRegisterFunctions(*static_cast<sqlite3 *const *>(handle.data()));
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}
