#pragma once

#include "core/WinColors.h"

#include <QDialog>

class QListWidget;

// The colour list "カラー" of the planned-shift screen's note colour: the
// standard and extended colours by name and, first, a custom entry that
// opens the colour dialog. Any click on an entry (or a selection by the
// keys) confirms with OK; a cancelled custom colour confirms black. Esc and
// the close box cancel.
class TfmColorDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmColorDlg(QWidget *parent = nullptr);
    ~TfmColorDlg() override;

    QListWidget *ColorListBox1;

    // The list's selected colour.
    TColor Selected() const { return m_selected; }
    void setSelected(TColor color);

    void ColorListBox1Click(int index);

private:
    TColor m_selected = clBlack;
};

extern TfmColorDlg *fmColorDlg;
