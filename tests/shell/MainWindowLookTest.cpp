#include "ShellFixture.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

class MainWindowLookTest : public ShellFixture
{
};

// Every Japanese text of the menus, tool bar and status bar has a glyph in
// the font it is drawn with (no boxes), and the window renders to a picture.
TEST_F(MainWindowLookTest, JapaneseTextsHaveGlyphsAndTheWindowRenders)
{
    start();
    fmAMain->setPanelText(1, QStringLiteral("2024/04/01～2024/04/30"));
    auto missing = [](const QFont &font, const QString &text) {
        const QFontMetrics metrics(font);
        QString out;
        for (const QChar ch : text)
            if (!ch.isSpace() && !metrics.inFont(ch))
                out += ch;
        return out;
    };
    QStringList texts;
    for (QMenu *menu : fmAMain->ActionMainMenuBar1->findChildren<QMenu *>()) {
        texts << menu->title();
        for (QAction *a : menu->actions())
            texts << a->text();
    }
    ASSERT_GE(texts.size(), 50);
    for (const QString &t : texts)
        EXPECT_TRUE(missing(fmAMain->ActionMainMenuBar1->font(), t).isEmpty()) << t.toStdString();
    for (int i = 0; i < TfmAMain::PanelCount; ++i)
        EXPECT_TRUE(missing(fmAMain->StatusBar1->font(), fmAMain->panelText(i)).isEmpty());
    EXPECT_TRUE(missing(fmAMain->FromPanel->font(), fmAMain->FromPanel->caption()).isEmpty());

    const QPixmap picture = fmAMain->grab();
    EXPECT_EQ(picture.size(), fmAMain->size());
    EXPECT_TRUE(picture.save(QStringLiteral(TEST_BINARY_DIR "/main-window.png")));
}

} // namespace
