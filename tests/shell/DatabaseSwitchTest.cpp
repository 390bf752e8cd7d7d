// Only the open database on screen: after 新規作成 or 接続先 every screen
// shows what a fresh start on that database shows (its settings row, lists
// and colours), and after a restore the open screens show the restored data.
#include "support/ShellShopFixture.h"

#include "controls/StrGridEx.h"
#include "core/DbSchema.h"
#include "maintenance/udbConnect.h"
#include "masters/uStCalendar.h"
#include "shell/HostedScreens.h"
#include "shell/uBasicInf.h"
#include "shell/uOption.h"
#include "support/OtherPc.h"
#include "support/PrivateServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The texts of a control and of its visible children, each under its path of
// object names.
void collectTexts(QWidget *w, const QString &path, QStringList &texts)
{
    const QString here = path + QLatin1Char('/') + w->objectName();
    if (auto *grid = dynamic_cast<TStrGridEx *>(w)) {
        texts << here + QStringLiteral(" %1x%2").arg(grid->ColCount()).arg(grid->RowCount());
        QStringList widths;
        for (int c = 0; c < grid->ColCount(); ++c)
            widths << QString::number(grid->ColWidths(c));
        texts << here + QStringLiteral(" widths ") + widths.join(u',');
        for (int r = 0; r < grid->RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->ColCount(); ++c)
                row << grid->Cells(c, r);
            texts << here + QStringLiteral(" [%1] ").arg(r) + row.join(u'|');
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        texts << here + QStringLiteral(" = ") + combo->currentText() + QStringLiteral(" of ") + items.join(u'|');
        return;
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        texts << here + QStringLiteral(" = ") + edit->text();
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        texts << here + QStringLiteral(" = ") + label->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        texts << here + QStringLiteral(" = ") + button->text()
                + (button->isChecked() ? QStringLiteral(" (on)") : QString());
    }
    for (QObject *child : w->children())
        if (auto *cw = qobject_cast<QWidget *>(child); cw && cw->isVisible())
            collectTexts(cw, here, texts);
}

// What a screen shows: the text of every visible control, each grid's size,
// cells and column widths; for the screens whose grids paint what their
// cells hold (the calendar's events, the planned shifts' band and colours),
// the picture too, without the focus frame.
struct Shown
{
    QStringList texts;
    QImage picture;
};

Shown shownBy(QWidget *form)
{
    Shown s;
    collectTexts(form, QString(), s.texts);
    const QString name = form->objectName();
    if (name == QStringLiteral("fmStCalendar") || name == QStringLiteral("fmStSpec")) {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        s.picture = form->grab().toImage();
    }
    return s;
}

// The boxes answered as scripted; what the current screen showed behind each
// is kept.
class SeeingResponder : public ScriptedResponder
{
public:
    int message(const Dialogs::Message &message) override
    {
        if (fmAMain && fmAMain->CurrentForm())
            behind.insert(message.text, shownBy(fmAMain->CurrentForm()));
        return ScriptedResponder::message(message);
    }
    QHash<QString, Shown> behind;
};

class DatabaseSwitchTest : public ShellShopFixture
{
protected:
    void SetUp() override
    {
        ShellShopFixture::SetUp();
        registerConnectionDialogs();
        m_responder.reset();
        m_seeing = new SeeingResponder;
        m_responder.reset(m_seeing);
        // The program's sample shop (band, sections, colours, patterns,
        // staff) is the one open first.
        writeSettings(
            [](TMemIniFile &ini) { ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0); });
    }

    // The screens a shop's settings and lists reach, by their actions.
    static inline const char *const screens[] = {"eShiftSpec", "eShiftHope", "eStWeek", "eStMonth", "eShiftMail",
        "eSumNitiji", "eSumMonth", "eSumGetuji", "eSumNenji", "eSumPattern", "eSumBumon", "eSumBelong", "eYojiEmp",
        "eYojiGroup", "eYojiMonth", "eMtPattern", "eMtEmployee", "eTimeCard", "eCalendar"};

    Shown show(const char *name)
    {
        action(name)->trigger();
        QWidget *form = fmAMain->CurrentForm();
        return form ? shownBy(form) : Shown {};
    }
    QHash<QString, Shown> showAll()
    {
        QHash<QString, Shown> all;
        for (const char *name : screens)
            all.insert(QString::fromLatin1(name), show(name));
        return all;
    }

    // Each screen as the running program shows it against a fresh start on
    // the database open now.
    void expectAsAFreshStart(const QHash<QString, Shown> &running)
    {
        const QString open = dm1->dbDatabase1->directory();
        fmAMain->close(); // writes the settings: the same database next time
        destroyStartupForms();
        start();
        ASSERT_EQ(dm1->dbDatabase1->directory(), open);
        const QHash<QString, Shown> fresh = showAll();
        for (const char *name : screens) {
            const QString key = QString::fromLatin1(name);
            SCOPED_TRACE(name);
            const QStringList &was = running.value(key).texts;
            const QStringList &is = fresh.value(key).texts;
            EXPECT_EQ(was.size(), is.size());
            for (int i = 0; i < qMin(was.size(), is.size()); ++i)
                if (was.at(i) != is.at(i)) {
                    ADD_FAILURE() << "after the switch: " << was.at(i).toStdString()
                                  << "\nafter a fresh start: " << is.at(i).toStdString();
                    break;
                }
            EXPECT_TRUE(running.value(key).picture == fresh.value(key).picture) << "the picture differs";
        }
    }

    // What the calendar showed behind the box with `text`, against what it
    // shows now.
    void expectCalendarBehind(const QString &text)
    {
        ASSERT_TRUE(m_seeing->behind.contains(text));
        ASSERT_EQ(fmAMain->CurrentForm(), fmStCalendar->form());
        EXPECT_TRUE(m_seeing->behind.value(text).picture == shownBy(fmStCalendar->form()).picture)
            << "behind \"" << text.toStdString() << "\" the calendar showed the data from before";
    }

    SeeingResponder *m_seeing = nullptr;

    // A shop whose backup (returned) holds a day's event and a section that
    // were changed after it; the settings open it.
    QString shopWithBackup()
    {
        m_shop = folder(QStringLiteral("shop"));
        const QString file = folder(QStringLiteral("shop.bkp"));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db,
                QStringLiteral(
                    "INSERT INTO Calendar (Date, Holiday, Memo1) VALUES ('2024-05-20', TRUE, 'バックアップの行事')"));
            run(db, QStringLiteral("INSERT INTO clsSection (Name) VALUES ('バックアップの部門')"));
            db.closeDataSets();
            db.backup(file, QStringLiteral("test"), db.tableNames(), 1);
            run(db, QStringLiteral("UPDATE Calendar SET Holiday = FALSE, Memo1 = 'あとの行事'"));
            run(db, QStringLiteral("UPDATE clsSection SET Name = 'あとの部門'"));
        });
        writeShopSettings();
        return file;
    }

    // 新規作成 in the local folder `where`.
    void createShop(const QString &where)
    {
        m_modal = [where](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("AvailableDatabasesComboBox"))->setEditText(where);
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        m_responder->answer(Dialogs::mrOk);
        fmAMain->edbNewExecute();
        ASSERT_TRUE(DatabaseVerified);
    }
    // 接続先 to the local folder `where`, a shop the program takes unless
    // told it refuses it.
    void openShop(const QString &where, bool taken = true)
    {
        m_modal = [where](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("AvailableDatabasesComboBox"))->setEditText(where);
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        fmAMain->edbOpenExecute();
        ASSERT_EQ(DatabaseVerified, taken);
    }
};

TEST_F(DatabaseSwitchTest, AfterANewShopAndBackEveryScreenShowsWhatAFreshStartOnItShows)
{
    if (ServerDb::active())
        GTEST_SKIP() << "local folders";
    start();
    const QString sample = dm1->dbDatabase1->directory();
    ASSERT_TRUE(DatabaseVerified);
    showAll(); // every screen read the sample shop

    // A new, empty shop: no band, no lists, no colours.
    createShop(folder(QStringLiteral("newshop")));
    expectCalendarBehind(QStringLiteral("データベースの作成が完了しました。"));
    expectAsAFreshStart(showAll());

    // And back to the sample shop from the new one, each screen seen there
    // first.
    showAll();
    openShop(sample);
    expectAsAFreshStart(showAll());
}

// The settings read from one shop are not the next one's: after 接続先 to a
// shop that needs 更新, whose settings are not read, the maintenance menu
// asks for no password of the shop open before.
TEST_F(DatabaseSwitchTest, TheShopBeforesPasswordIsNotAskedOnTheNextOne)
{
    if (ServerDb::active())
        GTEST_SKIP() << "local folders";
    m_shop = folder(QStringLiteral("shop"));
    buildDatabase(
        m_shop, [](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET Password='abc', Lock_01=TRUE")); });
    const QString old = folder(QStringLiteral("old"));
    buildDatabase(old, [](DbDatabase &db) { db.setUserVersion(QStringLiteral("BasicInf"), 3, 0); });
    writeShopSettings();
    start();
    ASSERT_TRUE(DatabaseVerified);
    QStringList asked;
    ShellSeams::setPasswordPrompt([&](const QString &password, bool lockFlag) {
        if (lockFlag && !password.isEmpty())
            asked << password;
        return false;
    });
    const auto upgradeAsks = [&] {
        asked.clear();
        m_modal = [](QDialog *) { return int(QDialog::Rejected); };
        action("edbUpDate")->trigger();
        return asked;
    };
    ASSERT_EQ(upgradeAsks(), QStringList {QStringLiteral("abc")});

    m_responder->answer(Dialogs::mrOk);
    openShop(old, false);
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("旧バージョンからは機能拡張に伴いデータの更新処理が必要です。\n"
                       "メニューの[保守]-[更新]を実行する必要があります。"));
    ASSERT_EQ(dm1->dbDatabase1->directory(), old);
    EXPECT_EQ(upgradeAsks(), QStringList());
}

TEST_F(DatabaseSwitchTest, AfterARestoreTheOpenScreensShowTheRestoredData)
{
    // (On the server too: the shop is the server database standing for its
    // folder.)
    const QString file = shopWithBackup();
    start();
    ASSERT_TRUE(DatabaseVerified);
    showAll(); // every screen read the shop as it is now
    action("eCalendar")->trigger();
    QWidget *calendar = fmAMain->CurrentForm();
    const QImage before = shownBy(calendar).picture;

    // 保守 → リストア of the backup, with the calendar open.
    m_modal = [&](QDialog *d) { return runRestoreDialog(d, file); };
    m_responder->answer(Dialogs::mrYes); // replace the database with the backup
    m_responder->answer(Dialogs::mrOk);
    m_responder->answer(Dialogs::mrOk);
    fmAMain->edbRestoreExecute();
    ASSERT_TRUE(DatabaseVerified);
    ASSERT_EQ(fmAMain->CurrentForm(), calendar);
    expectCalendarBehind(QStringLiteral("リストアに成功しました。"));
    QHash<QString, Shown> running;
    running.insert(QStringLiteral("eCalendar"), shownBy(calendar));
    EXPECT_FALSE(running.value(QStringLiteral("eCalendar")).picture == before)
        << "the calendar still shows the data from before the restore";
    for (const char *name : screens)
        if (QString::fromLatin1(name) != QStringLiteral("eCalendar"))
            running.insert(QString::fromLatin1(name), show(name));
    expectAsAFreshStart(running);
}

// 環境オプション, バックアップ and リストア leave the screen shown where it is,
// on its tab; after a restore it shows the restored data.
TEST_F(DatabaseSwitchTest, OptionsBackupAndRestoreKeepTheScreenShown)
{
    const QString file = shopWithBackup();
    start();
    ASSERT_TRUE(DatabaseVerified);
    const auto shownText = [] { return shownBy(fmAMain->CurrentForm()).texts.join(u'\n'); };
    const struct
    {
        const char *action;
        int page; // of the tabbed screens, else -1
    } cases[] = {{"eMtEmployee", -1}, {"eShiftSpec", -1}, {"eYojiMonth", 2}, {"eSumBumon", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        action(c.action)->trigger();
        QWidget *screen = fmAMain->CurrentForm();
        ASSERT_NE(screen, nullptr);
        const auto stays = [&] {
            EXPECT_EQ(fmAMain->CurrentForm(), screen);
            if (c.page == 5) {
                EXPECT_EQ(fmSmtable->activePage(), c.page);
            } else if (c.page >= 0) {
                EXPECT_EQ(fmSmYojitu->activePage(), c.page);
            }
        };
        bool optionsShown = false;
        m_modal = [&](QDialog *d) {
            auto *options = qobject_cast<TfmOption *>(d);
            EXPECT_NE(options, nullptr);
            if (!options)
                return int(QDialog::Rejected);
            optionsShown = true;
            options->FormShow();
            options->Button1Click();
            return options->result();
        };
        action("eOption")->trigger();
        EXPECT_TRUE(optionsShown);
        stays();
        m_modal = [](QDialog *d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("fmdbBackup"));
            return int(QDialog::Rejected);
        };
        action("edbBackup")->trigger();
        stays();
    }

    // The planned shifts, open on the day of the changed event, show the
    // restored one once the restore is done.
    action("eShiftSpec")->trigger();
    QWidget *planned = fmAMain->CurrentForm();
    ASSERT_TRUE(shownText().contains(QStringLiteral("あとの行事"))) << shownText().toStdString();
    m_modal = [&](QDialog *d) { return runRestoreDialog(d, file); };
    m_responder->answer(Dialogs::mrYes); // replace the database with the backup
    fmAMain->edbRestoreExecute();
    m_modal = nullptr;
    ASSERT_TRUE(DatabaseVerified);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("リストアに成功しました。"));
    EXPECT_EQ(fmAMain->CurrentForm(), planned);
    EXPECT_TRUE(shownText().contains(QStringLiteral("バックアップの行事"))) << shownText().toStdString();
    EXPECT_FALSE(shownText().contains(QStringLiteral("あとの行事")));
}

// Another PC restores the server database while this one is away from the
// server (it restarted). The first statement of this PC back finds it: the
// user is told in one box (the refused save's, or one of its own after a
// read); then, without a question, pending changes go, the calendar shows
// the restored data and the next change saves.
class RestoredElsewhereTest : public OnPrivateServer<DatabaseSwitchTest>
{
protected:
    // The shop on the calendar, whose event on 2024-05-20 was changed after
    // its backup; restored from that backup by the other PC while the
    // server restarts under this one. With pending changes, every Monday is
    // made a holiday first.
    void restoredWhileAway(bool pendingChanges)
    {
        m_shop = folder(QStringLiteral("shop"));
        const QString file = folder(QStringLiteral("shop.bkp"));
        buildDatabase(m_shop, [&](DbDatabase &db) {
            run(db, QStringLiteral("INSERT INTO Calendar (Date, Memo1) VALUES (?, ?)"),
                {Day, QStringLiteral("バックアップの行事")});
            db.closeDataSets();
            db.backup(file, QStringLiteral("test"), db.tableNames(), 1);
            run(db, QStringLiteral("UPDATE Calendar SET Memo1 = 'あとの行事'"));
        });
        writeShopSettings();
        start();
        ASSERT_TRUE(DatabaseVerified);
        action("eCalendar")->trigger();
        m_calendar = dynamic_cast<TfmStCalendar *>(fmAMain->CurrentForm());
        ASSERT_TRUE(m_calendar);
        ASSERT_EQ(shownDay(Day)->Memo1, QStringLiteral("あとの行事"));
        if (pendingChanges) {
            for (QCheckBox *box : m_calendar->WeekChks)
                box->setChecked(false);
            m_calendar->WeekChks[0]->setChecked(true);
            m_calendar->SetWeekdayHolidays();
            ASSERT_TRUE(shownDay(Day)->Holiday);
        }
        ASSERT_TRUE(m_server->restart());
        OtherPc other(m_shop);
        other.locks->close();
        other.db->runAlone(
            [&] { other.db->restore(file, DbDatabase::backupInfo(file).tables, {}, ProgramTableLayout); });
    }

    const TObjCalendar *shownDay(const QDate &date)
    {
        for (int r = 1; r <= 6; ++r)
            for (int c = 0; c < 7; ++c)
                if (m_calendar->cellDate(c, r) == date)
                    return m_calendar->cellObject(c, r);
        ADD_FAILURE() << "not shown: " << date.toString(Qt::ISODate).toStdString();
        static const TObjCalendar none;
        return &none;
    }

    // Told once, the calendar shows the restored day and a change to it saves.
    void expectReloaded()
    {
        QCoreApplication::processEvents();
        const QStringList told {DbDatabase::restoredElsewhereText()};
        EXPECT_EQ(m_responder->shownTexts(), told);
        ASSERT_EQ(fmAMain->CurrentForm(), m_calendar);
        EXPECT_EQ(shownDay(Day)->Memo1, QStringLiteral("バックアップの行事"));
        EXPECT_FALSE(shownDay(Day)->Holiday) << "the changes read before the restore are still shown";

        for (QCheckBox *box : m_calendar->WeekChks)
            box->setChecked(false);
        m_calendar->WeekChks[1]->setChecked(true);
        m_calendar->SetWeekdayHolidays();
        action("ePost")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_responder->shownTexts(), told);
        const auto stored = [this](const char *date) {
            return ServerDb::detail::adminValue(
                QStringLiteral("SELECT holiday::text || coalesce(memo1, '') FROM calendar WHERE date = '%1'")
                    .arg(QLatin1String(date)),
                ServerDb::databaseFor(m_shop));
        };
        EXPECT_EQ(stored("2024-05-21"), QStringLiteral("true"));
        EXPECT_EQ(stored("2024-05-20"), QStringLiteral("falseバックアップの行事"));
    }

    static inline const QDate Day {2024, 5, 20};
    TfmStCalendar *m_calendar = nullptr;
};

TEST_F(RestoredElsewhereTest, ARefusedSaveDropsTheChangesAndTheRestoredDataIsShown)
{
    restoredWhileAway(true);
    m_responder->answer(Dialogs::mrOk);
    action("ePost")->trigger();
    expectReloaded();
}

TEST_F(RestoredElsewhereTest, AReadThatFindsItTellsOnceAndTheRestoredDataIsShown)
{
    restoredWhileAway(false);
    DbQuery read(dm1->dbDatabase1);
    read.setSqlText(QStringLiteral("SELECT COUNT(*) FROM Calendar"));
    read.open();
    EXPECT_TRUE(m_responder->shownTexts().isEmpty());
    m_responder->answer(Dialogs::mrOk);
    expectReloaded();
}

// 基本情報 is opened on the calendar read before the restore: a name typed
// cannot be taken, which the user is told, and the name the dialog showed
// comes back (the row is not read again from the restored database).
TEST_F(RestoredElsewhereTest, ANameTypedIntoBasicSettingsIsRefusedAndTheShownNameComesBack)
{
    restoredWhileAway(false);
    QString shown;
    QString after;
    m_modal = [&](QDialog *d) {
        auto *basic = dynamic_cast<TfmBasicInf *>(d);
        if (!basic)
            return int(QDialog::Rejected);
        basic->show();
        shown = basic->StoreName->text();
        QTest::keyClicks(basic->StoreName, QStringLiteral("X"));
        after = basic->StoreName->text();
        QTest::mouseClick(basic->CancelButton, Qt::LeftButton);
        return basic->result();
    };
    m_responder->answer(Dialogs::mrOk);
    action("eBasicInf")->trigger();
    m_modal = nullptr;
    EXPECT_EQ(after, shown);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {DbDatabase::restoredElsewhereText()});
}

} // namespace
