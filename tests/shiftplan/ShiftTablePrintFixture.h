#pragma once

#include "StSpecFixture.h"

#include "controls/ColorBox.h"
#include "controls/PrevX.h"
#include "controls/WinSpinEdit.h"
#include "controls/uPrevBox.h"
#include "controls/uPrintDlg.h"
#include "shell/uAMain.h"
#include "support/DrawnPages.h"
#include "support/PdfText.h"
#include "support/PrintDialogPdf.h"
#include "support/PrintTestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

// The shift tables of the planned-shift screen, run through the print
// dialog into PDF files with only the PDF printer offered.
class ShiftTablePrintFixture : public SpecFixture
{
protected:
    // Chooses the report in the print dialog, sets the dialog's other
    // controls with `setup`, and prints it straight into a PDF file;
    // returns the file ("" when nothing was written).
    QString printReport(const QString &name, const std::function<void(TfmPrintDlg &)> &setup = {})
    {
        return printThroughDialog(*this, folder(QStringLiteral("out%1.pdf").arg(++m_files)), name, setup);
    }

    TPrevX &prev() const { return *fmPrevBox->PrevX1; }

    // A text run equal to text but for blanks around it.
    static const DrawnItem *findTrimmed(const DrawnPage &page, const QString &text)
    {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.trimmed() == text)
                return &i;
        return nullptr;
    }
    // One printed line read from left to right; runs that a font fallback
    // split (digits, kana, kanji) are joined again.
    static QString rowText(const DrawnPage &page, double yFrom, double yTo)
    {
        return page.textsInRow(yFrom, yTo).join(QString());
    }

    PdfPrinterScope m_printer;
    int m_files = 0;
};
