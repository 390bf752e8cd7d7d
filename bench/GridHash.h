#pragma once

#include "ResultHash.h"

#include "controls/StrGridEx.h"

#include <QString>

// A text into a result hash, by its UTF-16 units.
inline void addText(ResultHash &hash, const QString &text)
{
    hash.add(text.constData(), int(text.size() * sizeof(QChar)));
}

// Every cell text of a grid (hidden columns included) into a result hash,
// with the grid's size first.
inline void addGrid(ResultHash &hash, const TStrGridEx &grid)
{
    hash.add(uint64_t(grid.ColCount()));
    hash.add(uint64_t(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            addText(hash, grid.Cells(c, r));
}
