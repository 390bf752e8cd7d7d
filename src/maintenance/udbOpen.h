#pragma once

#include "maintenance/udbConnect.h"

// The connection dialog "接続先": picks an existing database folder, or a
// database of the server. Created once at start-up and kept (fmdbOpen).
class TfmdbOpen : public TdbConnectDialog
{
    Q_OBJECT

public:
    TfmdbOpen(QWidget *parent, TSessionInfo *session, QStringList *history);
    ~TfmdbOpen() override;

    QPushButton *btn_Connect; // "接続"
    QPushButton *Button1;     // "キャンセル"

    void AvailableDatabasesComboBoxChange() override;
    void SelectButtonClick() override;
    void dbSettingsButtonClick() {}

protected:
    void afterFill() override;
    QPushButton *okButton() const override { return btn_Connect; }
};
