#pragma once

#include "controls/DateEntry.h"

#include <QWidget>

class QToolButton;

// The planned-shift screen's date picker: a date edit with a calendar popup
// whose text is a date pattern of the program's own formatting ("yyyy/mm/dd
// (ddd)" shows 日-土 whatever the system locale), set per view. The arrow
// keys step the date while the calendar is closed; Enter and the release of
// an arrow key ask the screen to load. A whole date typed over the text (a
// month in the month views) is loaded once taken.
class TSpecDaysPicker : public TDateEntry
{
    Q_OBJECT

public:
    explicit TSpecDaysPicker(QWidget *parent = nullptr);

    // A Delphi date pattern ("yyyy/mm/dd (ddd)", "yyyy年mm月度").
    void setDisplayPattern(const QString &pattern);
    QString displayPattern() const { return m_pattern; }
    // The step of the arrow keys: a day (daily view) or a month.
    void setStepsByMonth(bool byMonth) { m_byMonth = byMonth; }
    bool calendarShown() const;
    // As wide as the longest text of the current pattern, the calendar
    // button included; the picker never gets narrower.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The calendar closed after the user picked a day.
    void closeUp();
    // Enter, or an arrow key released, while the calendar is closed.
    void loadRequested();

protected:
    QString textFromDateTime(const QDateTime &dateTime) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    Sections typedSections() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void stepBy(int steps) override;
    void changeEvent(QEvent *event) override;
    StepEnabled stepEnabled() const override;

private:
    QString m_pattern;
    bool m_byMonth = false;
};

// The up-down button pair beside the picker: a click records its direction,
// the release of the mouse afterwards runs the move (with Ctrl held in the
// daily view a week).
class TSpecUpDown : public QWidget
{
    Q_OBJECT

public:
    explicit TSpecUpDown(QWidget *parent = nullptr);
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void clicked(bool forward);
    void mouseUp(Qt::KeyboardModifiers modifiers);

private:
    QToolButton *m_up;
    QToolButton *m_down;
};
