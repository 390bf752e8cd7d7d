/*
 * Runs the import and export screens from the started main window and checks how long they live
 * and what they hold. Import is hosted in the window and goes when another screen is asked for;
 * export is a modal dialog that passes through m_modal. One handler just notes the dialog's name,
 * while the other really runs its loop and clicks its buttons from timers.
 */
#include "shell/ShellFixture.h"

#include "controls/StrGridEx.h"

#include "maintenance/udbExport.h"
#include "maintenance/udbImport.h"
#include "maintenance/uExpFldsDlg.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ExchangeInMainWindowTest : public ShellFixture
{
};

TEST_F(ExchangeInMainWindowTest, ImportIsHostedAndFreedExportRunsModal)
{
    start();
    ASSERT_NE(fmExpFldsDlg, nullptr);
    EXPECT_EQ(fmExpFldsDlg->parent(), fmAMain);

    action("edbImport")->trigger();
    // dynamic_cast gives null for another kind of screen, so the assertion covers both a missing
    // and a wrong one.
    auto *screen = dynamic_cast<TfmdbImport *>(fmdbImport);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(fmAMain->windowTitle().startsWith(QStringLiteral("ベロトリム 【インポート】 - ")))
        << fmAMain->windowTitle().toStdString();
    // Each source heading fits its column in the font it is drawn in.
    TStrGridEx *sources = screen->StrGridEx2;
    for (int c = 1; c < sources->ColCount(); ++c) {
        // resolve() takes from the grid's font whatever the heading's font leaves unset, so the
        // width is measured in the combined font.
        const QFont drawn = sources->GridColumns()->GetItem(c)->FixCellFont().font.resolve(sources->font());
        EXPECT_GE(sources->ColWidths(c), 110) << c;
        // The 4 is slack in pixels: a column 110 wide holds a heading of at most 106.
        EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(sources->Cells(c, 0)) + 4, sources->ColWidths(c))
            << sources->Cells(c, 0).toStdString();
    }

    // Another screen closes the import screen, which frees itself.
    QString shown;
    m_modal = [&shown](QDialog *d) {
        shown = d->objectName();
        return int(QDialog::Rejected);
    };
    action("edbExport")->trigger();
    EXPECT_EQ(shown, QStringLiteral("fmdbExport"));
    // Pending events get a turn before the pointer is checked, so that the screen can finish going
    // away.
    QApplication::processEvents();
    EXPECT_EQ(fmdbImport, nullptr);

    destroyStartupForms();
    EXPECT_EQ(fmExpFldsDlg, nullptr);
}

// The export dialog stays on the screen, and modal, after its completion
// message until "閉じる"; then nothing holds the main window, whose menu bar
// opens on a click.
TEST_F(ExchangeInMainWindowTest, ExportDialogStaysUntilClosedAndFreesTheMainWindow)
{
    start();
    const QString path = folder(QStringLiteral("export.csv"));
    bool shownAfterMessage = false;
    bool closedByUser = false;
    m_modal = [&](QDialog *d) {
        auto *dialog = static_cast<TfmdbExport *>(d);
        // Queued before exec(), so it fires once the dialog's loop is running. The click returns
        // after the export and its message, so the check that follows it sees the state after
        // both.
        QTimer::singleShot(0, dialog, [&, dialog] {
            m_responder->answerFile(path);
            m_responder->answer(Dialogs::mrOk);
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            shownAfterMessage = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // The next turn of the dialog's own loop: still running.
            QTimer::singleShot(0, dialog, [&, dialog] {
                closedByUser = true;
                QTest::mouseClick(dialog->Button2, Qt::LeftButton);
            });
        });
        return d->exec();
    };
    action("edbExport")->trigger();
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("ＣＳＶ出力を完了しました。"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(shownAfterMessage);
    EXPECT_TRUE(closedByUser);

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QMenuBar *bar = fmAMain->ActionMainMenuBar1;
    QMenu *upkeep = bar->findChild<QMenu *>(QStringLiteral("MaintenanceMenu"));
    ASSERT_NE(upkeep, nullptr);
    const QPoint at = bar->mapTo(fmAMain, bar->actionGeometry(upkeep->menuAction()).center());
    // The click goes to the window and not straight to the menu bar, so a modal dialog still
    // holding the window would block it. That is why the point is mapped to the main window.
    QTest::mouseClick(fmAMain->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(upkeep->isVisible());
    upkeep->close();
}

} // namespace
