#include "shell/ShellFixture.h"

#include "maintenance/udbExport.h"
#include "maintenance/udbImport.h"
#include "maintenance/uExpFldsDlg.h"

#include <QApplication>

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
