#pragma once

#include <QString>

#include <exception>

// Turns an error that ended some database or file work into a Japanese
// message for the user. The only place where engine error codes become texts.

// The text ShowDatabaseError shows for the exception.
QString DatabaseErrorText(const std::exception &e);

// Shows that text in one modal warning box with an OK button and returns
// when the user closes it. Throws nothing and changes no program state.
void ShowDatabaseError(const std::exception &e);

// Whether the last box ShowDatabaseError showed since the previous ask said
// `text`; the ask forgets it, so that one box stands for one event only.
bool TakeDatabaseErrorShown(const QString &text);
