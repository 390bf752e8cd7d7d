#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QScrollArea;
class QStatusBar;
class QToolBar;
class TPrevX;

// The print-preview window "印刷プレビュー". It is created once at start-up
// and holds the one page recorder every report draws on; the print dialog
// shows it modally after a report has been recorded. The user zooms, pages,
// changes the printer set-up and prints here.
class TfmPrevBox : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPrevBox(QWidget *parent = nullptr);
    ~TfmPrevBox() override;

    QToolBar *ToolBar1;
    QScrollArea *ScrollBox1;
    TPrevX *PrevX1;
    QStatusBar *StatusBar1;

    QAction *APageWholeBtn;
    QAction *APage100Btn;
    QAction *APageWidthBtn;
    QAction *AZoomDownBtn;
    QAction *AZoomUpBtn;
    QAction *AFirstPageBtn;
    QAction *APriorPageBtn;
    QAction *ANextPageBtn;
    QAction *ALastPageBtn;
    QAction *ASetPrinterBtn;
    QAction *APrintBtn;
    QAction *ACloseBtn;

    void APageWholeBtnExecute();
    void APage100BtnExecute();
    void APageWidthBtnExecute();
    void AZoomDownBtnExecute();
    void AZoomUpBtnExecute();
    void AFirstPageBtnExecute();
    void APriorPageBtnExecute();
    void ANextPageBtnExecute();
    void ALastPageBtnExecute();
    void ASetPrinterBtnExecute();
    void APrintBtnExecute();
    void ACloseBtnExecute();

    void UpdateStatus();
    // The current printer's paper ("A3", "A4", "A5", "B4", "B5" or "--") and
    // orientation ("縦", "横" or empty).
    static void GetPaperInfo(QString &paper, QString &orientation);
    // The text of status panel 0-3.
    QString statusText(int panel) const;

    // The routine that recorded the pages shown, run again when the user
    // changes paper or orientation in the printer set-up, so that the report
    // is laid out for the new sheet instead of stretched onto it.
    void setReportRunner(std::function<bool()> runner) { m_runner = std::move(runner); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const char *name, const QString &caption, void (TfmPrevBox::*handler)());
    void placePreview();

    QLabel *m_panels[4];
    std::function<bool()> m_runner;
};

// The program's one preview window, created at start-up.
extern TfmPrevBox *fmPrevBox;
