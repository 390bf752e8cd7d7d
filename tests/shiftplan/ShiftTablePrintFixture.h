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
        const QString file = folder(QStringLiteral("out%1.pdf").arg(++m_files));
        m_modal = [&](QDialog *) {
            fmPrintDlg->ComboBox2->setCurrentText(name);
            EXPECT_EQ(fmPrintDlg->ComboBox2->currentText(), name);
            if (setup)
                setup(*fmPrintDlg);
            m_responder->answerFile(file);
            m_responder->answer(Dialogs::mrOk);
            QTest::mouseClick(fmPrintDlg->BitBtn1, Qt::LeftButton);
            return 0;
        };
        fmAMain->ePrintExecute();
        m_modal = nullptr;
        return QFileInfo::exists(file) ? file : QString();
    }

    static QString pdfInfo(const QString &file) { return runTool(QStringLiteral("pdfinfo"), {file}); }
    static QString pdfText(const QString &file)
    {
        return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    }
    static int pdfPages(const QString &info)
    {
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Whether pdfinfo gives a page wider than high.
    static bool pdfLandscape(const QString &info)
    {
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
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
