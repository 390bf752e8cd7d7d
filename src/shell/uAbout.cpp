/*
 * Builds the version dialog in code: a white panel with icon, product name, caption and version,
 * and an OK button below. The constructor leaves the icon and the version text empty; showEvent
 * fills them through FormShow each time the dialog is shown.
 */
#include "shell/uAbout.h"

#include "platform/Version.h"
#include "platform/xwinapi.h"
#include "shell/ShellLook.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Starts as null, so code using it has to create the dialog first.
TAboutBox *AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // A plain child widget does not paint its own background; without this the white Window colour
    // set below would not be seen.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProductName = new QLabel(QStringLiteral(BEROTRIM_PRODUCT_NAME), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont f(QStringLiteral("HG創英角ﾎﾟｯﾌﾟ体"));
    // The size is in pixels, so the text does not grow with the screen's DPI as a point size
    // would.
    f.setPixelSize(29);
    ProductName->setFont(f);
    ProductName->setStyleSheet(QStringLiteral("color: green;"));
    Comments = new QLabel(QStringLiteral("勤務シフト"), panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    QFont c = Comments->font();
    c.setPixelSize(15);
    Comments->setFont(c);
    Comments->setStyleSheet(QStringLiteral("color: blue;"));
    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    auto *names = new QVBoxLayout;
    names->addWidget(ProductName);
    names->addWidget(Comments);
    top->addLayout(names, 1);
    auto *inPanel = new QVBoxLayout(panel);
    inPanel->addLayout(top);
    inPanel->addWidget(Version);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons);
}

// The labels are filled before the base class handles the event, so the dialog does not appear
// with them empty.
void TAboutBox::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAboutBox::FormShow()
{
    ProgramIcon->setPixmap(programIcon().pixmap(48, 48));
    Version->setText(QStringLiteral("Version ") + GetVersionInfoString(10));
}
