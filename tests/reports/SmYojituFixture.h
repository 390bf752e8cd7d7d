#pragma once

#include "support/ShellShopFixture.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "platform/Clock.h"
#include "reports/uSmYojitu.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>

// The program started on a small shop, with the plan-versus-actual screen
// opened through the main window. "Today" is 2024-05-20; the closing period
// is the calendar month.
//
// Staff: E001 青木 (本店, ホール's, 男), E002 O'Neil "ジョ" (本店, キッチン,
// 女), E003 坂井 (支店, ホール's), E004 retired (本店, with figures), E005
// 新人 (本店, without figures). Section 倉庫 has nobody.
//
// Figures in May (planned hours/wages, actual hours/wages; "-" is NULL):
//   05-02 E001 8/8000 7.5/7500   E002 5/5000 5/5000
//   05-03 E001 4/4000 -/-        E003 3/3000 4/4200   (a shop holiday)
//   05-04 E004 2/2000 2/2000
//   05-05 E001 -/- 6/6000
// and one row each on 04-30 and 06-01 outside the period.
class SmYojituFixture : public ShellShopFixture
{
public:
    static constexpr const char *QuotedName = "O'Neil \"ジョ\"";
    static constexpr const char *QuotedBelong = "ホール's";

    static void addFigures(DbDatabase &db, const QDate &date, const char *code, const QVariant &planned,
        const QVariant &wages, const QVariant &actual, const QVariant &actualWages)
    {
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, TotalTime, Wages, KTotalTime, KWages) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {date, QString::fromLatin1(code), planned, wages, actual, actualWages});
    }

    void buildShop(const std::function<void(DbDatabase &)> &more = {})
    {
        m_shop = folder(QStringLiteral("shop"));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db,
                QStringLiteral("INSERT INTO clsSection (ID, Name, Color1) VALUES (1, '本店', 255), (2, '支店', 0), "
                               "(3, '倉庫', 0)"));
            run(db,
                QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES (1, ?, 16711680, 65535), "
                               "(2, 'キッチン', 0, NULL)"),
                {QString::fromUtf8(QuotedBelong)});
            const char *employees[][6] = {
                {"E001", "青木", "本店", QuotedBelong, "男", "在職"},
                {"E002", QuotedName, "本店", "キッチン", "女", "在職"},
                {"E003", "坂井", "支店", QuotedBelong, "男", "在職"},
                {"E004", "退職 太郎", "本店", QuotedBelong, "男", "在職"},
                {"E005", "新人", "本店", "キッチン", "女", "在職"},
            };
            for (const auto &e : employees)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, Sex, RetiCls) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {QString::fromUtf8(e[0]), QString::fromUtf8(e[1]), QString::fromUtf8(e[2]), QString::fromUtf8(e[3]),
                        QString::fromUtf8(e[4]), QString::fromUtf8(e[5])});
            const QVariant null;
            addFigures(db, QDate(2024, 5, 2), "E001", 8, 8000, 7.5, 7500);
            addFigures(db, QDate(2024, 5, 3), "E001", 4, 4000, null, null);
            addFigures(db, QDate(2024, 5, 5), "E001", null, null, 6, 6000);
            addFigures(db, QDate(2024, 5, 2), "E002", 5, 5000, 5, 5000);
            addFigures(db, QDate(2024, 5, 3), "E003", 3, 3000, 4, 4200);
            addFigures(db, QDate(2024, 5, 4), "E004", 2, 2000, 2, 2000);
            addFigures(db, QDate(2024, 4, 30), "E001", 9, 9000, 9, 9000);
            addFigures(db, QDate(2024, 6, 1), "E001", 9, 9000, 9, 9000);
            // E004 left after his figures were stored, which were kept.
            run(db, QStringLiteral("UPDATE Employee1 SET RetiCls='退職' WHERE Code='E004'"));
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-05-03', TRUE), ('2024-05-04', FALSE)"));
            if (more)
                more(db);
        });
        writeShopSettings();
    }

    // Starts the program on the shop and opens the screen on a tab through
    // the main window's action for it.
    TfmSmYojitu *openScreen(int tab = 0, QSize size = QSize(1200, 800))
    {
        if (m_shop.isEmpty())
            buildShop();
        start();
        // The screen's own dialogs (the search) are answered by the responder.
        fmAMain->setModalRunner({});
        fmAMain->resize(size);
        QApplication::processEvents();
        const char *const actions[] = {"eYojiEmp", "eYojiGroup", "eYojiMonth"};
        action(actions[tab])->trigger();
        QApplication::processEvents();
        return screen();
    }

    TfmSmYojitu *screen() const { return dynamic_cast<TfmSmYojitu *>(fmSmYojitu); }

    // Runs SQL on the program's own connection.
    void programSql(const QString &sql, const QVariantList &values = {}) { run(*dm1->dbDatabase1, sql, values); }

    QVariant programScalar(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    static QImage shot(TStrGridEx *grid)
    {
        QApplication::processEvents();
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Pixels inside a cell (its one-pixel border left out) that match.
    static int pixelsIn(
        const QImage &image, TStrGridEx *grid, int col, int row, const std::function<bool(const QColor &)> &match)
    {
        const QRect r = grid->CellRect(col, row).adjusted(1, 1, -1, -1);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (match(QColor(image.pixel(x, y))))
                    ++n;
        return n;
    }

    // Text pixels leaning clearly toward a colour (anti-aliased edges aside).
    static std::function<bool(const QColor &)> near(const QColor &target)
    {
        return [target](const QColor &c) {
            return std::abs(c.red() - target.red()) < 60 && std::abs(c.green() - target.green()) < 60
                && std::abs(c.blue() - target.blue()) < 60;
        };
    }
};
