/*
 * Builds the dialog that names the folder for a new database, on top of the shared connection
 * dialog. A folder picked in the browser is written to the combo box and then checked by
 * AvailableDatabasesComboBoxChange, which decides whether Btn_New can be pressed.
 */
#include "maintenance/udbNew.h"

#include "controls/DisPanel.h"
#include "controls/plFileDialog.h"
#include "core/SessionSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

TfmdbNew::TfmdbNew(QWidget *parent, TSessionInfo *session, QStringList *history)
    : TdbConnectDialog(parent, session, history)
{
    setObjectName(QStringLiteral("fmdbNew"));
    setWindowTitle(QStringLiteral("新規作成"));
    Dispanel1->setText(QStringLiteral("ベロトリムで使用するデータベースを新規に作成します。\r\n"
                                      "フォルダを作成し実行ボタンを押します。"));
    Btn_New = new QPushButton(QStringLiteral("実行"), this);
    Btn_New->setObjectName(QStringLiteral("Btn_New"));
    Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    addButtons(Btn_New, Button3);
}

void TfmdbNew::AvailableDatabasesComboBoxChange()
{
    if (remoteComboChange())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A name without a folder part would land wherever the program runs.
    const QString text = AvailableDatabasesComboBox->currentText();
    // One separator or colon is enough: "data/new" enables the button, "data" does not. Existence
    // is not tested, because the folder of a new database may still have to be made.
    Btn_New->setEnabled(text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))
                        || text.contains(QLatin1Char(':')));
    QApplication::restoreOverrideCursor();
}

void TfmdbNew::SelectButtonClick()
{
    plBrowseFolder1->setTitle(QStringLiteral("新規データベースのフォルダを作成又は指定します。"));
    const QString text = AvailableDatabasesComboBox->currentText();
    plBrowseFolder1->setInitDir(QFileInfo(text).isDir() ? text : m_session->LocalDatabase);
    if (plBrowseFolder1->Execute()) {
        AvailableDatabasesComboBox->setEditText(plBrowseFolder1->FolderName());
        // Reached only when the browser was confirmed; cancelling leaves the text, the history and
        // the button as they were.
        PushComboHistory(AvailableDatabasesComboBox);
        AvailableDatabasesComboBoxChange();
    }
}
