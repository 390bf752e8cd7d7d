#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

#include <sqlite3.h>

#include "platform/db/DbConnection.h"
#include "support/ProgressWatchingResponder.h"
#include "support/ServerDb.h"

// Everything a database file holds, read past the engine on a read-only
// connection of its own: each table's rows with their record ids, in record
// id order, and the index and trigger definitions. Two files with the same
// dump hold the same data, record ids and catalogue entries.
inline QStringList DumpDatabaseFile(const QString &dbFile, const QStringList &onlyTables = {})
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    auto rows = [&](const QString &sql) {
        QStringList lines;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            lines << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
            return lines;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    cells << QStringLiteral("<null>");
                    break;
                case SQLITE_BLOB:
                    cells << QString::fromLatin1(
                        QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))
                            .toHex());
                    break;
                default:
                    cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                }
            }
            lines << cells.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE)
            lines << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return lines;
    };
    const QStringList tables = rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                                   "LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE "
                                                   "'engine\\_%' ESCAPE '\\' ORDER BY name"));
    for (const QString &table : tables) {
        if (!onlyTables.isEmpty() && !onlyTables.contains(table, Qt::CaseInsensitive))
            continue;
        out << QStringLiteral("table ") + table;
        out << rows(QStringLiteral("SELECT _rowid_, * FROM \"%1\" ORDER BY _rowid_").arg(table));
        out << rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name='%1' AND type<>'table' "
                                   "ORDER BY name")
                        .arg(table));
        out << rows(QStringLiteral("SELECT * FROM engine_catalog WHERE tbl='%1'").arg(table));
    }
    sqlite3_close(db);
    return out;
}

// The same for the database of a folder, which under the server switch is
// the server's database standing for it (read there past the engine, the
// base tables with their record ids).
inline QStringList DumpFolderDatabase(const QString &folder, const QStringList &onlyTables = {})
{
    if (!ServerDb::active())
        return DumpDatabaseFile(folder + QStringLiteral("/zavurad.db"), onlyTables);
    ServerDb::detail::AdminConnection server(ServerDb::databaseFor(folder));
    auto rows = [&](const QString &sql) {
        QStringList lines;
        for (const QStringList &row : server.rows(sql))
            lines << row.join(QLatin1Char('|'));
        return lines;
    };
    QStringList out;
    for (const QString &table : rows(QStringLiteral("SELECT name FROM engine.catalog ORDER BY tbl"))) {
        if (!onlyTables.isEmpty() && !onlyTables.contains(table, Qt::CaseInsensitive))
            continue;
        const QString tbl = table.toLower();
        out << QStringLiteral("table ") + table;
        out << rows(QStringLiteral("SELECT * FROM engine.\"%1\" ORDER BY engine_id").arg(tbl));
        out << rows(QStringLiteral("SELECT name, fields FROM engine.indexes WHERE tbl='%1' ORDER BY name").arg(tbl));
        out << rows(QStringLiteral("SELECT * FROM engine.catalog WHERE tbl='%1'").arg(tbl));
    }
    return out;
}

// Rewrites bytes of a file in place (a damaged page, a flipped byte).
inline bool PatchFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    return f.write(bytes) == bytes.size();
}

// Empty when both dumps are the same, else the first line that differs.
inline std::string DumpDifference(const QStringList &a, const QStringList &b)
{
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: %2  <>  %3").arg(i).arg(a.value(i), b.value(i)).toStdString();
    return {};
}

// Runs SQL (several statements) on a database file past the engine; empty
// when it worked, else SQLite's message. The first value of the last row
// read goes to `value` when given.
inline QString RunFileSql(const QString &dbFile, const QString &sql, QString *value = nullptr)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    // The engine's functions, which its checks call when a row is written.
    dbRegisterFunctions(db);
    char *error = nullptr;
    auto callback = [](void *out, int, char **values, char **) {
        if (out && values[0])
            *static_cast<QString *>(out) = QString::fromUtf8(values[0]);
        return 0;
    };
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), callback, value, &error);
    const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "error");
    sqlite3_free(error);
    sqlite3_close(db);
    return message;
}

// Changes the database image inside a backup file past the engine, as a
// crafted file would: the image is taken out, the SQL (several statements,
// the schema writable) runs on it, and the file is written again with its
// lengths and CRCs made right. Empty when it worked, else what failed.
inline QString RewriteBackupImage(const QString &backupFile, const QString &sql)
{
    const auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto little = [](quint64 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
        return out;
    };
    const auto readLittle = [](const QByteArray &bytes, qsizetype at, int count) {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value |= quint64(quint8(bytes.at(at + i))) << (8 * i);
        return value;
    };
    QFile file(backupFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the backup");
    const QByteArray whole = file.readAll();
    file.close();
    // Magic (8), header length (4), header, its CRC (4), the zlib stream.
    const qsizetype headerLength = qsizetype(readLittle(whole, 8, 4));
    QByteArray header = whole.mid(12, headerLength);
    const qsizetype payloadAt = 12 + headerLength + 4;
    // The header ends in the image length (8), its CRC (4) and the
    // payload's length (8).
    const quint64 imageLength = readLittle(header, headerLength - 20, 8);
    QByteArray sized; // qUncompress wants the length first, big-endian
    for (int i = 3; i >= 0; --i)
        sized.append(char((imageLength >> (8 * i)) & 0xff));
    const QByteArray image = qUncompress(sized + whole.mid(payloadAt));
    if (quint64(image.size()) != imageLength)
        return QStringLiteral("cannot unpack the image");
    const QString imagePath = backupFile + QStringLiteral(".image");
    QFile imageFile(imagePath);
    if (!imageFile.open(QIODevice::WriteOnly) || imageFile.write(image) != image.size())
        return QStringLiteral("cannot write the image");
    imageFile.close();
    const QString failed = RunFileSql(imagePath, QStringLiteral("PRAGMA writable_schema=ON;") + sql);
    if (!failed.isEmpty())
        return failed;
    if (!imageFile.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the image");
    const QByteArray changed = imageFile.readAll();
    imageFile.close();
    imageFile.remove();
    const QByteArray payload = qCompress(changed, 6).mid(4);
    header = header.left(headerLength - 20) + little(quint64(changed.size()), 8) + little(crc32(changed), 4)
        + little(quint64(payload.size()), 8);
    QByteArray out = whole.left(8) + little(quint64(header.size()), 4) + header + little(crc32(header), 4) + payload;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        return QStringLiteral("cannot write the backup");
    return QString();
}
