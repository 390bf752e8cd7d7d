#include "shell/ShellFixture.h"

#include "controls/StrGridEx.h"

#include "maintenance/udbExport.h"
#include "maintenance/udbImport.h"
#include "maintenance/uExpFldsDlg.h"

#include <QApplication>
#include <QFontMetrics>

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
    auto *screen = dynamic_cast<TfmdbImport *>(fmdbImport);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(fmAMain->windowTitle(), QStringLiteral("ベロトリム 【インポート】"));
    // Each source heading fits its column in the font it is drawn in.
    TStrGridEx *sources = screen->StrGridEx2;
    for (int c = 1; c < sources->ColCount(); ++c) {
        const QFont drawn = sources->GridColumns()->GetItem(c)->FixCellFont().font.resolve(sources->font());
        EXPECT_GE(sources->ColWidths(c), 110) << c;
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
    QApplication::processEvents();
    EXPECT_EQ(fmdbImport, nullptr);

    destroyStartupForms();
    EXPECT_EQ(fmExpFldsDlg, nullptr);
}

} // namespace
