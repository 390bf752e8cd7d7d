#include "StSpecFixture.h"

#include "controls/DisPanel.h"
#include "core/CellWidth.h"
#include "core/ColorUtils.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/IniFile.h"
#include "shiftplan/StSpecDaysPicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <unistd.h>

namespace {

// The leftmost column of dark ink within a cell of a grabbed grid, and in
// ink how many dark pixels the cell holds.
int leftmostInk(const QImage &image, const QRect &cell, int &ink)
{
    int leftmost = cell.right() + 1;
    ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                leftmost = qMin(leftmost, x);
                ++ink;
            }
    return leftmost;
}

class StSpecFrameTest : public SpecFixture
{
protected:
    void TearDown() override
    {
        if (m_desktopFont)
            QApplication::setFont(m_oldFont);
        SpecFixture::TearDown();
    }

    // A larger application font, as a user's desktop may have, for the rest
    // of the test: what is sized for the small font must still show whole.
    void useDesktopFont()
    {
        m_oldFont = QApplication::font();
        m_desktopFont = true;
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    }

    // The screen as the menu opens it in a main window of that size.
    TfmStSpec *openFromMenu(int width, int height)
    {
        start();
        fmAMain->resize(width, height);
        action("eShiftSpec")->trigger();
        return screen();
    }

    // A shop whose branch "支店" has `count` more employees.
    void buildShopWithBranchStaff(int count)
    {
        buildShop([count](DbDatabase &db) {
            QStringList rows;
            for (int i = 0; i < count; ++i)
                rows << QStringLiteral("('X%1', '社員%1', '支店', '在職')").arg(i, 3, 10, QLatin1Char('0'));
            run(db, QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, RetiCls) VALUES ") + rows.join(u','));
        });
    }

    // Runs check on the screen opened from the menu in a shown window of
    // 1280x800, then of 1920x1080.
    void atBothSizes(const std::function<void(TfmStSpec *, const QSize &)> &check)
    {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            SCOPED_TRACE(size.width());
            TfmStSpec *s = openFromMenu(size.width(), size.height());
            ASSERT_NE(s, nullptr);
            fmAMain->show();
            check(s, size);
            destroyStartupForms();
        }
    }

private:
    QFont m_oldFont;
    bool m_desktopFont = false;
};

QString display(const char *key, const QString &fallback = QString())
{
    return IniSettings->readString(QStringLiteral("Display"), QString::fromLatin1(key), fallback);
}

} // namespace

TEST_F(StSpecFrameTest, StoredViewOpensItsLayout)
{
    struct Case
    {
        const char *stored;
        int view;
        const char *picker;
        const char *period;
        bool empEnabled, sectionEnabled, monthShown;
        const char *caption0;
    };
    const Case cases[] = {
        {"0", 0, "2024/05/20 (月)", "2024/05/01～2024/05/31", false, true, false, "名前"},
        {"1", 1, "2024年05月度", "2024/05/01～2024/05/31", true, false, false, "月日"},
        {"2", 2, "2024年05月度", "2024/05/01～2024/05/31", false, true, true, nullptr},
        {"7", 0, "2024/05/20 (月)", "2024/05/01～2024/05/31", false, true, false, "名前"},
    };
    buildShop();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        writeSettings([&](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Display"), QStringLiteral("Spec View"), QString::fromLatin1(c.stored));
        });
        TfmStSpec *s = openScreen();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isEnabled());
        EXPECT_EQ(s->ViewMode(), c.view);
        QRadioButton *buttons[] = {s->RadioButton1, s->RadioButton2, s->RadioButton3};
        EXPECT_TRUE(buttons[c.view]->isChecked());
        EXPECT_EQ(s->SpecDaysPicker->text(), QString::fromUtf8(c.picker));
        EXPECT_EQ(fmAMain->panelText(1), QString::fromUtf8(c.period));
        EXPECT_EQ(s->PeriodText(), QString::fromUtf8(c.period));
        EXPECT_EQ(s->EmpItem->isEnabled(), c.empEnabled);
        EXPECT_EQ(s->SectionItem->isEnabled(), c.sectionEnabled);
        EXPECT_EQ(s->MonthCPanel->isVisible(), c.monthShown);
        EXPECT_EQ(s->BaseCPanel->isVisible(), !c.monthShown);
        EXPECT_EQ(s->PatternPanel->isVisible(), c.monthShown);
        EXPECT_EQ(s->ShiftMemo->isVisible(), c.view == 0);
        EXPECT_EQ(s->MonthEditCheck->isVisible(), c.monthShown);
        EXPECT_EQ(s->PositionNum->isEnabled(), c.view == 0);
        EXPECT_EQ(s->GraphChk->isEnabled(), !c.monthShown);
        EXPECT_EQ(s->Btn_Shift->isEnabled(), !c.monthShown);
        EXPECT_FALSE(s->Btn_Bun->isEnabled()); // "Analysis" is off
        if (c.caption0) {
            EXPECT_EQ(s->CaptionGrid1->GridColumns()->GetItem(0)->Caption(), QString::fromUtf8(c.caption0));
        }
        if (c.monthShown) {
            EXPECT_EQ(s->MonthGrid->ColCount(), 32); // 31 days and the name column
            EXPECT_EQ(s->MonthGrid->Cells(1, 0), QStringLiteral("2024/05/01"));
            EXPECT_EQ(s->MonthGrid->Cells(31, 0), QStringLiteral("2024/05/31"));
        }
        destroyStartupForms();
    }
}

TEST_F(StSpecFrameTest, FiltersAndPanelsComeBackAfterAnotherScreenAndARestart)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    chooseItem(s->BelongItem, QStringLiteral("ホール"));
    chooseItem(s->WSchItem, QStringLiteral("作業"));
    chooseItem(s->WorkItem, QStringLiteral("品出し"));
    s->TabSet1->setCurrentIndex(1);
    s->Btn_Memo->click();
    s->CheckBox1->setChecked(true);
    s->Dispanel1Click();
    EXPECT_EQ(s->Panel5->height(), 20);
    s->RadioButton2->click();
    EXPECT_EQ(s->ViewMode(), 1);

    action("eCalendar")->trigger();
    EXPECT_FALSE(ViewFresh[ViewIndex::PlannedShift]); // hiding saved the settings
    EXPECT_EQ(display("Spec View"), QStringLiteral("1"));
    action("eShiftSpec")->trigger();
    ASSERT_EQ(screen(), s);
    EXPECT_EQ(s->ViewMode(), 1);
    EXPECT_TRUE(s->RadioButton2->isChecked());
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    EXPECT_EQ(s->BelongItem->currentText(), QStringLiteral("ホール"));
    EXPECT_EQ(s->WSchItem->currentText(), QStringLiteral("作業"));
    EXPECT_EQ(s->WorkItem->currentText(), QStringLiteral("<全作業>"));
    EXPECT_EQ(s->TabSet1->currentIndex(), 1);
    EXPECT_TRUE(s->Btn_Memo->isChecked());
    EXPECT_TRUE(s->CheckBox1->isChecked());
    EXPECT_EQ(s->Panel5->height(), 20);
    EXPECT_TRUE(s->Image3->isVisibleTo(s));
    EXPECT_FALSE(s->Image2->isVisibleTo(s));

    destroyStartupForms(); // writes the settings file
    s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ViewMode(), 1);
    EXPECT_EQ(s->Panel5->height(), 20);
    EXPECT_EQ(s->SectionItem->currentText(), QStringLiteral("本店"));
    EXPECT_EQ(s->TabSet1->currentIndex(), 1);
    EXPECT_TRUE(s->CheckBox1->isChecked());
    // The group column and the totals are headed from the start.
    EXPECT_EQ(s->workGrid1->GridColumns()->GetItem(0)->Caption(), QStringLiteral("作業"));
    EXPECT_EQ(s->totalGrid1->GridColumns()->GetItem(0)->Caption(), QStringLiteral("標準人員 計"));
    EXPECT_EQ(s->totalGrid1->GridColumns()->GetItem(1)->Caption(), QStringLiteral("予定"));
}

TEST_F(StSpecFrameTest, NavigationMovesByDayWeekAndMonth)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 20));
    s->UpDown11Click(true);
    s->UpDown11MouseUp(Qt::NoModifier);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 21));
    EXPECT_EQ(s->ShownDate(), QDate(2024, 5, 20)); // the picker moves, not the shown day
    s->UpDown11Click(false);
    s->UpDown11MouseUp(Qt::ControlModifier);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 14));
    s->SpecDaysPicker->setDate(QDate(2024, 6, 1));
    s->SpecDaysPickerCloseUp();
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 6, 1));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/06/01～2024/06/30"));

    s->RadioButton2->click();
    EXPECT_EQ(s->SpecDaysPicker->date(), QDate(2024, 5, 1));
    s->UpDown11Click(true);
    s->UpDown11MouseUp(Qt::ControlModifier);
    EXPECT_EQ(s->SpecDaysPicker->text(), QStringLiteral("2024年06月度"));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/06/01"));

    // After the closing day (the 15th) today lies in the next period.
    destroyStartupForms();
    m_display = {{QStringLiteral("Spec View"), QStringLiteral("2")}};
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET SimeDate=2")); });
    s = openScreen();
    ASSERT_NE(s, nullptr);
    s->UpDown11Click(false);
    s->UpDown11MouseUp(Qt::NoModifier);
    s->LabelBtn1Click();
    EXPECT_EQ(s->SpecDaysPicker->text(), QStringLiteral("2024年05月度"));
    EXPECT_EQ(fmAMain->panelText(1), QStringLiteral("2024/05/16～2024/06/15"));
}

TEST_F(StSpecFrameTest, PendingEditsAreNeverDroppedByNavigation)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const int rows = s->EditGrid1->RowCount();
    ASSERT_TRUE(TakeEditLock(QStringLiteral("scheSpec")));
    const int e001 = rowOf(s, QStringLiteral("E001"));
    ASSERT_GE(e001, 0);
    // An edit on screen that was never saved.
    s->EditGrid1->setCells(2, e001, QStringLiteral("遅番"));

    m_responder->answer(Dialogs::mrCancel);
    s->SpecDaysPicker->setDate(QDate(2024, 5, 22));
    s->SpecDaysPickerCloseUp();
    EXPECT_EQ(s->SpecDaysPicker->date(), QDate(2024, 5, 20));
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 20));
    EXPECT_EQ(s->EditGrid1->Cells(2, e001), QStringLiteral("遅番"));

    EXPECT_EQ(m_responder->shown().size(), 1);
    m_responder->answer(Dialogs::mrCancel);
    s->RadioButton3->click();
    EXPECT_EQ(m_responder->shown().size(), 2);
    EXPECT_EQ(s->ViewMode(), 0);
    EXPECT_TRUE(s->RadioButton1->isChecked());
    EXPECT_EQ(s->EditGrid1->RowCount(), rows);
    EXPECT_TRUE(HoldsEditLock(*dm1->tbTables));

    m_responder->answer(Dialogs::mrCancel);
    s->UpDown11Click(true);
    s->UpDown11MouseUp(Qt::NoModifier);
    EXPECT_EQ(m_responder->shown().size(), 3);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 20));

    // A section or belong refused goes back to the one the rows are of, so
    // that what is saved and stored later is theirs.
    for (QComboBox *box : {s->SectionItem, s->BelongItem}) {
        const QString shown = box->currentText();
        m_responder->answer(Dialogs::mrCancel);
        chooseItem(box, box->itemText(box->count() - 1));
        EXPECT_EQ(box->currentText(), shown);
        EXPECT_EQ(s->EditGrid1->RowCount(), rows);
        EXPECT_EQ(s->EditGrid1->Cells(2, e001), QStringLiteral("遅番"));
    }
    EXPECT_EQ(m_responder->shown().size(), 5);

    // No: the edit is cancelled, the lock dropped and the next day loaded.
    m_responder->answer(Dialogs::mrNo);
    s->UpDown11Click(true);
    s->UpDown11MouseUp(Qt::NoModifier);
    EXPECT_EQ(m_responder->shown().size(), 6);
    EXPECT_FALSE(HoldsEditLock(*dm1->tbTables));
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 21));
    EXPECT_EQ(s->EditGrid1->Cells(2, rowOf(s, QStringLiteral("E001"))), QStringLiteral("早番"));
    EXPECT_EQ(m_responder->pendingAnswers(), 0);
}

TEST_F(StSpecFrameTest, EditStateFollowsTheLockFlagAndTheView)
{
    buildShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET Lock_04=TRUE")); });
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditState(), 1);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
    EXPECT_EQ(fmAMain->statusIconShown(), 2);
    EXPECT_TRUE(s->eSort01->isEnabled());
    EXPECT_TRUE(s->eSort03->isEnabled());
    EXPECT_TRUE(s->eSort05->isEnabled());
    EXPECT_FALSE(s->eHopeCopy->isEnabled());
    EXPECT_FALSE(s->eLockPage->isEnabled());
    EXPECT_FALSE(s->EditGrid2->isEnabled());
    s->RadioButton2->click();
    EXPECT_EQ(s->EditState(), 1);
    EXPECT_FALSE(s->eCalc->isEnabled());
    destroyStartupForms();

    alterShop([](DbDatabase &db) { run(db, QStringLiteral("UPDATE BasicInf SET Lock_04=FALSE")); });
    s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditState(), 3);
    EXPECT_EQ(fmAMain->panelText(5), QString());
    EXPECT_EQ(fmAMain->statusIconShown(), 1);
    for (QAction *a : {s->eHopeCopy, s->eSpecCopy, s->eSpecPast, s->eSpecPast2, s->eSort01, s->eCalc})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    s->RadioButton2->click();
    EXPECT_EQ(s->EditState(), 3);
    EXPECT_TRUE(s->eHopeCopy->isEnabled());
    EXPECT_TRUE(s->eCalc->isEnabled());
    EXPECT_FALSE(s->eSort01->isEnabled());
    s->RadioButton3->click();
    EXPECT_EQ(s->EditState(), 3); // the month's staff is loaded
    EXPECT_EQ(fmAMain->panelText(5), QString());
    EXPECT_TRUE(s->eCalc->isEnabled());
}

TEST_F(StSpecFrameTest, AnUnwritableDatabaseOpensReadOnly)
{
    buildShop();
    // The superuser writes into any folder but an immutable one.
    const QString shop = m_shop;
    const bool root = geteuid() == 0;
    auto setWritable = [&](bool writable) {
        if (root)
            return QProcess::execute(
                       QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"), shop})
                == 0;
        return QFile::setPermissions(shop,
            writable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                     : QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    // The folder turns read-only while the program is connected to it.
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->EditState(), 3);
    if (!setWritable(false))
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    const auto restore = qScopeGuard([&] { setWritable(true); });
    ASSERT_FALSE(QFileInfo(shop).isWritable());
    action("eCalendar")->trigger();
    action("eShiftSpec")->trigger();
    EXPECT_EQ(s->EditState(), 1);
    EXPECT_EQ(fmAMain->panelText(5), QStringLiteral("参照"));
    EXPECT_EQ(fmAMain->statusIconShown(), 2);
    EXPECT_TRUE(s->eSort01->isEnabled());
    EXPECT_FALSE(s->eHopeCopy->isEnabled());
    EXPECT_FALSE(s->EditGrid2->isEnabled());
    destroyStartupForms();
}

TEST_F(StSpecFrameTest, PalettesFollowTheShopsModes)
{
    struct Case
    {
        const char *setup;
        QStringList names;
        QStringList codes;
        QStringList workItems;
    };
    const QString none = QStringLiteral("<無指定>");
    const QString rest = QStringLiteral("<休憩>");
    const QString all = QStringLiteral("<全作業>");
    const QString reji = QStringLiteral("レジ"), shina = QStringLiteral("品出し"), seisou = QStringLiteral("清掃");
    const Case cases[] = {
        {"UPDATE BasicInf SET NikinFlg=TRUE", {none, rest, reji, shina}, {"70", "80", "3", "7"}, {all, reji, shina}},
        {"UPDATE BasicInf SET Fixwage=TRUE", {none, rest, reji, shina, seisou}, {"70", "80", "3", "7", "12"},
            {all, reji, shina, seisou}},
        {"UPDATE BasicInf SET Allo1='早朝', Allo2=NULL, Allo3='深夜', Allo4='残業'",
            {none, rest, QStringLiteral("<早朝>"), QStringLiteral("<深夜>"), QStringLiteral("<残業>"), reji, shina,
                seisou},
            {"70", "80", "81", "83", "84", "3", "7", "12"}, {all, reji, shina, seisou}},
    };
    buildShop();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        alterShop([&](DbDatabase &db) {
            run(db, QStringLiteral("UPDATE BasicInf SET NikinFlg=FALSE, Fixwage=FALSE"));
            run(db, QString::fromUtf8(c.setup));
        });
        TfmStSpec *s = openScreen();
        ASSERT_NE(s, nullptr);
        QStringList names, codes;
        for (int r = 0; r < s->WorkBtnPanel->RowCount(); ++r) {
            names << s->WorkBtnPanel->Cells(1, r);
            codes << s->WorkBtnPanel->Cells(2, r);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(comboItems(s->WorkItem), c.workItems);
        EXPECT_EQ(s->WorkBtnPanel->Cells(3, 2),
            s->WorkBtnPanel->Cells(1, 2) == reji ? QStringLiteral("1") : s->WorkBtnPanel->Cells(3, 2));
        destroyStartupForms();
    }
}

TEST_F(StSpecFrameTest, CellWidthStepsWithinItsRangeAndWritesOnlyChanges)
{
    struct Case
    {
        int stored; // 0: no key
        int mode;
        int width;
        bool keyAfter;
    };
    const Case cases[]
        = {{18, 2, 18, true}, {4, 1, 4, true}, {0, 2, 7, true}, {0, 1, 5, true}, {0, 0, 6, false}, {25, 2, 7, true}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const QString section = QStringLiteral("Display"), key = QStringLiteral("Cellwidth");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored * 10 + c.mode);
        IniSettings->deleteKey(section, key);
        if (c.stored)
            IniSettings->writeInteger(section, key, c.stored);
        s->ChangeCellWidth(0); // the stored width applied
        s->ChangeCellWidth(c.mode);
        EXPECT_EQ(IniSettings->valueExists(section, key), c.keyAfter);
        EXPECT_EQ(IniSettings->readInteger(section, key, 6), c.stored == 25 ? 7 : c.width);
        EXPECT_EQ(s->EditGrid2->DefaultColWidth(), c.width);
        EXPECT_EQ(s->totalGrid2->DefaultColWidth(), 4 * s->EditGrid2->DefaultColWidth() + 3);
    }
}

TEST_F(StSpecFrameTest, ColumnSetsInBothWidths)
{
    struct Case
    {
        bool wide;
        QToolButton *TfmStSpec::*button;
        QList<QPair<int, int>> shown; // column, width
    };
    const Case cases[] = {
        {false, &TfmStSpec::Btn_Shift, {{0, 40}, {1, 40}, {2, 40}, {3, 40}, {4, 55}}},
        {true, &TfmStSpec::Btn_Shift, {{0, 44}, {1, 44}, {2, 44}, {3, 50}, {4, 60}}},
        {false, &TfmStSpec::Btn_Kin, {{5, 40}, {6, 40}, {7, 40}, {8, 40}, {9, 55}}},
        {true, &TfmStSpec::Btn_Memo, {{10, 246}}},
        {false, &TfmStSpec::Btn_Memo, {{10, 219}}},
        {true, &TfmStSpec::Btn_Bun, {{11, 61}, {12, 61}, {13, 61}, {14, 60}}},
    };
    m_display = {{QStringLiteral("Analysis"), QStringLiteral("1")}};
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE((s->*c.button)->objectName().toStdString() + (c.wide ? " wide" : ""));
        IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("ColMode"), c.wide);
        (s->*c.button)->click();
        for (int col = 0; col < 15; ++col) {
            int expected = -1;
            for (const auto &[shownCol, width] : c.shown)
                if (shownCol == col)
                    expected = width;
            EXPECT_EQ(s->CaptionGrid3->ColWidths(col), expected) << col;
            EXPECT_EQ(s->EditGrid3->ColWidths(col), expected) << col;
            EXPECT_EQ(s->totalGrid3->ColWidths(col), expected) << col;
        }
    }
}

// The longest figures a day shows fit their columns in the font they are
// drawn in, so no digit is cut off at the left edge.
TEST_F(StSpecFrameTest, FiguresAndTotalsCaptionFitTheirColumns)
{
    struct Case
    {
        QToolButton *TfmStSpec::*button;
        QList<QPair<int, const char *>> figures; // column, widest text
    };
    const Case cases[] = {
        {&TfmStSpec::Btn_Shift, {{0, "28:45"}, {1, "28:45"}, {2, "10.75"}, {3, "18.75"}, {4, "99,999"}}},
        {&TfmStSpec::Btn_Kin, {{6, "28:45"}, {7, "28:45"}, {8, "10.75"}, {9, "18.75"}}},
    };
    // A desktop whose own font is larger than the offscreen platform's.
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    for (const bool wide : {false, true}) {
        IniSettings->writeBool(QStringLiteral("Display"), QStringLiteral("ColMode"), wide);
        for (const Case &c : cases) {
            (s->*c.button)->click();
            for (const auto &[col, text] : c.figures)
                for (TStrGridEx *g : {s->EditGrid3, s->totalGrid3}) {
                    const QFontMetrics metrics(g->GridColumns()->GetItem(col)->Font().font);
                    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(text)) + 4, g->ColWidths(col))
                        << g->objectName().toStdString() << " " << col << (wide ? " wide" : "");
                }
        }
    }
    // The headings of every column set, over the rows and under them.
    for (QToolButton *set : {s->Btn_Shift, s->Btn_Kin, s->Btn_Bun}) {
        set->click();
        for (TStrGridEx *g : {s->CaptionGrid3, s->workGrid3})
            for (int col = 0; col < 15; ++col) {
                if (g->ColWidths(col) < 0)
                    continue;
                const TGridColumn *column = g->GridColumns()->GetItem(col);
                const QFontMetrics heading(column->FixCellFont().font);
                EXPECT_LE(heading.horizontalAdvance(column->Caption()) + 4, g->ColWidths(col))
                    << g->objectName().toStdString() << " " << column->Caption().toStdString();
            }
    }
    const QFontMetrics caption(s->totalGrid1->GridColumns()->GetItem(0)->Font().font);
    EXPECT_LE(caption.horizontalAdvance(QStringLiteral("標準人員 計")) + 4, s->totalGrid1->ColWidths(0));
}

// The group tabs, as low as the hour totals' scroll bar, show both captions
// whole: no tab taller than the bar, none pushed out of the column.
TEST_F(StSpecFrameTest, GroupTabsShowWholeBesideTheTotals)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openFromMenu(1200, 700);
    ASSERT_NE(s, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(s->TabSet1->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QRect tab = s->TabSet1->tabRect(i);
        EXPECT_LE(tab.height(), s->TabSet1->height()) << i;
        EXPECT_LE(tab.right(), s->TabSet1->width() - 1) << i;
    }
}

// The date picker is wide enough for the whole date of every view, the
// weekday in its brackets included.
TEST_F(StSpecFrameTest, DatePickerShowsTheWholeDate)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openFromMenu(1400, 800);
    ASSERT_NE(s, nullptr);
    auto *edit = s->SpecDaysPicker->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    for (QRadioButton *view : {s->RadioButton1, s->RadioButton2, s->RadioButton3}) {
        view->click();
        QApplication::processEvents();
        SCOPED_TRACE(edit->text().toStdString());
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4);
    }
}

// A month's sum in the per-person totals, wider than its column in the
// desktop's font, is drawn smaller: nothing of it reaches the cell's edge.
TEST_F(StSpecFrameTest, WideSumsAreDrawnWholeInTheirCell)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openFromMenu(1400, 800);
    ASSERT_NE(s, nullptr);
    s->RadioButton2->click();
    QApplication::processEvents();
    for (const char *sum : {"241.5", "1888.75"}) {
        s->totalGrid3->setCells(3, 0, QString::fromLatin1(sum));
        const QImage image = s->totalGrid3->viewport()->grab().toImage();
        const QRect cell = s->totalGrid3->CellRect(3, 0);
        ASSERT_FALSE(cell.isEmpty());
        // The text is clipped two pixels inside the cell: a figure cut off
        // there has ink in that very column, a whole one starts after it.
        int ink = 0;
        const int leftmost = leftmostInk(image, cell, ink);
        EXPECT_GT(leftmost, cell.left() + 2) << sum;
        EXPECT_GT(ink, 20) << sum;
    }
}

// The pattern palette's time span fits its column on a desktop with a larger
// font.
TEST_F(StSpecFrameTest, PatternTimeSpansFitThePalette)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    const QFontMetrics metrics(s->tbPatternGrid->GridColumns()->GetItem(4)->Font().font);
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("22:00～30:00")) + 4, s->tbPatternGrid->ColWidths(4));
}

// "人時管理" shows the day's ten figures, planned and actual, across the top:
// every figure column is on screen, not only the name column's width.
TEST_F(StSpecFrameTest, ManHourPanelShowsTheDaysFigures)
{
    buildShop();
    TfmStSpec *s = openFromMenu(1400, 800);
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    QApplication::processEvents();
    EXPECT_EQ(s->TopPanel->height(), 170);
    for (int c = 0; c <= 11; ++c)
        for (int r = 0; r <= 2; ++r)
            EXPECT_FALSE(s->NinjiGrid0->CellRect(c, r).isEmpty()) << c << "," << r;
    for (int r = 0; r <= 6; ++r)
        EXPECT_FALSE(s->NinjiGrid1->CellRect(1, r).isEmpty()) << r;
}

// An hour's sales figure in the man-hour panel, wider than the hour's cell,
// is drawn smaller: its leading digits stay on screen (not "000").
TEST_F(StSpecFrameTest, ManHourFiguresAreDrawnWholeInTheHourCells)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openFromMenu(1280, 800);
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    QApplication::processEvents();
    const int col = s->NinjiGrid2->LeftCol();
    for (int row : {1, 2}) {
        s->NinjiGrid2->setCells(col, row, QStringLiteral("12000"));
        const QRect cell = s->NinjiGrid2->CellRect(col, row);
        ASSERT_FALSE(cell.isEmpty());
        const QFontMetrics metrics(s->NinjiGrid2->GridColumns()->GetItem(col)->Font().font);
        ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("12,000")) + 4, cell.width()) << "the case needs a narrow cell";
        const QImage image = s->NinjiGrid2->viewport()->grab().toImage();
        // Text is clipped at the cell's left edge: a cut figure has ink in
        // the first columns, a whole one starts after them.
        int ink = 0;
        const int leftmost = leftmostInk(image, cell, ink);
        EXPECT_GT(leftmost, cell.left() + 1) << row;
        EXPECT_GT(ink, 20) << row;
    }
}

// At 1280x800 the hour grids end with a whole hour: no hour is cut at their
// right edge, before or after scrolling to the day's last hour, and the slot
// grid ends where the hour captions end.
TEST_F(StSpecFrameTest, HourGridsShowWholeHoursOnly)
{
    buildShop();
    TfmStSpec *s = openFromMenu(1280, 800);
    ASSERT_NE(s, nullptr);
    s->Visitor->click();
    QApplication::processEvents();
    const auto lastCut = [](TStrGridEx *g) {
        for (int c = g->LeftCol(); c < g->ColCount(); ++c) {
            const QRect r = g->CellRect(c, 0);
            if (!r.isEmpty() && r.right() >= g->viewport()->width())
                return c;
        }
        return -1;
    };
    for (bool scrolled : {false, true}) {
        if (scrolled) {
            QScrollBar *bar = s->totalGrid2->horizontalScrollBar();
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            ASSERT_EQ(s->CaptionGrid2->LeftCol() + s->CaptionGrid2->VisibleColCount(), 30);
        }
        for (TStrGridEx *g : {s->CaptionGrid2, s->TimebarGrid2, s->EditGrid2, s->workGrid2, s->totalGrid2,
                 s->NinjiGrid2}) {
            EXPECT_EQ(lastCut(g), -1) << g->objectName().toStdString() << (scrolled ? " scrolled" : "");
            EXPECT_EQ(g->viewport()->width(), s->CaptionGrid2->viewport()->width()) << g->objectName().toStdString();
        }
        EXPECT_EQ(s->EditGrid2->LeftCol(), 4 * s->CaptionGrid2->LeftCol());
    }
    // The man-hour rows stay level with the hours below them.
    EXPECT_EQ(s->NinjiGrid2->mapTo(s, QPoint(0, 0)).x(), s->CaptionGrid2->mapTo(s, QPoint(0, 0)).x());
}

// The figures' captions are whole on a desktop with a larger font.
TEST_F(StSpecFrameTest, ManHourCaptionsFitTheirColumns)
{
    useDesktopFont();
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    for (int c = 2; c <= 11; ++c) {
        const TGridColumn *column = s->NinjiGrid0->GridColumns()->GetItem(c);
        const QFontMetrics metrics(column->FixCellFont().font);
        EXPECT_LE(metrics.horizontalAdvance(column->Caption()) + 4, s->NinjiGrid0->ColWidths(c))
            << column->Caption().toStdString();
    }
}

TEST_F(StSpecFrameTest, ThemeAndRightColumnFollowTheBorderColourAndTheRows)
{
    const TColor border = 0x4080C0;
    m_display = {{QStringLiteral("BorderColor"), QString::number(border)}};
    buildShopWithBranchStaff(60);
    TfmStSpec *s = openFromMenu(1200, 700);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->property("fillColor").toInt(), BlendColor(150, clWhite, border));
    EXPECT_EQ(s->Dispanel1->Color(), border);
    EXPECT_EQ(s->Dispanel2->GradColor(), BlendColor(80, clWhite, border));
    EXPECT_EQ(s->Dispanel3->BorderColor(), BlendColor(100, border, clBlack));
    EXPECT_EQ(s->CPanel->property("fillColor").toInt(), BlendColor(80, clWhite, border));
    EXPECT_EQ(s->EditGrid3->GridColumns()->GetItem(0)->Color(), BlendColor(90, clWhite, border));
    EXPECT_EQ(s->EditGrid3->GridColumns()->GetItem(10)->Color(), clWhite);
    EXPECT_EQ(s->EditGrid1->GridColumns()->GetItem(1)->Color(), BlendColor(100, clWhite, border));
    EXPECT_EQ(s->NinjiGrid2->Color(), BlendColor(90, clWhite, border));
    EXPECT_EQ(s->TabSet1->property("backgroundColor").toInt(), BlendColor(150, clWhite, border));
    EXPECT_EQ(s->EditGrid1->FixBorderColor(), border);

    // Few rows: the narrow column; many: widened by the scroll bar.
    chooseItem(s->SectionItem, QStringLiteral("本店"));
    EXPECT_GE(s->EditGrid3->VisibleRowCount(), s->EditGrid3->RowCount());
    EXPECT_EQ(s->RPanel->width(), 220);
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    ASSERT_GT(s->EditGrid3->RowCount(), s->EditGrid3->VisibleRowCount());
    const int bar = s->EditGrid3->width() - s->EditGrid3->viewport()->width();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(s->RPanel->width(), 221 + bar);
    EXPECT_EQ(s->TRPanel->width(), s->RPanel->width());
}

// The man-hour panel takes room from the rows: once they no longer fit, the
// figures beside them get their scroll bar beside the wage column, not over
// it, at once and not only at the next day loaded.
TEST_F(StSpecFrameTest, TheManHourPanelLeavesTheWageColumnWhole)
{
    buildShopWithBranchStaff(16);
    TfmStSpec *s = openFromMenu(1200, 600);
    ASSERT_NE(s, nullptr);
    fmAMain->show();
    chooseItem(s->SectionItem, QStringLiteral("支店"));
    // Just high enough for every row without the panel.
    int height = 600;
    while (s->EditGrid3->VisibleRowCount() < s->EditGrid3->RowCount() && height < 2000) {
        height += 10;
        fmAMain->resize(1200, height);
        QApplication::processEvents();
    }
    ASSERT_GE(s->EditGrid3->VisibleRowCount(), s->EditGrid3->RowCount());
    QTest::mouseClick(s->Visitor, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(s->Visitor->isChecked());
    ASSERT_GT(s->EditGrid3->RowCount(), s->EditGrid3->VisibleRowCount());
    int last = s->EditGrid3->ColCount() - 1;
    while (last > 0 && s->EditGrid3->ColWidths(last) <= 0)
        --last;
    EXPECT_LE(s->EditGrid3->CellRect(last, 0).right(), s->EditGrid3->viewport()->width());
    const int bar = s->EditGrid3->width() - s->EditGrid3->viewport()->width();
    EXPECT_EQ(s->RPanel->width(), 221 + bar);
}

// A click on any cell of the name columns leaves them where they are: the
// grid has no scroll bar to bring a scrolled name back. Its columns show
// whole in the daily and the per-person view.
TEST_F(StSpecFrameTest, NameColumnsNeverScrollSideways)
{
    buildShop();
    start();
    fmAMain->resize(1280, 800);
    fmAMain->show();
    action("eShiftSpec")->trigger();
    TfmStSpec *s = screen();
    ASSERT_NE(s, nullptr);
    QApplication::processEvents();
    for (QRadioButton *view : {s->RadioButton1, s->RadioButton2}) {
        view->click();
        QApplication::processEvents();
        TStrGridEx *g = s->EditGrid1;
        ASSERT_GT(g->RowCount(), 1);
        SCOPED_TRACE(view->text().toStdString());
        EXPECT_LE(g->FullWidth(), g->width());
        for (const int col : {2, 0, 1, 2}) {
            const QRect cell = g->CellRect(col, 1);
            ASSERT_FALSE(cell.isEmpty()) << col;
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QApplication::processEvents();
            EXPECT_EQ(g->LeftCol(), 0) << col;
            EXPECT_EQ(s->CaptionGrid1->LeftCol(), 0) << col;
        }
        // Keys move the current cell along the row without scrolling too.
        QTest::keyClick(g, Qt::Key_End);
        EXPECT_EQ(g->LeftCol(), 0);
    }
}

// The hour grids take the room beside the figures: on a wide window the
// slots widen until one more step would not fit, in the plan and the actual
// column sets alike; at 1280x800 they keep the stored width. Nothing is
// stored by widening.
TEST_F(StSpecFrameTest, HourGridsFillTheRoomBesideTheFigures)
{
    buildShop();
    atBothSizes([](TfmStSpec *s, const QSize &size) {
        for (QToolButton *set : {s->Btn_Shift, s->Btn_Kin}) {
            set->click();
            QApplication::processEvents();
            const int w = s->EditGrid2->DefaultColWidth();
            EXPECT_EQ(s->totalGrid2->DefaultColWidth(), CellWidth::hourColumnWidth(w));
            if (size.width() == 1280) {
                EXPECT_EQ(w, 6);
            } else {
                EXPECT_GT(w, 6);
            }
            // One more step would not fit the room the grids have.
            EXPECT_GT(30 * (CellWidth::hourColumnWidth(w + 1) + 1), s->CPanel->width());
            const int gridRight = s->EditGrid2->mapTo(s, QPoint(s->EditGrid2->width(), 0)).x();
            const int figuresLeft = s->RPanel->mapTo(s, QPoint(0, 0)).x();
            EXPECT_LT(figuresLeft - gridRight, 30 * 4 + s->EditGrid3->width() / 2);
        }
        EXPECT_FALSE(IniSettings->valueExists(QStringLiteral("Display"), QStringLiteral("Cellwidth")));
    });
}

// With the month's counts shown, their panel takes the room the days leave
// beside it and shows every pattern's column and the days' totals whole.
TEST_F(StSpecFrameTest, MonthCountsShowWholeBesideTheDays)
{
    buildShop([](DbDatabase &db) {
        for (int id = 4; id <= 14; ++id)
            run(db, QStringLiteral("INSERT INTO clsPattern (ID, Name, Color1, Color2, Stime, Etime) VALUES (?, ?, 0, 0, 9, 17)"),
                {id, QStringLiteral("型%1").arg(id)});
    });
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        start();
        fmAMain->resize(size);
        fmAMain->show();
        action("eShiftSpec")->trigger();
        TfmStSpec *s = screen();
        ASSERT_NE(s, nullptr);
        s->RadioButton3->click();
        QApplication::processEvents();
        if (!s->WorktotalCheck->isChecked())
            s->WorktotalCheck->click();
        QApplication::processEvents();
        ASSERT_EQ(s->StrGridEx3->ColCount(), 14);
        EXPECT_TRUE(s->Panel9->isVisible());
        for (int tab = 0; tab < 2; ++tab) {
            s->TabSet2->setCurrentIndex(tab);
            QApplication::processEvents();
            TStrGridEx *counts = tab == 0 ? s->StrGridEx3 : s->StrGridEx5;
            EXPECT_EQ(counts->VisibleColCount(), counts->ColCount()) << tab;
        }
        EXPECT_EQ(s->MonthGrid->VisibleColCount(), s->MonthGrid->ColCount() - s->MonthGrid->FixedCols());
        // A whole month's hours show whole in their column.
        const QFontMetrics hours(s->StrGridEx5->GridColumns()->GetItem(0)->Font().font);
        EXPECT_LE(hours.horizontalAdvance(QStringLiteral("744.00")) + 4, s->StrGridEx5->ColWidths(0));
        s->WorktotalCheck->click();
        destroyStartupForms();
    }
}

// The month's days share the room beside the names, with the counts shown or
// not; the summary grids under them keep each day's column under its day.
TEST_F(StSpecFrameTest, MonthDaysFillTheRoomBesideTheNames)
{
    buildShop();
    atBothSizes([](TfmStSpec *s, const QSize &size) {
        s->RadioButton3->click();
        QApplication::processEvents();
        for (bool counts : {false, true}) {
            SCOPED_TRACE(counts);
            if (s->WorktotalCheck->isChecked() != counts)
                s->WorktotalCheck->click();
            QApplication::processEvents();
            TStrGridEx *g = s->MonthGrid;
            const int days = g->ColCount() - 1;
            ASSERT_GE(days, 28);
            int used = 0;
            for (int c = 0; c <= days; ++c)
                used += g->ColWidths(c) + g->GridLineWidth();
            const int day = g->ColWidths(1);
            EXPECT_GE(day, 21);
            if (day > 21) {
                EXPECT_LE(used, g->viewport()->width());
                EXPECT_LT(g->viewport()->width() - used, days + 1);
            }
            if (size.width() == 1920) {
                EXPECT_GT(day, 21);
            }
            for (int c = 1; c <= days; ++c)
                for (TStrGridEx *under : {s->StrGridEx2, s->StrGridEx4, s->StrGridEx6})
                    ASSERT_EQ(under->ColWidths(c), g->ColWidths(c)) << under->objectName().toStdString() << c;
        }
        s->WorktotalCheck->click();
    });
}

// A whole date typed over the date picker's text loads that day (a month in
// the per-person view), on Enter or on Tab.
TEST_F(StSpecFrameTest, TypedDateLoadsThatDay)
{
    buildShop();
    TfmStSpec *s = openScreen();
    ASSERT_NE(s, nullptr);
    QApplication::setActiveWindow(fmAMain);
    const auto typeOver = [s](const QString &text, Qt::Key key) {
        s->SpecDaysPicker->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(s->SpecDaysPicker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s->SpecDaysPicker, text);
        QTest::keyClick(s->SpecDaysPicker, key);
        QApplication::processEvents();
    };
    typeOver(QStringLiteral("2024/05/22"), Qt::Key_Return);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 5, 22));
    EXPECT_EQ(s->SpecDaysPicker->text(), QStringLiteral("2024/05/22 (水)"));
    typeOver(QStringLiteral("20240603"), Qt::Key_Tab);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 6, 3));
    typeOver(QStringLiteral("2024/06/31"), Qt::Key_Return);
    EXPECT_EQ(s->LoadedDate(), QDate(2024, 6, 3));
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("有効な日付ではありません")));

    s->RadioButton2->click();
    typeOver(QStringLiteral("2024/07"), Qt::Key_Return);
    EXPECT_EQ(s->SpecDaysPicker->text(), QStringLiteral("2024年07月度"));
    EXPECT_EQ(s->EditGrid1->Cells(0, 0), QStringLiteral("2024/07/01"));
}
