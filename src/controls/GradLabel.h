#pragma once

#include "controls/igriegaClasses.h"

// A label over a colour ramp that fades from FromColor to ToColor over
// GradPercent per cent of its width, in one of eight patterns. The label
// never erases its background: outside the ramp whatever lies below shows.
class TGradLabel : public TCustomLabel
{
    Q_OBJECT
public:
    enum TDirection {
        dHorizontal,
        dVertical,
        dCenter,
        dTopLeftCorner,
        dTopRightCorner,
        dBottomRightCorner,
        dBottomLeftCorner,
        dBtomLineVertical,
    };

    explicit TGradLabel(QWidget *parent = nullptr);

    TDirection Direction() const { return m_direction; }
    void setDirection(TDirection value);
    TColor FromColor() const { return m_fromColor; }
    void setFromColor(TColor value);
    TColor ToColor() const { return m_toColor; }
    void setToColor(TColor value);
    int GradPercent() const { return m_gradPercent; }
    void setGradPercent(int value);

    // The ramp's width in pixels: trunc(Width x GradPercent / 100).
    int rampExtent() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDirection m_direction = dVertical;
    TColor m_fromColor = clAqua;
    TColor m_toColor;
    int m_gradPercent = 100;
};
