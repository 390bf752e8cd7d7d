#pragma once

#include "core/services/ShiftPlanServices.h"

#include <QDialog>
#include <QString>

class TStrGridEx;

// Whether a pattern of that name is stored now (read now). Errors throw.
bool PatternStored(const QString &name);
// The refusal of a pick of a pattern that is no longer stored, naming it.
void ShowPatternNotStored(const QString &name);

// The pattern chooser "勤務パターン": the shift patterns of clsPattern in their
// colours. It fills itself from clsPattern as stored every time it is shown
// and keeps the bounds its caller gave it. A double click, a release of the
// left button with Ctrl held, or Enter on the selected row returns the
// pattern's name in SelectedPatternName with OK; Esc or the close box
// cancel. A pattern no longer stored (renamed or deleted by another PC
// while the chooser was open) is refused with a message, and the list is
// read again.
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
