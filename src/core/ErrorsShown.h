#pragma once

#include <QString>

// Whether the last box ShowDatabaseError showed since the previous ask said
// `text`; the ask forgets it, so that one box stands for one event only.
bool TakeDatabaseErrorShown(const QString &text);
