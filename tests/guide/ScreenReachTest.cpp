// Every screen of the main window and every dialog the program opens on a
// 1280x800 display, the size of a small shop PC's: each control that can be
// used lies in its window, or is brought into view by its scroll area, and
// Tab reaches it; a dialog, at the size it opens, lies on the display.
#include "GuideSteps.h"

#include "controls/LabelBtn.h"
#include "controls/PanelBtn.h"
#include "controls/uPrevBox.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

namespace {

using ScreenReachTest = GuideSteps;

// What a user clicks or tabs to: visible, enabled, taking focus by Tab (or
// an owner-drawn button, which must), and not a part of another control
// (the edit inside a combo box or a date box, the scroll bars of a grid). A
// panel folded to no height or width shows nothing: what it holds is put
// away, not out of reach.
bool isControl(QWidget *w, QWidget *screen)
{
    const bool button = qobject_cast<TLabelBtn *>(w) || qobject_cast<TPanelBtn *>(w);
    if (!w->isVisible() || !w->isEnabled() || !((w->focusPolicy() & Qt::TabFocus) || button) || w->focusProxy()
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

// The part of the widget that its parents up to its window leave in view,
// in the window's coordinates.
QRect shownRect(QWidget *w)
{
    QWidget *window = w->window();
    QRect shown(w->mapTo(window, QPoint()), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(p == window ? QPoint() : p->mapTo(window, QPoint()), p->size());
        if (p == window)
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
        if (!shownRect(w).contains(w->mapTo(w->window(), spot)))
            faults << QStringLiteral("out of view: ") + name(w);
    }

    // Tab, from the first control round the screen.
    QSet<QWidget *> reached;
    if (!controls.isEmpty()) {
        QApplication::setActiveWindow(screen->window());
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

// The faults of the screen, each page of each set of tabs in turn, under the
// page's caption.
QStringList faultsOnEveryPage(QWidget *screen)
{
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
            GuideSteps::settle();
            check(t->tabText(i));
        }
        t->setCurrentIndex(was);
        GuideSteps::settle();
    }
    faults.removeDuplicates();
    return faults;
}

// The main window as the shop PC shows it: the whole of the 1280x800
// display.
void fillTheDisplay()
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1280, 800))
        << "the guide's tests run on a 1280x800 display (the offscreen platform's configfile)";
    fmAMain->showNormal();
    fmAMain->resize(1280, 800);
    fmAMain->move(0, 0);
    QApplication::setActiveWindow(fmAMain);
    GuideSteps::settle();
    ASSERT_EQ(fmAMain->size(), QSize(1280, 800));
}

TEST_F(ScreenReachTest, EveryControlOfEveryScreenIsInViewAndReachedByTabAt1280x800)
{
    shopWithOneShiftToday();
    ASSERT_NO_FATAL_FAILURE(fillTheDisplay());

    int screens = 0;
    forEachScreen([&](QAction *a, QWidget *screen) {
        ++screens;
        SCOPED_TRACE(a->text().toStdString());
        const QStringList faults = faultsOnEveryPage(screen);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_GT(screens, 20);
}

// The dialogs a screen opens from within, each as a user opens it.
struct Opening
{
    const char *what;
    std::function<void(ScreenReachTest &)> open;
};

TEST_F(ScreenReachTest, EveryControlOfEveryDialogIsInViewAndReachedByTabAt1280x800)
{
    shopWithOneShiftToday();
    ASSERT_NO_FATAL_FAILURE(fillTheDisplay());

    // Each dialog, shown as it opens, checked on every page and closed.
    QStringList seen;
    QString opening;
    const auto inspect = [&](QDialog *d) {
        const QString name = opening + QStringLiteral(" / ") + d->objectName();
        seen << name;
        d->show();
        QApplication::setActiveWindow(d);
        GuideSteps::settle();
        QStringList faults = faultsOnEveryPage(d);
        const QRect display = QGuiApplication::primaryScreen()->availableGeometry();
        if (!display.contains(d->frameGeometry()))
            faults << QStringLiteral("off the display: %1x%2 at %3,%4")
                          .arg(d->frameGeometry().width())
                          .arg(d->frameGeometry().height())
                          .arg(d->frameGeometry().x())
                          .arg(d->frameGeometry().y());
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << '\n' << faults.join(QLatin1Char('\n')).toStdString();
        d->reject();
        d->hide();
        QApplication::setActiveWindow(fmAMain);
        GuideSteps::settle();
        return int(QDialog::Rejected);
    };
    m_modal = inspect;
    const auto inspectNext = [&] { m_responder->answerDialog(inspect); };

    // Every item of the menus that opens a dialog.
    for (const char *menu : {"FileMenu", "MaintenanceMenu", "MasterMenu", "ShiftMenu", "AttendanceMenu", "SummaryMenu",
             "YojituMenu", "HelpMenu"}) {
        auto *m = fmAMain->menuBar()->findChild<QMenu *>(QString::fromLatin1(menu));
        ASSERT_TRUE(m) << menu;
        for (QAction *a : m->actions()) {
            const QString name = a->objectName();
            if (a->isSeparator() || !a->isEnabled() || name == QStringLiteral("eCloseItem")
                || name == QStringLiteral("Action22Item") || name == QStringLiteral("eOnlineHelpItem"))
                continue;
            opening = a->text();
            a->trigger();
            GuideSteps::settle();
        }
    }

    const Opening inScreens[] = {
        {"従業員台帳 パスワード",
            [](ScreenReachTest &t) {
                t.execute(QStringLiteral("UPDATE BasicInf SET Password = 'himitsu'"));
                dm1->tbBasicInf->refresh();
                TfmMtEmployee *ledger = t.openLedgerDetail(QStringLiteral("従業員"));
                ASSERT_TRUE(ledger);
                clickLabel(ledger, "LabelBtn2");
            }},
        {"従業員台帳 検索",
            [](ScreenReachTest &t) {
                t.trigger("eMtEmployee");
                fmAMain->CurrentForm()->findChild<QAction *>(QStringLiteral("eSearch"))->trigger();
            }},
        {"カレンダー 日",
            [](ScreenReachTest &t) {
                t.trigger("eCalendar");
                auto *calendar = dynamic_cast<TfmStCalendar *>(fmAMain->CurrentForm());
                const auto cell = findDay(calendar->CalendarGrid, Clock::today());
                ASSERT_TRUE(cell.has_value());
                doubleClickCell(calendar->CalendarGrid, cell->x(), cell->y());
            }},
        {"予定シフト 勤務パターン",
            [](ScreenReachTest &t) { doubleClickCell(t.openPlannedShifts()->EditGrid1, 2, 0); }},
        {"予定シフト 指定日貼付", [](ScreenReachTest &t) { t.openPlannedShifts()->eSpecPast2->trigger(); }},
        {"予定シフト 検索",
            [](ScreenReachTest &t) {
                t.openPlannedShifts()->findChild<QAction *>(QStringLiteral("eSearch"))->trigger();
            }},
        {"予定シフト 備考色",
            [](ScreenReachTest &t) {
                TfmStSpec *spec = t.openPlannedShifts();
                QTest::mouseClick(spec->Btn_Memo, Qt::LeftButton);
                GuideSteps::settle();
                rightClickCell(spec->EditGrid3, 10, 0); // 備考
            }},
        {"予定シフト 印刷",
            [](ScreenReachTest &t) {
                t.openPlannedShifts();
                t.trigger("ePrint");
            }},
        {"印刷 プレビュー", [](ScreenReachTest &) { RunScreenModal(fmPrevBox); }},
        {"希望シフト 勤務パターン",
            [](ScreenReachTest &t) {
                t.trigger("eShiftHope");
                auto *grid = fmAMain->CurrentForm()->findChild<TStrGridEx *>(QStringLiteral("EditGrid1"));
                ASSERT_TRUE(grid);
                doubleClickCell(grid, 1, 1);
            }},
        {"メール送信 設定",
            [](ScreenReachTest &t) {
                t.trigger("eShiftMail");
                fmAMain->CurrentForm()->findChild<QAction *>(QStringLiteral("eProperty"))->trigger();
            }},
    };
    // The columns of an export, chosen in a dialog of the export dialog.
    {
        opening = QStringLiteral("エクスポート 項目");
        const qsizetype before = seen.size();
        m_modal = [&](QDialog *d) {
            d->show();
            inspectNext();
            clickButton(d, "出力項目");
            d->reject();
            return int(QDialog::Rejected);
        };
        trigger("edbExport");
        m_modal = inspect;
        EXPECT_GT(seen.size(), before) << "no dialog: エクスポート 項目";
    }
    for (const Opening &o : inScreens) {
        opening = QString::fromUtf8(o.what);
        const qsizetype before = seen.size();
        o.open(*this);
        GuideSteps::settle();
        EXPECT_GT(seen.size(), before) << "no dialog: " << o.what;
    }
    EXPECT_GT(seen.size(), 25) << seen.join(QLatin1Char('\n')).toStdString();
}

} // namespace
