/*
 * Shows a dialog for one calendar day, with its holiday kind and an event that may run over
 * several days. The constructor builds the controls; every show then reloads the event history and
 * places the window beside DayCell, or centres it if that fails. OK goes through Button1Click,
 * which checks the dates against CellDate and the shared dm1->tbCalendar before accepting.
 * Accepting only closes the dialog and writes no calendar row.
 */
#include "masters/uCellInfo.h"

#include "controls/ColorBox.h"
#include "controls/DateEntry.h"
#include "controls/WindowFrame.h"
#include "core/ErrorReporter.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// The constructor does not set this pointer; the destructor clears it.
TfmCellInfo *fmCellInfo = nullptr;

namespace {

const QString EventSection = QStringLiteral("Event");
// Serves both as the number of entries read, History0 to History9, and as the rows the list shows
// without scrolling.
constexpr int HistoryShown = 10;
constexpr int EventTextBytes = 80; // Memo1 VARCHAR(80)

} // namespace

TfmCellInfo::TfmCellInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCellInfo"));
    setWindowTitle(QStringLiteral("スケジュール"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *kind = new QGroupBox(QStringLiteral("休日区分"), this);
    kind->setObjectName(QStringLiteral("GroupBox1"));
    CheckBox1 = new QCheckBox(QStringLiteral("特別日（標準人員配置）"), kind);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("休日（休日賃金計算日）"), kind);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    auto *kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(CheckBox1);
    kindLayout->addWidget(CheckBox2);

    auto *event = new QGroupBox(QStringLiteral("行事・予定"), this);
    event->setObjectName(QStringLiteral("GroupBox2"));
    DateTimePicker1 = MakeDayEntry(QStringLiteral("DateTimePicker1"), event);
    // The start day is shown but cannot be changed by the user; only the end day can.
    DateTimePicker1->setEnabled(false);
    DateTimePicker2 = MakeDayEntry(QStringLiteral("DateTimePicker2"), event);
    ComboBox1 = new QComboBox(event);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setMaxVisibleItems(HistoryShown);
    // Otherwise Enter in the edit field would add the typed text to the list, which is meant to
    // mirror the saved history.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(260);
    ColorBox1 = new TColorBox(event);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    ColorBox2 = new TColorBox(event);
    ColorBox2->setObjectName(QStringLiteral("ColorBox2"));
    ColorBox2->SetSelected(clWhite);

    auto *eventLayout = new QGridLayout(event);
    const struct
    {
        const char *caption;
        QWidget *control;
    } rows[] = {{"開始日", DateTimePicker1}, {"終了日", DateTimePicker2}, {"行事・予定", ComboBox1},
        {"文字色", ColorBox1}, {"背景色", ColorBox2}};
    int row = 0;
    for (const auto &r : rows) {
        eventLayout->addWidget(new QLabel(QString::fromUtf8(r.caption), event), row, 0);
        eventLayout->addWidget(r.control, row, 1);
        ++row;
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(kind);
    layout->addWidget(event);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // OK is not wired to accept, so that a failed check can keep the dialog open; Cancel leaves
    // without any check.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TfmCellInfo::~TfmCellInfo()
{
    // Another dialog may have taken the global pointer by now, and its entry must survive this
    // one's end.
    if (fmCellInfo == this)
        fmCellInfo = nullptr;
}

void TfmCellInfo::showEvent(QShowEvent *event)
{
    LoadEventHistory();
    QDialog::showEvent(event);
    if (placeBesideDay())
        return;
    // Centred on the main window (the dialog's parent's window).
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
}

// Tries four places around the day and takes the first where the whole window fits. False, with
// the window unmoved, means there is no day, no screen or no fitting place, and showEvent centres
// the dialog instead. DayCell has to be in global coordinates, as it is compared with the screen's
// geometry.
bool TfmCellInfo::placeBesideDay()
{
    const QScreen *shownOn = screen();
    if (DayCell.isEmpty() || !shownOn)
        return false;
    // Right of the day, else left of it, else below or above it; level with
    // it as far as the screen lets.
    const QSize outer = size().grownBy(WindowFrame(*this));
    const QRect room = shownOn->availableGeometry();
    // Centres a length on the day and pushes it back into the room: centre 100, length 300 and a
    // room of 0 to 1040 give -50, clamped to 0. The max keeps the upper bound from falling below
    // the lower one, which std::clamp forbids, when the window is longer than the room.
    const auto level = [](int centre, int length, int first, int roomLength) {
        return std::clamp(centre - length / 2, first, first + std::max(0, roomLength - length));
    };
    const int y = level(DayCell.center().y(), outer.height(), room.top(), room.height());
    const int x = level(DayCell.center().x(), outer.width(), room.left(), room.width());
    constexpr int gap = 4;
    // QRect::right() is the last pixel inside, hence the + 1: a day at x 100 and 50 wide ends at
    // 149, so the window starts at 154. On the left, a 300 wide window starts at -204 and ends at
    // 95, leaving the same four pixels free.
    const QPoint places[] = {{DayCell.right() + 1 + gap, y}, {DayCell.left() - gap - outer.width(), y},
        {x, DayCell.bottom() + 1 + gap}, {x, DayCell.top() - gap - outer.height()}};
    for (const QPoint &at : places)
        if (room.contains(QRect(at, outer))) {
            move(at);
            return true;
        }
    return false;
}

void TfmCellInfo::LoadEventHistory()
{
    // The text being edited survives the reload of the list.
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    if (IniSettings) {
        for (int n = 0; n < HistoryShown; ++n) {
            const QString item = IniSettings->readString(EventSection, QStringLiteral("History%1").arg(n), QString());
            // Empty entries are skipped, so gaps in the numbering leave no blank rows.
            if (!item.isEmpty())
                ComboBox1->addItem(item);
        }
    }
    // Adding the first item to an empty combo box selects it and overwrites the edit field. The
    // selection is dropped first and the text put back last, since dropping it clears the field
    // too.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(text);
}

QString TfmCellInfo::eventText() const
{
    // The limit counts CP932 bytes, not characters: 50 full-width characters take 100 bytes, so
    // only 40 of them fit.
    return Codec::cutCp932(ComboBox1->currentText(), EventTextBytes);
}

// Looks for another event that begins after startDate and no later than endDate. The end comes
// first in the parameters, and swapping the two would still compile. For the 10th to the 13th it
// visits the 11th, 12th and 13th: a row whose SDate1 is the 12th gives true, while one whose
// SDate1 is the 10th belongs to an event from the start day and does not count.
bool TfmCellInfo::EventOverlaps(const QDate &endDate, const QDate &startDate)
{
    if (!dm1 || !dm1->tbCalendar || !dm1->tbCalendar->isActive())
        return false;
    DbTable &calendar = *dm1->tbCalendar;
    for (QDate d = startDate.addDays(1); d <= endDate; d = d.addDays(1)) {
        // A day without a calendar row has no event to collide with.
        if (!calendar.locate(QStringLiteral("Date"), d))
            continue;
        const QDate first = calendar.fieldByName(QStringLiteral("SDate1"))->asDate();
        if (first.isValid() && first > startDate)
            return true;
    }
    return false;
}

void TfmCellInfo::Button1Click()
{
    const QDate start = DateTimePicker1->date();
    const QDate end = DateTimePicker2->date();
    const QDate d = CellDate.isValid() ? CellDate : Clock::today();
    // Equal dates pass, which makes a one-day event.
    if (end < start) {
        Dialogs::messageDlg(
            QStringLiteral("終了日は開始日以降でなければなりません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // An event that ends on its own day, or has no text, covers no further days, so the table is
    // not searched.
    if (end != d && !eventText().isEmpty()) {
        try {
            if (EventOverlaps(end, d)) {
                Dialogs::messageDlg(
                    QStringLiteral("重なった予定は非対応です。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
                return;
            }
        } catch (const std::exception &e) {
            // Without the table the overlap cannot be known: the dialog stays
            // open with its values.
            ShowDatabaseError(e);
            return;
        }
    }
    accept();
}
