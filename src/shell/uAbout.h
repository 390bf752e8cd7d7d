#pragma once

#include <QDialog>

class QLabel;

// The about box "バージョン情報" of the help menu.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName; // "ベロトリム"
    QLabel *Comments;    // "勤務シフト"
    QLabel *Version;     // "Version " + the product version

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TAboutBox *AboutBox;
