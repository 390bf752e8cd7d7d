#pragma once

#include <QString>

// Flushes a folder's entries to the disk (fsync of the folder itself), so
// that a file made, renamed or removed in it stays so after a power cut.
// False when that failed; errno says why.
bool syncFolder(const QString &folder);
