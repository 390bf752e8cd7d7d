#pragma once

#include "controls/igriegaClasses.h"
#include "core/WinColors.h"

#include <QPixmap>
#include <QWidget>

enum TButtonType { btCaption, btImage };

// A flat owner-drawn button for touch screens: a caption or a picture on a
// face colour that lightens under the mouse and darkens while pressed. A
// click takes no focus, and a fast second click is a second click; Tab
// reaches it, Space or Enter clicks it (see isClickKey).
class TPanelBtn : public QWidget
{
    Q_OBJECT
public:
    explicit TPanelBtn(QWidget *parent = nullptr);
    ~TPanelBtn() override;

    // Stored and repainted; both styles paint the same face.
    TTBDrawingStyle DrawingStyle() const { return m_drawingStyle; }
    void setDrawingStyle(TTBDrawingStyle value);
    TColor Color() const { return m_color; }
    void setColor(TColor value);
    QPixmap Picture() const { return m_picture; }
    // Copies the bitmap; the colour of its pixel (1, 1) becomes transparent.
    void setPicture(const QPixmap &value);
    QPixmap PictureDisabled() const { return m_pictureDisabled; }
    void setPictureDisabled(const QPixmap &value);
    TButtonType ButtonType() const { return m_buttonType; }
    void setButtonType(TButtonType value);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor value);

    bool mouseOver() const { return m_mouseOver; }
    bool pressed() const { return m_pressed; }

    TNotifyEvent OnClick;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void click();

    TTBDrawingStyle m_drawingStyle = dsNormal;
    TColor m_color = 2480772;
    QPixmap m_picture;
    QPixmap m_pictureDisabled;
    TButtonType m_buttonType = btCaption;
    QString m_caption;
    TColor m_fontColor = clWindowText;
    bool m_mouseOver = false;
    bool m_pressed = false;
    // A left press on the button that a release over it turns into a click.
    bool m_clicking = false;
};
