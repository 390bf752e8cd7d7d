#pragma once

#include "StSpecFixture.h"

#include "core/EditLocks.h"
#include "core/udm1.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "support/OtherPc.h"

#include <QApplication>

#include <memory>

// The shop of SpecFixture with the screen's modal dialogs answered by the
// scripted responder, another PC on the same folder, and readers of what
// the database holds.
class SpecCommandFixture : public SpecFixture
{
public:
    static inline const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
    static inline const QString ChangedText
        = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
    static inline const QDate Day {2024, 5, 20};

    TfmStSpec *open()
    {
        TfmStSpec *s = openScreen();
        if (fmAMain)
            fmAMain->setModalRunner([this](QDialog *d) { return m_responder->modal(d); });
        // The window's activation and first focus happen before any edit,
        // as they do for a user.
        QApplication::processEvents();
        return s;
    }

    // One value of the program's database, read now.
    static QVariant value(const QString &sql, const QVariantList &values = {})
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    static QVariant planField(const QString &code, const QString &field, const QDate &date = Day)
    {
        return value(QStringLiteral("SELECT %1 FROM scheSpec WHERE Date=? AND Code=?").arg(field), {date, code});
    }

    static bool planStored(const QString &code, const QDate &date = Day)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM scheSpec WHERE Date=? AND Code=?"), {date, code}).toInt()
            == 1;
    }

    // A plan painted as the mouse would leave it: the lock, the slots and
    // the row's recomputation with its change mark.
    static void paint(TfmStSpec *s, int row, int first, int last, int code)
    {
        ASSERT_TRUE(s->TakeEditLock());
        for (int c = first; c <= last; ++c)
            s->EditGrid2->setCells(c, row, QString::number(code));
        TMyData *d = s->rowData(row);
        for (int i = 0; i < 120; ++i)
            d->PlanSlots[size_t(i)] = quint8(s->EditGrid2->Cells(i, row).toInt());
        s->RecalcRow(row);
        s->RecalcTotals();
    }

    static QByteArray planOf(const TMyData &d)
    {
        QByteArray bytes(120, '\0');
        for (int i = 0; i < 120; ++i)
            bytes[i] = char(d.PlanSlots[size_t(i)]);
        return bytes;
    }

    static bool marked(TfmStSpec *s, int row) { return s->EditGrid1->Cells(4, row) == QStringLiteral("*"); }

    static bool lockHeld() { return HoldsEditLock(*dm1->tbTables); }

    // 登録 refused as a whole for one day of an employee who left before it,
    // in the program's words naming the employee and both days.
    void expectSaveRefusedForLeaver(const QString &name, const QDate &leavingDay, const QDate &day)
    {
        m_responder->answer(Dialogs::mrOk);
        EXPECT_FALSE(fmAMain->PostCurrentForm());
        EXPECT_EQ(m_responder->shownTexts().size(), 1);
        EXPECT_TRUE(m_responder->lastText().contains(
            QStringLiteral("%1さんは%2に退職しているため、%3の予定シフトは登録できません。")
                .arg(name, leavingDay.toString(QStringLiteral("yyyy/MM/dd")),
                    day.toString(QStringLiteral("yyyy/MM/dd")))))
            << m_responder->lastText().toStdString();
    }
};
