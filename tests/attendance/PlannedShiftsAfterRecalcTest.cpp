#include "shiftplan/StSpecFixture.h"

#include "attendance/AttendanceScreens.h"
#include "core/WorkBandNotice.h"
#include "maintenance/udbConnect.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class PlannedShiftsAfterRecalcTest : public SpecFixture
{
protected:
    // 一括再計算 over its proposed period; the texts it showed.
    QStringList recalculate()
    {
        m_responder->clear();
        m_modal = [](QDialog *d) {
            d->show();
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Btn_Jikou")), Qt::LeftButton);
            return d->result();
        };
        for (int i = 0; i < 3; ++i)
            m_responder->answer(Dialogs::mrOk);
        action("edbSalary")->trigger();
        return m_responder->shownTexts();
    }
};

} // namespace

// The recalculation reconnects the database at its end; the planned-shift
// screen's queries, prepared before it, read the days of the new connection
// (with the day analysis, whose query is prepared once and kept).
TEST_F(PlannedShiftsAfterRecalcTest, EveryDayLoadsAfterARecalculation)
{
    m_display = {{QStringLiteral("Analysis"), QStringLiteral("1")}};
    buildShop();
    registerAttendanceScreens();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // The recalculation over its proposed period, today. E003's planned
    // hour has no wage row: named after the run.
    ASSERT_EQ(recalculate(),
        (QStringList {QStringLiteral("再計算が完了しました。"),
            UncoveredWageDaysText() + QStringLiteral("\n山田 花子（賃金の登録なし）")}));
    action("eShiftSpec")->trigger();
    s = screen();
    QTest::mouseClick(s->UpDown11->upButton(), Qt::LeftButton);
    EXPECT_EQ(m_responder->shownTexts().size(), 2) << m_responder->lastText().toStdString();
    // The rows of 5/21: E001's four hours, nothing for E003 (planned on 5/20).
    const int a = rowOf(s, QStringLiteral("E001"));
    const int c = rowOf(s, QStringLiteral("E003"));
    ASSERT_GE(a, 0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(s->EditGrid1->RowCount(), 4);
    EXPECT_EQ(s->EditGrid1->Cells(0, a), QString::fromUtf8(QuotedName));
    EXPECT_EQ(s->EditGrid3->Cells(3, a), QStringLiteral("4"));
    EXPECT_EQ(s->EditGrid1->Cells(2, c), QString());
    EXPECT_EQ(s->EditGrid3->Cells(3, c), QString());
}

// Two shops, neither with its 就業時間 band painted, each with an hour no wage
// row covers: after 接続先 from the one to the other, 一括再計算 tells of both
// again, as a start on the second shop does: nothing told on the first one
// is taken as told on the second.
TEST_F(PlannedShiftsAfterRecalcTest, AnotherShopWithoutABandIsToldOfItAsAtAStart)
{
    if (ServerDb::active())
        GTEST_SKIP() << "接続先 between local folders";
    const auto noBand = [](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET worksch=NULL")); };
    buildShop(noBand);
    const QString first = m_shop;
    buildShop(noBand);
    start();
    registerAttendanceScreens();
    registerConnectionDialogs();
    const QStringList told {EmptyWorkBandText(), QStringLiteral("再計算が完了しました。"),
        UncoveredWageDaysText() + QStringLiteral("\n山田 花子（賃金の登録なし）")};
    ASSERT_EQ(recalculate(), told);

    m_modal = [&](QDialog *d) {
        d->findChild<QComboBox *>(QStringLiteral("AvailableDatabasesComboBox"))->setEditText(first);
        d->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    action("edbOpen")->trigger();
    ASSERT_TRUE(DatabaseVerified);
    ASSERT_EQ(dm1->dbDatabase1->directory(), first);
    EXPECT_EQ(recalculate(), told);
}
