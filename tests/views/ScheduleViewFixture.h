#pragma once

#include "support/ShellShopFixture.h"

#include "controls/PrevX.h"
#include "controls/StrGridEx.h"
#include "controls/uPrevBox.h"
#include "controls/uPrintDlg.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "support/DrawnPages.h"
#include "support/PdfText.h"
#include "support/PrintDialogPdf.h"
#include "support/PrintTestSupport.h"
#include "support/SlotRows.h"
#include "support/UserInput.h"
#include "views/uStMonth.h"
#include "views/uStWeek.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

// The program started on a small shop for the month and week views: two
// sections, belongs and work posts with colours, employees (one retired, one
// of the other section, one with a long name), patterns with and without
// hours, planned rows in May 2024 and a few calendar days. "Today" is
// 2024-05-20 (a Monday).
class ScheduleViewFixture : public ShellShopFixture
{
public:
    static void plan(DbDatabase &db, const QDate &date, const char *code, const QVariant &shift, double start,
        double end, double total, const QVariant &worksch = QVariant(), const QVariant &note = QVariant())
    {
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, worksch, Note, "
                           "NoteRGB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {date, QString::fromLatin1(code), shift, start, end, total, worksch, note, 255});
    }

    // The shop, then `more` for a test's own rows.
    void buildShop(const std::function<void(DbDatabase &)> &more = {})
    {
        m_shop = folder(QStringLiteral("shop%1").arg(++m_builds));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db,
                QStringLiteral("INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES "
                               "(1, '本店', 255, 65535), (2, '支店', 0, 16776960)"));
            run(db,
                QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES "
                               "(1, 'ホール', 0, 255), (2, 'キッチン', 16777215, 32768)"));
            run(db, QStringLiteral("UPDATE clsWorkplace SET Name='レジ', Color1=1, Color2=2 WHERE ID=3"));
            const char *employees[][6] = {
                {"E001", "青木 一郎", "本店", "ホール", "レジ", "男"},
                {"E002", "井上 花子", "本店", "キッチン", "", "女"},
                {"E003", "上田 三郎", "支店", "ホール", "", "男"},
                {"E004", "退職 太郎", "本店", "ホール", "", "男"},
            };
            for (const auto &e : employees)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, Sex, RetiCls) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromUtf8(e[0]), QString::fromUtf8(e[1]), QString::fromUtf8(e[2]), QString::fromUtf8(e[3]),
                        QString::fromUtf8(e[4]), QString::fromUtf8(e[5]), QStringLiteral("在職")});
            run(db,
                QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime) VALUES "
                               "(1, '早番', 255, 65535, 9, 18), (2, '休み', 0, 0, 0, 0), "
                               "(3, '遅番', 16711680, 16777215, 17, 26)"));
            plan(db, QDate(2024, 5, 20), "E001", QStringLiteral("早番"), 9, 18, 8, slotBytes(4, 39, 3),
                QStringLiteral("メモ"));
            plan(db, QDate(2024, 5, 21), "E001", QStringLiteral("遅番"), 17, 26, 8, slotBytes(36, 71, 3));
            plan(db, QDate(2024, 5, 20), "E002", QStringLiteral("休み"), 0, 0, 0);
            plan(db, QDate(2024, 5, 22), "E002", QVariant(), 10, 14.5, 4.5, slotBytes(8, 25, 1));
            plan(db, QDate(2024, 5, 20), "E003", QStringLiteral("早番"), 9, 18, 8);
            plan(db, QDate(2024, 5, 20), "E004", QStringLiteral("早番"), 9, 18, 8);
            // E004 left after his plan was made, which was kept.
            run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code='E004'"));
            run(db,
                QStringLiteral("INSERT INTO Calendar (Date, Holiday, Memo1, SDate1, EDate1) VALUES (?, ?, ?, ?, ?)"),
                {QDate(2024, 5, 20), false, QStringLiteral("棚卸し"), QDate(2024, 5, 20), QDate(2024, 5, 20)});
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES (?, ?)"), {QDate(2024, 5, 15), true});
            if (more)
                more(db);
        });
        writeShopSettings();
    }

    // Changes the database of the running program.
    void alterShopLive(const std::function<void(DbDatabase &)> &change) { change(*dm1->dbDatabase1); }

    TfmStMonth *openMonth()
    {
        start();
        action("eStMonth")->trigger();
        return dynamic_cast<TfmStMonth *>(fmStMonth);
    }

    TfmStWeek *openWeek()
    {
        start();
        action("eStWeek")->trigger();
        return dynamic_cast<TfmStWeek *>(fmStWeek);
    }

    // The grid row of an employee code (hidden cell), -1 when none.
    static int rowOf(const TStrGridEx *g, int codeCell, const QString &code)
    {
        for (int r = 6; r < g->RowCount(); ++r)
            if (g->Cells(codeCell, r) == code)
                return r;
        return -1;
    }

    // Chooses the report in the print dialog and prints it into a PDF file;
    // returns the file ("" when nothing was written).
    QString printReport(const QString &name, const std::function<void(TfmPrintDlg &)> &setup = {})
    {
        return printThroughDialog(*this, folder(QStringLiteral("out%1.pdf").arg(++m_files)), name, setup);
    }

    TPrevX &prev() const { return *fmPrevBox->PrevX1; }

    // A text run near (x, y) whose trimmed text is text.
    static const DrawnItem *textAt(const DrawnPage &page, const QString &text, double x, double y, double slack = 3)
    {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.trimmed() == text && std::abs(i.pos.x() - x) <= slack
                && std::abs(i.pos.y() - y) <= slack)
                return &i;
        return nullptr;
    }
    // The runs at y between x1 and x2 joined (a font fallback splits kana,
    // kanji and digits into runs of their own).
    static QString joinedAt(const DrawnPage &page, double x1, double x2, double y)
    {
        QList<DrawnItem> runs;
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && std::abs(i.pos.y() - y) <= 3 && i.pos.x() >= x1 - 3 && i.pos.x() < x2)
                runs << i;
        std::stable_sort(
            runs.begin(), runs.end(), [](const DrawnItem &a, const DrawnItem &b) { return a.pos.x() < b.pos.x(); });
        QString out;
        for (const DrawnItem &i : runs)
            out += i.text;
        return out.trimmed();
    }
    // A text run centred between x1 and x2 at y.
    static const DrawnItem *centredAt(const DrawnPage &page, const QString &text, double x1, double x2, double y)
    {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.trimmed() == text && std::abs(i.pos.y() - y) <= 3
                && std::abs(i.rect.center().x() - (x1 + x2) / 2) <= 3)
                return &i;
        return nullptr;
    }
    // A rectangle with the corners, outlined (the frame).
    static bool hasFrame(const DrawnPage &page, double left, double top, double right, double bottom)
    {
        for (const DrawnItem &i : page.items)
            if ((i.kind == DrawnItem::Rect || i.kind == DrawnItem::Shape) && !i.noPen
                && std::abs(i.rect.left() - left) < 2 && std::abs(i.rect.top() - top) < 2
                && std::abs(i.rect.right() - right) < 2 && std::abs(i.rect.bottom() - bottom) < 2)
                return true;
        return false;
    }
    static QColor fillAt(const DrawnPage &page, double left, double top, double right, double bottom)
    {
        QColor color;
        for (const DrawnItem &i : page.ofKind(DrawnItem::Rect))
            if (std::abs(i.rect.left() - left) < 2 && std::abs(i.rect.top() - top) < 2
                && std::abs(i.rect.right() - right) < 2 && std::abs(i.rect.bottom() - bottom) < 2)
                color = i.brush.color();
        return color;
    }

    int m_builds = 0;
    int m_files = 0;
};
