#pragma once

#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/udm1.h"
#include "platform/db/DbQuery.h"
#include "support/EngineTestSupport.h"
#include "support/ShopFixture.h"

#include <QApplication>
#include <QTest>

// A shop database opened by the data module, a second session for the other
// PC, and helpers to edit the master screens as a user does.
class MasterFixture : public ShopFixture
{
protected:
    void TearDown() override
    {
        if (m_otherLocks && m_otherLocks->isActive() && m_otherLocks->state() != DbState::Browse)
            m_otherLocks->cancel();
        ShopFixture::TearDown();
    }

    // The other PC takes the edit lock of a table.
    void otherTakesLock(const QString &table)
    {
        NoteEveryLockBaseline(*m_otherLocks);
        ASSERT_TRUE(m_otherLocks->locate(QStringLiteral("TableName"), table));
        m_otherLocks->edit();
    }

    // The other PC saves the table: the lock row is stamped and released.
    void otherSaves(const QString &table)
    {
        otherTakesLock(table);
        m_otherLocks->fieldByName(QStringLiteral("LockTime"))
            ->setAsDateTime(QDateTime(QDate(2024, 5, 20), QTime(11, 0)));
        m_otherLocks->post();
    }

    bool lockHeld() const { return dm1->tbTables->state() == DbState::Edit; }

    // Types text into a cell through its in-place editor and leaves the cell,
    // as a user does.
    static void typeIntoCell(TStrGridEx *grid, int col, int row, const QString &text)
    {
        QWidget *window = grid->window();
        if (!window->isVisible())
            window->show();
        QApplication::setActiveWindow(window);
        grid->setFocus();
        ASSERT_TRUE(grid->FocusCell(col, row));
        grid->ShowEditor();
        TInplaceEdit3D *editor = grid->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        if (!editor->hasFocus())
            Q_EMIT grid->editorFocusIn();
        editor->selectAll();
        editor->insert(text);
        // Leaving the cell: the editor loses the focus.
        const bool hadFocus = editor->hasFocus();
        grid->HideEditor();
        if (!hadFocus || editor->hasFocus())
            Q_EMIT grid->editorFocusOut();
    }

    // The rows of a query as "a|b|c" texts (NULL as "-").
    QStringList rowsOf(const QString &sql) { return queryRows(db(), sql, QStringLiteral("-")); }
};
