#pragma once

#include <QDate>
#include <QDialog>
#include <QRect>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class TColorBox;

// The calendar's day dialog "スケジュール": the day's special-day and holiday
// flags and one event (text, text colour, background) from this day to an
// end date. The calendar fills it, runs it and writes its result; the dialog
// itself refuses an end before the start and an end reaching into another
// event. Created once with the calendar and reused.
class TfmCellInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCellInfo(QWidget *parent = nullptr);
    ~TfmCellInfo() override;

    QCheckBox *CheckBox1; // 特別日（標準人員配置）
    QCheckBox *CheckBox2; // 休日（休日賃金計算日）
    QDateEdit *DateTimePicker1; // 開始日, always disabled
    QDateEdit *DateTimePicker2; // 終了日
    QComboBox *ComboBox1; // 行事・予定
    TColorBox *ColorBox1; // 文字色
    TColorBox *ColorBox2; // 背景色
    QPushButton *Button1; // OK
    QPushButton *Button2; // キャンセル

    // The date the dialog was opened for.
    QDate CellDate;
    // That day's cell on the screen (global coordinates): the dialog opens
    // beside it, so the day's colour and event stay in sight while they are
    // edited. Without it, or without room beside it, the dialog opens
    // centred on the main window.
    QRect DayCell;

    // The event texts of [Event] "History0"-"History9" into the combo box.
    void LoadEventHistory();
    // True when a day after start up to end already carries another event
    // (a row, pending changes included, whose SDate1 lies after start).
    static bool EventOverlaps(const QDate &endDate, const QDate &startDate);
    // The event text as it is stored: cut to Memo1's 80 CP932 bytes.
    QString eventText() const;

    // OK: the end-date checks; closes with OK when they pass.
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Moves the dialog beside DayCell, whole on the screen; false when
    // there is no DayCell or no room beside it.
    bool placeBesideDay();
};

extern TfmCellInfo *fmCellInfo;
