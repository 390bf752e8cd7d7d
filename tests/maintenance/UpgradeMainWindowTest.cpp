#include "shell/ShellFixture.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/udm1.h"
#include "platform/db/DbTable.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

class UpgradeMainWindowTest : public ShellFixture
{
};

TEST_F(UpgradeMainWindowTest, TheMainWindowRunsTheUpgradeAndConnectsAgain)
{
    const QString shop = folder(QStringLiteral("shop"));
    buildDatabase(shop, [](DbDatabase &db) {
        QStringList list;
        ListTables(list);
        for (const QString &line : list)
            db.setUserVersion(splitTableListLine(line).tableName, 4, 0);
    });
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

} // namespace
