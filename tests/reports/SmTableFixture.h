#pragma once

#include "support/ShellShopFixture.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "platform/Clock.h"
#include "platform/db/DbField.h"
#include "reports/uSmTable.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QDateTime>
#include <QRadioButton>

// The program started on a small shop for the hour summaries. "Today" is
// 2024-05-20; closing at the month's end, the business year from April.
//
// Sections 本店 (ID 2), 支店 (ID 1) and "A'店" (ID 3); affiliations ホール
// (ID 2) and キッチン (ID 1). Employees: E001 青木 (アオキ, 本店/ホール),
// E002 山田 (ヤマダ, 本店/キッチン), E003 井上 (イノウエ, 支店/ホール),
// E004 大野 (オオノ, "A'店"/キッチン), E005 未登録 (section and affiliation
// without master rows); E009 has days but no Employee1 row. Patterns 早番
// (ID 2) and 遅番 (ID 1); 臨時 has no pattern row. May 3 is a shop holiday.
// Every saved day holds a Vacation value (0 without leave).
class SmTableFixture : public ShellShopFixture
{
public:
    struct Day
    {
        const char *code;
        QDate date;
        const char *shift;
        double start, end, total; // planned
        double kStart, kEnd, kTotal; // actual
        int vacation;
        double g1, g2;
        double pay, adjust, wages, kPay, kWages;
    };

    static QList<Day> days()
    {
        const QDate d1(2024, 5, 1), d2(2024, 5, 2), d3(2024, 5, 3), d4(2024, 5, 4), d6(2024, 5, 6), d7(2024, 5, 7);
        return {
            {"E001", d1, "早番", 9, 18, 8, 9, 18, 8, 0, 0, 0, 8000, 0.1, 8000.1, 8000, 8000},
            {"E001", d2, "早番", 9, 18, 8, 9.5, 18, 7.5, 0, 0.5, 0, 8000, 0.2, 8000.2, 7500, 7500},
            {"E001", d3, "遅番", 17, 26.5, 8.5, 17, 26.5, 8.5, 0, 0, 0, 8500, 0, 8500, 8500, 8500},
            {"E001", d4, nullptr, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
            {"E001", d6, "早番", 9, 18, 8, 9, 17, 7, 0, 0, 1, 8000, 0, 8000, 7000, 7000},
            {"E002", d1, "臨時", 10, 15, 5, 10, 15, 5, 0, 0, 0, 5000, 0, 5000, 5000, 5000},
            {"E002", d2, nullptr, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0},
            {"E002", d7, nullptr, 0, 0, 0, 13, 17, 4, 0, 0, 0, 0, 0, 0, 4000, 4000},
            {"E003", d1, "早番", 9, 18, 8, 0, 0, 0, 2, 0, 0, 9000, 0, 9000, 0, 0},
            {"E004", d3, "遅番", 17, 22, 5, 17, 22, 5, 0, 0, 0, 6000, 0, 6000, 6000, 6000},
            {"E005", d1, "早番", 9, 18, 8, 9, 18, 8, 0, 0, 0, 7000, 0, 7000, 7000, 7000},
            {"E009", d1, "早番", 9, 18, 8, 9, 18, 8, 0, 0, 0, 7000, 0, 7000, 7000, 7000},
            // Outside May.
            {"E001", QDate(2024, 6, 1), "早番", 9, 18, 8, 9, 18, 8, 0, 0, 0, 8000, 0, 8000, 8000, 8000},
            {"E001", QDate(2024, 4, 30), "早番", 9, 13, 4, 9, 13, 4, 0, 0, 0, 4000, 0, 4000, 4000, 4000},
        };
    }

    static void addDay(DbDatabase &db, const Day &d)
    {
        run(db,
            QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, Allo1Time, Pay, "
                           "ComExp, Adjust, Wages, KStartTime, KEndTime, KBreakTime, KTotalTime, KAllo1Time, KPay, "
                           "KComExp, KAdjust, KWages, Vacation, G1, G2, G3, G4, Note) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 300, ?, ?, ?, ?, 1, ?, ?, ?, 300, 0, ?, ?, ?, ?, 0, 0, ?)"),
            {d.date, QString::fromUtf8(d.code), d.shift ? QString::fromUtf8(d.shift) : QString(), d.start, d.end,
                d.total, d.total, d.pay, d.adjust, d.wages, d.kStart, d.kEnd, d.kTotal, d.kTotal, d.kPay, d.kWages,
                d.vacation, d.g1, d.g2, d.vacation == 1 ? QStringLiteral("有休メモ, \"特\"") : QString()});
    }

    void buildShop(const std::function<void(DbDatabase &)> &more = {})
    {
        m_shop = folder(QStringLiteral("shop%1").arg(++m_builds));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE BasicInf SET SimeMonth = 4, SimeMode = 0, SimeDate = 5"));
            run(db,
                QStringLiteral("INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES "
                               "(2, '本店', 255, 65535), (1, '支店', 16711680, 16777215), (3, 'A''店', 0, 0)"));
            run(db,
                QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES "
                               "(2, 'ホール', 0, 65280), (1, 'キッチン', 255, 16777215)"));
            const char *employees[][5] = {
                {"E001", "青木", "アオキ", "本店", "ホール"},
                {"E002", "山田", "ヤマダ", "本店", "キッチン"},
                {"E003", "井上", "イノウエ", "支店", "ホール"},
                {"E004", "大野", "オオノ", "A'店", "キッチン"},
                {"E005", "未登録", "ミトウロク", "未登録", "未登録"},
            };
            for (const auto &e : employees)
                run(db,
                    QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, SecName, AffName, RetiCls) "
                                   "VALUES (?, ?, ?, ?, ?, '在職')"),
                    {QString::fromUtf8(e[0]), QString::fromUtf8(e[1]), QString::fromUtf8(e[2]), QString::fromUtf8(e[3]),
                        QString::fromUtf8(e[4])});
            run(db,
                QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Note) VALUES "
                               "(2, '早番', 255, 65535, '朝'), (1, '遅番', 16711680, 16777215, NULL)"));
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Holiday) VALUES ('2024-05-03', TRUE), ('2024-05-04', FALSE)"));
            for (const Day &d : days())
                addDay(db, d);
            if (more)
                more(db);
        });
        writeShopSettings();
    }

    // Starts the program and opens the summaries on a tab through its action.
    TfmSmtable *openTab(int tab)
    {
        if (!fmAMain)
            start();
        static const char *const actions[]
            = {"eSumNitiji", "eSumMonth", "eSumGetuji", "eSumNenji", "eSumPattern", "eSumBumon", "eSumBelong"};
        action(actions[tab])->trigger();
        return screen();
    }

    TfmSmtable *screen() const { return dynamic_cast<TfmSmtable *>(fmSmtable); }

    static void chooseActual(TfmSmtable *s, int tab, bool actual)
    {
        s->planButton(tab)->setChecked(!actual);
        if (actual)
            s->planButton(tab)->parentWidget()->findChildren<QRadioButton *>().at(1)->setChecked(true);
    }

    // Rows of the grid from the first data row: the shown cells.
    static QList<QStringList> rows(const TStrGridEx *g, int first, int cols)
    {
        QList<QStringList> out;
        for (int r = first; r < g->RowCount(); ++r)
            out << g->Rows(r).mid(0, cols);
        return out;
    }

    int m_builds = 0;
};
