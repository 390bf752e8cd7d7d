#pragma once

#include "core/WinColors.h"

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class DbDataSet;
class DbTable;
class TColorBox;
class TStrGridEx;
class TWinSpinEdit;

// The basic-information dialog "基本情報": the shop-wide settings, the one row
// of table BasicInf, edited through the data module's tbBasicInf.
//
// Some controls are bound to columns: editing one puts the row into edit
// state by itself. The others are filled from the row on each opening and
// written back on saving; changing one of them puts the row into edit state
// only when the plain controls then differ from CurrentBasicInf. Edit state
// is the engine's lock on the row: another PC editing the settings is told
// "他のユーザーが編集中です。" and keeps its values untouched. OK saves the row in
// one transaction; a failed save is reported and the dialog stays open in
// edit state with the typed values; キャンセル (or closing the window) drops
// the edit and its lock.
//
// The main window creates the one instance (fmBasicInf) at start-up and runs
// it with exec() behind its password gate; after OK it reloads
// CurrentBasicInf. GUI thread only.
class TfmBasicInf : public QDialog
{
    Q_OBJECT

public:
    // FormCreate: first page, class colours, OK disabled.
    explicit TfmBasicInf(QWidget *parent = nullptr);
    ~TfmBasicInf() override;

    // The colours of time classes 1-4 (index 0 unused).
    static constexpr std::array<TColor, 5> ClassColors = {0, 14664224, 45232, 33023, 11756644};

    // FormShow: loads CurrentBasicInf from the table, then the controls.
    void FormShow();
    // Fills every control from the current row (the busy flag is set
    // meanwhile, so no change test runs).
    void LoadControls();
    // Saves the row in one transaction; false after reporting a failure.
    bool SaveBasicInf();
    // Writes the plain controls into the row, which must be in edit state.
    void WriteControlValues();
    // The plain controls differ from CurrentBasicInf.
    bool HasChangedSettings();
    // Puts the row into edit state (the row lock); false after telling the
    // user why it could not.
    bool BeginBasicInfEdit();
    // The row changed since it was read (another PC saved): asks whether to
    // show it as it now stands, which drops what was typed.
    void AskReloadChangedRow();
    void ApplyWageMode();
    void ApplyPunchMode();
    void FillHourCaptions();
    void ApplyStartHourLock();
    // Planned or wished shifts exist, or a pattern with hours: the day start
    // can no longer change.
    bool HasScheduleData() const;

    // The time grid's slots as a slot list (120 values, each followed by a
    // comma), as HasChangedSettings compares it.
    QString timeGridSlotList() const;
    // The class selector that is checked, 1-4; 0 when none.
    int checkedClass() const;

    QTabWidget *PageControl1;
    // Header.
    QLineEdit *StoreNo, *StoreName;
    // Page "予定時間（就業）".
    TWinSpinEdit *WinSpinEdit1; // Starttime
    QCheckBox *CheckBox1; // Later
    TWinSpinEdit *SimeMonth;
    QComboBox *SimeMode, *SimeDate;
    QGroupBox *Printarea, *StaffSort;
    QButtonGroup *PrintareaButtons, *StaffSortButtons;
    QRadioButton *RadioButton7; // time-band wage
    QRadioButton *RadioButton8; // fixed wage (Fixwage)
    QWidget *Panel2; // the class selectors
    std::array<QRadioButton *, 4> RadioButton {}; // class selectors 1-4 (EmplTime)
    std::array<QLineEdit *, 4> ClassName {}; // Edit8 .. Edit11: Allo1 .. Allo4
    std::array<QLineEdit *, 4> SubAllo {}; // SubAllo1 .. SubAllo4 (bound)
    QLabel *Label15; // "時間帯名"
    TStrGridEx *CaptionGrid;
    TStrGridEx *TimeGrid;
    // Page "実績時間（勤怠）".
    QComboBox *Hayade, *InTime, *KRound1, *OutTime, *KRound2;
    QCheckBox *yondakoku;
    QComboBox *Kyukei, *KRound3;
    QCheckBox *AutoBTimeCheckBox;
    std::array<QLineEdit *, 4> hours {}; // hours0 .. hours3 (bound)
    // Page "割増賃金".
    QRadioButton *RadioButton5; // weekday premium
    QRadioButton *RadioButton6; // holiday wage (HoliPrem)
    QLineEdit *WarimasiRate;
    QCheckBox *HoliWariFlg;
    QLabel *HoliNote;
    QLineEdit *ZRate, *SRate;
    QComboBox *BeamEnd;
    QCheckBox *CheckBox2; // FreeBool0
    std::array<QLineEdit *, 4> RateName {}; // Edit12 .. Edit15: read-only class names
    QLineEdit *Rate3, *Rate4, *Rate5;
    // Page "管理者権限".
    QLineEdit *Password;
    std::array<QCheckBox *, 8> Lock {}; // Lock_01 .. Lock_08 (bound)
    // Page "人時管理".
    QLineEdit *Rate1;
    QComboBox *YosokuKikan;
    std::array<QRadioButton *, 3> NinjitemIndex {}; // FreeInt1 0-2
    QLineEdit *FreeInt0, *Rate2;
    // Page "その他".
    QLineEdit *FreeChar0;
    TColorBox *ColorBox1, *ColorBox2; // ShFontColor, ShBackColor
    QLabel *Panel3; // preview "12:45"
    QLineEdit *ShiftNoName;
    TColorBox *ColorBox3, *ColorBox4; // ShNoFontColor, ShNoBackColor
    QLabel *Panel4; // preview of the no-data mark
    QCheckBox *NikinFlg, *BTimeFlg;

    QPushButton *OkButton;
    QPushButton *CancelButton;

signals:
    // Status panel 5 of the main window: "編集" while the row is being edited,
    // empty otherwise.
    void editStateChanged(const QString &panel5);

public slots:
    // OK: saves when the row is being edited; closes only after a save that
    // succeeded (or when nothing was edited).
    void accept() override;
    // キャンセル: drops the edit and its lock, then closes.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A control bound to a column of BasicInf.
    struct Binding
    {
        QWidget *widget;
        QString field;
        QString caption; // named in messages about the value
        QVariant loaded; // the value the control was loaded with
    };

    QWidget *createPlanPage();
    QWidget *createActualPage();
    QWidget *createPremiumPage();
    QWidget *createAdminPage();
    QWidget *createManHourPage();
    QWidget *createOtherPage();
    void bind(QWidget *widget, const QString &field, const QString &caption);
    void loadBoundControls();
    void writeBoundValues();
    void boundControlEdited(QWidget *widget);
    void changeTest();
    void dsBasicInfStateChange();
    void repaintPreviews();
    void enableEdit(QWidget *widget, bool enabled);
    void paintSlot(int col);
    DbTable *table() const;
    bool editing() const;

    void TimeGridMouseDown(Qt::MouseButton button, int x, int y);
    void TimeGridMouseMove(int x);
    void TimeGridMouseUp();

    QList<Binding> m_bindings;
    QMetaObject::Connection m_stateConnection;
    Qt::MouseButton m_paintButton = Qt::NoButton;
    int m_paintCol = -1; // the last slot the drag painted
};

// The instance created at start-up.
extern TfmBasicInf *fmBasicInf;
