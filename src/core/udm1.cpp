/*
 * Builds the session, the database on it and the table components the screens share, then ties two
 * of those tables to the rest of the program by their state changes. The settings table refreshes
 * or closes the BasicInf source, and the lock table decides which edit and print actions the shell
 * enables. Backup progress and remote logins reach the user through optional shell hooks. The
 * tables are created closed, and the destructor closes whatever is still open, tables first.
 */
#include "core/udm1.h"

#include "core/BasicInfSource.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "core/ShellHooks.h"
#include "core/WorkBandNotice.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QThread>

// The constructor does not set this; the destructor clears it.
Tdm1 *dm1 = nullptr;

Tdm1::Tdm1(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm1"));
    dbSession1 = new DbSession(QString::fromLatin1(SessionName), this);
    dbSession1->setObjectName(QStringLiteral("dbSession1"));
    DbRemoteSettings remote;
    remote.address = QStringLiteral("127.0.0.1");
    dbSession1->setRemoteSettings(remote);
    dbSession1->setRemoteLoginHandler(
        [this](QString &user, QString &password) { return dbSession1RemoteLogin(dbSession1, user, password); });

    // The order is fixed: the database takes the session, and makeTable hands the database to each
    // table.
    dbDatabase1 = new DbDatabase(dbSession1, QString::fromLatin1(DatabaseName), this);
    dbDatabase1->setObjectName(QStringLiteral("dbDatabase1"));

    tbTables = makeTable(QStringLiteral("tbTables"), QStringLiteral("Tablelist"));
    tbBasicInf = makeTable(QStringLiteral("tbBasicInf"), QStringLiteral("BasicInf"));
    tbEmpClass = makeTable(QStringLiteral("tbEmpClass"), QStringLiteral("clsWorker"));
    tbSection = makeTable(QStringLiteral("tbSection"), QStringLiteral("clsSection"));
    tbBelong = makeTable(QStringLiteral("tbBelong"), QStringLiteral("clsBelong"));
    tbWorkPost = makeTable(QStringLiteral("tbWorkPost"), QStringLiteral("clsWorkplace"));
    tbNote = makeTable(QStringLiteral("tbNote"), QStringLiteral("clsNotes"));
    tbPattern = makeTable(QStringLiteral("tbPattern"), QStringLiteral("clsPattern"));
    tbNumArnge = makeTable(QStringLiteral("tbNumArnge"), QStringLiteral("clsNumArnge"));
    tbEtcColor = makeTable(QStringLiteral("tbEtcColor"), QStringLiteral("clsEtcColor"));
    tbEmployee = makeTable(QStringLiteral("tbEmployee"), QStringLiteral("Employee1"));
    tbCalendar = makeTable(QStringLiteral("tbCalendar"), QStringLiteral("Calendar"));
    tbSftHope = makeTable(QStringLiteral("tbSftHope"), QStringLiteral("scheHope"));
    tbSftSpec = makeTable(QStringLiteral("tbSftSpec"), QStringLiteral("scheSpec"));
    tbSftTmp = makeTable(QStringLiteral("tbSftTmp"), QStringLiteral("schePaste"));
    tbTimeCard = makeTable(QStringLiteral("tbTimeCard"), QStringLiteral("scheCard"));
    tbSpecNinji = makeTable(QStringLiteral("tbSpecNinji"), QStringLiteral("scheNinji"));

    // Every column of each table is reachable through its component: several
    // screens read columns beyond the ones they list (the actual times and
    // the time grid of scheSpec, for one).
    tbWorkPost->setFilter(QStringLiteral("Name<>null"));
    tbEmployee->setFilter(QStringLiteral("RetiCls <> '退職'"));
    tbSftSpec->setIndexFieldNames(QStringLiteral("Date;Code"));
    tbSpecNinji->setIndexFieldNames(QStringLiteral("Dates;Section;AType"));

    for (DbTable *t : {tbSftHope, tbSftSpec}) {
        // A row whose Shift is "A" gets vColor1 from the tbPattern row whose Name is "A". The
        // colour is looked up and not stored with the shift, so renaming a pattern breaks the
        // match for rows holding the old name.
        t->addLookupField(QStringLiteral("vColor1"), DbFieldType::Integer, QStringLiteral("Shift"), tbPattern,
                          QStringLiteral("Name"), QStringLiteral("Color1"));
        t->addLookupField(QStringLiteral("vColor2"), DbFieldType::Integer, QStringLiteral("Shift"), tbPattern,
                          QStringLiteral("Name"), QStringLiteral("Color2"));
    }
    // Both key parts must match, so the vacation comes from the time card of the same employee on
    // the same day.
    tbSftSpec->addLookupField(QStringLiteral("vVacation"), DbFieldType::VarChar, QStringLiteral("Date;Code"),
                              tbTimeCard, QStringLiteral("Date;Code"), QStringLiteral("Vacation"));

    // The routines that read a few settings straight from the open table get
    // them through the BasicInf source, which follows this component.
    connect(tbBasicInf, &DbDataSet::stateChanged, this, [this](DbState state) { syncBasicInfSource(state); });

    // The lock row's state is the main window's sign of pending edits.
    connect(tbTables, &DbDataSet::stateChanged, this, [this](DbState) { dsTablesStateChange(tbTables); });
}

Tdm1::~Tdm1()
{
    // Close the tables before the database and the session go.
    for (DbTable *t : sharedTables()) {
        // One try per table, so that a failure in one does not keep the others from being closed.
        try {
            if (t->isActive()) {
                // An edit still pending at this point is dropped, not posted.
                if (t->state() == DbState::Edit || t->state() == DbState::Insert)
                    t->cancel();
                // The state connections made in the constructor are still alive here, so a state
                // change can call syncBasicInfSource or dsTablesStateChange. The shell's
                // applyEditState hook must therefore be callable or empty by now.
                t->close();
            }
        } catch (...) {
            // Nothing can be reported while the program ends.
        }
    }
    try {
        dbDatabase1->close();
        dbSession1->close();
    } catch (...) {
    }
    // Another module may have been put in the global meanwhile; only a pointer to this one is
    // cleared.
    if (dm1 == this)
        dm1 = nullptr;
}

// Edit and Insert match no branch, so readers keep the last loaded settings while a change is
// pending. Going from Browse to Edit and back to Browse reads the row once more, on the return.
void Tdm1::syncBasicInfSource(DbState state)
{
    // Settings loaded anew may still have an empty band: say so again.
    if (state == DbState::Browse || state == DbState::Inactive)
        ForgetWorkBandNotes();
    if (state == DbState::Browse) {
        try {
            TBasicInf row;
            readBasicInfRow(*tbBasicInf, row);
            BasicInfSource::open(row);
        } catch (...) {
            // A table without its row reads as closed.
            BasicInfSource::close();
        }
    } else if (state == DbState::Inactive) {
        BasicInfSource::close();
    }
}

// Only creates the component; opening it is left to the caller. The module is passed as owner.
DbTable *Tdm1::makeTable(const QString &objectName, const QString &tableName)
{
    auto *t = new DbTable(dbDatabase1, tableName, this);
    t->setObjectName(objectName);
    return t;
}

QList<DbTable *> Tdm1::sharedTables() const
{
    // tbPattern and tbTimeCard stand before tbSftHope and tbSftSpec, which look values up in them.
    // The destructor walks this same list, so a new shared table has to be added here to be closed
    // there.
    return {tbTables,   tbBasicInf, tbEmpClass, tbSection, tbBelong,   tbWorkPost, tbNote,   tbPattern,   tbNumArnge,
            tbEtcColor, tbEmployee, tbCalendar, tbTimeCard, tbSftHope, tbSftSpec,  tbSftTmp, tbSpecNinji};
}

void Tdm1::dsTablesStateChange(QObject *)
{
    // A fresh view on each call: whatever a branch leaves unset goes to the shell with the default
    // of EditStateView, which is how the edit mark is taken back after a post or cancel.
    ShellHooks::EditStateView view;
    const DbState state = tbTables->state();
    if (state == DbState::Inactive) {
        view.printEnabled = false;
    } else if (state == DbState::Edit || state == DbState::Insert) {
        view.panel5 = QStringLiteral("編集");
        view.postCancelEnabled = true;
        view.printEnabled = false;
    } else {
        view.printEnabled = true;
    }
    if (ShellHooks::applyEditState)
        ShellHooks::applyEditState(view);
}

void Tdm1::dbDatabase1BackupProgress(QObject *, int percentDone)
{
    if (ShellHooks::progressWindow.setPosition)
        ShellHooks::progressWindow.setPosition(percentDone);
    // This blocks the calling thread on each report: 100 reports add at least one second to the
    // backup or restore.
    QThread::msleep(10);
}

void Tdm1::dbDatabase1RestoreProgress(QObject *sender, int percentDone)
{
    dbDatabase1BackupProgress(sender, percentDone);
}

bool Tdm1::dbSession1RemoteLogin(QObject *, QString &userName, QString &password)
{
    // The dialog works on copies, so a cancelled login leaves the caller's user and password as
    // they were.
    QString user = userName;
    QString pass = password;
    // With no hook set, the login is refused just as on cancel. Only the flag is reset;
    // RemoteLoginUser and RemoteLoginPassword keep their earlier values, so check RemoteLoginGiven
    // before using them.
    if (!ShellHooks::askRemoteLogin || !ShellHooks::askRemoteLogin(user, pass)) {
        RemoteLoginGiven = false;
        return false;
    }
    // Both are cut to 64 characters, and the session receives the cut values too: of a
    // 70-character name the last 6 are lost in both places.
    RemoteLoginUser = user.left(64);
    RemoteLoginPassword = pass.left(64);
    RemoteLoginGiven = true;
    userName = RemoteLoginUser;
    password = RemoteLoginPassword;
    return true;
}
