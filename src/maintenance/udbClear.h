#pragma once

#include "controls/DateEntry.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TDispanel;

// The deletion of past data "削除": shows the dates held by each dated
// table and deletes the chosen groups' rows up to and including a day, or
// clears the time bars of every shift pattern. Closes with OK when it
// deleted. Created and released for each use.
class TfmdbClear : public QDialog
{
    Q_OBJECT

public:
    explicit TfmdbClear(QWidget *parent = nullptr);

    TDispanel *Dispanel1;
    QGroupBox *GroupBox1;
    QCheckBox *CheckBox2; // "行事・予定": Calendar
    QCheckBox *CheckBox3; // "希望シフト": scheHope
    QCheckBox *CheckBox4; // "予定シフト": scheSpec and scheNinji
    QCheckBox *CheckBox5; // "タイムカード": scheCard
    QCheckBox *CheckBox1; // "勤務パターンの予定ラインのみ削除": clsPattern
    QLabel *Panel3, *Panel4, *Panel5, *Panel6, *Panel7, *Panel8, *Panel9, *Panel10;
    QGroupBox *GroupBox2;
    TDateEntry *DateTimePicker1;
    QPushButton *Button2; // "実行"
    QPushButton *Button4; // "キャンセル"

    void FormShow();
    void Button2Click();
    void ShowDataRanges();
    // Runs every checked step in one transaction. True only once all of
    // them are committed; on an error nothing is deleted and it was shown.
    bool DeletePastData(const QDate &date);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The question before deleting: the day, each checked group, and a plain
    // word when the day lies after today.
    QString ConfirmationText(const QDate &date) const;

    bool m_shownOnce = false;
};
