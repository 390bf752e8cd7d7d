/*
 * Converts a database of an older format in place, guarded by a backup, a journal and one
 * transaction. OKBtnClick drives the run: it recovers an interrupted one, lets CheckUpgradeSource
 * accept or refuse the database, makes the backup, converts, and then commits, rolls back or
 * restores. ConvertOldTables first reads the old settings into members, sends each existing table
 * through ConvertTable, and finishes with AlterToCurrentVersion. These steps show their own errors
 * and report failure as false, which makes OKBtnClick give up the whole conversion.
 */
#include "maintenance/udbUpdate.h"

#include "maintenance/MaintenanceSupport.h"
#include "maintenance/UpgradeJournal.h"

#include "controls/DisPanel.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <optional>

namespace {

// Both paths are made absolute and cleaned first, so "db" and "data/../db" match. An empty first
// path never matches; QDir would take it for the current folder.
bool sameFolder(const QString &a, const QString &b)
{
    return !a.isEmpty() && QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

} // namespace

TfmdbUpdate::TfmdbUpdate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbUpdate"));
    setWindowTitle(QStringLiteral("更新"));

    Dispanel1 = MakeHeadingPanel(this, QStringLiteral("旧データをバージョン４のデータフォーマットに更新します。"), 48);

    UpdateDBpath = new QLineEdit(this);
    UpdateDBpath->setObjectName(QStringLiteral("UpdateDBpath"));
    UpdateDBpath->setReadOnly(true);
    UpdateDBpath->setMinimumWidth(360);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("接続先"), this));
    pathRow->addWidget(UpdateDBpath, 1);

    OKBtn = new QPushButton(QStringLiteral("実行"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    LayOutTaskDialog(this, Dispanel1, pathRow, OKBtn, Button3);
    // The heading is one line.
    setMinimumWidth(QFontMetrics(Dispanel1->TextFont()).horizontalAdvance(Dispanel1->Text()) + 80);

    // Bound to the connection that exists when the dialog is made. It has no table name yet:
    // ConvertOldTables points it at one old table after another.
    tbUpdateTable = new DbTable(dm1 ? dm1->dbDatabase1 : nullptr, QString(), this);
    tbUpdateTable->setObjectName(QStringLiteral("tbUpdateTable"));

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

TfmdbUpdate::~TfmdbUpdate() = default;

void TfmdbUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog appears; the flag keeps FormShow to the first.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfmdbUpdate::FormShow()
{
    UpdateDBpath->setText(ConnectedDatabaseFolder());
}

// Throws unless the connection is open, so callers can use the reference without testing it.
DbDatabase &TfmdbUpdate::database() const
{
    if (!dm1 || !dm1->dbDatabase1 || !dm1->dbDatabase1->isConnected())
        throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
    return *dm1->dbDatabase1;
}

namespace {

// The old table versions whose conversions are built.
bool majorVersionConverted(int major)
{
    // Versions 2, 3 and 4 pass; a table of version 1 or 5 makes CheckUpgradeSource refuse the
    // whole database.
    return major >= 2 && major <= 4;
}

} // namespace

bool TfmdbUpdate::CheckUpgradeSource()
{
    const bool read = ReadDatabaseHeader();
    // These paths are thrown away. The call with an empty folder only tests whether backup paths
    // can be had for this version; OKBtnClick builds the real ones later.
    TBackupPaths paths;
    if (!read || DatabaseHeader.dbName != QLatin1String("Zavurad")
        || !GetUpgradeBackupPaths(QString(), DatabaseHeader.Version, paths)) {
        Dialogs::messageDlg(QStringLiteral("認識できないデータです。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    // The sample carries no mark of its own: it is known by its folder (a
    // database on a server never is the sample).
    if (!database().isRemote()
        && (sameFolder(ConnectedDatabaseFolder(), GetSampleDatabaseDir())
            || (dm1 && dm1->dbDatabase1 && sameFolder(dm1->dbDatabase1->directory(), GetSampleDatabaseDir())))) {
        Dialogs::messageDlg(
            QStringLiteral("サンプルデータは更新対象外です。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    // Refused before anything is written rather than converted by halves.
    bool converted = true;
    try {
        QStringList list;
        ListOldTableNames(list);
        DbDatabase &db = database();
        for (const QString &line : std::as_const(list)) {
            const QString table = splitTableListLine(line).tableName;
            // ConvertTable sends these tables to steps that drop them, so their version does not
            // matter here.
            static const QStringList droppedAlways = {QStringLiteral("Post"), QStringLiteral("ZipPost"),
                QStringLiteral("ZipDic"), QStringLiteral("TimeNumb"), QStringLiteral("Tablelst")};
            if (converted && db.tableExists(table) && !droppedAlways.contains(table)
                && !majorVersionConverted(db.userMajorVersion(table)))
                converted = false;
        }
    } catch (const std::exception &e) {
        // The error has been shown with its own reason, so the message about versions below is
        // skipped.
        ShowDatabaseError(e);
        return false;
    }
    if (!converted) {
        Dialogs::messageDlg(QStringLiteral("変換できないバージョンのテーブルがあります。\n"
                                           "データは変更されていません。"),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    return true;
}

void TfmdbUpdate::OKBtnClick()
{
    // Whatever happens the dialog closes with OK: the main window connects
    // again and looks at what the database now holds.
    auto closeWithOk = qScopeGuard([this] { done(QDialog::Accepted); });
    // A run of this database that did not end is put right first.
    RecoverInterruptedUpgrade();
    // Leaving here still closes the dialog with OK, through the guard above.
    if (!CheckUpgradeSource())
        return;
    TBackupPaths paths;
    // The result is not tested, because CheckUpgradeSource has already had paths for this header
    // version. That check must therefore come first.
    GetUpgradeBackupPaths(GetProgramDataFolder() + QLatin1Char('/'), DatabaseHeader.Version, paths);
    hide();

    // Emptied so that the closing warning names rows of this run only.
    SkippedScheduleRows.clear();
    QStringList tables;
    UpgradeJournal journal;
    // No table is converted unless backedUp is true. The flag ok ends up true only when the
    // conversion and the commit both succeeded.
    bool backedUp = false;
    bool ok = false;
    // The conversion is one transaction: a failure, or a crash, leaves the
    // database as it was. Only when SQLite ended the transaction itself part
    // way (a full disk, an I/O error) may the tables be mixed; the safety
    // backup puts them back then.
    bool whole = true;
    try {
        // Every table is rewritten, or put back from the safety backup:
        // never under another PC's feet, whose screens would still show the
        // old rows and whose next save would land on the new tables.
        DbDatabase &db = database();
        db.runAlone([&] {
            {
                TaskProgressWindow progress(QStringLiteral("バックアップファイル作成中"));
                db.closeDataSets();
                // Taken before the conversion makes or drops tables: the same names go into the
                // backup and are asked for again by the restore.
                tables = db.tableNames();
                try {
                    MakeOwnerOnlyPath(GetProgramDataFolder());
                    db.backup(paths.FullPath, paths.Description, tables, 0,
                        [&progress](int percent) { progress.setGauge1(percent); });
                    journal.begin(paths.FullPath, db);
                    // Set last, so a failure of either the backup or the journal leaves it false.
                    // The conversion is then skipped, and since whole is still true, nothing is
                    // restored.
                    backedUp = true;
                } catch (const std::exception &e) {
                    ShowDatabaseError(e);
                }
                if (backedUp) {
                    db.startTransaction();
                    // Rolls back on every way out that leaves the transaction open, such as a
                    // failed step, a failed commit or an exception. After a commit it finds no
                    // transaction and does nothing. Errors are swallowed because an exception
                    // leaving a destructor would end the program.
                    auto endTransaction = qScopeGuard([&db] {
                        try {
                            if (db.inTransaction())
                                db.rollback();
                        } catch (...) {
                        }
                    });
                    ok = CreateMissingTables() && ConvertOldTables();
                    // Must be read before the commit, since afterwards no transaction is open even
                    // when all went well. False here means that the transaction ended during the
                    // conversion.
                    whole = db.inTransaction();
                    if (tbUpdateTable->isActive())
                        tbUpdateTable->close();
                    if (ok && whole) {
                        try {
                            db.commit();
                        } catch (const std::exception &e) {
                            ShowDatabaseError(e);
                            ok = false;
                        }
                    }
                    // Steps that all reported success still count as failed if the transaction was
                    // lost on the way.
                    ok = ok && whole;
                }
            }
            // Stands after the block, so the rollback guard has run and the first progress window
            // is gone, but still inside runAlone. The flag can only be false once a backup was
            // made, so there is a file to restore from.
            if (!whole) {
                TaskProgressWindow restoring(QStringLiteral("復元中"));
                db.closeDataSets();
                db.restore(paths.FullPath, tables, [&restoring](int percent) { restoring.setGauge1(percent); });
            }
        });
        if (ok) {
            // Ended only after the commit or, on the failure path, after the rollback or restore.
            // If the restore throws, neither finish() is reached and the journal is not marked as
            // ended.
            journal.finish();
            QString text = QStringLiteral("バージョン４のデータに更新完了しました。");
            Dialogs::messageDlg(text, Dialogs::MsgType::Information, Dialogs::mbOK);
            if (!SkippedScheduleRows.isEmpty())
                Dialogs::messageDlg(QStringLiteral("次の予定シフトは変換できなかったため、取り込んでいません。\n")
                        + SkippedScheduleRows.join(QLatin1Char('\n')),
                    Dialogs::MsgType::Warning, Dialogs::mbOK);
            return;
        }
        journal.finish();
        Dialogs::messageDlg(QStringLiteral("更新処理に失敗しました。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Brings the settings of three old layouts of BasicInf into one set of members. A missing table or
// another version is no error: the members keep their values and the result is true. Read errors
// leave as exceptions, which ConvertOldTables catches.
bool TfmdbUpdate::ReadOldSettings()
{
    DbDatabase &db = database();
    if (!db.tableExists(QStringLiteral("BasicInf")))
        return true;
    const int major = db.userMajorVersion(QStringLiteral("BasicInf"));
    DbTable old(&db, QStringLiteral("BasicInf"));
    old.open();
    auto integer = [&old](const char *name) { return old.fieldByName(QString::fromLatin1(name))->asInteger(); };
    switch (major) {
    case 2:
        Slots15 = 0;
        OldStartTime = integer("StartTime");
        OldClosingMonth = integer("KMonth");
        OldClosingMode = integer("KRound4");
        OldClosingDay = integer("KSimebi");
        break;
    case 3:
        // Version 3 stores this value in the table; for versions 2 and 4 it is fixed at 0 and 1.
        Slots15 = integer("Flg15");
        OldStartTime = integer("StartTime");
        OldReversal = old.fieldByName(QStringLiteral("Reversal"))->asBoolean();
        OldBackColor = integer("ShBackColor");
        OldClosingMonth = integer("KMonth");
        OldClosingMode = integer("KRound4");
        OldClosingDay = integer("KSimebi");
        break;
    case 4:
        Slots15 = 1;
        OldStartTime = integer("StartTime");
        OldReversal = false;
        OldBackColor = 16777215;
        // The same three closing values that versions 2 and 3 keep in KMonth, KRound4 and KSimebi,
        // under their version 4 names.
        OldClosingMonth = integer("SimeMonth");
        OldClosingMode = integer("SimeMode");
        OldClosingDay = integer("SimeDate");
        break;
    default:
        break;
    }
    old.close();
    return true;
}

// The result turns true only once a table has been converted, so a database with none of the
// listed tables counts as failed. The first step that fails ends the loop, and OKBtnClick then
// rolls everything back.
bool TfmdbUpdate::ConvertOldTables()
{
    bool result = false;
    QStringList list;
    ListOldTableNames(list);
    TaskProgressWindow progress(QStringLiteral("既存テーブルの更新中"), true);
    // Lends a local object to the conversion steps. The guard is declared after it and so runs
    // first, which clears the pointer before the window is destroyed.
    m_progress = &progress;
    auto done = qScopeGuard([this] { m_progress = nullptr; });
    try {
        progress.setGauge1(0, int(list.size()));
        // Has to come before the loop, while BasicInf still has its old layout and version.
        ReadOldSettings();
        for (int i = 0; i < list.size(); ++i) {
            const TableListEntry entry = splitTableListLine(list.at(i));
            if (tbUpdateTable->isActive())
                tbUpdateTable->close();
            tbUpdateTable->setTableName(entry.tableName);
            progress.setLabel3(entry.caption);
            // A missing table is passed over and leaves the result as it was.
            if (!tbUpdateTable->exists())
                continue;
            // Read before the conversion, because ConvertTable and its steps go by the version the
            // table had.
            OldMajorVersion = int16_t(tbUpdateTable->userMajorVersion());
            OldMinorVersion = int16_t(tbUpdateTable->userMinorVersion());
            if (!ConvertTable(entry.tableName)) {
                result = false;
                break;
            }
            result = true;
            progress.setGauge1(i + 1);
        }
        // OKBtnClick closes the table as well, for the case where an exception skipped this.
        if (tbUpdateTable->isActive())
            tbUpdateTable->close();
        // Comes after the loop because it takes up only tables that are at major version 4 by
        // then.
        if (result)
            result = AlterToCurrentVersion();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        result = false;
    }
    return result;
}

// Picks the step by the lower-cased name, so the spelling in the list may differ in case. False
// stops the whole upgrade.
bool TfmdbUpdate::ConvertTable(const QString &tableName)
{
    const QString n = tableName.toLower();
    // Three names lead to the same step, so it can be called more than once in a run.
    if (n == QLatin1String("post") || n == QLatin1String("zippost") || n == QLatin1String("zipdic"))
        return DropZipTables();
    if (n == QLatin1String("onespost"))
        return ConvertOnespost();
    if (n == QLatin1String("basicinf"))
        return ConvertBasicInf();
    if (n == QLatin1String("empclass"))
        return ConvertEmpClass();
    if (n == QLatin1String("section"))
        return ConvertSection();
    if (n == QLatin1String("affiliat"))
        return ConvertAffiliat();
    if (n == QLatin1String("workpost"))
        return ConvertWorkPost();
    if (n == QLatin1String("note"))
        return ConvertNote();
    if (n == QLatin1String("pattern"))
        return ConvertPattern();
    if (n == QLatin1String("timenumb"))
        return DropTimeNumb();
    if (n == QLatin1String("employee"))
        return ConvertEmployee();
    if (n == QLatin1String("paysalary") || n == QLatin1String("paysalar"))
        return ConvertPaySalary();
    if (n == QLatin1String("calensch"))
        return ConvertCalenSch();
    if (n == QLatin1String("timecard"))
        return DropTimeCard();
    // Only a version 3 table is converted; with any other version it is left as it is and counts
    // as done.
    if (n == QLatin1String("shifthop"))
        return OldMajorVersion == 3 ? ConvertShiftHop() : true;
    if (n == QLatin1String("shifttmp"))
        return ConvertShiftTmp();
    if (n == QLatin1String("tablelst"))
        return DropTablelst();
    if (n == QLatin1String("shiftsch"))
        return ConvertShiftSch();
    if (n == QLatin1String("schemast"))
        return DropScheMast();
    // A listed table without a step of its own is not a failure; false here would undo the whole
    // upgrade.
    return true;
}

// All lines form one script, run by a single execSql(). It opens no transaction and catches
// nothing, so errors reach the caller.
void TfmdbUpdate::RunScript(const QStringList &lines)
{
    DbQuery script(&database());
    for (const QString &line : lines)
        script.add(line);
    script.execSql();
}

// Works through the current table list, not the old one, and brings each version 4 table to its
// schema definition with fresh indexes. Tables that are missing, have another major version or are
// not in the schema are skipped without failing.
bool TfmdbUpdate::AlterToCurrentVersion()
{
    QStringList list;
    ListTables(list);
    TaskProgressWindow progress(QStringLiteral("既存テーブルの更新中"), true);
    try {
        DbDatabase &db = database();
        progress.setGauge1(0, int(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const TableListEntry entry = splitTableListLine(list.at(i));
            progress.setLabel3(entry.caption);
            progress.setGauge1(i + 1);
            if (!db.tableExists(entry.tableName) || db.userMajorVersion(entry.tableName) != 4)
                continue;
            const SchemaTable *table = schemaTableByName(entry.tableName);
            if (!table)
                continue;
            DbTableDef def = SchemaTableDefinition(*table);
            def.userMajorVersion = 4;
            def.userMinorVersion = 1;
            // Part of the run's own transaction when it has one.
            std::optional<DbTransaction> transaction;
            // During an upgrade the optional stays empty, so nothing is committed here and a later
            // failure can still undo every table. Called outside a transaction, each table commits
            // by itself, and those already done stay changed.
            if (!db.inTransaction())
                transaction.emplace(db);
            db.alterTable(def);
            for (const DbIndexDef &index : def.indexes) {
                // Dropped first, so an index that has the same name but an old definition is
                // replaced.
                db.dropIndex(entry.tableName, index.name, true);
                db.createIndex(entry.tableName, index, true);
            }
            if (entry.tableName == QLatin1String("BasicInf")) {
                DbQuery stamp(&db);
                stamp.add(QStringLiteral("UPDATE BasicInf "));
                // The column name is quoted because SQL would otherwise read it as the keyword
                // UPDATE, whatever its case.
                stamp.add(QStringLiteral("SET \"UpDate\" = :UpDate"));
                stamp.paramByName(QStringLiteral("UpDate")).setValue(Clock::today());
                stamp.execSql();
            }
            if (transaction)
                transaction->commit();
        }
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}
