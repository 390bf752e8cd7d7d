/*
 * Makes the folder if it can, then puts whatever stands under that name through the same tests,
 * just made or found, and returns the first failure as a message.
 */
#include "platform/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString ClaimOwnFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).absolutePath()); // a failure shows below
    if (::mkdir(native.constData(), 0700) == 0) {
        // Made here: 0700 whatever the file-creation mask says.
        ::chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        return QStringLiteral("フォルダー %1 を作成できません（%2）。")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st = {};
    // lstat looks at a symbolic link itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(native.constData(), &st) != 0)
        return QStringLiteral("フォルダー %1 を調べられません（%2）。")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 はフォルダーではありません（シンボリックリンクなど）。").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("フォルダー %1 は他のユーザーが作成したものです。").arg(path);
    // Any group or other bit refuses the folder: 0750 & 077 is 050.
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("フォルダー %1 は他のユーザーにも開かれています。").arg(path);
    return QString();
}
