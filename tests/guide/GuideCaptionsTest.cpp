// Every caption the guide names (its <span class="menu"> words) is one the
// program shows, every "menu → item" is an item of that menu, and every
// picture the guide shows is there.
#include "GuideSteps.h"

#include "controls/DisPanel.h"
#include "controls/PanelBtn.h"
#include "controls/igriegaClasses.h"
#include "masters/uStCalendar.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>

#include <string_view>

namespace {

QString plain(QString html)
{
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.trimmed();
}

// A caption as the user reads it: without its access key ("保守(&S)").
QString withoutAccessKey(QString caption)
{
    static const QRegularExpression key(QStringLiteral("\\(&.\\)"));
    caption.remove(key);
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// The caption of a control of ours that paints its own.
template<typename... Control> QString captionOf(QWidget *w)
{
    QString caption;
    (void)((dynamic_cast<Control *>(w) ? (caption = dynamic_cast<Control *>(w)->Caption(), true) : false) || ...);
    return caption;
}

// What the widgets show as captions: buttons, labels, group titles, tabs,
// actions, menus, the choices of lists, window titles and grid cells.
void addShownCaptions(const QWidgetList &widgets, QSet<QString> &shown)
{
    auto add = [&shown](const QString &text) {
        if (!text.trimmed().isEmpty())
            shown.insert(withoutAccessKey(text));
    };
    for (QWidget *w : widgets) {
        add(w->windowTitle());
        add(captionOf<TCustomDisPanel, TCustomLabel, TPanelBtn>(w));
        for (QAction *a : w->actions())
            add(a->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b->text());
        else if (auto *l = qobject_cast<QLabel *>(w))
            add(l->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g->title());
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        else if (auto *m = qobject_cast<QMenu *>(w))
            add(m->title());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
        else if (auto *g = dynamic_cast<TStrGridEx *>(w)) {
            for (int c = 0; c < g->ColCount() && c < g->GridColumns()->Count(); ++c)
                add(g->GridColumns()->GetItem(c)->Caption());
            for (int r = 0; r < g->RowCount(); ++r)
                for (int c = 0; c < g->ColCount(); ++c)
                    add(g->Cells(c, r));
        }
    }
}

class GuideCaptionsTest : public GuideSteps
{
};

TEST_F(GuideCaptionsTest, EveryCaptionTheGuideNamesIsShownByTheProgram)
{
    const QString guide = guideText();
    ASSERT_FALSE(guide.isEmpty());

    newShop();
    setUpBasicInf(true); // the guide's first step
    // Every screen and dialog the guide's sections open, as on a new shop:
    // the dialogs are looked at and closed.
    QSet<QString> shown;
    m_modal = [&shown](QDialog *d) {
        d->show();
        settle();
        addShownCaptions(d->findChildren<QWidget *>() << d, shown);
        d->reject(); // as the user's キャンセル
        return int(QDialog::Rejected);
    };
    for (const char *name : {"edbNew", "edbOpen", "eBasicInf", "eOption", "eMtWorkPost", "eMtEmployee", "eMtPattern",
             "eMtNumArnge", "eCalendar", "eShiftHope", "eShiftSpec", "eStWeek", "eStMonth", "eShiftMail", "eTimeClock",
             "eTimeCard", "eSumNitiji", "ePrint", "eYojiEmp", "edbBackup", "edbRestore", "edbImport"}) {
        SCOPED_TRACE(name);
        trigger(name);
        // The terminal and the import screen free themselves when another
        // screen replaces them.
        if (std::string_view(name) == "eTimeClock" || std::string_view(name) == "edbImport")
            addShownCaptions(fmAMain->CurrentForm()->findChildren<QWidget *>(), shown);
    }
    // The dialogs that screens open on a click: a calendar day, the
    // patterns of the planned shifts and its 指定日貼付.
    trigger("eCalendar");
    auto *calendar = dynamic_cast<TfmStCalendar *>(fmAMain->CurrentForm());
    ASSERT_TRUE(calendar);
    doubleClickCell(calendar->CalendarGrid, 2, 2);
    TfmStSpec *spec = openPlannedShifts();
    ASSERT_TRUE(spec);
    spec->eSpecPast2->trigger();
    settle();

    addShownCaptions(QApplication::allWidgets(), shown);
    static const QRegularExpression span(QStringLiteral("<span class=\"menu\">(.*?)</span>"));
    QStringList missing;
    for (auto it = span.globalMatch(guide); it.hasNext();) {
        const QString caption = plain(it.next().captured(1));
        if (!shown.contains(caption) && !missing.contains(caption))
            missing << caption;
    }
    EXPECT_TRUE(missing.isEmpty()) << "not in the program: " << missing.join(QStringLiteral(", ")).toStdString();

    // "menu → item": the item is in that menu of the menu bar.
    QHash<QString, QStringList> menus;
    for (QMenu *m : fmAMain->menuBar()->findChildren<QMenu *>())
        for (QAction *a : m->actions())
            menus[withoutAccessKey(m->title())] << withoutAccessKey(a->text());
    ASSERT_TRUE(menus.contains(QStringLiteral("保守")));
    static const QRegularExpression path(
        QStringLiteral("<span class=\"menu\">([^<]*)</span> → <span class=\"menu\">([^<]*)</span>"));
    int paths = 0;
    for (auto it = path.globalMatch(guide); it.hasNext();) {
        const auto match = it.next();
        const QString menu = plain(match.captured(1));
        const QString item = plain(match.captured(2));
        EXPECT_TRUE(menus.contains(menu)) << menu.toStdString();
        EXPECT_TRUE(menus.value(menu).contains(item)) << menu.toStdString() << " → " << item.toStdString();
        ++paths;
    }
    EXPECT_GT(paths, 20);
}

// 10. 集計表: the guide's two lists, of the screens whose 印刷 opens the print
// dialog and of those whose 印刷 is grey, name every screen the menus open
// (a menu's name stands for all its tables), each as the screen has it.
TEST_F(GuideCaptionsTest, TheGuideSaysWhichScreensPrintAsTheScreensDo)
{
    const QString guide = guideText();
    shopWithOneShiftToday();

    // A caption the guide may name: a menu's (all its items) or an item's.
    QHash<QString, QList<QAction *>> named;
    for (QMenu *m : fmAMain->menuBar()->findChildren<QMenu *>()) {
        named[withoutAccessKey(m->title())] = m->actions();
        for (QAction *a : m->actions())
            named[withoutAccessKey(a->text())] << a;
    }
    const auto listed = [&](const char *id) {
        QSet<QAction *> actions;
        const QRegularExpression item(QStringLiteral("<li id=\"%1\">(.*?)</li>").arg(QLatin1String(id)));
        const QString text = item.match(guide).captured(1);
        EXPECT_FALSE(text.isEmpty()) << id;
        static const QRegularExpression span(QStringLiteral("<span class=\"menu\">(.*?)</span>"));
        for (auto it = span.globalMatch(text); it.hasNext();)
            for (QAction *a : named.value(plain(it.next().captured(1))))
                actions.insert(a);
        return actions;
    };
    const QSet<QAction *> prints = listed("prints");
    const QSet<QAction *> greys = listed("noprints");
    int screens = 0;
    forEachScreen([&](QAction *a, QWidget *) {
        ++screens;
        SCOPED_TRACE(withoutAccessKey(a->text()).toStdString());
        EXPECT_NE(prints.contains(a), greys.contains(a)) << "named in both lists or in neither";
        EXPECT_EQ(fmAMain->ePrint->isEnabled(), prints.contains(a));
    });
    EXPECT_GT(screens, 20);
}

TEST(GuidePictures, EveryPictureTheGuideShowsIsThere)
{
    const QString guide = guideText();
    static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
    const QString folder = QFileInfo(QStringLiteral(GUIDE_FILE)).absolutePath();
    int pictures = 0;
    for (auto it = image.globalMatch(guide); it.hasNext(); ++pictures) {
        const QString file = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + file)) << file.toStdString();
    }
    EXPECT_GT(pictures, 0);
}

} // namespace
