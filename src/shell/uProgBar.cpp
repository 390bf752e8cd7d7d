/*
 * Builds the fixed-size progress window and connects it to the callbacks in
 * ShellHooks::progressWindow, through which core code drives the labels and Gauge1 without using
 * this class. The callbacks live exactly as long as the window: the constructor installs them and
 * the destructor clears them. TProgBarScope reaches the window through fmProgBar instead and ties
 * showing and hiding it to a C++ scope.
 */
#include "shell/uProgBar.h"

#include "core/ShellHooks.h"

#include <QApplication>

#include <algorithm>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TfmProgBar *fmProgBar = nullptr;

TfmProgBar::TfmProgBar(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmProgBar"));
    setWindowTitle(QStringLiteral("進捗状況"));
    setFixedSize(344, 82);

    Label1 = new QLabel(QStringLiteral("しばらくお待ちください..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    Label1->setFont(bold);
    Label1->setGeometry(16, 6, 313, 20);

    Label2 = new QLabel(QStringLiteral("***"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 30, 313, 16);

    Label3 = new QLabel(QStringLiteral("***"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shares Label2's rectangle; the right alignment lets both texts stand on one line.
    Label3->setGeometry(16, 30, 313, 16);
    Label3->hide();

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(false);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setGeometry(16, 52, 313, 14);

    Gauge2 = new QProgressBar(this);
    Gauge2->setObjectName(QStringLiteral("Gauge2"));
    Gauge2->setTextVisible(false);
    Gauge2->setRange(0, 100);
    Gauge2->setValue(50);
    Gauge2->setGeometry(16, 70, 313, 4);
    Gauge2->hide();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The core shows its progress here (table creation, backup, restore).
    ShellHooks::progressWindow.setMaximum = [this](int m) { Gauge1->setMaximum(m); };
    // Processing events here repaints the window while the core is busy, but it also lets other
    // handlers run inside the callback.
    ShellHooks::progressWindow.setPosition = [this](int p) {
        Gauge1->setValue(p);
        QApplication::processEvents();
    };
    ShellHooks::progressWindow.setLabel1 = [this](const QString &t) { Label1->setText(t); };
    ShellHooks::progressWindow.setLabel2 = [this](const QString &t) { Label2->setText(t); };
    ShellHooks::progressWindow.showLabel2 = [this](bool on) { Label2->setVisible(on); };
}

TfmProgBar::~TfmProgBar()
{
    // The callbacks captured this window, so they must go before it does.
    ShellHooks::progressWindow = {};
    if (fmProgBar == this)
        fmProgBar = nullptr;
}

// Gauge1 takes the number as it is, so it reads as a percentage only while the maximum is 100.
void TfmProgBar::ShowProgress(QObject *, int percentDone, const QString &)
{
    Gauge1->setValue(percentDone);
    QApplication::processEvents();
}

void TfmProgBar::closeEvent(QCloseEvent *event)
{
    // The window goes only when its caller hides it.
    event->ignore();
}

// Without the flag or the window m_on stays false, which turns step() and the destructor into
// no-ops.
TProgBarScope::TProgBarScope(bool on, int maximum)
{
    if (!on || !fmProgBar)
        return;
    m_on = true;
    // A range of 0 to 0 would turn the bar into a busy indicator, so a maximum of 0 becomes 1.
    fmProgBar->Gauge1->setMaximum(std::max(1, maximum));
    fmProgBar->Gauge1->setValue(0);
    fmProgBar->show();
}

TProgBarScope::~TProgBarScope()
{
    if (m_on && fmProgBar)
        fmProgBar->hide();
}

void TProgBarScope::step(int done)
{
    if (!m_on || !fmProgBar)
        return;
    fmProgBar->Gauge1->setValue(done);
    // Draws at once without processing events, so no user input runs in the middle of the caller's
    // loop.
    fmProgBar->repaint();
}
