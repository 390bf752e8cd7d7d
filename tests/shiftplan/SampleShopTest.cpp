// The sample shop as a new user first sees it: what its rows store agrees
// with what the screens compute from them.
#include "StSpecFixture.h"

#include "controls/ReportDispatch.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/services/MasterServices.h"
#include "core/udm1.h"
#include "masters/MasterScreens.h"
#include "masters/uMtNumArnge.h"
#include "platform/IniFile.h"
#include "platform/db/DbQuery.h"
#include "shell/uAMain.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QCheckBox>

namespace {

class SampleShopTest : public SpecFixture
{
protected:
    void SetUp() override
    {
        SpecFixture::SetUp();
        m_masters = masterScreens();
        registerMasterScreens();
        writeSettings([](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), SampleDatabaseMarker);
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
            ini.writeString(QStringLiteral("Display"), QStringLiteral("ExcessChk"), QStringLiteral("1"));
        });
    }

    void TearDown() override
    {
        SpecFixture::TearDown();
        masterScreens() = m_masters;
        ReportDispatch::unregisterAll();
    }

    static QVariant stored(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    MasterScreenFactories m_masters;
};

TEST_F(SampleShopTest, StoredTotalsWagesAndStaffingAreWhatTheScreensCompute)
{
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    // A coming Monday: planned, not yet punched, an ordinary weekday.
    const QDate monday(2024, 5, 27);
    s->SpecDaysPicker->setDate(monday);
    s->LoadCurrentView();
    ASSERT_GT(s->EditGrid1->RowCount(), 3);

    // Every planned row shows its wage at once, and computing the row again
    // from its time bar and pay rates changes nothing.
    int planned = 0;
    for (int r = 0; r < s->EditGrid1->RowCount(); ++r) {
        if (!s->rowData(r))
            continue;
        const QString hours = s->EditGrid3->Cells(3, r);
        const QString wage = s->EditGrid3->Cells(4, r);
        if (textToExtendedDef(hours) <= 0)
            continue;
        ++planned;
        EXPECT_GT(textToExtendedDef(wage), 0) << r;
        s->RecalcRow(r);
        EXPECT_EQ(s->EditGrid3->Cells(3, r), hours) << r;
        EXPECT_EQ(s->EditGrid3->Cells(4, r), wage) << r;
        EXPECT_EQ(s->EditGrid1->Cells(4, r), QString()) << r; // not changed
    }
    EXPECT_GE(planned, 3);
    EXPECT_FALSE(fmAMain->ePost->isEnabled()); // nothing to register
    s->RecalcTotals();
    EXPECT_GT(textToExtendedDef(s->totalGrid3->Cells(4, 0)), 0);

    // The standard staffing's day total is the sum of its hours, as the
    // staffing master shows it.
    s->PositionNum->click();
    long double hourSum = 0;
    for (int h = 0; h < 30; ++h)
        hourSum += textToExtendedDef(s->totalGrid2->Cells(h, 1));
    EXPECT_GT(hourSum, 0);
    EXPECT_EQ(textToExtendedDef(s->totalGrid3->Cells(3, 1)), hourSum);
    const double storedMonday = stored(QStringLiteral("SELECT SUM(people) FROM clsNumArnge WHERE WeekID=1")).toDouble();
    EXPECT_EQ(storedMonday, double(hourSum));

    action("eMtNumArnge")->trigger();
    auto *staffing = qobject_cast<TfmMtNumArnge *>(fmAMain->CurrentForm());
    ASSERT_NE(staffing, nullptr);
    for (int week = 1; week <= 9; ++week) {
        const double people
            = stored(QStringLiteral("SELECT SUM(people) FROM clsNumArnge WHERE WeekID=%1").arg(week)).toDouble();
        EXPECT_GT(people, 0) << week;
        EXPECT_EQ(textToExtendedDef(staffing->StrGridEx1->Cells(1, week)), people) << week;
    }
}

} // namespace
