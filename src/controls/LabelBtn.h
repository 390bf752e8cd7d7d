#pragma once

#include "controls/igriegaClasses.h"

// A label that acts as a link button: bold underlined caption, another
// caption colour while pressed, an optional fill under the mouse and an
// optional outline (or fill) around it; Tab reaches it, Space or Enter
// clicks it (see isClickKey).
class TLabelBtn : public TCustomLabel
{
    Q_OBJECT
public:
    explicit TLabelBtn(QWidget *parent = nullptr);
    ~TLabelBtn() override;

    TColor FontDownColor() const { return m_fontDownColor; }
    void setFontDownColor(TColor value) { m_fontDownColor = value; }
    bool ShapeAround() const { return m_shapeAround; }
    void setShapeAround(bool value);
    TColor ShapeAroundColor() const { return m_shapeAroundColor; }
    void setShapeAroundColor(TColor value) { m_shapeAroundColor = value; }
    bool HotTrack() const { return m_hotTrack; }
    void setHotTrack(bool value);
    TColor HotTrackColor() const { return m_hotTrackColor; }
    void setHotTrackColor(TColor value) { m_hotTrackColor = value; }

    bool mouseOver() const { return m_mouseOver; }
    bool pressed() const { return m_pressed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TColor m_fontDownColor = clSilver;
    bool m_shapeAround = false;
    TColor m_shapeAroundColor = 15717318;
    bool m_hotTrack = false;
    TColor m_hotTrackColor = 15717318;
    bool m_mouseOver = false;
    bool m_pressed = false;
    TColor m_upFontColor = clBlack;
};
