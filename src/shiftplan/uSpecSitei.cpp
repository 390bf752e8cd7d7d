/*
 * Asks for a period and a set of weekdays, which the caller reads from the two pickers and
 * tickedWeekdays. ensureSpecSitei makes the one instance behind fmSpecSitei, and the constructor
 * lays out the controls and sets both dates through FormShow. FormShow leaves the tick boxes
 * alone, so they outlast one showing while the dates start again from today. The button merely
 * accepts the dialog; nothing is pasted here.
 */
#include "shiftplan/uSpecSitei.h"

#include "controls/DateEntry.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfmSpecSitei> fmSpecSitei;

void ensureSpecSitei(QWidget *owner)
{
    // The QPointer turns null when the owner deletes the dialog, so a later call builds a new one,
    // with no box ticked.
    if (!fmSpecSitei)
        fmSpecSitei = new TfmSpecSitei(owner);
}

TfmSpecSitei::TfmSpecSitei(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSpecSitei"));
    setWindowTitle(QStringLiteral("指定日貼付"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f(QStringLiteral("Meiryo UI"));
    f.setPixelSize(12);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    auto *period = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("指定期間"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("～"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTimePicker1 = MakeDayEntry(QStringLiteral("DateTimePicker1"), this);
    DateTimePicker2 = MakeDayEntry(QStringLiteral("DateTimePicker2"), this);
    period->addWidget(Label1);
    period->addWidget(DateTimePicker1);
    period->addWidget(Label2);
    period->addWidget(DateTimePicker2);
    layout->addLayout(period);

    auto *days = new QGridLayout;
    const QString names[] = {QStringLiteral("月曜日"), QStringLiteral("火曜日"), QStringLiteral("水曜日"),
        QStringLiteral("木曜日"), QStringLiteral("金曜日"), QStringLiteral("土曜日"), QStringLiteral("日曜日")};
    for (int i = 0; i < 7; ++i) {
        CheckBox[i] = new QCheckBox(names[i], this);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // Four boxes go on a line: i = 5 gives row 1, column 1, which puts Saturday under Tuesday.
        days->addWidget(CheckBox[i], i / 4, i % 4);
    }
    layout->addLayout(days);

    Label3 = new QLabel(QStringLiteral("定時登録したスケジュールを指定期間の指定曜日に貼り付けます。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setStyleSheet(QStringLiteral("color: gray"));
    Label4 = new QLabel(QStringLiteral("実行すると保存されキャンセルはできません。"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(Label3);
    layout->addWidget(Label4);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("実行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    // The size is fixed last because sizeHint counts just the widgets already in the layout.
    setFixedSize(sizeHint());
    FormShow();
}

TfmSpecSitei::~TfmSpecSitei() = default;

void TfmSpecSitei::FormShow()
{
    DateTimePicker1->setDate(Clock::today());
    DateTimePicker2->setDate(Clock::today());
}

QSet<int> TfmSpecSitei::tickedWeekdays() const
{
    QSet<int> days;
    // Index 0 is Monday, so i + 1 matches QDate::dayOfWeek: ticks at 0 and 6 return 1 and 7. With
    // no tick the set is empty.
    for (int i = 0; i < 7; ++i)
        if (CheckBox[i]->isChecked())
            days.insert(i + 1);
    return days;
}
