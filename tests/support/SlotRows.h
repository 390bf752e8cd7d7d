#pragma once

#include <QByteArray>

// A row of the 120 quarter-hour slots as the database keeps it (one byte a
// slot): slots first to last hold code, the others what row held (none set
// when not given).
inline QByteArray slotBytes(int first, int last, int code = 1, QByteArray row = QByteArray(120, '\0'))
{
    for (int i = first; i <= last; ++i)
        row[i] = char(code);
    return row;
}
