#pragma once

#include "core/WinColors.h"

#include <QString>
#include <QWidget>

#include <functional>

// Horizontal placement of a caption.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Vertical placement of a label's caption.
enum TTextLayout { tlTop, tlCenter, tlBottom };
// Plain or gradient face of panels and buttons.
enum TTBDrawingStyle { dsNormal, dsGradient };

// Qt alignment flags of a caption; right-to-left widgets mirror left and
// right as the original did on Middle-East systems.
Qt::Alignment horizontalAlignment(TAlignment alignment, bool rightToLeft);

using TNotifyEvent = std::function<void(QObject *Sender)>;

// Which sides of a caption panel carry its border. Setting a side to a new
// value repaints the panel that owns it.
class TBorderLine
{
public:
    explicit TBorderLine(QWidget *panel = nullptr) : m_panel(panel) {}

    bool Top() const { return m_top; }
    void setTop(bool value) { change(m_top, value); }
    bool Bottom() const { return m_bottom; }
    void setBottom(bool value) { change(m_bottom, value); }
    bool Left() const { return m_left; }
    void setLeft(bool value) { change(m_left, value); }
    bool Right() const { return m_right; }
    void setRight(bool value) { change(m_right, value); }

    // Copies the sides of another set (the owner stays).
    void Assign(const TBorderLine &source);
    // The enabled sides as Edge:: side bits (see funciones.h).
    unsigned sides() const;

private:
    void change(bool &side, bool value);

    QWidget *m_panel;
    bool m_top = true;
    bool m_bottom = true;
    bool m_left = true;
    bool m_right = true;
};

// The common ground of the label-like controls: a caption painted as a
// label paints it, a background colour or transparency, and a click that
// fires when the left button is released over the control. Setters store a
// changed value and repaint.
class TCustomLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomLabel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    TTextLayout Layout() const { return m_layout; }
    void setLayout(TTextLayout value);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool value);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    // The font's colour (the class library keeps it in the font).
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor value);

    TNotifyEvent OnClick;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Draws the caption as a transparent label does: expanded tabs, prefix
    // characters unless ShowAccelChar is off, aligned, wrapped with WordWrap,
    // moved down for tlCenter and tlBottom, embossed when disabled.
    void paintCaption(QPainter &painter, const QRect &rect, TColor color) const;
    int captionFlags() const;
    void Click();
    void adjustBounds();

private:
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    bool m_autoSize = false;
    TColor m_color = clBtnFace;
    TColor m_fontColor = clWindowText;
    bool m_clicking = false;
};
