/*
 * Gives the calendar tests a TfmStCalendar on an open shop, with helpers that work from two sides.
 * tick, editDay and setEvent act on this PC's screen as a user would, while storeRow, storedRow
 * and storedRowCount go through m_otherDb and so deal only with what is in the database. SetUp
 * builds the screen after the base shop, and TearDown goes the other way: the lock first, then the
 * screen, the day dialog and the shop.
 */
#pragma once

#include "controls/ColorBox.h"
#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ShellHooks.h"
#include "masters/uCellInfo.h"
#include "masters/uStCalendar.h"
#include "platform/db/DbField.h"
#include "support/ShopFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QPushButton>

#include <functional>
#include <memory>

// The calendar screen on a real shop database, shown offscreen, with a second
// session on the same folder standing for another PC. Today is 2024-05-20.
class CalendarFixture : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // A failed ASSERT in the base class only leaves the base's own SetUp, so without this
        // check the screen would be built on a shop that is not ready.
        if (HasFatalFailure())
            return;
        // Keeps the last state the screen reports to the main window, so tests can check it
        // without one. It is set before the screen exists, so that no report is missed.
        ShellHooks::applyEditState = [this](const ShellHooks::EditStateView &view) { m_editState = view; };
        m_calendar = std::make_unique<TfmStCalendar>();
        m_calendar->resize(900, 700);
        m_calendar->show();
    }

    void TearDown() override
    {
        // dm1 may be null when SetUp stopped early, and a test that failed halfway may still hold
        // the lock.
        if (dm1 && dm1->tbTables)
            CancelEditLock(*dm1->tbTables);
        m_calendar.reset();
        delete fmCellInfo;
        // The pointer is global and outlives the test, so it must not keep the address of the
        // deleted dialog.
        fmCellInfo = nullptr;
        ShopFixture::TearDown();
    }

    TfmStCalendar &cal() { return *m_calendar; }

    // Rows 1-6, columns 0-6 of the date when it is shown.
    bool cellOf(const QDate &date, int &col, int &row) const
    {
        for (int r = 1; r <= 6; ++r)
            for (int c = 0; c < 7; ++c)
                if (m_calendar->cellDate(c, r) == date) {
                    col = c;
                    row = r;
                    return true;
                }
        return false;
    }

    const TObjCalendar &objectOf(const QDate &date)
    {
        int c = 0, r = 0;
        EXPECT_TRUE(cellOf(date, c, r)) << date.toString(Qt::ISODate).toStdString();
        return *m_calendar->cellObject(c, r);
    }

    // Opens the day dialog on the date's cell; `act` fills it and presses
    // its buttons as a user would. A dialog still open afterwards is closed
    // without OK.
    void editDay(const QDate &date, const std::function<void(TfmCellInfo &)> &act)
    {
        int c = 0, r = 0;
        ASSERT_TRUE(cellOf(date, c, r));
        m_calendar->CalendarGrid->FocusCell(c, r);
        m_responder->answerDialog([&](QDialog *dialog) {
            auto *d = qobject_cast<TfmCellInfo *>(dialog);
            EXPECT_TRUE(d && d->isVisible());
            if (!d)
                return int(QDialog::Rejected);
            // Wipes a result left from an earlier opening, so that only a button pressed by `act`
            // can count as OK.
            d->setResult(QDialog::Rejected);
            act(*d);
            return d->isVisible() ? int(QDialog::Rejected) : d->result();
        });
        m_calendar->EditCalendarDay();
        EXPECT_EQ(m_responder->pendingDialogAnswers(), 0) << "the day dialog did not open";
    }

    // Fills the dialog's event and presses OK.
    static void setEvent(
        TfmCellInfo &d, const QString &text, const QDate &end, TColor text1 = clBlack, TColor back = clWhite)
    {
        // Only the fields are filled here; each caller clicks Button1 itself, which leaves room to
        // queue the answer to a warning first.
        d.ComboBox1->setEditText(text);
        d.DateTimePicker2->setDate(end);
        d.ColorBox1->SetSelected(text1);
        d.ColorBox2->SetSelected(back);
    }

    // What the other PC reads of the date's stored row: empty when none.
    QVariantMap storedRow(const QDate &date)
    {
        DbQuery q(m_otherDb.get());
        q.setSqlText(QStringLiteral("SELECT Holiday, Specialday, SDate1, EDate1, Memo1, Memo1Color1, Memo1Color2 "
                                    "FROM Calendar WHERE Date = :D"));
        q.paramByName(QStringLiteral("D")).setValue(date);
        q.open();
        QVariantMap row;
        if (q.isEmpty())
            return row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.field(i)->fieldName(), q.field(i)->value());
        return row;
    }

    int storedRowCount()
    {
        DbQuery q(m_otherDb.get());
        q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM Calendar"));
        q.open();
        return q.field(0)->asInteger();
    }

    // A row written by the other PC, as if saved there earlier.
    void storeRow(const QDate &date, bool holiday, bool special = false, const QString &memo = QString(),
        const QDate &first = QDate(), const QDate &last = QDate())
    {
        DbQuery q(m_otherDb.get());
        q.setSqlText(QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday, SDate1, EDate1, Memo1) "
                                    "VALUES (:D, :H, :S, :F, :L, :M)"));
        q.paramByName(QStringLiteral("D")).setValue(date);
        q.paramByName(QStringLiteral("H")).setValue(holiday);
        q.paramByName(QStringLiteral("S")).setValue(special);
        // Missing dates and an empty memo go in as null, the form a day without an event has when
        // the calendar saves it.
        q.paramByName(QStringLiteral("F")).setValue(first.isValid() ? QVariant(first) : QVariant());
        q.paramByName(QStringLiteral("L")).setValue(last.isValid() ? QVariant(last) : QVariant());
        q.paramByName(QStringLiteral("M")).setValue(memo.isEmpty() ? QVariant() : QVariant(memo));
        q.execSql();
        // The row came from the other session, so the table is refreshed first and the month then
        // loaded from it; otherwise the grid would go on showing the old state. The lock row's
        // stamp is left alone, so a later edit is not refused as changed elsewhere.
        dm1->tbCalendar->refresh();
        m_calendar->LoadCalendarMonth();
    }

    // Ticks just the given boxes, numbered from 1 to 8, and clears the others, so tick({}) leaves
    // none ticked. The calendar itself does not change until SetWeekdayHolidays is called.
    void tick(std::initializer_list<int> boxes)
    {
        for (QCheckBox *box : m_calendar->WeekChks)
            box->setChecked(false);
        for (int i : boxes)
            m_calendar->WeekChks[size_t(i - 1)]->setChecked(true);
    }

    std::unique_ptr<TfmStCalendar> m_calendar;
    ShellHooks::EditStateView m_editState;
};
