#include "maintenance/udbOpen.h"

#include "controls/DisPanel.h"
#include "controls/plFileDialog.h"
#include "core/SessionSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

TfmdbOpen::TfmdbOpen(QWidget *parent, TSessionInfo *session, QStringList *history)
    : TdbConnectDialog(parent, session, history)
{
    setObjectName(QStringLiteral("fmdbOpen"));
    setWindowTitle(QStringLiteral("接続先"));
    Dispanel1->setText(QStringLiteral("データベースを選択し接続ボタンを押します。"));
    btn_Connect = new QPushButton(QStringLiteral("接続"), this);
    btn_Connect->setObjectName(QStringLiteral("btn_Connect"));
    Button1 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    addButtons(btn_Connect, Button1);
    AvailableDatabasesComboBox->setEditText(SampleDatabaseMarker);
}

TfmdbOpen::~TfmdbOpen()
{
    if (fmdbOpen == this)
        fmdbOpen = nullptr;
}

void TfmdbOpen::afterFill()
{
    // The folder open last is offered, also one that never went through
    // this list (named by the settings, or open before a server was):
    // connecting goes back to it, not to the sample.
    const QString last = m_session->LocalDatabase;
    const bool sample = QDir::cleanPath(resolveLocalDatabase(last)) == QDir::cleanPath(GetSampleDatabaseDir());
    if (!last.isEmpty() && !sample && !m_history->contains(last))
        AvailableDatabasesComboBox->setEditText(last);
    if (AvailableDatabasesComboBox->currentText().isEmpty())
        AvailableDatabasesComboBox->setEditText(SampleDatabaseMarker);
}

void TfmdbOpen::AvailableDatabasesComboBoxChange()
{
    if (remoteComboChange())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = AvailableDatabasesComboBox->currentText();
    if (QFileInfo(text).isDir())
        btn_Connect->setEnabled(true);
    else if (text != SampleDatabaseMarker)
        btn_Connect->setEnabled(false);
    else if (QFileInfo(GetSampleDatabaseDir()).isDir())
        // The marker stands for the sample folder; without it the button
        // keeps its state (the sample is built when first connected).
        btn_Connect->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfmdbOpen::SelectButtonClick()
{
    plBrowseFolder1->setTitle(QStringLiteral("データベースのフォルダを指定します。"));
    const QString text = AvailableDatabasesComboBox->currentText();
    const QString start = QFileInfo(text).isDir() ? text : m_session->LocalDatabase;
    plBrowseFolder1->setInitDir(start == SampleDatabaseMarker ? QString() : start);
    if (plBrowseFolder1->Execute()) {
        AvailableDatabasesComboBox->setEditText(plBrowseFolder1->FolderName());
        AvailableDatabasesComboBoxChange();
    }
}
