/*
 * Lets the user choose a local database folder or a database on a server, and writes the choice
 * into the session and history of the caller. ResetConnectionChoice puts the dialog into its local
 * starting state. Each radio button sets the session type, configures the session, refills the box
 * and has the OK button brought up to date. The session type thus changes with the click, while
 * the database name and the history are stored when the dialog is accepted. The last function
 * registers how the open and new dialogs are created.
 */
#include "maintenance/udbConnect.h"

#include "maintenance/udbNew.h"
#include "maintenance/udbOpen.h"

#include "controls/DisPanel.h"
#include "controls/plFileDialog.h"
#include "core/ErrorReporter.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/db/DbSession.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Both pointers are kept and used without a null check. They must be valid and belong to something
// that outlives the dialog.
TdbConnectDialog::TdbConnectDialog(QWidget *parent, TSessionInfo *session, QStringList *history)
    : QDialog(parent), m_session(session), m_history(history)
{
    Dispanel1 = new TDispanel(this);
    Dispanel1->setObjectName(QStringLiteral("Dispanel1"));
    Dispanel1->setMinimumHeight(64);
    const TColor border = IniSettings ? TColor(IniSettings->readInteger(QStringLiteral("Display"),
                                                                        QStringLiteral("BorderColor"), 12632256))
                                      : TColor(12632256);
    Dispanel1->setColor(border);

    SessionPanel = new QWidget(this);
    SessionPanel->setObjectName(QStringLiteral("SessionPanel"));
    LocalRadioButton = new QRadioButton(QStringLiteral("ローカル（シングル/マルチ）"), SessionPanel);
    LocalRadioButton->setObjectName(QStringLiteral("LocalRadioButton"));
    // Set before the signals are connected, so building the dialog neither configures nor opens a
    // session.
    LocalRadioButton->setChecked(true);
    RemoteRadioButton = new QRadioButton(QStringLiteral("リモート（クライアント/サーバ）"), SessionPanel);
    RemoteRadioButton->setObjectName(QStringLiteral("RemoteRadioButton"));
    auto *sessionRow = new QHBoxLayout(SessionPanel);
    sessionRow->addWidget(LocalRadioButton);
    sessionRow->addWidget(RemoteRadioButton);
    // Stays hidden until ResetConnectionChoice finds a server in the settings.
    SessionPanel->hide();

    Label1 = new QLabel(QStringLiteral("データベース"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    AvailableDatabasesComboBox = new QComboBox(this);
    AvailableDatabasesComboBox->setObjectName(QStringLiteral("AvailableDatabasesComboBox"));
    AvailableDatabasesComboBox->setEditable(true);
    // Without this, Qt would complete a typed path to an entry of the list, and a different folder
    // could be taken.
    AvailableDatabasesComboBox->setCompleter(nullptr);
    // Enter must not add the typed text to the list; PushComboHistory does that once the dialog is
    // accepted.
    AvailableDatabasesComboBox->setInsertPolicy(QComboBox::NoInsert);
    AvailableDatabasesComboBox->setMaxVisibleItems(10);
    AvailableDatabasesComboBox->setMinimumWidth(360);
    SelectButton = new QPushButton(QStringLiteral("参照"), this);
    SelectButton->setObjectName(QStringLiteral("SelectButton"));

    plBrowseFolder1 = new TplBrowseFolder(this);
    plBrowseFolder1->setObjectName(QStringLiteral("plBrowseFolder1"));
    plBrowseFolder1->setRootSpecialDir(sfDesktop);
    plBrowseFolder1->setOptions({bifReturnOnlyFSDirs, bifNewDialogStyle});
    plBrowseFolder1->setFormWidth(500);
    plBrowseFolder1->setFormHeight(400);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Dispanel1);
    layout->addWidget(SessionPanel);
    layout->addWidget(Label1);
    auto *row = new QHBoxLayout;
    row->addWidget(AvailableDatabasesComboBox, 1);
    row->addWidget(SelectButton);
    layout->addLayout(row);

    connect(LocalRadioButton, &QRadioButton::clicked, this, [this] { LocalRadioButtonClick(); });
    connect(RemoteRadioButton, &QRadioButton::clicked, this, [this] { RemoteRadioButtonClick(); });
    connect(AvailableDatabasesComboBox, &QComboBox::editTextChanged, this,
            [this] { AvailableDatabasesComboBoxChange(); });
    // A box that is not editable sends no editTextChanged, so the server list needs this signal.
    // The test keeps an editable box from handling one change twice.
    connect(AvailableDatabasesComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!AvailableDatabasesComboBox->isEditable())
            AvailableDatabasesComboBoxChange();
    });
    connect(SelectButton, &QPushButton::clicked, this, [this] { SelectButtonClick(); });
}

void TdbConnectDialog::addButtons(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    // The cast relies on the constructor having installed a QVBoxLayout; another layout type there
    // would break it.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    ok->setDefault(true);
    // accept ends in done, which stores the choice, so the button needs no storing of its own.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdbConnectDialog::ServerConfigured()
{
    // Either key is enough to offer the server. Without settings the answer is false and the
    // dialog stays local.
    const QString section = QStringLiteral("Session Info");
    return IniSettings
        && (IniSettings->valueExists(section, QStringLiteral("RemoteHost"))
            || IniSettings->valueExists(section, QStringLiteral("RemoteAddress")));
}

void TdbConnectDialog::ResetConnectionChoice()
{
    SessionPanel->setVisible(ServerConfigured());
    m_session->SessionType = 0;
    LocalRadioButton->setEnabled(true);
    RemoteRadioButton->setEnabled(true);
    AvailableDatabasesComboBox->setEnabled(true);
    // setChecked does not emit clicked, so it does not start the local set-up by itself.
    if (!LocalRadioButton->isChecked())
        LocalRadioButton->setChecked(true);
    // Either way the local set-up runs exactly once.
    LocalRadioButtonClick();
}

QString TdbConnectDialog::chosenDatabase() const
{
    return AvailableDatabasesComboBox->currentText();
}

bool TdbConnectDialog::remoteChosen() const
{
    return RemoteRadioButton->isChecked();
}

void TdbConnectDialog::LocalRadioButtonClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Label1->setText(QStringLiteral("ローカルデータベース"));
        SelectButton->setVisible(true);
        // The server mode switched editing off. Switching it on again gives the box a new line
        // edit with a default completer, which is why the completer is removed a second time.
        AvailableDatabasesComboBox->setEditable(true);
        AvailableDatabasesComboBox->setCompleter(nullptr);
        // Must be set before ConfigureSession, which receives the session with this type.
        m_session->SessionType = 0;
        ConfigureSession(*m_session);
        // Lets the new label and button state be painted before opening the session, which may
        // block for a while.
        QApplication::processEvents();
        if (dm1)
            dm1->dbSession1->open();
        // If opening throws, this is skipped and the list keeps its former entries.
        FillDatabaseList();
        afterFill();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    QApplication::restoreOverrideCursor();
}

void TdbConnectDialog::RemoteRadioButtonClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QComboBox *combo = AvailableDatabasesComboBox;
    try {
        Label1->setText(QStringLiteral("リモートデータベース"));
        SelectButton->setVisible(false);
        {
            // Only the server's own databases can be chosen.
            const QSignalBlocker block(combo);
            // Clearing while signals are blocked keeps the change handler from running on a
            // half-built list. The block ends before the server is asked.
            combo->clear();
            combo->setEditable(false);
        }
        m_session->SessionType = 1;
        ConfigureSession(*m_session);
        QApplication::processEvents();
        QStringList names;
        if (dm1) {
            // The databases the user may connect to; asks for the login when
            // the settings give none.
            names = dm1->dbSession1->remoteDatabaseNames();
        }
        {
            const QSignalBlocker block(combo);
            combo->addItems(names);
            // With the server holding A and B, a setting of B selects 1 and an empty setting
            // selects 0. A setting of C gives -1: nothing is selected, and the empty text keeps OK
            // disabled.
            int index = names.indexOf(m_session->RemoteDatabase);
            if (index < 0 && m_session->RemoteDatabase.isEmpty() && !names.isEmpty())
                index = 0;
            combo->setCurrentIndex(index);
        }
        // The session works on one database: it is activated here for the
        // one the settings name, else by the connection after OK. One the
        // server does not have (or does not admit) is said so, and never
        // replaced by another behind the user's back.
        if (dm1 && !m_session->RemoteDatabase.isEmpty())
            dm1->dbSession1->open();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Called by hand because the signals were blocked. It stands after the handler, so the OK
    // button also matches the box when the server could not be reached.
    AvailableDatabasesComboBoxChange();
    QApplication::restoreOverrideCursor();
}

bool TdbConnectDialog::remoteComboChange()
{
    // False tells the caller that local mode is on and its own check of the text applies; true
    // means the OK button has been dealt with here.
    if (!RemoteRadioButton->isChecked())
        return false;
    okButton()->setEnabled(!AvailableDatabasesComboBox->currentText().isEmpty());
    return true;
}

void TdbConnectDialog::FillDatabaseList()
{
    QComboBox *combo = AvailableDatabasesComboBox;
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(*m_history);
    // Unlike the server list, an unknown name falls back to the newest entry. With the history /a,
    // /b the setting /b selects 1 and /c selects 0; an empty history gives -1.
    int index = m_history->indexOf(m_session->LocalDatabase);
    if (index < 0 && !m_history->isEmpty())
        index = 0;
    combo->setCurrentIndex(index);
    // With nothing selected, text typed earlier could remain in the line edit, so it is emptied.
    if (index < 0)
        combo->setEditText(QString());
    // The signals are still blocked here, so the handler is called directly, once for the finished
    // list.
    AvailableDatabasesComboBoxChange();
}

void TdbConnectDialog::PushComboHistory(QComboBox *combo)
{
    // Taken before anything is removed, because removing the current entry changes the current
    // text.
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    // Moves the name to the front instead of listing it twice: A, B, C with B chosen becomes B, A,
    // C.
    const int existing = combo->findText(text, Qt::MatchExactly);
    if (existing >= 0)
        combo->removeItem(existing);
    combo->insertItem(0, text);
    // Drops the oldest entries from the end, so the name just inserted at the front stays.
    while (combo->count() > DatabaseHistoryLength)
        combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
}

void TdbConnectDialog::StoreConnectionChoice()
{
    if (RemoteRadioButton->isChecked()) {
        // A server database is no folder: the history is left alone.
        m_session->SessionType = 1;
        m_session->RemoteDatabase =
            Codec::cutCp932(AvailableDatabasesComboBox->currentText(), TSessionInfo::PathCapacity);
        return;
    }
    m_session->SessionType = 0;
    // The folder name is kept whole: a cut name would be another folder (the
    // connection refuses one that is too long, with a message).
    m_session->LocalDatabase = AvailableDatabasesComboBox->currentText();
    // The box is put in order first and then copied, so the history gets the chosen folder in
    // front and keeps the length limit.
    PushComboHistory(AvailableDatabasesComboBox);
    QStringList items;
    for (int i = 0; i < AvailableDatabasesComboBox->count(); ++i)
        items << AvailableDatabasesComboBox->itemText(i);
    *m_history = items;
}

void TdbConnectDialog::done(int result)
{
    // Accepting and rejecting both pass through here, and rejecting stores nothing. Storing comes
    // before the base call, so the session and history are complete when the dialog finishes.
    if (result == QDialog::Accepted)
        StoreConnectionChoice();
    QDialog::done(result);
}

void registerConnectionDialogs()
{
    MaintenanceScreenFactories &f = maintenanceScreens();
    f.createOpenDialog = [](QWidget *owner, TSessionInfo *session, QStringList *history) -> TConnectionDialogService * {
        // The new dialog is also kept in the global fmdbOpen, which points to the one created
        // last. The dialog for a new database is handed to its caller alone.
        auto *d = new TfmdbOpen(owner, session, history);
        fmdbOpen = d;
        return d;
    };
    f.createNewDialog = [](QWidget *parent, TSessionInfo *session, QStringList *history) -> TConnectionDialogService * {
        return new TfmdbNew(parent, session, history);
    };
}
