#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class TColorBox;
class TWinSpinEdit;
struct TSessionInfo;

// The options dialog "環境オプション": the per-PC settings kept in the
// settings file (IniSettings). Each opening reads every key afresh, so a
// cancelled edit leaves no trace; OK writes every key back. The written keys
// reach the disk when the program ends.
//
// The main window creates the one instance (fmOption) at start-up, gives it
// its session record with setSessionInfo() and runs it with exec(). Its
// steps after OK (view invalidation, border colour, calendar) are its own.
class TfmOption : public QDialog
{
    Q_OBJECT

public:
    // FormCreate: 432 × 464, first page.
    explicit TfmOption(QWidget *parent = nullptr);
    ~TfmOption() override;

    // The session record whose remote fields the hidden page mirrors (the
    // main window's SessionInfo); not owned. Without one the hidden page
    // shows the record's defaults and OK copies them nowhere.
    void setSessionInfo(TSessionInfo *info) { m_sessionInfo = info; }
    TSessionInfo *sessionInfo() const { return m_sessionInfo; }

    // Shows the dialog modally on the given page (4 is the mail page).
    int execOnPage(int page);

    // FormShow: fills every control from the settings and the session record.
    void FormShow();
    // OK: writes every control back, then closes with OK.
    void Button1Click();
    // Refills the eleven hour lists with the hour labels of the work day.
    void FillLineTimeLists();

    // Line numbers of the hour, colour and width controls: 1-10, and the
    // day-night line "A" at index 0.
    static constexpr int LineCount = 11;

    QTabWidget *PageControl1;
    // Page "起動".
    QComboBox *BeginForm;
    QComboBox *StartWeek;
    // Page "表示".
    QCheckBox *ExcessChk, *Analysis, *ColMode, *SexInfo, *SexColor, *NoteCopy;
    QCheckBox *OnlyAttend, *HopeLine, *Attribute;
    QCheckBox *AutoPost, *BackupFlg, *MonthCRLF, *DenwaKey;
    // Page "画面".
    TColorBox *BorderColor;
    std::array<QComboBox *, LineCount> LineTime {};
    std::array<TColorBox *, LineCount> LineColor {};
    std::array<TWinSpinEdit *, LineCount> LinePWidth {};
    TColorBox *ExceColor, *LackColor;
    QCheckBox *HopeDiagCross;
    TColorBox *StripColor;
    TColorBox *CellLockColor;
    TColorBox *NumChartColor1, *NumChartColor2;
    TWinSpinEdit *NumChartWidth1, *NumChartWidth2;
    // Page "印刷": edits named after their keys.
    QLineEdit *Creationday, *HopeTitle, *ShiftTitle, *SpecEmpTitle, *MonthTitle15, *MonthTitle30;
    QLineEdit *TimeName3, *TimeName4, *Rec_1, *Rec_2, *Rec_3;
    // Page "メール".
    QLineEdit *FromName, *FromAddress, *HostName, *Username, *Password;
    QCheckBox *SmtpSSL;
    QLineEdit *OneTrans, *WaitTime;
    // Hidden page "DB設定".
    QLineEdit *IPAddressEdit, *PortEdit, *HostNameEdit;
    QSlider *CompressionTrackBar;
    QCheckBox *RemoteEncryptionCheckBox;
    QLineEdit *RemoteEncryptionPwdEdit, *RemoteUserIDEdit, *RemotePasswordEdit;

    QPushButton *Button1; // OK
    QPushButton *Button2; // キャンセル

    // The page index of the hidden page.
    static constexpr int HiddenPage = 5;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *createStartPage();
    QWidget *createDisplayPage();
    QWidget *createScreenPage();
    QWidget *createPrintPage();
    QWidget *createMailPage();
    QWidget *createRemotePage();

    TSessionInfo *m_sessionInfo = nullptr;
    int m_storedBeginForm = 0; // written back when the list shows no valid item
};

// The instance created at start-up.
extern TfmOption *fmOption;
