#pragma once

#include "shell/ShellFixture.h"

#include "controls/uPrintDlg.h"
#include "platform/DialogService.h"
#include "shell/uAMain.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <functional>

// Runs the main window's print action: chooses the report in the print
// dialog, sets the dialog's other controls with `setup`, and prints straight
// into the PDF file; returns the file ("" when nothing was written).
inline QString printThroughDialog(ShellFixture &fixture, const QString &file, const QString &name,
    const std::function<void(TfmPrintDlg &)> &setup = {})
{
    fixture.m_modal = [&](QDialog *) {
        fmPrintDlg->ComboBox2->setCurrentText(name);
        EXPECT_EQ(fmPrintDlg->ComboBox2->currentText(), name);
        if (setup)
            setup(*fmPrintDlg);
        fixture.m_responder->answerFile(file);
        fixture.m_responder->answer(Dialogs::mrOk);
        QTest::mouseClick(fmPrintDlg->BitBtn1, Qt::LeftButton);
        return 0;
    };
    fmAMain->ePrintExecute();
    fixture.m_modal = nullptr;
    return QFileInfo::exists(file) ? file : QString();
}
