#pragma once

#include <QDate>
#include <QDateEdit>

// The sections a date box shows, in the order they are typed: year, month,
// day. Reads a whole typed date: "1990/04/01", "1990/4/1", "1990-04-01",
// "1990年4月1日" or "19900401" (a month box "2024/04" or "202404", a year
// box "2024"). A section the box does not show is taken from `base` (a day
// past the month's end becomes its last day). Invalid when the text names
// no date.
QDate parseTypedDate(const QString &text, bool month, bool day, const QDate &base);

// A date box that takes a whole typed date. On its own a date edit types
// section by section, and a whole date typed over a selection loses the year
// typed (1990/04/01 became 2026/04/01). Here a digit starts a typed text,
// whatever is selected or wherever a click or a double-click put the caret,
// shown as typed; Tab, Enter or leaving the box takes it. A text that
// names no date of the box's range is refused with a message saying what
// to type, and the box goes back to its date (Tab then keeps the focus).
// Entering the box selects its whole text; the arrow keys and the calendar
// work as before.
class TDateEntry : public QDateEdit
{
    Q_OBJECT

public:
    explicit TDateEntry(QWidget *parent = nullptr);

    // A typed text waits to be taken.
    bool isTyping() const { return m_typing; }
    // Takes the typed text now. False, after the message, when it names no
    // date; true when nothing was typed.
    bool commitTyped();
    // Drops a typed text not yet taken: the box shows its date again. For a
    // date the program sets (a record shown again, an edit cancelled), which
    // a text typed before must not overwrite when the box is left.
    void cancelTyping();

signals:
    // A typed date was taken (the box shows it now).
    void typedDateTaken();
    // The user moved into the box. Focus given back with the window (a
    // dialog closed, another program left) or by the box's own calendar is
    // no entering it.
    void entered();

protected:
    // The sections a typed date holds; those the box shows unless a box
    // formats its own text.
    virtual Sections typedSections() const { return displayedSections(); }
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    void showTyped();

    bool m_typing = false;
    QString m_typed;
};

// A date box of a day: the date with its day of the week ("yyyy/MM/dd
// (ddd)") in the program's locale, and a calendar to drop down.
TDateEntry *MakeDayEntry(const QString &name, QWidget *parent);
