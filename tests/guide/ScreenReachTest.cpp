// Every screen of the main window at 1280x800, the size of a small shop PC's
// display: each control that can be used lies in the window, or is brought
// into view by its scroll area, and Tab reaches it.
#include "GuideSteps.h"

#include "shell/uAMain.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>

namespace {

using ScreenReachTest = GuideSteps;

// What a user clicks or tabs to: visible, enabled, taking focus by Tab, and
// not a part of another control (the edit inside a combo box or a date box,
// the scroll bars of a grid). A panel folded to no height or width shows
// nothing: what it holds is put away, not out of reach.
bool isControl(QWidget *w, QWidget *screen)
{
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()
        || qobject_cast<QScrollBar *>(w) || w->size().isEmpty())
        return false;
    for (QWidget *p = w->parentWidget(); p && p != screen; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)
            || (qobject_cast<QAbstractScrollArea *>(p) && !qobject_cast<QScrollArea *>(p)) || p->size().isEmpty())
            return false;
    return true;
}

// The control that holds the focus widget (itself, or the combo box or
// date box of its edit).
QWidget *controlOf(QWidget *w, const QSet<QWidget *> &controls)
{
    for (; w; w = w->parentWidget())
        if (controls.contains(w))
            return w;
    return nullptr;
}

// A button of an exclusive group is reached when the group is: Tab stops at
// its checked button, the arrow keys move within it.
QWidget *stopOf(QWidget *w)
{
    auto *button = qobject_cast<QAbstractButton *>(w);
    const bool grouped = button
        && ((button->group() && button->group()->exclusive()) || (button->autoExclusive() && button->isCheckable()));
    return grouped ? button->parentWidget() : w;
}

// The part of the widget that its parents up to the main window leave in
// view, in the window's coordinates.
QRect shownRect(QWidget *w)
{
    QRect shown(w->mapTo(fmAMain, QPoint()), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(p == fmAMain ? QPoint() : p->mapTo(fmAMain, QPoint()), p->size());
        if (p == fmAMain)
            break;
    }
    return shown;
}

// The controls of the screen as it stands, each checked for the mouse and
// for Tab; what fails, named.
QStringList unreachable(QWidget *screen)
{
    QStringList faults;
    QList<QWidget *> controls;
    for (QWidget *w : screen->findChildren<QWidget *>())
        if (isControl(w, screen))
            controls << w;
    const QSet<QWidget *> all(controls.cbegin(), controls.cend());
    const auto name = [](QWidget *w) {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };

    // The mouse: its left middle, where a box's square or a caption's start
    // lies, can be clicked in the window once its scroll area shows it.
    for (QWidget *w : std::as_const(controls)) {
        for (QWidget *p = w->parentWidget(); p && p != screen; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(w, 0, 0);
        const QPoint spot(qMin(8, w->width() / 2), w->height() / 2);
        if (!shownRect(w).contains(w->mapTo(fmAMain, spot)))
            faults << QStringLiteral("out of view: ") + name(w);
    }

    // Tab, from the first control round the screen.
    QSet<QWidget *> reached;
    if (!controls.isEmpty()) {
        controls.first()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QWidget *last = nullptr;
        bool ctrl = false;
        for (int i = 0; i < 4 * controls.size() + 10; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (QWidget *c = controlOf(focus, all))
                reached.insert(stopOf(c));
            if (!focus)
                break;
            // A control that keeps Tab for itself (a grid's cells) is left
            // by Ctrl+Tab; one that takes a Tab or two for its own parts
            // (the sections of a date) by Tab again.
            ctrl = focus == last && !ctrl;
            last = focus;
            QTest::keyClick(focus, Qt::Key_Tab, ctrl ? Qt::ControlModifier : Qt::NoModifier);
            QCoreApplication::processEvents();
        }
    }
    for (QWidget *w : std::as_const(controls))
        if (!reached.contains(stopOf(w)))
            faults << QStringLiteral("not reached by Tab: ") + name(w);
    return faults;
}

TEST_F(ScreenReachTest, EveryControlOfEveryScreenIsInViewAndReachedByTabAt1280x800)
{
    shopWithOneShiftToday();
    fmAMain->showNormal();
    fmAMain->resize(1280, 800);
    QApplication::setActiveWindow(fmAMain);
    settle();
    ASSERT_EQ(fmAMain->size(), QSize(1280, 800));

    int screens = 0;
    forEachScreen([&](QAction *a, QWidget *screen) {
        ++screens;
        SCOPED_TRACE(a->text().toStdString());
        // Each page of each set of tabs, in turn; the faults of a page under
        // its caption.
        QStringList faults;
        const auto check = [&](const QString &page) {
            for (const QString &f : unreachable(screen))
                faults << page + QStringLiteral(": ") + f;
        };
        QList<QTabWidget *> tabs = screen->findChildren<QTabWidget *>();
        tabs.removeIf([](QTabWidget *t) { return !t->isVisible(); });
        check(tabs.isEmpty() ? QString() : tabs.first()->tabText(tabs.first()->currentIndex()));
        for (QTabWidget *t : std::as_const(tabs)) {
            const int was = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                if (i == was || !t->isTabEnabled(i))
                    continue;
                t->setCurrentIndex(i);
                settle();
                check(t->tabText(i));
            }
            t->setCurrentIndex(was);
            settle();
        }
        faults.removeDuplicates();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_GT(screens, 20);
}

} // namespace
