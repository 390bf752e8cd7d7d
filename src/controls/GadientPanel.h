#pragma once

#include "controls/igriegaClasses.h"
#include "core/WinColors.h"

#include <QWidget>

enum TGradientDirection { gdHorizontal, gdVertical };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A panel that paints either as a plain panel (face colour, bevels, centred
// caption) or, in dsGradient, as a two-colour gradient with its caption on
// top and no bevels. Setters store a changed value and repaint.
class TGadientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TGadientPanel(QWidget *parent = nullptr);

    // The end colour of a new panel: the button face darkened by 25 on the
    // 0-240 luminance scale.
    static TColor defaultGradientEndColor();

    TGradientDirection GradientDirection() const { return m_gradientDirection; }
    void setGradientDirection(TGradientDirection value);
    TColor GradientEndColor() const { return m_gradientEndColor; }
    void setGradientEndColor(TColor value);
    // Whether GradientEndColor differs from its default and so is stored.
    bool gradientEndColorStored() const { return m_gradientEndColor != defaultGradientEndColor(); }
    TColor GradientStartColor() const { return m_gradientStartColor; }
    void setGradientStartColor(TColor value);
    TTBDrawingStyle DrawingStyle() const { return m_drawingStyle; }
    void setDrawingStyle(TTBDrawingStyle value);

    // What a plain panel has.
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor value);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(TVerticalAlignment value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut value);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int captionFlags() const;

    TGradientDirection m_gradientDirection = gdVertical;
    TColor m_gradientEndColor;
    TColor m_gradientStartColor = clWindow;
    TTBDrawingStyle m_drawingStyle = dsNormal;
    QString m_caption;
    TColor m_color = clBtnFace;
    TColor m_fontColor = clWindowText;
    TAlignment m_alignment = taCenter;
    TVerticalAlignment m_verticalAlignment = taVerticalCenter;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
};
