#pragma once

#include <QString>

// The program's folders, version information and the names of the user and
// the computer, on Linux: XDG folders, the version CMake configured, the
// password database and the host name. Paths use "/"; a sub-path given with
// "\" is converted.

// The names of the version-information keys, indexed 0 to 11.
extern const char *const VersionInfoKeys[12];

// The settings file's name: the program file's name with ".ini"
// ("berotrim4.ini").
QString GetIniFileName();

// The local application-data folder followed by subPath as given
// ("/Morvandelle" or "\Morvandelle\"): the result ends with "/" only when
// subPath does. Creates the folder with its missing parents; returns the
// path even when that fails.
QString GetLocalAppDataFolder(const QString &subPath);

// The user's documents folder.
QString GetMyDocumentsFolder();

// The folder for temporary files, ending in "/".
QString GetTempFolder();

// A value of the program's version information by key index 0-11
// ("ProductVersion" is 10); empty for keys the program does not set.
// Throws Exception("情報の取得に失敗しました") for an index outside 0-11.
QString GetVersionInfoString(int keyIndex);

// The login user's name and the computer's (short host) name; a name longer
// than 15 bytes gives an empty text, as the original's fixed buffer did.
QString GetLoginUserName();
QString GetLocalComputerName();

// Special folders by their Windows CSIDL number (0 desktop, 5 documents,
// 26 and 28 application data, 32 cache, ...), not created; empty for a
// number that has no counterpart here.
QString GetSpecialFolder(int csidl);
