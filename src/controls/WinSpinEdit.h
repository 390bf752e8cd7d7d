#pragma once

#include <QLineEdit>

class QToolButton;

// The numeric edit box with up and down arrows of the options, the basic
// information and the print dialog. It holds a 16-bit integer in its text and
// keeps it within MinValue..MaxValue; equal limits mean no limit.
class TWinSpinEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum TUDBtnType { btNext, btPrev };

    explicit TWinSpinEdit(QWidget *parent = nullptr);
    ~TWinSpinEdit() override;

    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool enabled) { m_editorEnabled = enabled; }
    int Increment() const { return m_increment; }
    void SetIncrement(int increment) { m_increment = qint16(increment); }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value) { m_maxValue = qint16(value); }
    int MinValue() const { return m_minValue; }
    void SetMinValue(int value) { m_minValue = qint16(value); }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    // The text as a number; a text that is no 16-bit integer is replaced by
    // MinValue, which is returned.
    int Value();
    int GetValue() { return Value(); }
    // Writes the number as text, without limiting it.
    void SetValue(int value);
    // v limited to MinValue..MaxValue (unchanged when the two are equal).
    int CheckValue(int v) const;
    // The arrows and the Up and Down keys.
    void UpDownClick(TUDBtnType button);
    bool IsValidChar(QChar key) const;
    // The smallest height for the font, as the control enforces it.
    int GetMinHeight() const;

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    // The control refused a key or a step (the system beep sounds too).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void beep();
    bool mayPasteOrCut() const;
    void selectAllUnlessMouseDown();

    bool m_editorEnabled = true;
    qint16 m_increment = 1;
    qint16 m_maxValue = 0;
    qint16 m_minValue = 0;
    bool m_autoSelect = true;
    QWidget *m_upDown;
    QToolButton *m_up;
    QToolButton *m_down;
};
