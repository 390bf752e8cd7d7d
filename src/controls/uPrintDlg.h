#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QTabWidget;
class TColorBox;
class TWinSpinEdit;

// The print dialog "印刷ダイアログ": printer, report name and the page
// settings every report reads (margins, stripe colour, pen-width rate, frame
// colour). Preview and print run the chosen report's routine (looked up in
// ReportDispatch) and then show the preview or print the recorded pages.
// The settings live in section [Print] of the settings file; they are loaded
// on each opening and written back on each closing, but only after they were
// loaded, so an opening without printers does not wipe the saved ones.
class TfmPrintDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPrintDlg(QWidget *parent = nullptr);
    ~TfmPrintDlg() override;

    QTabWidget *PageControl1;
    QComboBox *ComboBox1; // printers
    QPushButton *Button2; // "プロパティ"
    QComboBox *ComboBox2; // report names
    TWinSpinEdit *WinSpinEdit1; // left margin, mm
    TWinSpinEdit *WinSpinEdit2; // top margin, mm
    TColorBox *ColorBox1; // time-band stripe colour
    TWinSpinEdit *WinSpinEdit3; // pen-width rate 1-5
    TColorBox *ColorBox2; // frame colour
    QPushButton *BitBtn1; // "印刷"
    QPushButton *BitBtn2; // "プレビュー"
    QPushButton *BitBtn3; // "キャンセル"

    // Runs the routine of the report named in ComboBox2, closes the dialog
    // and returns the routine's result (false when no name matched).
    bool DispatchReport();
    void SelectPrinter(const QString &name);

    void FormShow();
    void ComboBox1Select(int index);
    void Button2Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // How the preview window is shown after a report was recorded (modal by
    // default); tests put their own function in.
    void setPreviewShower(std::function<void()> shower) { m_showPreview = std::move(shower); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void fillPrinters();
    void saveSettings();
    // Records the chosen report; a failure or an empty report is shown
    // (the dialog hidden first) and gives false.
    bool recordReport();
    void reportError(const std::exception &e);

    bool m_loaded = false;
    std::function<void()> m_showPreview;
};

// The program's one print dialog, created at start-up.
extern TfmPrintDlg *fmPrintDlg;
