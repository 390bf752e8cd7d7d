#pragma once

#include "controls/igriegaClasses.h"
#include "core/WinColors.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

// Vertical place of a caption panel's picture.
enum TVAlign { vaTop, vaMiddle, vaBottom };
// Border styles of a caption panel.
enum TBoxBevel { bbRaised, bbLowered, bbNone, bbLoweredLine, bbRaisedLine, bbEdgeBump, bbEdgeEtChed };

// A heading panel: gradient or plain background, an icon, a bold heading and
// a wrapped explanation under it, and a border on chosen sides. Setters
// store a changed value and repaint.
class TCustomDisPanel : public QWidget
{
    Q_OBJECT
public:
    enum TDirection { dHorizontal, dVertical };

    explicit TCustomDisPanel(QWidget *parent = nullptr);
    ~TCustomDisPanel() override;

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    TAlignment TextAlign() const { return m_textAlign; }
    void setTextAlign(TAlignment value);
    TVAlign PictureVAlign() const { return m_pictureVAlign; }
    void setPictureVAlign(TVAlign value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    TBorderLine &BorderSides() { return m_borderSides; }
    const TBorderLine &BorderSides() const { return m_borderSides; }
    void setBorderSides(const TBorderLine &value) { m_borderSides.Assign(value); }
    TColor BorderColor() const { return m_borderColor; }
    void setBorderColor(TColor value);
    TColor GradColor() const { return m_gradColor; }
    void setGradColor(TColor value);
    TBoxBevel Bevel() const { return m_bevel; }
    void setBevel(TBoxBevel value);
    bool Border() const { return m_border; }
    void setBorder(bool value);
    int BorderWidth() const { return m_borderWidth; }
    // Values below 1 are ignored.
    void setBorderWidth(int value);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &value);
    int PosXPicture() const { return m_posXPicture; }
    // Negative values are ignored.
    void setPosXPicture(int value);
    int PosXText() const { return m_posXText; }
    // Values below 1 are ignored.
    void setPosXText(int value);
    bool Gradient() const { return m_gradient; }
    void setGradient(bool value);
    TDirection GradDirection() const { return m_gradDirection; }
    void setGradDirection(TDirection value);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    QString Text() const { return m_text; }
    void setText(const QString &value);
    QFont TextFont() const { return m_textFont; }
    void setTextFont(const QFont &value);
    TColor TextFontColor() const { return m_textFontColor; }
    void setTextFontColor(TColor value);
    // The colour of the heading's font (Font).
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor value);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);

    // Space kept free inside each edge: 3 above and below, plus the border
    // width on each side that carries a border.
    QMargins insets() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintBorder(QPainter &painter);

    TAlignment m_alignment = taLeftJustify;
    TAlignment m_textAlign = taLeftJustify;
    TVAlign m_pictureVAlign = vaMiddle;
    TColor m_color = clWhite;
    TBorderLine m_borderSides;
    TColor m_borderColor = 6447714;
    TColor m_gradColor = 12320767;
    TBoxBevel m_bevel = bbNone;
    bool m_border = true;
    int m_borderWidth = 1;
    QPixmap m_picture;
    int m_posXPicture = 10;
    int m_posXText = 50;
    bool m_gradient = true;
    TDirection m_gradDirection = dVertical;
    QString m_caption;
    QString m_text;
    QFont m_textFont;
    TColor m_textFontColor = 5263440;
    TColor m_fontColor = clWindowText;
    bool m_wordWrap = true;
};

// The caption panel the screens place.
class TDispanel : public TCustomDisPanel
{
    Q_OBJECT
public:
    using TCustomDisPanel::TCustomDisPanel;
};

// A picture drawn transparent: pictures without an alpha channel lose the
// colour of their bottom-left pixel, as bitmaps with automatic transparency do.
QPixmap autoTransparent(const QPixmap &picture);
// The same with the transparent colour taken from a given pixel.
QPixmap transparentAt(const QPixmap &picture, const QPoint &pixel);
