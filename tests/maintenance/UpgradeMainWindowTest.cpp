#include "shell/ShellFixture.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/udm1.h"
#include "platform/db/DbTable.h"
#include "support/ServerDb.h"
#include "support/TestChild.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

class UpgradeMainWindowTest : public ShellFixture
{
protected:
    // A "400" shop: the current tables at 4.0.
    QString buildFourHundredShop()
    {
        const QString shop = folder(QStringLiteral("shop"));
        buildDatabase(shop, [](DbDatabase &db) {
            QStringList list;
            ListTables(list);
            for (const QString &line : list)
                db.setUserVersion(splitTableListLine(line).tableName, 4, 0);
        });
        return shop;
    }
};

TEST_F(UpgradeMainWindowTest, TheMainWindowRunsTheUpgradeAndConnectsAgain)
{
    const QString shop = buildFourHundredShop();
    writeSettings([&](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), shop);
    });
    start();
    ASSERT_TRUE(DatabaseVerified);
    QStringList shown;
    m_modal = [&](QDialog *d) {
        shown << d->objectName();
        d->show();
        EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("UpdateDBpath"))->text(), shop);
        d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        return d->result();
    };
    m_responder->answer(Dialogs::mrOk);
    action("edbUpDate")->trigger();
    EXPECT_EQ(shown, QStringList{QStringLiteral("fmdbUpdate")});
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("バージョン４のデータに更新完了しました。"));
    // Connected again to the upgraded tables.
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_TRUE(dm1->tbBasicInf->isActive());
    EXPECT_TRUE(AllTablesCurrent());
    EXPECT_EQ(dm1->dbDatabase1->userMinorVersion(QStringLiteral("scheSpec")), 1);
}

TEST_F(UpgradeMainWindowTest, AnUpgradeKilledPartWayIsReportedAtTheNextStart)
{
    SKIP_ON_SERVER("the child stands for the program on this folder");
    const QString shop = buildFourHundredShop();
    {
        // A run that has made its safety backup and its record, and dies.
        TestChild child(QStringLiteral("UpgradeInterruptionTest.ChildSide"),
            {{QStringLiteral("MODE"), QStringLiteral("journal")}, {QStringLiteral("FOLDER"), shop},
                {QStringLiteral("HOME"), m_home.filePath(QStringLiteral("share"))}});
        ASSERT_TRUE(child.ready()) << child.output();
        child.kill();
    }
    const QString record = GetProgramDataFolder() + QStringLiteral("/shift320.bkp.running");
    ASSERT_TRUE(QFileInfo::exists(record));
    writeSettings([&](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), shop);
    });
    m_responder->answer(Dialogs::mrOk);
    start();
    EXPECT_EQ(m_responder->shownTexts(),
        QStringList {
            QStringLiteral("前回の更新処理は途中で中断されたため、取り消されました。\nデータは更新前のままです。")});
    EXPECT_TRUE(DatabaseVerified);
    EXPECT_FALSE(QFileInfo::exists(record));
}

} // namespace
