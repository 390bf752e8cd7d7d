#pragma once

#include <QString>

// Makes path a folder of this user's alone (0700) when it is missing, with
// any missing parents. A folder already there is taken only when it is a
// folder itself (no symbolic link), owned by this user and closed to
// everybody else: anything else may be read or swapped by another user.
// Empty when the folder may be used, else why not (a message for the user).
QString ClaimOwnFolder(const QString &path);
