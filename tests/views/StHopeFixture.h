/*
 * Builds a small shop database, starts the program on it and hands the tests the wished-shift
 * screen, with helpers that read it back. A test calls buildShop first, with an optional callback
 * for rows of its own, and then open, which returns the screen the global fmStHope points to. The
 * static helpers hold no fixture state: they work on the screen passed in or on the program's
 * global database module.
 */
#pragma once

#include "support/ShellShopFixture.h"
#include "support/SlotRows.h"
#include "support/UserInput.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"
#include "views/uStHope.h"

#include <QApplication>
#include <QDateTime>
#include <QListWidget>
#include <QMouseEvent>

// The program started on a small shop and the wished-shift editor opened
// through its action: work posts with colours, four patterns (one without
// slots), employees (two of one name, one retired) and wishes of May 2024.
// "Today" is 2024-05-20; closing at the month's end.
class StHopeFixture : public ShellShopFixture
{
public:
    static inline const QString HeldText = QStringLiteral("他のユーザーが編集中です。");
    static inline const QString ChangedText
        = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

    // The callback runs after the rows below are in, so a test can change or delete them as well
    // as add its own.
    void buildShop(const std::function<void(DbDatabase &)> &more = {})
    {
        m_shop = folder(QStringLiteral("shop"));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE clsWorkplace SET Name='レジ', Color1=1, Color2=255 WHERE TagNo=3"));
            run(db, QStringLiteral("UPDATE clsEtcColor SET Color2=65280 WHERE TagNo=91"));
            run(db, QStringLiteral("UPDATE clsEtcColor SET Color2=16711680 WHERE TagNo=90"));
            const char *employees[][4]
                = {{"E001", "青木 一郎", "正社員", "在職"}, {"E002", "山田 花子", "パート", "在職"},
                    {"E003", "山田 花子", "パート", "在職"}, {"E004", "退職 太郎", "パート", "退職"}};
            for (const auto &e : employees)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Employ, Sex, "
                                   "RetiCls) VALUES (?, ?, '本店', 'ホール', 'レジ', ?, '男', ?)"),
                    {QString::fromUtf8(e[0]), QString::fromUtf8(e[1]), QString::fromUtf8(e[2]),
                        QString::fromUtf8(e[3])});
            // A slot is a quarter of an hour counted from 8:00, so hour h begins at slot (h - 8) *
            // 4: 9 to 17 fills slots 4 to 35, and 17 to 22 fills 36 to 55. The first pattern has
            // its break, code 80, laid over slots 20 to 23, which is 13:00 to 14:00.
            run(db,
                QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime, worksch) VALUES "
                               "(1, '早番', 255, 65535, 9, 17, ?), (2, '休み', 0, 12632256, 0, 0, NULL), "
                               "(3, '遅番', 16711680, 16777215, 17, 22, ?)"),
                {slotBytes(20, 23, 80, slotBytes(4, 35, 3)), slotBytes(36, 55, 3)});
            const QString hope = QStringLiteral(
                "INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, TotalTime, BreakTime, worksch) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            // BreakTime carries the number of filled slots, which the screen shows as the fourth
            // time: 4 to 35 are 32 slots, or 8 hours.
            run(db, hope,
                {QStringLiteral("E001"), QDate(2024, 5, 20), QStringLiteral("早番"), 9, 17, 8, 32,
                    slotBytes(4, 35, 3)});
            run(db, hope, {QStringLiteral("E001"), QDate(2024, 5, 2), QString(), 0, 0, 0, 8, slotBytes(0, 7, 91)});
            // A damaged slot row: too short to read.
            run(db, hope,
                {QStringLiteral("E001"), QDate(2024, 5, 25), QStringLiteral("不明"), 0, 0, 0, 0, QByteArray(50, 3)});
            run(db, hope, {QStringLiteral("E001"), QDate(2024, 4, 30), QStringLiteral("休み"), 0, 0, 0, 0, QVariant()});
            run(db, hope,
                {QStringLiteral("E002"), QDate(2024, 5, 20), QStringLiteral("遅番"), 17, 22, 5, 20,
                    slotBytes(36, 55, 3)});
            // Both days have a calendar row and differ in the flag, so the holiday mark must come
            // from the flag and not from the row being there.
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, ?)"), {QDate(2024, 5, 3), true});
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, ?)"), {QDate(2024, 5, 4), false});
            if (more)
                more(db);
        });
        writeShopSettings();
    }

    // Starts the program and opens the wished shifts; modal dialogs go to
    // the scripted responder.
    TfmStHope *open()
    {
        start();
        fmAMain->resize(1280, 900);
        // Set before the action fires, so that a dialog raised while the screen sets itself up
        // already reaches the responder.
        fmAMain->setModalRunner([this](QDialog *d) { return m_responder->modal(d); });
        action("eShiftHope")->trigger();
        QApplication::processEvents();
        return screen();
    }

    // Null when the screen does not exist or is of another type.
    static TfmStHope *screen() { return dynamic_cast<TfmStHope *>(fmStHope); }

    // Row 0 is 1 May, so the 20th is row 19; valid while the screen shows May 2024 closed at the
    // month's end.
    static int dayRow(const QDate &day) { return int(QDate(2024, 5, 1).daysTo(day)); }

    // Gives the first column of the first row, or an invalid QVariant when no row is found; the
    // values are bound by position, counted from 0.
    static QVariant value(const QString &sql, const QVariantList &values = {})
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    // Checked from left to right, so a null module or table gives false before it is dereferenced.
    static bool holdsLock() { return dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables); }

    // The slot codes of a day as one text, "." for an empty cell.
    static QString slotText(TfmStHope *s, int row, int first = 0, int last = 119)
    {
        QString out;
        for (int c = first; c <= last; ++c) {
            const QString cell = s->EditGrid2->Cells(c, row);
            out += (cell.isEmpty() ? QStringLiteral(".") : cell) + QLatin1Char(' ');
        }
        return out.trimmed();
    }
};
