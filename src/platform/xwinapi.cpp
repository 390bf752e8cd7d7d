/*
 * Answers Windows-style questions about folders, version values and the names of user and computer
 * with Qt's standard paths, the configured constants, the password database and the host name.
 * Each call asks anew; nothing is cached. A name that can't be found comes back empty, while a
 * wrong version key throws. Only GetLocalAppDataFolder creates a folder.
 */
#include "platform/xwinapi.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"
#include "platform/Version.h"

#include <QDir>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

// The position of a key is the keyIndex of GetVersionInfoString, whose switch uses bare numbers,
// so the order must not change.
const char *const VersionInfoKeys[12] = {
    "Comments",
    "CompanyName",
    "FileDescription",
    "FileVersion",
    "InternalName",
    "LegalCopyright",
    "LegalTrademarks",
    "OriginalFilename",
    "PrivateBuild",
    "ProductName",
    "ProductVersion",
    "SpecialBuild",
};

namespace {

// Names were read into a 16-byte buffer: 15 bytes and the terminating zero.
// A longer name did not fit and came back empty.
QString limitedName(const QString &name)
{
    // Counts CP932 bytes, not characters: seven kanji (14 bytes) pass, eight (16 bytes) give an
    // empty text.
    return Codec::cp932Length(name) > 15 ? QString() : name;
}

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString writable(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString GetIniFileName()
{
    return QStringLiteral(BEROTRIM_PROGRAM_FILE) + QStringLiteral(".ini");
}

QString GetLocalAppDataFolder(const QString &subPath)
{
    QString base = writable(QStandardPaths::GenericDataLocation);
    // Together with the slash put before sub this leaves exactly one between the two parts: "a\b\"
    // is appended as "/a/b/". The size test keeps a bare root "/".
    while (base.endsWith(QLatin1Char('/')) && base.size() > 1)
        base.chop(1);
    QString sub = withSlashes(subPath);
    if (!sub.isEmpty() && !sub.startsWith(QLatin1Char('/')))
        sub.prepend(QLatin1Char('/'));
    const QString path = base + sub;
    QDir().mkpath(path); // a failure shows when the folder is used
    return path;
}

QString GetMyDocumentsFolder()
{
    return writable(QStandardPaths::DocumentsLocation);
}

QString GetTempFolder()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString GetVersionInfoString(int keyIndex)
{
    switch (keyIndex) {
    case 2: // FileDescription
    case 9: // ProductName
        return QStringLiteral(BEROTRIM_PRODUCT_NAME);
    case 3: // FileVersion
    case 10: // ProductVersion
        return QStringLiteral(BEROTRIM_VERSION);
    case 4: // InternalName
    case 7: // OriginalFilename
        return QStringLiteral(BEROTRIM_PROGRAM_FILE);
    // Known keys without a value are listed one by one so that default is left for indexes outside
    // 0-11.
    case 0:
    case 1:
    case 5:
    case 6:
    case 8:
    case 11:
        return QString();
    default:
        throw Exception(QStringLiteral("情報の取得に失敗しました"));
    }
}

QString GetLoginUserName()
{
    // The effective user counts, the account whose rights the process has. The record belongs to
    // the C library and may be overwritten by a later call, so the name is copied at once.
    const passwd *pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_name)
        return QString();
    return limitedName(QString::fromLocal8Bit(pw->pw_name));
}

QString GetLocalComputerName()
{
    // The last byte is held back and stays zero, because gethostname need not terminate a name it
    // had to cut.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    // The computer name is the host's own name, not its domain.
    QString name = QString::fromLocal8Bit(buffer);
    // "pc1.lan" becomes "pc1". Cutting comes before the length limit, so a long domain does not
    // empty the name.
    name = name.section(QLatin1Char('.'), 0, 0);
    return limitedName(name);
}

QString GetSpecialFolder(int csidl)
{
    switch (csidl) {
    case 0x0000: // desktop
    case 0x0010: // desktop directory
        return writable(QStandardPaths::DesktopLocation);
    case 0x0005: // personal (documents)
        return writable(QStandardPaths::DocumentsLocation);
    case 0x000D: // music
        return writable(QStandardPaths::MusicLocation);
    case 0x000E: // videos
        return writable(QStandardPaths::MoviesLocation);
    case 0x0027: // pictures
        return writable(QStandardPaths::PicturesLocation);
    // Windows keeps two folders here; both numbers lead to the same one.
    case 0x001A: // application data
    case 0x001C: // local application data
        return writable(QStandardPaths::GenericDataLocation);
    case 0x0020: // internet cache
        return writable(QStandardPaths::GenericCacheLocation);
    case 0x0028: // profile
        return QDir::homePath();
    case 0x0014: // fonts
        return writable(QStandardPaths::FontsLocation);
    default:
        return QString();
    }
}
