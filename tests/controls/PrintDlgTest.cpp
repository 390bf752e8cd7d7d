/*
 * Drives the print dialog as a user would and checks its stored settings, its choice of report
 * routine and the way to preview or printer. A test writes settings or registers routines first,
 * then calls open, which shows the dialog and makes it load the settings; clicks then run the
 * chosen routine, which records into the preview box's PrevX1. The dialog, the preview box,
 * IniSettings and the ReportDispatch registry are global, so the fixture sets them up and clears
 * them around each test. Message and file dialogs are answered by a ScriptedResponder, whose
 * answers must be queued before the step that asks.
 */
#include "controls/uPrintDlg.h"

#include "support/PrintTestSupport.h"
#include "controls/ColorBox.h"
#include "controls/PrevX.h"
#include "controls/ReportDispatch.h"
#include "controls/ReportProtocol.h"
#include "controls/WinSpinEdit.h"
#include "controls/uPrevBox.h"
#include "platform/IniFile.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PrintDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ini = std::make_unique<TMemIniFile>(m_dir.filePath(QStringLiteral("berotrim4.ini")));
        // The former settings object is kept so that TearDown can put it back; IniSettings must
        // not go on pointing at m_ini, which dies with the fixture.
        m_previousIni = IniSettings;
        IniSettings = m_ini.get();
        fmPrevBox = new TfmPrevBox;
        fmPrintDlg = new TfmPrintDlg;
    }
    void TearDown() override
    {
        // The dialog and the preview box go while IniSettings still points at this test's file,
        // and only then is the old pointer restored.
        delete fmPrintDlg;
        delete fmPrevBox;
        IniSettings = m_previousIni;
        // The registry outlives the test, and routines may hold references to a test's local
        // variables, so none may remain for the next test.
        ReportDispatch::unregisterAll();
    }
    void open(const QStringList &reports = {})
    {
        // Filling an emptied combo box selects its first entry, so a test that passes one report
        // has already chosen it. With no reports nothing is selected.
        fmPrintDlg->ComboBox2->clear();
        fmPrintDlg->ComboBox2->addItems(reports);
        fmPrintDlg->show();
        // Lets the events caused by show be handled before the test looks at the dialog.
        QApplication::processEvents();
    }
    // A routine for the name that records one empty page on the paper.
    static void registerOnePage(const QString &name, int paper, int orientation)
    {
        // The values are captured by copy because the routine runs long after this function has
        // returned. Its true result tells the caller that something was recorded.
        ReportDispatch::registerReport(name, [name, paper, orientation] {
            TReportDocument doc(name, paper, orientation);
            doc.begin();
            doc.end();
            return true;
        });
    }
    QString key(const char *name) const
    {
        // The default stands for a missing key, so a test can tell "never written" from an empty
        // or default value.
        return IniSettings->readString(QStringLiteral("Print"), QString::fromLatin1(name), QStringLiteral("<none>"));
    }

    PdfPrinterScope m_printer;
    ScriptedResponder m_responder;
    QTemporaryDir m_dir;
    std::unique_ptr<TMemIniFile> m_ini;
    TMemIniFile *m_previousIni = nullptr;
};

TEST_F(PrintDlgTest, DefaultsAreLoadedAndWrittenBackOnCancel)
{
    open();
    TfmPrintDlg &d = *fmPrintDlg;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("印刷ダイアログ"));
    EXPECT_EQ(d.PageControl1->currentIndex(), 0);
    EXPECT_EQ(d.ComboBox1->currentText(), Printers::pdfPrinterName());
    EXPECT_EQ(d.WinSpinEdit1->Value(), 12);
    EXPECT_EQ(d.WinSpinEdit2->Value(), 15);
    EXPECT_EQ(d.WinSpinEdit3->Value(), 3);
    EXPECT_EQ(d.WinSpinEdit3->MinValue(), 1);
    EXPECT_EQ(d.WinSpinEdit3->MaxValue(), 5);
    // Equal bounds do not pin the margin to one value: 20 is set below and is saved as 20.
    EXPECT_EQ(d.WinSpinEdit1->MinValue(), d.WinSpinEdit1->MaxValue());
    EXPECT_EQ(d.ColorBox1->Selected(), clWhite);
    EXPECT_EQ(d.ColorBox2->Selected(), clBlack);

    d.WinSpinEdit1->SetValue(20);
    // Cancelling drops the print job but not the settings; the changed margin is still written.
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(key("Printer"), Printers::pdfPrinterName());
    // Colours are stored as decimal numbers; white is 0xFFFFFF, that is 16777215.
    EXPECT_EQ(key("StripeColor"), QStringLiteral("16777215"));
    EXPECT_EQ(key("MarginLeft"), QStringLiteral("20"));
    EXPECT_EQ(key("MarginTop"), QStringLiteral("15"));
    EXPECT_EQ(key("PenRate"), QStringLiteral("3"));
    EXPECT_EQ(key("PenColor"), QStringLiteral("0"));
    EXPECT_TRUE(m_responder.shownTexts().isEmpty());
}

TEST_F(PrintDlgTest, SavedSettingsAreLoadedAndAnUnknownPrinterIsReplaced)
{
    // These values are written after the dialog was created in SetUp yet still take effect, since
    // loading happens when it is shown.
    IniSettings->writeString(QStringLiteral("Print"), QStringLiteral("Printer"), QStringLiteral("Gone LaserJet"));
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("StripeColor"), 0x123456);
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("MarginLeft"), 8);
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("MarginTop"), 22);
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("PenRate"), 5);
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("PenColor"), clRed);
    open();
    TfmPrintDlg &d = *fmPrintDlg;
    EXPECT_EQ(d.ComboBox1->currentText(), Printers::pdfPrinterName());
    EXPECT_EQ(d.ColorBox1->Selected(), 0x123456); // a custom colour
    EXPECT_EQ(d.WinSpinEdit1->Value(), 8);
    EXPECT_EQ(d.WinSpinEdit2->Value(), 22);
    EXPECT_EQ(d.WinSpinEdit3->Value(), 5);
    EXPECT_EQ(d.ColorBox2->Selected(), clRed);

    // The print routines read the dialog's settings.
    const TReportSettings s = currentReportSettings();
    EXPECT_EQ(s.marginLeft, 8);
    EXPECT_EQ(s.marginTop, 22);
    EXPECT_EQ(s.penRate, 5);
    EXPECT_EQ(s.frameColor, clRed);
    EXPECT_EQ(s.stripeColor, 0x123456);

    // Closing the window saves just as the button does, so the unknown printer's name is
    // overwritten by the replacement. The colour goes back unchanged as decimal 1193046.
    d.close();
    EXPECT_EQ(key("Printer"), Printers::pdfPrinterName());
    EXPECT_EQ(key("StripeColor"), QString::number(0x123456));
}

TEST_F(PrintDlgTest, WithoutPrintersTheSavedSettingsSurvive)
{
    PdfPrinterScope none(false);
    IniSettings->writeString(QStringLiteral("Print"), QStringLiteral("Printer"), QStringLiteral("Office"));
    IniSettings->writeInteger(QStringLiteral("Print"), QStringLiteral("MarginLeft"), 30);
    // The warning appears while the dialog is being shown, so its answer has to be waiting before
    // open.
    m_responder.answer(Dialogs::mrOk);
    open();
    EXPECT_EQ(m_responder.lastText(), QStringLiteral("プリンターが登録されていません。"));
    EXPECT_EQ(m_responder.shown().last().type, Dialogs::MsgType::Warning);
    fmPrintDlg->reject();
    EXPECT_EQ(key("Printer"), QStringLiteral("Office"));
    EXPECT_EQ(key("MarginLeft"), QStringLiteral("30"));
    // PenRate was never stored, and a normal close would have written its default of 3. Finding no
    // key proves that saving was skipped altogether, not merely that old values were repeated.
    EXPECT_EQ(key("PenRate"), QStringLiteral("<none>"));
}

// Every report name of the dialog reaches its own routine, and only it.
TEST_F(PrintDlgTest, EveryReportNameIsDispatchedToItsRoutine)
{
    const QStringList names = ReportDispatch::reportNames();
    ASSERT_EQ(names.size(), 50);
    // A set drops duplicates, so an equal count means that no name occurs twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 50);
    // Spot checks of the spelling: ideographic blanks, full-width digits and
    // brackets, ASCII paper names.
    EXPECT_TRUE(names.contains(QStringLiteral("日別シフト表\u3000A3縦（複数日）")));
    EXPECT_TRUE(names.contains(QStringLiteral("個人の１週間シフト表\u3000A4横（全員）")));
    EXPECT_TRUE(names.contains(QStringLiteral("月間シフト表【勤務と時刻】\u3000A3横")));
    EXPECT_TRUE(names.contains(QStringLiteral("出勤表【予定】A4横（全員）")));
    // This spelling has an ASCII blank where the known name has an ideographic one. Names are
    // compared exactly, so it is unknown, and registerReport refuses it below.
    EXPECT_FALSE(names.contains(QStringLiteral("日別シフト表 A4横")));

    QString called;
    for (const QString &name : names)
        ASSERT_TRUE(ReportDispatch::registerReport(name, [&called, name] {
            // The name is copied into each routine, while called is shared by reference; whichever
            // routine runs leaves its own name there.
            called = name;
            return true;
        }));
    EXPECT_FALSE(ReportDispatch::registerReport(QStringLiteral("日別シフト表 A4横"), [] { return true; }));

    for (const QString &name : names) {
        // A dispatch hides the dialog, so it is opened afresh for each name.
        open(names);
        fmPrintDlg->ComboBox2->setCurrentText(name);
        // Cleared so that a name left by the previous round cannot pass for a call in this one.
        called.clear();
        EXPECT_TRUE(fmPrintDlg->DispatchReport()) << name.toStdString();
        EXPECT_EQ(called, name);
        EXPECT_FALSE(fmPrintDlg->isVisible());
    }
    open({QStringLiteral("日別シフト表 A4横")});
    called.clear();
    // A name without a routine makes DispatchReport return false, and no other routine runs in its
    // place.
    EXPECT_FALSE(fmPrintDlg->DispatchReport());
    EXPECT_TRUE(called.isEmpty());
}

TEST_F(PrintDlgTest, SavedZoomOfThePaperIsUsed)
{
    registerOnePage(QStringLiteral("日別シフト表　A4横"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE);
    registerOnePage(QStringLiteral("月集計表【予定】A3縦"), Printers::DMPAPER_A3, Printers::DMORIENT_PORTRAIT);
    // The zoom is kept per paper and orientation, in a section named after both. Only A4 landscape
    // gets a saved value here, so the A3 portrait report ends at 60.
    IniSettings->writeInteger(QStringLiteral("A4LANDSCAPE"), QStringLiteral("ZoomScale"), 45);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("日別シフト表　A4横")));
    EXPECT_EQ(fmPrevBox->PrevX1->ZoomScale(), 45);
    ASSERT_TRUE(ReportDispatch::runReport(QStringLiteral("月集計表【予定】A3縦")));
    EXPECT_EQ(fmPrevBox->PrevX1->ZoomScale(), 60);
    // The pair 8 and 2 has no section of its own, which zoomSection reports with an empty string.
    EXPECT_EQ(zoomSection(8, 2), QString());
}

// An empty list, a routine that records nothing and a name that no screen
// has given a routine all end the same way.
TEST_F(PrintDlgTest, NothingRecordedEndsWithTheNoDataWarning)
{
    ReportDispatch::registerReport(QStringLiteral("出勤表【予定】A4横（全員）"), [] { return false; });
    // The name itself is known, but this test has given it no routine; that is the third way to
    // end without data.
    ASSERT_FALSE(ReportDispatch::hasRoutine(QStringLiteral("日別シフト表　A4横")));
    struct Case
    {
        QStringList list;
        bool preview;
    } cases[] = {
        {{}, true},
        {{}, false},
        {{QStringLiteral("出勤表【予定】A4横（全員）")}, true},
        {{QStringLiteral("出勤表【予定】A4横（全員）")}, false},
        {{QStringLiteral("日別シフト表　A4横")}, true},
        {{QStringLiteral("日別シフト表　A4横")}, false},
    };
    bool previewShown = false;
    // Stands in for showing the preview. The flag must stay false through all six cases, three
    // lists with two buttons each.
    fmPrintDlg->setPreviewShower([&] { previewShown = true; });
    for (const Case &c : cases) {
        open(c.list);
        m_responder.answer(Dialogs::mrOk);
        // Counting from here shows that a click brings up exactly one message, whatever earlier
        // cases have shown.
        const qsizetype shown = m_responder.shownTexts().size();
        QTest::mouseClick(c.preview ? fmPrintDlg->BitBtn2 : fmPrintDlg->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(m_responder.shownTexts().size(), shown + 1);
        EXPECT_EQ(m_responder.lastText(), QStringLiteral("印刷範囲のデータはありません。"));
        EXPECT_FALSE(fmPrintDlg->isVisible());
    }
    EXPECT_FALSE(previewShown);
}

TEST_F(PrintDlgTest, PreviewThenPrintSendsTheShownPagesNamedAfterTheReport)
{
    const QString name = QStringLiteral("週間シフト表　A4縦");
    ReportDispatch::registerReport(name, [] {
        // The document's title is spelled with full-width characters, unlike the report's
        // registered name, so the PDF title checked below must come from the document. The last
        // argument is the zoom, 40, expected in the preview box as no other is saved for this
        // paper.
        TReportDocument doc(
            QStringLiteral("週間シフト表　Ａ４縦"), Printers::DMPAPER_A4, Printers::DMORIENT_PORTRAIT, 40);
        doc.begin();
        doc.prev().TextOut(0, 0, QStringLiteral("第一週"));
        doc.newPage();
        doc.prev().TextOut(0, 0, QStringLiteral("第二週"));
        doc.end();
        return true;
    });
    const QString file = m_dir.filePath(QStringLiteral("week.pdf"));
    int shownPages = 0;
    // Runs at the point where the preview would be shown, with the pages already recorded. It
    // queues the file name and triggers the preview's own print action, so the pages sent are the
    // ones on view.
    fmPrintDlg->setPreviewShower([&] {
        shownPages = fmPrevBox->PrevX1->pageCount();
        m_responder.answerFile(file);
        fmPrevBox->APrintBtn->trigger();
    });
    open({name});
    QTest::mouseClick(fmPrintDlg->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(fmPrevBox->PrevX1->ZoomScale(), 40);
    ASSERT_TRUE(QFileInfo::exists(file));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    // The output is complete only once pdfinfo has ended, so the test waits up to 30 seconds
    // before reading it.
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("週間シフト表　Ａ４縦"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << out.toStdString();
}

TEST_F(PrintDlgTest, PrintGoesStraightToThePrinter)
{
    registerOnePage(QStringLiteral("カレンダー"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE);
    const QString file = m_dir.filePath(QStringLiteral("calendar.pdf"));
    bool previewShown = false;
    fmPrintDlg->setPreviewShower([&] { previewShown = true; });
    // Printing asks for the file name during the click, so the answer is queued beforehand. The
    // file's existence then shows that the routine's page was printed without a detour through the
    // preview.
    m_responder.answerFile(file);
    open({QStringLiteral("カレンダー")});
    QTest::mouseClick(fmPrintDlg->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(previewShown);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(PrintDlgTest, ARoutineFailingWithoutPrinterShowsTheRecordersMessage)
{
    registerOnePage(QStringLiteral("カレンダー"), Printers::DMPAPER_A4, Printers::DMORIENT_LANDSCAPE);
    open({QStringLiteral("カレンダー")});
    // The printer is taken away only after the dialog is open; otherwise the dialog's own warning
    // would come up on showing. The routine then fails when it starts recording.
    PdfPrinterScope none(false);
    m_responder.answer(Dialogs::mrOk);
    QTest::mouseClick(fmPrintDlg->BitBtn2, Qt::LeftButton);
    // This is the recorder's wording, which differs from the dialog's warning about missing
    // printers, so it shows that the recorder's exception reached the user as a message.
    EXPECT_EQ(m_responder.lastText(), QStringLiteral("プリンタが登録されていません"));
    // The failed start must not leave the control in its recording state.
    EXPECT_FALSE(fmPrevBox->PrevX1->isRecording());
}

} // namespace
