#pragma once

#include "core/services/ShiftPlanServices.h"

#include <QDialog>
#include <QString>

class TStrGridEx;

// The pattern chooser "勤務パターン": the shift patterns of clsPattern in their
// colours. It fills itself from the data module's pattern table every time it
// is shown and keeps the bounds its caller gave it. A double click, a
// release of the left button with Ctrl held, or Enter on the selected row
// returns the pattern's name in SelectedPatternName with OK; Esc or the close
// box cancel.
class TfmSelectptn : public QDialog, public TfmSelectptnService
{
    Q_OBJECT

public:
    explicit TfmSelectptn(QWidget *parent = nullptr);
    ~TfmSelectptn() override;

    QDialog *dialog() override { return this; }

    TStrGridEx *StrGridEx1;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose();
};
