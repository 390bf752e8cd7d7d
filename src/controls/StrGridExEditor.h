#pragma once

#include "controls/StrGridEx.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>

class QLabel;
class TMOPopupPanel;
class TMOInplaceCalender;
class TMOSpeedButton;
class TMOStatusPanel;
class TInplaceEdit3D;

// The editor's styles, in the order of the column button styles they serve.
enum class TEditStyle { esSimple, esEllipsis, esPickList, esDropList, esCheckBox, esSpin, esCalendar };

// The floating drop-down list of list columns: a frameless tool window that
// is shown without activation, so the focus stays in the editor.
class TPopListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TPopListBox(TInplaceEdit3D *owner);
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int value);

protected:
    bool viewportEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TInplaceEdit3D *m_owner;
    int m_itemHeight = 12;
};

// The up and down buttons of a spin column's editor.
class TInplaceSpinButton : public QWidget
{
    Q_OBJECT

public:
    explicit TInplaceSpinButton(TInplaceEdit3D *editor);
    TMOSpeedButton *upButton() const { return m_up; }
    TMOSpeedButton *downButton() const { return m_down; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TMOSpeedButton *m_up;
    TMOSpeedButton *m_down;
};

// The grid's in-place editor. Its look and behaviour follow the button style
// of the current cell's column: plain, ellipsis, pick list, drop list, check
// box, spin or calendar. Every change of its text reaches the grid's
// SetEditText; a refused keystroke restores the editor's previous text.
class TInplaceEdit3D : public QLineEdit
{
    Q_OBJECT

public:
    explicit TInplaceEdit3D(TStrGridEx *grid);
    ~TInplaceEdit3D() override;

    TStrGridEx *Grid() const { return m_grid; }
    TEditStyle EditStyle() const { return m_style; }
    void setEditStyle(TEditStyle value);
    bool Checked() const { return m_checked; }
    void setChecked(bool value);
    QDate Date() const { return m_date; }
    void setDate(const QDate &value) { m_date = value; }
    // Edit masks in the "body;save literals;blank" notation ("!9999/99/00;1;_").
    QString EditMask() const { return m_editMask; }
    void setEditMask(const QString &mask);
    // The text as the grid sees it: with an edit mask, unfilled places are blanks.
    QString editText() const;
    // Sets the text; the change reaches the grid like typing does.
    void setEditText(const QString &text);
    void setImeMode(TImeMode mode);
    void setGridFont(const GridFont &font);
    void setEditColor(TColor color);
    int ButtonWidth() const { return m_buttonWidth; }
    QRect ButtonRect() const;

    // Called by the grid whenever the editor is shown on a cell.
    void UpdateContents();
    virtual void SpinUpClick();
    virtual void SpinDownClick();

    bool ListVisible() const { return m_listVisible; }
    bool CalendarVisible() const { return m_calendarVisible; }
    bool ButtonPressed() const { return m_pressed; }
    TPopListBox *PickList() const { return m_pickList; }
    TInplaceSpinButton *SpinButton() const { return m_spinButton; }
    TMOPopupPanel *CalendarPopup() const { return m_popup; }
    TMOInplaceCalender *Calendar() const { return m_calendar; }
    TMOStatusPanel *StatusPanel() const { return m_statusPanel; }
    QLabel *MonthLabel() const { return m_monthLabel; }
    TMOSpeedButton *StepButton(int index) const { return index >= 0 && index < 4 ? m_stepButtons[index] : nullptr; }

    void DropDown();
    // Takes the selected item (if any) and hides the list.
    void CloseUp();
    void DropDownCalendar();
    // Writes the calendar's date into the editor and frees the popup.
    void CloseCalendar();
    void closePopups();

    // For the grid.
    void typeText(const QString &text);
    void commitText();
    // Puts the text back as it was before the keystroke and shows why
    // beside the editor, without taking the keyboard.
    void refuseKeystroke(const QString &reason);
    // The width that shows the whole text, margins and button included.
    int widthForText() const;
    bool isUpdatingGrid() const { return m_notifying; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onTextChanged();
    bool overButton(const QPoint &pos) const;
    void stopTracking();
    void updateMargins();
    void refreshMonthLabel();
    void placePopup(QWidget *popup);
    void watchOutsideClicks();
    void spin(int direction);
    // Before a key of a date cell's editor: see m_wholeDate.
    void startWholeDate(const QString &typed);
    const TGridColumn *currentColumn() const;

    TStrGridEx *m_grid;
    TEditStyle m_style = TEditStyle::esSimple;
    bool m_checked = false;
    bool m_pressed = false;
    bool m_tracking = false;
    bool m_listVisible = false;
    bool m_calendarVisible = false;
    int m_buttonWidth;
    QDate m_date;
    QString m_editMask;
    QString m_prevText;
    bool m_updating = false;
    bool m_notifying = false;
    bool m_refused = false;
    bool m_watching = false;
    // A date cell's editor was shown or clicked and nothing typed since: a
    // digit starts a whole new date.
    bool m_wholeDate = false;
    TPopListBox *m_pickList = nullptr;
    TPopListBox *m_activeList = nullptr;
    TInplaceSpinButton *m_spinButton = nullptr;
    TMOPopupPanel *m_popup = nullptr;
    QWidget *m_titlePanel = nullptr;
    TMOStatusPanel *m_statusPanel = nullptr;
    TMOInplaceCalender *m_calendar = nullptr;
    TMOSpeedButton *m_stepButtons[4] = {};
    QLabel *m_monthLabel = nullptr;
};
