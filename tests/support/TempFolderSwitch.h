#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The temporary folder (TMPDIR) pointed at a folder of a test's own while
// this lives (the engine's private folder lies in it), and put back after.
class TempFolderSwitch
{
public:
    TempFolderSwitch() = default;
    ~TempFolderSwitch()
    {
        if (!m_switched)
            return;
        if (m_old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    TempFolderSwitch(const TempFolderSwitch &) = delete;
    TempFolderSwitch &operator=(const TempFolderSwitch &) = delete;

    void to(const QString &folder)
    {
        if (!m_switched)
            m_old = qgetenv("TMPDIR");
        m_switched = true;
        qputenv("TMPDIR", QFile::encodeName(folder));
    }

private:
    QByteArray m_old;
    bool m_switched = false;
};
