/*
 * Works the calendar's day dialog as a user would and checks the effect on the grid's day objects,
 * the edit lock and the stored rows. Rows come in through storeRow, actions go through editDay,
 * and results are read with objectOf, which includes pending edits, or storedRow, which sees only
 * what SaveCalendar has written. Button1 is OK and Button2 is キャンセル. An event spans a range of
 * days but is changed from its first day; its later days offer only their own flags.
 */
#include "CalendarFixture.h"

#include "platform/Codec.h"
#include "platform/DialogService.h"

#include <QPushButton>
#include <QScreen>

namespace {

using CalendarDayDialogTest = CalendarFixture;

const QDate D10(2024, 5, 10), D11(2024, 5, 11), D12(2024, 5, 12), D13(2024, 5, 13), D14(2024, 5, 14), D15(2024, 5, 15);

// Checks the event a day carries. The days of one event all hold the same text and the same first
// and last date; a day without an event has an empty text and its own date at both ends.
void expectEvent(const TObjCalendar &o, const QString &text, const QDate &first, const QDate &last)
{
    EXPECT_EQ(o.Memo1, text);
    EXPECT_EQ(o.SDate1, first);
    EXPECT_EQ(o.EDate1, last);
}

TEST_F(CalendarDayDialogTest, FlagsAndAnEventOfSeveralDays)
{
    storeRow(D11, true); // a holiday inside the coming event keeps its flag
    editDay(D15, [](TfmCellInfo &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("スケジュール： 2024/05/15"));
        EXPECT_EQ(d.DateTimePicker1->date(), D15);
        EXPECT_FALSE(d.DateTimePicker1->isEnabled());
        d.CheckBox1->setChecked(true);
        d.CheckBox2->setChecked(true);
        d.Button1->click();
    });
    EXPECT_TRUE(objectOf(D15).Specialday);
    EXPECT_TRUE(objectOf(D15).Holiday);
    EXPECT_TRUE(objectOf(D15).Memo1.isEmpty());
    // The first OK took the lock, and the edits that follow work under it until the calendar is
    // saved.
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));

    editDay(D10, [](TfmCellInfo &d) {
        setEvent(d, QStringLiteral("社員旅行"), D12, clRed, clYellow);
        d.Button1->click();
    });
    for (const QDate &day : {D10, D11, D12}) {
        expectEvent(objectOf(day), QStringLiteral("社員旅行"), D10, D12);
        EXPECT_EQ(objectOf(day).Memo1Color1, clRed);
        EXPECT_EQ(objectOf(day).Memo1Color2, clYellow);
    }
    EXPECT_TRUE(objectOf(D11).Holiday);
    EXPECT_FALSE(objectOf(D10).Holiday);
    EXPECT_TRUE(objectOf(D13).Memo1.isEmpty());
    // Still only the row stored at the start, because the edits stay in the cache until
    // SaveCalendar.
    EXPECT_EQ(storedRowCount(), 1);

    ASSERT_TRUE(cal().SaveCalendar());
    const QVariantMap stored = storedRow(D12);
    EXPECT_EQ(stored.value(QStringLiteral("Memo1")).toString(), QStringLiteral("社員旅行"));
    EXPECT_EQ(stored.value(QStringLiteral("SDate1")).toDate(), D10);
    EXPECT_EQ(stored.value(QStringLiteral("EDate1")).toDate(), D12);
    EXPECT_EQ(stored.value(QStringLiteral("Memo1Color2")).toInt(), int(clYellow));
    EXPECT_TRUE(storedRow(D11).value(QStringLiteral("Holiday")).toBool());
}

TEST_F(CalendarDayDialogTest, ShorteningLaterDaysAndRemoving)
{
    storeRow(D12, false, true); // a special day at the event's end
    editDay(D10, [](TfmCellInfo &d) {
        setEvent(d, QStringLiteral("棚卸"), D12);
        d.Button1->click();
    });
    ASSERT_EQ(objectOf(D12).Memo1, QStringLiteral("棚卸"));

    // A later day shows the event, locked, and changes only its own flags.
    editDay(D11, [](TfmCellInfo &d) {
        EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("棚卸"));
        EXPECT_EQ(d.DateTimePicker1->date(), D10);
        EXPECT_EQ(d.DateTimePicker2->date(), D12);
        for (QWidget *w : std::initializer_list<QWidget *> {d.DateTimePicker2, d.ComboBox1, d.ColorBox1, d.ColorBox2})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d.CheckBox2->isEnabled());
        d.CheckBox2->setChecked(true);
        d.Button1->click();
    });
    EXPECT_TRUE(objectOf(D11).Holiday);
    // Setting a flag on the 11th must not split or rewrite the event, which still runs from the
    // 10th to the 12th on all three days.
    for (const QDate &day : {D10, D11, D12})
        expectEvent(objectOf(day), QStringLiteral("棚卸"), D10, D12);

    // Shortened by a day: the 12th loses the event and keeps its flag.
    editDay(D10, [](TfmCellInfo &d) {
        EXPECT_TRUE(d.ComboBox1->isEnabled());
        d.DateTimePicker2->setDate(D11);
        d.Button1->click();
    });
    // Both remaining days must take the new end; otherwise the 11th would still show the longer
    // event.
    expectEvent(objectOf(D10), QStringLiteral("棚卸"), D10, D11);
    expectEvent(objectOf(D11), QStringLiteral("棚卸"), D10, D11);
    expectEvent(objectOf(D12), QString(), D12, D12);
    EXPECT_TRUE(objectOf(D12).Specialday);
    EXPECT_TRUE(objectOf(D11).Holiday);

    // An empty text removes the whole event; the day's flags are as ticked.
    editDay(D10, [](TfmCellInfo &d) {
        d.ComboBox1->setEditText(QString());
        d.CheckBox1->setChecked(true);
        d.Button1->click();
    });
    expectEvent(objectOf(D10), QString(), D10, D10);
    expectEvent(objectOf(D11), QString(), D11, D11);
    EXPECT_TRUE(objectOf(D10).Specialday);
    EXPECT_TRUE(objectOf(D11).Holiday);

    ASSERT_TRUE(cal().SaveCalendar());
    // Without an event the dates are stored as null, although the day object above gives the 11th
    // at both ends.
    EXPECT_TRUE(storedRow(D11).value(QStringLiteral("Memo1")).isNull());
    EXPECT_TRUE(storedRow(D11).value(QStringLiteral("SDate1")).isNull());
    EXPECT_TRUE(storedRow(D12).value(QStringLiteral("Specialday")).toBool());
}

TEST_F(CalendarDayDialogTest, RefusedEndsKeepTheDialogOpen)
{
    storeRow(D13, true); // only flags: does not block an event
    editDay(D14, [](TfmCellInfo &d) {
        setEvent(d, QStringLiteral("改装"), D15);
        d.Button1->click();
    });
    // The accepted end comes last because it puts the event on the 10th, while each refused case
    // checks that the 10th still has none. With 改装 on the 14th and 15th, an end on the 14th
    // already overlaps by one day, and the 13th just fits.
    const struct
    {
        QDate end;
        const char *warning; // nullptr: accepted
    } cases[] = {
        {QDate(2024, 5, 9), "終了日は開始日以降でなければなりません。"},
        {D14, "重なった予定は非対応です。"},
        {D15, "重なった予定は非対応です。"},
        {D13, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end.toString(Qt::ISODate).toStdString());
        m_responder->clear();
        bool stayedOpen = false;
        editDay(D10, [&](TfmCellInfo &d) {
            setEvent(d, QStringLiteral("研修"), c.end);
            // Queued before the click, since the warning comes up while OK is being handled.
            if (c.warning)
                m_responder->answer(Dialogs::mrOk);
            d.Button1->click();
            // Read before Button2 closes the dialog, which would make both outcomes look alike.
            stayedOpen = d.isVisible();
            if (stayedOpen) {
                EXPECT_EQ(d.DateTimePicker2->date(), c.end);
                EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("研修"));
                d.Button2->click();
            }
        });
        EXPECT_EQ(stayedOpen, c.warning != nullptr);
        if (c.warning) {
            EXPECT_EQ(m_responder->shownTexts(), QStringList {QString::fromUtf8(c.warning)});
            EXPECT_TRUE(objectOf(D10).Memo1.isEmpty());
        }
    }
    for (const QDate &day : {D10, D11, D12, D13})
        expectEvent(objectOf(day), QStringLiteral("研修"), D10, D13);
    EXPECT_TRUE(objectOf(D13).Holiday);
    expectEvent(objectOf(D14), QStringLiteral("改装"), D14, D15);
}

TEST_F(CalendarDayDialogTest, UsedTextsLeadTheHistoryOfTenAndLongTextsAreCut)
{
    // Twelve entries for a list of ten, so that the count below shows the limit at work.
    for (int i = 0; i < 12; ++i)
        IniSettings->writeString(
            QStringLiteral("Event"), QStringLiteral("History%1").arg(i), QStringLiteral("行事%1").arg(i));
    editDay(D10, [](TfmCellInfo &d) {
        EXPECT_EQ(d.ComboBox1->count(), 10);
        EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("行事0"));
        setEvent(d, QStringLiteral("行事5"), D10);
        d.Button1->click();
    });
    editDay(D11, [](TfmCellInfo &d) {
        EXPECT_EQ(d.ComboBox1->count(), 10);
        // 行事5 moves to the front and is not listed twice: 行事0 to 行事4 each go down one place, to
        // places 1 to 5, while 行事6 keeps place 6.
        EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("行事5"));
        EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral("行事0"));
        EXPECT_EQ(d.ComboBox1->itemText(5), QStringLiteral("行事4"));
        EXPECT_EQ(d.ComboBox1->itemText(6), QStringLiteral("行事6"));
        // 45 full-width characters are 90 bytes: 40 are kept.
        setEvent(d, QString(45, QChar(0x3042)), D11);
        d.Button1->click();
    });
    const QString cut(40, QChar(0x3042));
    EXPECT_EQ(objectOf(D11).Memo1, cut);
    // The history takes the cut text, not the typed one.
    EXPECT_EQ(IniSettings->readString(QStringLiteral("Event"), QStringLiteral("History0"), QString()), cut);
    EXPECT_EQ(IniSettings->readString(QStringLiteral("Event"), QStringLiteral("History1"), QString()),
        QStringLiteral("行事5"));
    editDay(D12, [&](TfmCellInfo &d) {
        EXPECT_EQ(d.ComboBox1->itemText(0), cut);
        EXPECT_EQ(d.ComboBox1->count(), 10);
        d.Button2->click();
    });
    EXPECT_TRUE(objectOf(D12).Memo1.isEmpty());
}

TEST_F(CalendarDayDialogTest, CancelGivesBackTheLockItTookAndKeepsEarlierChanges)
{
    // Nothing changed before: キャンセル leaves the screen browsing.
    editDay(D15, [](TfmCellInfo &d) {
        d.CheckBox2->setChecked(true);
        d.Button2->click();
    });
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(m_editState.panel5, QString());
    EXPECT_FALSE(objectOf(D15).Holiday);

    // A day changed first: キャンセル on another keeps that change to save.
    editDay(D10, [](TfmCellInfo &d) {
        d.CheckBox2->setChecked(true);
        d.Button1->click();
    });
    // The lock was held before this dialog opened, so its キャンセル must not give it up, or the change
    // to the 10th could no longer be saved.
    editDay(D11, [](TfmCellInfo &d) { d.Button2->click(); });
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(m_editState.panel5, QStringLiteral("編集"));
    EXPECT_TRUE(objectOf(D10).Holiday);
    ASSERT_TRUE(cal().SaveCalendar());
    EXPECT_TRUE(storedRow(D10).value(QStringLiteral("Holiday")).toBool());
}

// While the day dialog is open the grid goes on showing the day as it is:
// its holiday colour and its event, until the dialog closes.
TEST_F(CalendarDayDialogTest, TheGridKeepsShowingTheDayWhileItsDialogIsOpen)
{
    storeRow(D15, true, false, QStringLiteral("棚卸"), D15, D15);
    int c = 0, r = 0;
    ASSERT_TRUE(cellOf(D15, c, r));
    TStrGridEx *grid = cal().CalendarGrid;
    // editDay focuses this cell as well; doing it before the first picture keeps a moved focus
    // from counting as a difference.
    grid->FocusCell(c, r);
    // The cell within the selection frame and the focus frame.
    const auto cellPicture
        = [&] { return grid->viewport()->grab(grid->CellRect(c, r).adjusted(5, 5, -5, -5)).toImage(); };
    const QImage before = cellPicture();
    // A spot near the bottom edge must not be white. This proves that the holiday colour is in the
    // picture, as two pictures of a blank cell would match too.
    ASSERT_NE(before.pixelColor(before.width() / 2, before.height() - 2), QColor(Qt::white));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "キャンセル");
        // Nothing is changed in the dialog, so OK has to leave the same picture as キャンセル.
        editDay(D15, [&](TfmCellInfo &d) {
            EXPECT_TRUE(objectOf(D15).Holiday);
            EXPECT_EQ(objectOf(D15).Memo1, QStringLiteral("棚卸"));
            EXPECT_TRUE(cellPicture() == before) << "the day's colour or event went from the grid";
            (ok ? d.Button1 : d.Button2)->click();
        });
        EXPECT_TRUE(cellPicture() == before);
    }
}

// The dialog opens beside the day it edits, never over it, and whole on the
// screen: the day's colour and event stay in sight, wherever the day lies
// in the month.
TEST_F(CalendarDayDialogTest, TheDialogLeavesItsDayInSight)
{
    TStrGridEx *grid = cal().CalendarGrid;
    const QRect room = grid->screen()->availableGeometry();
    // With Monday first, these days lie in rows 3, 1, 4 and 5 and in columns 2, 2, 3 and 0, so the
    // dialog has to find room beside cells at the top, in the middle and at the left edge of the
    // grid.
    for (const QDate &day : {D15, QDate(2024, 5, 1), QDate(2024, 5, 23), QDate(2024, 5, 27)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        storeRow(day, true, false, QStringLiteral("棚卸"), day, day);
        int c = 0, r = 0;
        ASSERT_TRUE(cellOf(day, c, r));
        const QRect cell = grid->CellRect(c, r);
        // CellRect is in viewport coordinates and the dialog's frame in screen coordinates, so the
        // cell is mapped before the two are compared.
        const QRect shown(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        // If the cell itself were off the screen, keeping the dialog away from it would prove
        // nothing.
        ASSERT_TRUE(room.contains(shown));
        editDay(day, [&](TfmCellInfo &d) {
            EXPECT_FALSE(d.frameGeometry().intersects(shown));
            EXPECT_TRUE(room.contains(d.frameGeometry()));
            d.Button2->click();
        });
    }
}

} // namespace
