/*
 * Lets the user pick printer, report and page settings, then records the report and hands its
 * pages to the preview or the printer. Showing the dialog loads the settings into the controls,
 * and closing it writes them back. Both buttons go through recordReport and DispatchReport, which
 * close the dialog before anything is previewed or printed. Reports read the settings straight
 * from the controls through a callback the constructor installs, so the dialog object must outlive
 * their use of it.
 */
#include "controls/uPrintDlg.h"

#include "controls/ColorBox.h"
#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "controls/ReportDispatch.h"
#include "controls/ReportProtocol.h"
#include "controls/WinSpinEdit.h"
#include "controls/uPrevBox.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfmPrintDlg *fmPrintDlg = nullptr;

namespace {

const QString printSection = QStringLiteral("Print");

// Makes a spin edit of the common width. maxLength caps the characters, two for the margins and
// one for the pen rate; a value range is left to the caller.
TWinSpinEdit *spinEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new TWinSpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setFixedWidth(60);
    return edit;
}

} // namespace

TfmPrintDlg::TfmPrintDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPrintDlg"));
    setWindowTitle(QStringLiteral("印刷ダイアログ"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Tab "印刷"
    auto *tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("TabSheet1"));
    auto *printerGroup = new QGroupBox(QStringLiteral("プリンター"), tab1);
    ComboBox1 = new QComboBox(printerGroup);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(30);
    ComboBox1->setMinimumWidth(260);
    Button2 = new QPushButton(QStringLiteral("プロパティ"), printerGroup);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *printerRow = new QHBoxLayout(printerGroup);
    printerRow->addWidget(new QLabel(QStringLiteral("プリンター名："), printerGroup));
    printerRow->addWidget(ComboBox1, 1);
    printerRow->addWidget(Button2);
    auto *reportGroup = new QGroupBox(QStringLiteral("帳票設定"), tab1);
    // This class adds no items here: the report names have to be put in from outside, and
    // DispatchReport takes whichever text is current.
    ComboBox2 = new QComboBox(reportGroup);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMaxVisibleItems(30);
    auto *reportRow = new QHBoxLayout(reportGroup);
    reportRow->addWidget(new QLabel(QStringLiteral("帳票名："), reportGroup));
    reportRow->addWidget(ComboBox2, 1);
    auto *tab1Layout = new QVBoxLayout(tab1);
    tab1Layout->addWidget(printerGroup);
    tab1Layout->addWidget(reportGroup);
    tab1Layout->addStretch();
    PageControl1->addTab(tab1, QStringLiteral("印刷"));

    // Tab "ページ設定"
    auto *tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("TabSheet2"));
    auto *marginGroup = new QGroupBox(QStringLiteral("余白"), tab2);
    WinSpinEdit1 = spinEdit("WinSpinEdit1", 2, marginGroup);
    WinSpinEdit2 = spinEdit("WinSpinEdit2", 2, marginGroup);
    auto *marginRow = new QHBoxLayout(marginGroup);
    marginRow->addWidget(new QLabel(QStringLiteral("左"), marginGroup));
    marginRow->addWidget(WinSpinEdit1);
    marginRow->addWidget(new QLabel(QStringLiteral("mm"), marginGroup));
    marginRow->addSpacing(16);
    marginRow->addWidget(new QLabel(QStringLiteral("上"), marginGroup));
    marginRow->addWidget(WinSpinEdit2);
    marginRow->addWidget(new QLabel(QStringLiteral("mm"), marginGroup));
    marginRow->addStretch();
    auto *stripeGroup = new QGroupBox(QStringLiteral("時間帯ストライプ色"), tab2);
    ColorBox1 = new TColorBox(stripeGroup);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    (new QHBoxLayout(stripeGroup))->addWidget(ColorBox1);
    auto *penGroup = new QGroupBox(QStringLiteral("ペン太さ倍率"), tab2);
    WinSpinEdit3 = spinEdit("WinSpinEdit3", 1, penGroup);
    WinSpinEdit3->SetMinValue(1);
    WinSpinEdit3->SetMaxValue(5);
    auto *penRow = new QHBoxLayout(penGroup);
    penRow->addWidget(WinSpinEdit3);
    penRow->addWidget(new QLabel(QStringLiteral("倍"), penGroup));
    penRow->addStretch();
    auto *frameGroup = new QGroupBox(QStringLiteral("帳票枠線色"), tab2);
    ColorBox2 = new TColorBox(frameGroup);
    ColorBox2->setObjectName(QStringLiteral("ColorBox2"));
    (new QHBoxLayout(frameGroup))->addWidget(ColorBox2);
    auto *tab2Layout = new QGridLayout(tab2);
    tab2Layout->addWidget(marginGroup, 0, 0);
    tab2Layout->addWidget(stripeGroup, 0, 1);
    tab2Layout->addWidget(penGroup, 1, 0);
    tab2Layout->addWidget(frameGroup, 1, 1);
    tab2Layout->setRowStretch(2, 1);
    PageControl1->addTab(tab2, QStringLiteral("ページ設定"));

    BitBtn1 = new QPushButton(QStringLiteral("印刷"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("プレビュー"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press one of
    // these three and start a print.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    // The activated signal comes only from a choice by the user. The setCurrentIndex calls in
    // fillPrinters and SelectPrinter do not raise it, so filling the list never switches the
    // printer.
    connect(ComboBox1, &QComboBox::activated, this, &TfmPrintDlg::ComboBox1Select);
    connect(Button2, &QPushButton::clicked, this, &TfmPrintDlg::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmPrintDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmPrintDlg::BitBtn2Click);
    // reject ends in done, so cancelling saves the settings as well.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    // The defaults of the settings until the first opening loads them.
    WinSpinEdit1->SetValue(12);
    WinSpinEdit2->SetValue(15);
    WinSpinEdit3->SetValue(3);
    ColorBox1->SetSelected(clWhite);
    ColorBox2->SetSelected(clBlack);

    // The global is looked up when the preview is asked for, not now, so the preview window may be
    // created after this dialog. exec() returns once the preview is closed.
    m_showPreview = [] {
        if (fmPrevBox)
            fmPrevBox->exec();
    };
    // The values are read from the controls at each request, so a report gets what is set at that
    // moment, and the hidden dialog still answers when the preview runs the report again.
    setReportSettingsSource([this] {
        TReportSettings s;
        s.marginLeft = WinSpinEdit1->Value();
        s.marginTop = WinSpinEdit2->Value();
        s.penRate = WinSpinEdit3->Value();
        s.stripeColor = ColorBox1->Selected();
        s.frameColor = ColorBox2->Selected();
        return s;
    });
}

TfmPrintDlg::~TfmPrintDlg()
{
    // The installed callback holds this dialog's pointer and must go before the controls do, or a
    // later report would read destroyed widgets.
    setReportSettingsSource(nullptr);
    if (fmPrintDlg == this)
        fmPrintDlg = nullptr;
}

void TfmPrintDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmPrintDlg::FormShow()
{
    // Stays false until the last line, so closing after the early return, or after a load that
    // broke off, leaves the saved settings untouched.
    m_loaded = false;
    if (!Printers::hasPrinter()) {
        Dialogs::messageDlg(
            QStringLiteral("プリンターが登録されていません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    PageControl1->setCurrentIndex(0);
    // The list has to be filled before SelectPrinter, which looks the printer's name up in it.
    fillPrinters();
    // Falls back to the given default when there is no settings object. The margin and pen-rate
    // defaults of 12, 15 and 3 repeat the constructor's values; keep the two places alike.
    const auto readInt = [](const char *key, int def) {
        return IniSettings ? IniSettings->readInteger(printSection, QString::fromLatin1(key), def) : def;
    };
    SelectPrinter(
        IniSettings ? IniSettings->readString(printSection, QStringLiteral("Printer"), QString()) : QString());
    ColorBox1->SetSelected(TColor(readInt("StripeColor", 16777215)));
    WinSpinEdit1->SetValue(readInt("MarginLeft", 12));
    WinSpinEdit2->SetValue(readInt("MarginTop", 15));
    WinSpinEdit3->SetValue(readInt("PenRate", 3));
    ColorBox2->SetSelected(TColor(readInt("PenColor", 0)));
    m_loaded = true;
}

// Rebuilds the list and marks the current printer. If that printer is not in the list, findText
// gives -1 and the box shows no selection.
void TfmPrintDlg::fillPrinters()
{
    ComboBox1->clear();
    ComboBox1->addItems(Printers::printerNames());
    ComboBox1->setCurrentIndex(ComboBox1->findText(Printers::currentPrinterName()));
}

// The selection follows what Printers reports afterwards, not the name passed in, so the box shows
// the printer really in force.
void TfmPrintDlg::SelectPrinter(const QString &name)
{
    Printers::setCurrentPrinter(name); // an unknown or empty name keeps the current printer
    ComboBox1->setCurrentIndex(ComboBox1->findText(Printers::currentPrinterName()));
}

// Takes effect at once; cancelling the dialog does not bring the former printer back.
void TfmPrintDlg::ComboBox1Select(int index)
{
    Printers::setCurrentPrinter(ComboBox1->itemText(index));
}

void TfmPrintDlg::Button2Click()
{
    Printers::runSetupDialog(this);
    // The set-up dialog may have switched the printer, so the list is read again whatever its
    // result was.
    fillPrinters();
}

// Writes the controls under the same keys FormShow reads; the two must be changed together. The
// frame colour of ColorBox2 goes under PenColor.
void TfmPrintDlg::saveSettings()
{
    if (!m_loaded || !IniSettings)
        return;
    IniSettings->writeString(printSection, QStringLiteral("Printer"), ComboBox1->currentText());
    IniSettings->writeInteger(printSection, QStringLiteral("StripeColor"), ColorBox1->Selected());
    IniSettings->writeInteger(printSection, QStringLiteral("MarginLeft"), WinSpinEdit1->Value());
    IniSettings->writeInteger(printSection, QStringLiteral("MarginTop"), WinSpinEdit2->Value());
    IniSettings->writeInteger(printSection, QStringLiteral("PenRate"), WinSpinEdit3->Value());
    IniSettings->writeInteger(printSection, QStringLiteral("PenColor"), ColorBox2->Selected());
}

// Accepting, rejecting and the calls in DispatchReport all meet here, so this one override covers
// every closing that goes through done.
void TfmPrintDlg::done(int result)
{
    saveSettings();
    QDialog::done(result);
}

// Prepares the preview window, runs the report and closes the dialog whether the run succeeds,
// finds nothing or throws. The dialog's result code is Rejected each time, so a caller has to go
// by the return value.
bool TfmPrintDlg::DispatchReport()
{
    const QString name = ComboBox2->currentText();
    if (fmPrevBox) {
        // Paper picked in an earlier preview must not carry over to this report, so the override
        // is dropped before the routine lays anything out.
        fmPrevBox->PrevX1->clearPaperOverride();
        // The runner keeps its own copy of the name, since it is called later from the preview,
        // when the selection in ComboBox2 may be different.
        fmPrevBox->setReportRunner([name] { return ReportDispatch::runReport(name); });
    }
    bool result = false;
    try {
        result = ReportDispatch::runReport(name);
    } catch (...) {
        // Closes the dialog on any exception type and passes it on; recordReport turns the
        // standard ones into a message.
        done(QDialog::Rejected);
        throw;
    }
    done(QDialog::Rejected);
    return result;
}

// Gives true only when there are recorded pages to show or print. Both callers stop on false
// without a message of their own, since the user has already been told.
bool TfmPrintDlg::recordReport()
{
    bool recorded = false;
    try {
        recorded = DispatchReport();
    } catch (const std::exception &e) {
        reportError(e);
        return false;
    }
    if (!recorded) {
        hide();
        Dialogs::messageDlg(QStringLiteral("印刷範囲のデータはありません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
    }
    return recorded;
}

void TfmPrintDlg::reportError(const std::exception &e)
{
    hide();
    // The program's own Exception carries its message as a QString, which is used as it is; for
    // other exceptions the bytes of what() are read as UTF-8.
    const auto *own = dynamic_cast<const Exception *>(&e);
    Dialogs::messageDlg(own ? own->message() : QString::fromUtf8(e.what()), Dialogs::MsgType::Error, Dialogs::mbOK);
}

// By now DispatchReport has closed the dialog, so the preview does not open on top of it.
void TfmPrintDlg::BitBtn2Click()
{
    if (recordReport() && m_showPreview)
        m_showPreview();
}

// Prints the pages just recorded in the preview window's page widget without showing that window.
void TfmPrintDlg::BitBtn1Click()
{
    if (!recordReport())
        return;
    // recordReport has dealt with failures while recording; this block covers those of the
    // printing itself, which must not leave the slot either.
    try {
        if (fmPrevBox)
            fmPrevBox->PrevX1->PrintPages();
    } catch (const std::exception &e) {
        reportError(e);
    }
}
