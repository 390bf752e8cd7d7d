#pragma once

#include "maintenance/udbConnect.h"

// The new-database dialog "新規作成": picks or makes the folder of a new
// database, or a database of the server that the administrator made, to be
// filled with the program's tables. Created and released by the main window
// for each use.
class TfmdbNew : public TdbConnectDialog
{
    Q_OBJECT

public:
    TfmdbNew(QWidget *parent, TSessionInfo *session, QStringList *history);

    QPushButton *Btn_New; // "実行"
    QPushButton *Button3; // "キャンセル"

    void AvailableDatabasesComboBoxChange() override;
    void SelectButtonClick() override;

protected:
    QPushButton *okButton() const override { return Btn_New; }
};
