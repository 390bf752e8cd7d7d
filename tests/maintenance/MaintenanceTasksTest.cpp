/*
 * Runs backup, restore and repair through the main window's actions and checks that the data and
 * the connection come back afterwards. One test takes the three in order on the same database: a
 * section name is saved, overwritten and brought back by the restore, and the repair then works on
 * the restored data. A modal handler plays the user inside each dialog, while the message boxes
 * take answers queued before the action is triggered.
 */
#include "shell/ShellFixture.h"

#include "core/udm1.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The backup, restore and repair as the main window runs them: its gates,
// the dialogs' own show handlers and its reconnection afterwards.
class MaintenanceTasksTest : public ShellFixture
{
protected:
    // Gives only the first field of the first row, read over the program's own connection.
    QVariant value(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.field(0)->value();
    }
    void exec(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.execSql();
    }
};

TEST_F(MaintenanceTasksTest, BackUpChangeRestoreAndRepairThroughTheMainWindow)
{
    start();
    ASSERT_TRUE(dm1->tbBasicInf->isActive());
    const QString file = folder(QStringLiteral("saved/shop.bkp"));
    exec(QStringLiteral("UPDATE clsSection SET Name='元の部門' WHERE ID=1"));
    QStringList shown;
    // Set before the first trigger, since each dialog runs inside trigger(). The object name
    // decides which clicks are made, and the names collected in order are compared at the end.
    m_modal = [&](QDialog *d) {
        shown << d->objectName();
        d->show();
        if (d->objectName() == QLatin1String("fmdbBackup")) {
            d->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(3);
            d->findChild<QLineEdit *>(QStringLiteral("BackupFileName"))->setText(file);
            d->findChild<QPushButton *>(QStringLiteral("ExeButton"))->click();
        } else if (d->objectName() == QLatin1String("fmdbRestore")) {
            // The last backup is proposed.
            EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("BackupFilesName"))->text(), file);
            d->findChild<QPushButton *>(QStringLiteral("ExeButton"))->click();
        } else if (d->objectName() == QLatin1String("fmdbRepair")) {
            d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
            d->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Panel3"))->text(), QStringLiteral("正常"));
            // Looked at between the two clicks: the connection is closed here and is found open
            // again only after the action has returned.
            EXPECT_FALSE(dm1->dbDatabase1->isConnected());
            d->findChild<QPushButton *>(QStringLiteral("Button3"))->click();
        }
        return d->result();
    };
    m_responder->answer(Dialogs::mrOk);
    action("edbBackup")->trigger();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("バックアップに成功しました。"));
    EXPECT_TRUE(QFileInfo(file).isFile());

    // A name unlike the saved one, so the read after the restore can tell restored data from data
    // left as it was.
    exec(QStringLiteral("UPDATE clsSection SET Name='後の部門' WHERE ID=1"));
    m_responder->answer(Dialogs::mrYes); // replace the database with the backup
    m_responder->answer(Dialogs::mrOk);
    action("edbRestore")->trigger();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("リストアに成功しました。"));
    // Connected again, with the backed-up data.
    ASSERT_TRUE(dm1->tbBasicInf->isActive());
    EXPECT_EQ(value(QStringLiteral("SELECT Name FROM clsSection WHERE ID=1")).toString(), QStringLiteral("元の部門"));

    action("edbRepair")->trigger();
    EXPECT_TRUE(dm1->dbDatabase1->isConnected());
    EXPECT_TRUE(dm1->tbBasicInf->isActive());
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("fmdbBackup"), QStringLiteral("fmdbRestore"), QStringLiteral("fmdbRepair")}));
}

} // namespace
