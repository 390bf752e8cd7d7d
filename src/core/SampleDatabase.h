#pragma once

#include <QString>

// The sample database "stSample4" that the program ships instead of a
// database file: the schema with its default rows and a small demo shop,
// built with the program's own routines the first time it is needed.

// Builds the sample database in folder when the folder is missing or holds no
// database; a folder that already holds one is left alone. Works through the
// data module's database and leaves the session inactive and the database
// disconnected; the caller connects afterwards. The shop is built in a
// neighbouring folder and moved into place only when complete. Errors go to
// the error reporter; returns false then.
bool CreateSampleDatabase(const QString &folder);
// The same for the sample folder under the program's data folder.
bool EnsureSampleDatabase();
