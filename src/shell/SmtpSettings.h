#pragma once

#include "platform/IniFile.h"

#include <QString>

// The mail settings of section [SMTP], shared by the options dialog (which
// edits the server keys) and the mail screen (which reads them and keeps the
// subject, header and footer). The password stays in the settings file,
// which only its owner may read, and goes nowhere but to the mail server.
namespace SmtpSettings {

inline const QString Section = QStringLiteral("SMTP");

inline const QString FromNameKey = QStringLiteral("FromName");
inline const QString FromAddressKey = QStringLiteral("FromAddress");
inline const QString HostNameKey = QStringLiteral("HostName");
inline const QString UserNameKey = QStringLiteral("UserName");
inline const QString PasswordKey = QStringLiteral("Password");
inline const QString SmtpSSLKey = QStringLiteral("SmtpSSL");
inline const QString OneTransKey = QStringLiteral("OneTrans");
inline const QString WaitTimeKey = QStringLiteral("WaitTime");
inline const QString SubjectKey = QStringLiteral("Subject");
inline const QString HeaderKey = QStringLiteral("Header");
inline const QString FooterKey = QStringLiteral("Footer");

inline const QString DefaultFromName = QStringLiteral("送信者");
inline const QString DefaultFromAddress = QStringLiteral("sender@example.com");
inline const QString DefaultHostName = QStringLiteral("smtp.gmail.com");
inline const QString DefaultUserName = QStringLiteral("Username");
inline const QString DefaultPassword = QStringLiteral("Password");
constexpr bool DefaultSmtpSSL = false;
constexpr int DefaultOneTrans = 80;
constexpr int DefaultWaitTime = 60;
inline const QString DefaultSubject = QStringLiteral("○○店　勤務シフト　10/17～10/23");
inline const QString DefaultHeader = QStringLiteral("確定シフト");
inline const QString DefaultFooter = QStringLiteral("○△人事部");

// The server settings as the screen reads them when it is shown.
struct Server
{
    QString FromName = DefaultFromName;
    QString FromAddress = DefaultFromAddress;
    QString HostName = DefaultHostName;
    QString UserName = DefaultUserName;
    QString Password = DefaultPassword;
    bool SmtpSSL = DefaultSmtpSSL;
};

inline Server readServer(const TMemIniFile &ini)
{
    Server s;
    s.FromName = ini.readString(Section, FromNameKey, DefaultFromName);
    s.FromAddress = ini.readString(Section, FromAddressKey, DefaultFromAddress);
    s.HostName = ini.readString(Section, HostNameKey, DefaultHostName);
    s.UserName = ini.readString(Section, UserNameKey, DefaultUserName);
    s.Password = ini.readString(Section, PasswordKey, DefaultPassword);
    s.SmtpSSL = ini.readBool(Section, SmtpSSLKey, DefaultSmtpSSL);
    return s;
}

// Mails per batch: below 1 counts as the default (it divides).
inline int readOneTrans(const TMemIniFile &ini)
{
    const int n = ini.readInteger(Section, OneTransKey, DefaultOneTrans);
    return n < 1 ? DefaultOneTrans : n;
}

// Seconds between batches: below 0 counts as 0.
inline int readWaitTime(const TMemIniFile &ini)
{
    const int n = ini.readInteger(Section, WaitTimeKey, DefaultWaitTime);
    return n < 0 ? 0 : n;
}

} // namespace SmtpSettings
