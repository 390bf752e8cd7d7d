#pragma once

#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"

#include <QTest>

#include <gtest/gtest.h>

// Types into a grid cell as a user does: the cell made current, its editor
// opened and emptied, ASCII by keys and the rest as the input method hands
// it over. The editor stays open for the caller to leave as the user would.
inline void TypeIntoGridCell(TStrGridEx *grid, int col, int row, const QString &text)
{
    grid->FocusCell(col, row);
    grid->ShowEditor();
    TInplaceEdit3D *editor = grid->InplaceEditor();
    ASSERT_TRUE(editor);
    editor->selectAll();
    editor->del();
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(editor, text);
    else
        editor->insert(text); // typed through the input method
}
