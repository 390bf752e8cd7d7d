#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QSet>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

// "指定日貼付": the period and weekdays onto which the registered regular
// schedule is pasted. Made once at start-up, so the weekday boxes keep the
// last choice for the whole run; the dates are set to today each time it is
// about to be shown.
class TfmSpecSitei : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSpecSitei(QWidget *parent = nullptr);
    ~TfmSpecSitei() override;

    // Both pickers to today (the form's showing).
    void FormShow();
    // The ticked weekdays, 1 (Monday) to 7 (Sunday).
    QSet<int> tickedWeekdays() const;

    QLabel *Label1, *Label2, *Label3, *Label4;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QCheckBox *CheckBox[7]; // CheckBox1 .. CheckBox7
    QPushButton *Button1;
};

// The one dialog; null until the planned-shift screen first made it (and
// after it ended).
extern QPointer<TfmSpecSitei> fmSpecSitei;

// Makes the dialog, owned by owner, unless it is there.
void ensureSpecSitei(QWidget *owner);
