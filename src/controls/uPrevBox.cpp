/*
 * Builds the preview window around a single TPrevX page widget and turns tool-bar actions, wheel
 * turns and resizes into zoom, paging and print calls on it. The widget holds the zoom and page
 * number; the handlers read them back each time, and UpdateStatus derives button states and status
 * panels from them. Fitting scales the present zoom by viewport size over page size, so it needs a
 * page that already has a size. A change of paper or orientation runs the stored report routine
 * again before the page is refitted.
 */
#include "controls/uPrevBox.h"

#include "controls/PrevX.h"
#include "controls/Printers.h"
#include "platform/DialogService.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

// The constructor does not set this pointer; whoever creates the window must assign it. The
// destructor clears it.
TfmPrevBox *fmPrevBox = nullptr;

TfmPrevBox::TfmPrevBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPrevBox"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(40);
    ToolBar1->setIconSize(QSize(18, 18));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // makeAction adds each action to ToolBar1 at once, so the tool bar has to exist first, and the
    // order of these calls and separators is the order on screen.
    APageWholeBtn = makeAction("APageWholeBtn", QStringLiteral("全体"), &TfmPrevBox::APageWholeBtnExecute);
    APage100Btn = makeAction("APage100Btn", QStringLiteral("100％"), &TfmPrevBox::APage100BtnExecute);
    APageWidthBtn = makeAction("APageWidthBtn", QStringLiteral("用紙幅"), &TfmPrevBox::APageWidthBtnExecute);
    ToolBar1->addSeparator();
    AZoomDownBtn = makeAction("AZoomDownBtn", QStringLiteral("縮小"), &TfmPrevBox::AZoomDownBtnExecute);
    AZoomUpBtn = makeAction("AZoomUpBtn", QStringLiteral("拡大"), &TfmPrevBox::AZoomUpBtnExecute);
    ToolBar1->addSeparator();
    AFirstPageBtn = makeAction("AFirstPageBtn", QStringLiteral("先頭頁"), &TfmPrevBox::AFirstPageBtnExecute);
    APriorPageBtn = makeAction("APriorPageBtn", QStringLiteral("前頁"), &TfmPrevBox::APriorPageBtnExecute);
    ANextPageBtn = makeAction("ANextPageBtn", QStringLiteral("次頁"), &TfmPrevBox::ANextPageBtnExecute);
    ALastPageBtn = makeAction("ALastPageBtn", QStringLiteral("最終頁"), &TfmPrevBox::ALastPageBtnExecute);
    ToolBar1->addSeparator();
    ASetPrinterBtn = makeAction("ASetPrinterBtn", QStringLiteral("ﾌﾟﾘﾝﾀ"), &TfmPrevBox::ASetPrinterBtnExecute);
    ToolBar1->addSeparator();
    APrintBtn = makeAction("APrintBtn", QStringLiteral("印刷"), &TfmPrevBox::APrintBtnExecute);
    ToolBar1->addSeparator();
    ACloseBtn = makeAction("ACloseBtn", QStringLiteral("閉じる"), &TfmPrevBox::ACloseBtnExecute);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The page keeps the size its zoom gives it. If the scroll area stretched it to the viewport,
    // width() and height() would no longer belong to ZoomScale(), and both fit calculations rest
    // on that relation.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->verticalScrollBar()->setSingleStep(16);
    PrevX1 = new TPrevX;
    // The scroll area takes ownership here, which is why the page widget is created without a
    // parent.
    ScrollBox1->setWidget(PrevX1);
    ScrollBox1->viewport()->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 shows the page count, panel 1 the paper and panel 2 the orientation; UpdateStatus
    // fills them by these indexes.
    const int widths[4] = {150, 50, 50, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        if (i < 3)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(m_panels[i]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(StatusBar1);

    // Most of the screen also where no window manager maximises the window
    // (or once the user restores it): a page is unreadable in a small box.
    if (const QScreen *screen = this->screen())
        resize(screen->availableGeometry().size() * 3 / 4);
    setWindowState(Qt::WindowMaximized);
}

TfmPrevBox::~TfmPrevBox()
{
    // Only the window the global points to may clear it; destroying another instance leaves the
    // global as it is. The print dialog tests the pointer before each use.
    if (fmPrevBox == this)
        fmPrevBox = nullptr;
}

// Creates an action owned by the window, connects it and appends it to ToolBar1. The handlers take
// no argument, so Qt drops the checked flag that triggered carries.
QAction *TfmPrevBox::makeAction(const char *name, const QString &caption, void (TfmPrevBox::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QStringLiteral("印刷"));
    connect(action, &QAction::triggered, this, handler);
    ToolBar1->addAction(action);
    return action;
}

// Puts the page's top left corner back in the viewport's corner after a fit or a jump to 100. The
// stepwise zooms do not call it.
void TfmPrevBox::placePreview()
{
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    PrevX1->move(0, 0);
}

// Fits the whole page by scaling the present zoom with the tighter of the two ratios. At zoom 100
// with a page of 800 x 1100 in a viewport of 1000 x 700, 1100 * 1000 exceeds 700 * 800, so height
// decides and the zoom becomes 100 * 700 / 1100 = 63. The division truncates, so the zoom is not
// rounded up past the fit.
void TfmPrevBox::APageWholeBtnExecute()
{
    const int z = PrevX1->ZoomScale();
    const qint64 w = PrevX1->width();
    const qint64 h = PrevX1->height();
    const qint64 cw = ScrollBox1->viewport()->width();
    const qint64 ch = ScrollBox1->viewport()->height();
    // Without a page size or a viewport size there is nothing to fit and the divisors could be 0;
    // the zoom then stays as it was.
    if (w > 0 && h > 0 && cw > 0 && ch > 0) {
        // H / W > CH / CW, compared without division.
        if (h * cw > ch * w)
            PrevX1->SetZoomScale(int(z * ch / h));
        else
            PrevX1->SetZoomScale(int(z * cw / w));
    }
    placePreview();
    AZoomUpBtn->setEnabled(true);
    AZoomDownBtn->setEnabled(true);
    UpdateStatus();
}

void TfmPrevBox::APage100BtnExecute()
{
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PrevX1->SetZoomScale(100);
    placePreview();
    AZoomDownBtn->setEnabled(true);
    AZoomUpBtn->setEnabled(true);
    UpdateStatus();
}

void TfmPrevBox::APageWidthBtnExecute()
{
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Width alone decides here, and the result is rounded to the nearest whole zoom: zoom 63 at
    // 504 pixels in a viewport of 1000 gives 125. A width of 0 leaves the zoom alone.
    const int w = PrevX1->width();
    if (w > 0)
        PrevX1->SetZoomScale(int(std::rint(double(PrevX1->ZoomScale()) * ScrollBox1->viewport()->width() / w)));
    placePreview();
    AZoomUpBtn->setEnabled(true);
    AZoomDownBtn->setEnabled(true);
    UpdateStatus();
}

// Each step takes the zoom to 90 percent, rounded: 100, 90, 81, 73. The limit is tested before the
// step, so 30 still goes to 27; the next call then changes nothing but switches the button off.
void TfmPrevBox::AZoomDownBtnExecute()
{
    const int z = PrevX1->ZoomScale();
    if (z >= 30) {
        PrevX1->SetZoomScale(int(std::rint(z * 90 / 100.0)));
        AZoomUpBtn->setEnabled(true);
    } else {
        AZoomDownBtn->setEnabled(false);
    }
}

// The counterpart of the step down, dividing by 0.9: 73, 81, 90, 100. A zoom of 200 still steps to
// 222, and the call after that only switches the button off.
void TfmPrevBox::AZoomUpBtnExecute()
{
    const int z = PrevX1->ZoomScale();
    if (z <= 200) {
        PrevX1->SetZoomScale(int(std::rint(z * 100 / 90.0)));
        AZoomUpBtn->setEnabled(true);
        AZoomDownBtn->setEnabled(true);
    } else {
        AZoomUpBtn->setEnabled(false);
    }
}

void TfmPrevBox::AFirstPageBtnExecute()
{
    if (PrevX1->currentPage() > 1)
        PrevX1->ShowPage(1);
    UpdateStatus();
}

// A page above 1 is required, so the target is never below the first page. The status is refreshed
// even when the page did not change.
void TfmPrevBox::APriorPageBtnExecute()
{
    if (PrevX1->currentPage() > 1)
        PrevX1->ShowPage(PrevX1->currentPage() - 1);
    UpdateStatus();
}

void TfmPrevBox::ANextPageBtnExecute()
{
    if (PrevX1->currentPage() < PrevX1->pageCount())
        PrevX1->ShowPage(PrevX1->currentPage() + 1);
    UpdateStatus();
}

void TfmPrevBox::ALastPageBtnExecute()
{
    if (PrevX1->currentPage() < PrevX1->pageCount())
        PrevX1->ShowPage(PrevX1->pageCount());
    UpdateStatus();
}

void TfmPrevBox::ASetPrinterBtnExecute()
{
    // Both values must be read before the set-up dialog runs, because it may change them; the
    // comparison below decides whether the report has to be laid out again. Switching to a printer
    // with the same paper and orientation keeps the recorded pages.
    const int paper = Printers::paperSize();
    const int orientation = Printers::orientation();
    const bool accepted = Printers::runSetupDialog(this);
    UpdateStatus();
    const int newPaper = Printers::paperSize();
    const int newOrientation = Printers::orientation();
    if (accepted && m_runner && (newPaper != paper || newOrientation != orientation)) {
        // Lay the report out again on the sheet the user chose.
        PrevX1->setPaperOverride(newPaper, newOrientation);
        // The routine is caught here because an exception must not travel out through Qt's signal
        // delivery. The window stays open with the message shown.
        try {
            m_runner();
        } catch (const std::exception &e) {
            Dialogs::messageDlg(QString::fromUtf8(e.what()), Dialogs::MsgType::Error, Dialogs::mbOK);
        }
        // A routine that stopped halfway can leave the recording open; it is closed before the
        // page is measured and fitted again.
        if (PrevX1->isRecording())
            PrevX1->EndDocument();
    }
    // Runs after a cancelled set-up too; it refits the page, whose size may have changed with the
    // sheet, and refreshes the status panels.
    APageWholeBtnExecute();
}

// Closes the window only after PrintPages returns true. On false or an exception it stays open, so
// the user can try again.
void TfmPrevBox::APrintBtnExecute()
{
    bool printed = false;
    try {
        printed = PrevX1->PrintPages();
    } catch (const std::exception &e) {
        Dialogs::messageDlg(QString::fromUtf8(e.what()), Dialogs::MsgType::Error, Dialogs::mbOK);
        return;
    }
    if (printed)
        accept();
}

void TfmPrevBox::ACloseBtnExecute()
{
    close();
}

void TfmPrevBox::GetPaperInfo(QString &paper, QString &orientation)
{
    switch (Printers::paperSize()) {
    case Printers::DMPAPER_A3:
        paper = QStringLiteral("A3");
        break;
    case Printers::DMPAPER_A4:
        paper = QStringLiteral("A4");
        break;
    case Printers::DMPAPER_A5:
        paper = QStringLiteral("A5");
        break;
    case Printers::DMPAPER_B4:
        paper = QStringLiteral("B4");
        break;
    case Printers::DMPAPER_B5:
        paper = QStringLiteral("B5");
        break;
    default:
        paper = QStringLiteral("--");
        break;
    }
    switch (Printers::orientation()) {
    case Printers::DMORIENT_PORTRAIT:
        orientation = QStringLiteral("縦");
        break;
    case Printers::DMORIENT_LANDSCAPE:
        orientation = QStringLiteral("横");
        break;
    // Clears the caller's string so that no earlier orientation text survives an unknown value.
    default:
        orientation.clear();
        break;
    }
}

// Derives everything anew from the page widget and the current printer, so it must run after the
// change it is to show. On page 1 of 3 the first and prior buttons go off, next and last on; on 1
// of 1 all four are off. A zoom button switched off at its limit comes back on here.
void TfmPrevBox::UpdateStatus()
{
    // There is always a current page, so these stay enabled.
    for (QAction *a : {APage100Btn, APrintBtn, ASetPrinterBtn, APageWholeBtn, APageWidthBtn, AZoomDownBtn, AZoomUpBtn})
        a->setEnabled(true);
    const int page = PrevX1->currentPage();
    const int count = PrevX1->pageCount();
    AFirstPageBtn->setEnabled(page > 1);
    APriorPageBtn->setEnabled(page > 1);
    ANextPageBtn->setEnabled(page < count);
    ALastPageBtn->setEnabled(page < count);
    m_panels[0]->setText(QStringLiteral("Page  %1/%2").arg(page).arg(count));
    QString paper;
    QString orientation;
    GetPaperInfo(paper, orientation);
    m_panels[1]->setText(paper);
    m_panels[2]->setText(orientation);
}

// A panel number outside 0 to 3 gives an empty string instead of reading past the array.
QString TfmPrevBox::statusText(int panel) const
{
    if (panel < 0 || panel > 3)
        return {};
    return m_panels[panel]->text();
}

void TfmPrevBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The resize that comes with showing reaches this window before its
    // scroll box knows its own new size, so that fit went by the old one;
    // fitted again here, the report always opens fitted to the window.
    APageWholeBtnExecute();
}

// Refits on every resize, so a zoom the user picked lasts only until the window next changes size.
void TfmPrevBox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    APageWholeBtnExecute();
}

// Turns the wheel over the page area into zoom steps. Only the sign of the delta counts: one event
// is one step, whatever its size, so an upward turn at 100 gives 111.
bool TfmPrevBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta < 0)
            AZoomDownBtnExecute();
        else if (delta > 0)
            AZoomUpBtnExecute();
        // Consumes the event so that the scroll area does not scroll as well; this also holds for
        // a purely horizontal turn, whose vertical delta is 0.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
