#include "shell/uBasicInf.h"

#include "controls/ColorBox.h"
#include "controls/StrGridEx.h"
#include "controls/WinSpinEdit.h"
#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/Globals.h"
#include "core/OperatorPassword.h"
#include "core/SessionSettings.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"
#include "support/EngineTestSupport.h"
#include "support/PrivateServer.h"
#include "support/QuickDrag.h"
#include "support/RawSql.h"
#include "support/ScriptedResponder.h"
#include "support/ServerSession.h"
#include "support/TestChild.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

const QString LockedText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");

// Clicks a check box or radio button on its box, where a click counts (the
// middle of a wide button may lie beyond its caption).
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// A fresh shop database in a temporary folder, connected through the data
// module as this PC, a fresh settings file, and a second session on the same
// folder that stands for another PC with its own BasicInf component.
class BasicInfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toUtf8());
        m_ini = std::make_unique<TMemIniFile>(m_home.filePath(QStringLiteral("berotrim4.ini")));
        IniSettings = m_ini.get();
        dm1 = new Tdm1;
        m_responder = std::make_unique<ScriptedResponder>();
        CurrentBasicInf = TBasicInf();
        ViewFresh.fill(true);

        TSessionInfo info;
        LoadSessionInfo(info);
        info.LocalDatabase = m_home.filePath(QStringLiteral("shop"));
        info.LockRetryCount = 1;
        info.LockWaitTime = 10;
        if (ServerDb::active())
            ServerDb::pointAt(info, m_home.filePath(QStringLiteral("shop")));
        ConfigureSession(info);
        dm1->dbSession1->open();
        ASSERT_TRUE(EstablishConnection(info));
        ASSERT_TRUE(CreateMissingTables());
        for (DbTable *t : dm1->sharedTables())
            t->open();

        m_otherSession = std::make_unique<DbSession>(QStringLiteral("otherpc"));
        m_otherSession->setLockRetryCount(1);
        m_otherSession->setLockWaitTime(10);
        m_otherSession->addPassword(QString::fromLatin1(TablePassword1));
        m_otherSession->addPassword(QString::fromLatin1(TablePassword2));
        m_otherDb = std::make_unique<DbDatabase>(m_otherSession.get(), QStringLiteral("zavurad"));
        if (ServerDb::active())
            ServerDb::useFor(*m_otherSession, m_home.filePath(QStringLiteral("shop")));
        else
            m_otherDb->setDirectory(m_home.filePath(QStringLiteral("shop")));
        m_otherDb->open();
        m_otherBasic = std::make_unique<DbTable>(m_otherDb.get(), QStringLiteral("BasicInf"));
        m_otherBasic->open();

        m_dialog = std::make_unique<TfmBasicInf>();
        QObject::connect(
            m_dialog.get(), &TfmBasicInf::editStateChanged, [this](const QString &text) { m_panel5 = text; });
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const QString &text : m_responder->shownTexts())
                std::cerr << "shown: " << text.toStdString() << '\n';
        m_dialog.reset();
        m_otherBasic.reset();
        m_otherDb.reset();
        m_otherSession.reset();
        m_responder.reset();
        delete dm1;
        dm1 = nullptr;
        CurrentBasicInf = TBasicInf();
        IniSettings = nullptr;
        m_ini.reset();
        if (m_oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QVariant scalar(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    void exec(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.execSql();
    }

    template<class W> W *child(const char *name)
    {
        W *w = m_dialog->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QPushButton *okButton() { return m_dialog->OkButton; }

    // Opens the dialog and, when the fresh row's empty columns put it into
    // edit state, saves once, so that the test starts from a settled row.
    void openSettled()
    {
        m_dialog->show();
        if (okButton()->isEnabled()) {
            QTest::mouseClick(okButton(), Qt::LeftButton);
            LoadBasicInf(CurrentBasicInf);
            m_dialog->show();
        }
        ASSERT_FALSE(okButton()->isEnabled());
    }

    QPoint slotPoint(int slot) { return m_dialog->TimeGrid->CellRect(slot, 0).center(); }

    // A drag over the time grid from one slot to another with a button held.
    void dragSlots(Qt::MouseButton button, int from, int to)
    {
        QWidget *view = m_dialog->TimeGrid->viewport();
        QTest::mousePress(view, button, Qt::NoModifier, slotPoint(from));
        const int step = from <= to ? 1 : -1;
        for (int s = from; s != to + step; s += step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(slotPoint(s)), view->mapToGlobal(QPointF(slotPoint(s))),
                Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, button, Qt::NoModifier, slotPoint(to));
    }

    TSlotCodes storedSlots()
    {
        return slotCodesFromBytes(scalar(QStringLiteral("SELECT worksch FROM BasicInf")).toByteArray());
    }

    QTemporaryDir m_home;
    QByteArray m_oldDataHome;
    std::unique_ptr<TMemIniFile> m_ini;
    std::unique_ptr<ScriptedResponder> m_responder;
    std::unique_ptr<DbSession> m_otherSession;
    std::unique_ptr<DbDatabase> m_otherDb;
    std::unique_ptr<DbTable> m_otherBasic;
    std::unique_ptr<TfmBasicInf> m_dialog;
    QString m_panel5;
};

TEST_F(BasicInfTest, EmptyColumnsShowTheirDefaultsAndTheFirstChangeStoresThem)
{
    // A shop whose row holds NULL in the later columns (the sample, a
    // restored shop).
    exec(QStringLiteral("UPDATE BasicInf SET hours2=NULL, hours3=NULL, FreeBool0=NULL"));
    dm1->tbBasicInf->refresh();
    m_dialog->show();
    EXPECT_EQ(m_dialog->hours[2]->text(), QStringLiteral("45"));
    EXPECT_EQ(m_dialog->hours[3]->text(), QStringLiteral("60"));
    // A NULL time grid shows empty.
    EXPECT_EQ(m_dialog->timeGridSlotList(), QString(120, QLatin1Char(',')));
    // Opening changes nothing: no lock, nothing to save, and the other PC
    // edits the settings meanwhile.
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_FALSE(okButton()->isEnabled());
    EXPECT_EQ(m_panel5, QString());
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
    EXPECT_EQ(m_responder->shownTexts(), QStringList());

    // The first change takes the lock; its save stores the defaults shown.
    QTest::keyClick(m_dialog->SimeMode, Qt::Key_Down);
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_EQ(m_panel5, QStringLiteral("編集"));
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_EQ(m_panel5, QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT hours2 FROM BasicInf")).toInt(), 45);
    EXPECT_EQ(scalar(QStringLiteral("SELECT hours3 FROM BasicInf")).toInt(), 60);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT FreeBool0 FROM BasicInf")).isNull());
    EXPECT_EQ(storedSlots(), TSlotCodes {});
    // Saving tells every view to reload, all but flag 1.
    EXPECT_TRUE(ViewFresh[1]);
    EXPECT_FALSE(ViewFresh[ViewIndex::PlannedShift]);

    // Opened again without a change, OK stays disabled and キャンセル writes
    // nothing and keeps no lock.
    LoadBasicInf(CurrentBasicInf);
    m_dialog->show();
    EXPECT_FALSE(okButton()->isEnabled());
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
}

TEST_F(BasicInfTest, EveryKindOfControlIsSavedAndShownAgain)
{
    openSettled();
    const TBasicInf before = CurrentBasicInf;

    // Text and numbers bound to columns.
    typeInto(m_dialog->StoreName, QStringLiteral("駅前店"));
    EXPECT_TRUE(okButton()->isEnabled());
    typeInto(m_dialog->StoreNo, QStringLiteral("A-01")); // the "-" is refused
    typeInto(m_dialog->WarimasiRate, QStringLiteral("1.5"));
    typeInto(m_dialog->Password, QStringLiteral("abc12"));
    // Plain controls: a spinner by its arrow key, a list, a check box.
    m_dialog->SimeMonth->setFocus();
    QTest::keyClick(m_dialog->SimeMonth, Qt::Key_Up);
    QTest::keyClick(m_dialog->SimeMode, Qt::Key_Down);
    click(m_dialog->CheckBox1);
    click(m_dialog->Lock[2]);
    click(m_dialog->yondakoku);
    QTest::keyClick(m_dialog->KRound3, Qt::Key_End);
    // Colours: a custom one from the colour dialog, a standard one by key.
    m_responder->answerColor(QColor(0x10, 0x20, 0x30));
    QTest::keyClick(m_dialog->ColorBox1, Qt::Key_Home);
    QTest::keyClick(m_dialog->ColorBox4, Qt::Key_Up); // white to aqua
    // The time grid: class 2 over slots 4-10, then the right button empties
    // 6-7; class 4 on slot 119.
    click(m_dialog->RadioButton[1]);
    dragSlots(Qt::LeftButton, 4, 10);
    dragSlots(Qt::RightButton, 7, 6);
    QTest::mouseClick(m_dialog->ClassName[3], Qt::LeftButton); // a name selects its class
    EXPECT_EQ(m_dialog->checkedClass(), 4);
    dragSlots(Qt::LeftButton, 119, 119);
    typeInto(m_dialog->ClassName[0], QStringLiteral("日中"));
    // The hour strip follows the start hour and the next-day display.
    typeInto(m_dialog->WinSpinEdit1, QStringLiteral("6"));
    EXPECT_EQ(m_dialog->CaptionGrid->Cells(0, 0), QStringLiteral("6"));
    EXPECT_EQ(m_dialog->CaptionGrid->Cells(18, 0), QStringLiteral("0"));
    EXPECT_EQ(m_dialog->CaptionGrid->Cells(29, 0), QStringLiteral("11"));

    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_responder->shown().size(), 0);

    TSlotCodes expected {};
    for (int s : {4, 5, 8, 9, 10})
        expected[size_t(s)] = 2;
    expected[119] = 4;
    EXPECT_EQ(storedSlots(), expected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM BasicInf")).toString(), QStringLiteral("駅前店"));

    // The main window reloads the record after OK.
    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    const TBasicInf &b = CurrentBasicInf;
    EXPECT_EQ(b.StoreName, QStringLiteral("駅前店"));
    EXPECT_EQ(b.StoreNo, QStringLiteral("A01"));
    EXPECT_EQ(b.WarimasiRate, 1.5);
    EXPECT_EQ(b.Password, QStringLiteral("abc12"));
    EXPECT_EQ(b.SimeMonth, before.SimeMonth + 1);
    EXPECT_EQ(b.SimeMode, 1);
    EXPECT_TRUE(b.Later);
    EXPECT_TRUE(b.Lock_03);
    EXPECT_FALSE(b.Lock_02);
    EXPECT_TRUE(b.yondakoku);
    EXPECT_EQ(b.KRound3, 2);
    EXPECT_EQ(b.ShFontColor, 0x302010);
    EXPECT_EQ(b.ShNoBackColor, clAqua);
    EXPECT_EQ(b.EmplTime, 4);
    EXPECT_EQ(b.Allo1, QStringLiteral("日中"));
    EXPECT_EQ(b.Allo2, before.Allo2);
    EXPECT_EQ(b.Starttime, 6);
    EXPECT_EQ(readSlotCodes(b.worksch), expected);
    // Columns nobody touched keep their values.
    EXPECT_EQ(b.hours2, before.hours2);
    EXPECT_EQ(b.ZRate, before.ZRate);
    EXPECT_EQ(b.ShiftNoName, before.ShiftNoName);

    // A new dialog shows the saved values.
    m_dialog = std::make_unique<TfmBasicInf>();
    m_dialog->show();
    EXPECT_FALSE(okButton()->isEnabled());
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("駅前店"));
    EXPECT_EQ(m_dialog->WinSpinEdit1->text(), QStringLiteral("6"));
    EXPECT_TRUE(m_dialog->CheckBox1->isChecked());
    EXPECT_EQ(m_dialog->SimeMode->currentIndex(), 1);
    EXPECT_TRUE(m_dialog->Lock[2]->isChecked());
    EXPECT_EQ(m_dialog->ColorBox1->Selected(), 0x302010);
    EXPECT_EQ(m_dialog->checkedClass(), 4);
    EXPECT_EQ(readSlotCodes(m_dialog->timeGridSlotList()), expected);
    EXPECT_EQ(m_dialog->RateName[0]->text(), QStringLiteral("日中"));
}

// An ordinary drag moves the pointer about two slots per mouse event: every
// slot it crossed is painted (or emptied) all the same, forwards and
// backwards, and a drag running past the band's end or off its row paints
// along the band up to its last slot.
TEST_F(BasicInfTest, AQuickDragPaintsEverySlotThePointerCrossed)
{
    openSettled();
    const int pitch = m_dialog->TimeGrid->CellRect(1, 0).left() - m_dialog->TimeGrid->CellRect(0, 0).left();
    ASSERT_LT(pitch, 10) << "the drag's events must skip slots";
    click(m_dialog->RadioButton[0]);
    QuickDragAlongRow(m_dialog->TimeGrid, 0, 4, 35, 10); // 9:00-17:00, class 1
    click(m_dialog->RadioButton[1]);
    QuickDragAlongRow(m_dialog->TimeGrid, 0, 70, 36, 10); // backwards, class 2
    QuickDragAlongRow(m_dialog->TimeGrid, 0, 20, 12, 10, Qt::RightButton); // emptied
    // From slot 100 to beyond the right end, drifting off the row.
    QWidget *view = m_dialog->TimeGrid->viewport();
    const QPoint from = slotPoint(100);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (int x = from.x() + 10, dy = 0; x < view->width() + 40; x += 10, dy += 3) {
        const QPointF at(x, from.y() + dy);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 1, from.y()));

    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    TSlotCodes expected {};
    for (int s = 4; s <= 35; ++s)
        expected[size_t(s)] = s >= 12 && s <= 20 ? 0 : 1;
    for (int s = 36; s <= 70; ++s)
        expected[size_t(s)] = 2;
    for (int s = 100; s < SlotCount; ++s)
        expected[size_t(s)] = 2;
    EXPECT_EQ(storedSlots(), expected);
}

TEST_F(BasicInfTest, EachPlainChangeAloneStartsTheEdit)
{
    openSettled();
    struct Case
    {
        const char *what;
        std::function<void(TfmBasicInf &)> change;
    };
    const Case cases[] = {
        {"closing mode", [](TfmBasicInf &d) { QTest::keyClick(d.SimeMode, Qt::Key_Down); }},
        {"closing day", [](TfmBasicInf &d) { QTest::keyClick(d.SimeDate, Qt::Key_Home); }},
        {"print range", [](TfmBasicInf &d) { click(d.PrintareaButtons->button(3)); }},
        {"staff order", [](TfmBasicInf &d) { click(d.StaffSortButtons->button(4)); }},
        {"one painted slot", [this](TfmBasicInf &) { dragSlots(Qt::LeftButton, 30, 30); }},
        {"holiday rule", [](TfmBasicInf &d) { click(d.RadioButton6); }},
        {"factor mode", [](TfmBasicInf &d) { click(d.CheckBox2); }},
        {"yen rounding", [](TfmBasicInf &d) { QTest::keyClick(d.BeamEnd, Qt::Key_End); }},
        {"staffing basis", [](TfmBasicInf &d) { click(d.NinjitemIndex[2]); }},
        {"forecast", [](TfmBasicInf &d) { QTest::keyClick(d.YosokuKikan, Qt::Key_End); }},
        {"class name", [](TfmBasicInf &d) { typeInto(d.ClassName[2], QStringLiteral("X"), false); }},
        {"bound two-shift mode", [](TfmBasicInf &d) { click(d.NikinFlg); }},
    };
    for (const Case &c : cases) {
        m_dialog->show();
        ASSERT_FALSE(okButton()->isEnabled()) << c.what;
        c.change(*m_dialog);
        EXPECT_TRUE(okButton()->isEnabled()) << c.what;
        EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit) << c.what;
        QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
        EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse) << c.what;
    }
    // Choosing another class to paint with is a change of its own.
    m_dialog->show();
    click(m_dialog->RadioButton[1]);
    EXPECT_TRUE(okButton()->isEnabled());
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
    EXPECT_EQ(m_responder->shown().size(), 0);
}

TEST_F(BasicInfTest, FixedWagePaintsOnlyNormalAndLateNightAndKeepsTheStoredNames)
{
    openSettled();
    click(m_dialog->RadioButton[1]);
    click(m_dialog->RadioButton8);
    EXPECT_EQ(m_dialog->ClassName[0]->text(), QStringLiteral("普通勤務"));
    EXPECT_EQ(m_dialog->ClassName[2]->text(), QStringLiteral("深夜勤務"));
    EXPECT_TRUE(m_dialog->ClassName[0]->isReadOnly());
    EXPECT_TRUE(m_dialog->RadioButton[1]->isHidden());
    EXPECT_TRUE(m_dialog->RadioButton[3]->isHidden());
    EXPECT_EQ(m_dialog->checkedClass(), 1);
    EXPECT_TRUE(m_dialog->ZRate->isEnabled());
    dragSlots(Qt::LeftButton, 0, 3);
    click(m_dialog->RadioButton[2]);
    dragSlots(Qt::LeftButton, 60, 61);
    QTest::mouseClick(okButton(), Qt::LeftButton);

    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    EXPECT_TRUE(CurrentBasicInf.Fixwage);
    EXPECT_EQ(CurrentBasicInf.Allo1, QStringLiteral("時間１"));
    EXPECT_EQ(CurrentBasicInf.Allo4, QStringLiteral("時間４"));
    EXPECT_EQ(CurrentBasicInf.EmplTime, 3);
    TSlotCodes expected {};
    for (int s : {0, 1, 2, 3})
        expected[size_t(s)] = 1;
    expected[60] = expected[61] = 3;
    EXPECT_EQ(storedSlots(), expected);

    // Back in time-band mode the stored names come back, editable.
    m_dialog->show();
    click(m_dialog->RadioButton7);
    EXPECT_EQ(m_dialog->ClassName[1]->text(), QStringLiteral("時間２"));
    EXPECT_FALSE(m_dialog->ClassName[0]->isReadOnly());
    EXPECT_FALSE(m_dialog->ZRate->isEnabled());
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
}

TEST_F(BasicInfTest, HourStripGreysHoursOutsideThePrintRange)
{
    openSettled();
    click(m_dialog->PrintareaButtons->button(1)); // "18ｈ"
    const QImage strip = m_dialog->CaptionGrid->viewport()->grab().toImage();
    auto colourAt = [&](int col) {
        const QRect r = m_dialog->CaptionGrid->CellRect(col, 0);
        return strip.pixelColor(r.left() + 1, r.top() + 1);
    };
    EXPECT_EQ(colourAt(17), toQColor(12632256));
    EXPECT_EQ(colourAt(18), toQColor(clGray));
    EXPECT_EQ(colourAt(29), toQColor(clGray));
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);

    // The fixed colour is the border colour of the settings.
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 0x00FF00);
    m_dialog->show();
    click(m_dialog->PrintareaButtons->button(3)); // "30ｈ"
    const QImage all = m_dialog->CaptionGrid->viewport()->grab().toImage();
    const QRect last = m_dialog->CaptionGrid->CellRect(29, 0);
    EXPECT_EQ(all.pixelColor(last.left() + 1, last.top() + 1), toQColor(0x00FF00));
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
}

TEST_F(BasicInfTest, StartHourIsLockedOnceScheduleDataExists)
{
    struct Case
    {
        const char *what;
        QString sql;
        DbTable *component;
    };
    const Case cases[] = {
        {"pattern with hours", QStringLiteral("INSERT INTO clsPattern (ID, Name, Atime) VALUES (1, 'A', 8)"), nullptr},
        {"wished shift", QStringLiteral("INSERT INTO scheHope (Date, Code) VALUES ('2024-05-20', 'E1')"),
            dm1->tbSftHope},
        {"planned shift", QStringLiteral("INSERT INTO scheSpec (Date, Code) VALUES ('2024-05-20', 'E1')"),
            dm1->tbSftSpec},
    };
    for (const Case &c : cases) {
        openSettled();
        EXPECT_TRUE(m_dialog->WinSpinEdit1->isEnabled()) << c.what;
        m_dialog->hide();
        exec(c.sql);
        if (c.component)
            c.component->refresh();
        m_dialog->show();
        EXPECT_FALSE(m_dialog->WinSpinEdit1->isEnabled()) << c.what;
        m_dialog->hide();
        exec(QStringLiteral("DELETE FROM clsPattern"));
        exec(QStringLiteral("DELETE FROM scheHope"));
        exec(QStringLiteral("DELETE FROM scheSpec"));
        dm1->tbSftHope->refresh();
        dm1->tbSftSpec->refresh();
    }
    // A pattern without hours does not count.
    exec(QStringLiteral("INSERT INTO clsPattern (ID, Name, Atime) VALUES (2, 'B', 0)"));
    m_dialog->show();
    EXPECT_TRUE(m_dialog->WinSpinEdit1->isEnabled());
}

TEST_F(BasicInfTest, AnotherPcEditingTheSettingsKeepsThisOneOut)
{
    openSettled();
    m_otherBasic->refresh();
    m_otherBasic->edit(); // the other PC holds the row

    m_responder->answer(Dialogs::mrOk);
    QTest::keyClick(m_dialog->SimeMode, Qt::Key_Down);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {LockedText});
    EXPECT_EQ(m_responder->shown().last().type, Dialogs::MsgType::Warning);
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_FALSE(okButton()->isEnabled());

    // A bound edit is refused the same way and shows the row's value again.
    m_responder->answer(Dialogs::mrOk);
    typeInto(m_dialog->StoreName, QStringLiteral("Z"), false);
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {LockedText, LockedText}));
    EXPECT_EQ(m_dialog->StoreName->text(), QString());
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);

    // Once the other PC lets go, the change is taken.
    m_otherBasic->cancel();
    m_dialog->show();
    QTest::keyClick(m_dialog->SimeMode, Qt::Key_Down);
    EXPECT_TRUE(okButton()->isEnabled());
    // Now the other PC is the one kept out.
    m_otherBasic->refresh();
    EXPECT_THROW(m_otherBasic->edit(), EEngineError);
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
}

TEST_F(BasicInfTest, RowChangedByAnotherPcAsksToRefresh)
{
    openSettled();
    // The other PC saves a change after this dialog read the row.
    m_otherBasic->refresh();
    m_otherBasic->edit();
    m_otherBasic->fieldByName(QStringLiteral("StoreName"))->setAsString(QStringLiteral("本店"));
    m_otherBasic->fieldByName(QStringLiteral("SimeDate"))->setAsInteger(2);
    m_otherBasic->post();

    // "No" keeps the view as it was and takes no edit.
    m_responder->answer(Dialogs::mrNo);
    click(m_dialog->CheckBox2);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_EQ(m_responder->shown().last().buttons, Dialogs::mbYes | Dialogs::mbNo);
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_EQ(m_dialog->StoreName->text(), QString());

    // "Yes" refreshes and shows the other PC's values.
    m_responder->answer(Dialogs::mrYes);
    click(m_dialog->yondakoku);
    EXPECT_EQ(m_responder->shown().size(), 2);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("本店"));
    EXPECT_EQ(m_dialog->SimeDate->currentIndex(), 2);
    EXPECT_FALSE(m_dialog->yondakoku->isChecked());
    EXPECT_EQ(CurrentBasicInf.StoreName, QStringLiteral("本店"));

    // The next change edits and saves over the current row.
    click(m_dialog->yondakoku);
    EXPECT_TRUE(okButton()->isEnabled());
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_responder->shown().size(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT yondakoku FROM BasicInf")).toBool());
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM BasicInf")).toString(), QStringLiteral("本店"));
}

// Opened again after another PC saved, the dialog shows the settings as
// stored, and so does this PC's copy of them: the first change edits them
// with no question.
TEST_F(BasicInfTest, OpenedAgainAfterAnotherPcSavedItShowsTheStoredSettings)
{
    openSettled();
    m_dialog->hide();
    m_otherBasic->refresh();
    m_otherBasic->edit();
    m_otherBasic->fieldByName(QStringLiteral("StoreName"))->setAsString(QStringLiteral("本店"));
    m_otherBasic->post();

    m_dialog->show();
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("本店"));
    EXPECT_EQ(CurrentBasicInf.StoreName, QStringLiteral("本店"));
    click(m_dialog->CheckBox2);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_TRUE(okButton()->isEnabled());
}

TEST_F(BasicInfTest, FailedSaveStaysOpenInEditStateUntilCancelled)
{
    openSettled();
    m_dialog->show();
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    typeInto(m_dialog->WarimasiRate, QStringLiteral("1..2")); // the key filter lets dots through
    click(m_dialog->NikinFlg);
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(okButton(), Qt::LeftButton);
    ASSERT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_responder->lastText().contains(QStringLiteral("割増率"))) << m_responder->lastText().toStdString();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_TRUE(okButton()->isEnabled());
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));
    EXPECT_TRUE(m_dialog->NikinFlg->isChecked());
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM BasicInf")).toString(), QString());
    // The row stays locked meanwhile.
    m_otherBasic->refresh();
    EXPECT_THROW(m_otherBasic->edit(), EEngineError);

    // A name too long for its column is refused the same way.
    m_dialog->WarimasiRate->setText(QStringLiteral("1.3"));
    m_dialog->StoreNo->setMaxLength(100);
    m_dialog->StoreNo->setText(QString(17, QLatin1Char('9')));
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_responder->shown().size(), 2);
    EXPECT_TRUE(m_dialog->isVisible());

    // キャンセル drops the edit and the lock; nothing was written.
    QTest::mouseClick(m_dialog->CancelButton, Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT NikinFlg FROM BasicInf")).toBool());
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
}

TEST_F(BasicInfTest, AWriteRefusedByTheDatabaseIsRolledBackAndKeepsTheTypedValuesAndTheLock)
{
    openSettled();
    const TBasicInf before = CurrentBasicInf;
    m_dialog->show();
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    const QString dbFile = m_home.filePath(QStringLiteral("shop/zavurad.db"));
    RunRawSql(dbFile,
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON BasicInf BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM BasicInf")).toString(), before.StoreName);
    EXPECT_EQ(CurrentBasicInf.StoreName, before.StoreName);
    m_otherBasic->refresh();
    EXPECT_THROW(m_otherBasic->edit(), EEngineError);
    // Once the database takes writes again the same OK stores the edit.
    RunRawSql(dbFile, QStringLiteral("DROP TRIGGER refuse"));
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM BasicInf")).toString(), QStringLiteral("支店"));
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
}

TEST_F(BasicInfTest, SavedPasswordAndLockFlagsBecomeTheGates)
{
    TfmPwdDlg prompt;
    fmPwdDlg = &prompt;
    int prompts = 0;
    // Types into the prompt whenever it comes up.
    auto answerWith = [&](const QString &typed) {
        m_responder->answerDialog([&prompts, typed](QDialog *d) {
            auto *dialog = qobject_cast<TfmPwdDlg *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ++prompts;
            QTest::keyClicks(dialog->PwdText, typed);
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            return dialog->result();
        });
    };

    // Without a password the basic information opens without a prompt.
    openSettled();
    EXPECT_TRUE(AskOperatorPassword(CurrentBasicInf.Password, 1));
    EXPECT_EQ(prompts, 0);

    typeInto(m_dialog->Password, QStringLiteral("kanri7"));
    click(m_dialog->Lock[2]); // タイムカード
    QTest::mouseClick(okButton(), Qt::LeftButton);
    ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    const TBasicInf &b = CurrentBasicInf;

    // The basic information's own gate is always on once a password is set.
    answerWith(QStringLiteral("kanri7"));
    EXPECT_TRUE(AskOperatorPassword(b.Password, 1));
    EXPECT_EQ(prompts, 1);
    // A locked action asks; a wrong password is refused with a warning.
    m_responder->answer(Dialogs::mrOk);
    answerWith(QStringLiteral("wrong"));
    EXPECT_FALSE(AskOperatorPassword(b.Password, b.Lock_03));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(m_responder->lastText(), QStringLiteral("パスワードが一致しません。"));
    // An action whose flag is off runs without a prompt.
    EXPECT_TRUE(AskOperatorPassword(b.Password, b.Lock_02));
    EXPECT_EQ(prompts, 2);
    fmPwdDlg = nullptr;
}

// Two PCs on a database server that restarts under them: the settings
// dialog of one holds typed values, the other holds the same row read; each
// saves afterwards as if nothing had happened, and a server still away is
// reported by name with nothing saved.
class ServerRestartTest : public OnPrivateServer<BasicInfTest>
{
protected:
    void SetUp() override
    {
        OnPrivateServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database = ServerDb::databaseFor(m_home.filePath(QStringLiteral("shop")));
        openSettled();
    }

    // The shop name as stored, read past the program.
    QString storedName()
    {
        return ServerDb::detail::adminValue(QStringLiteral("SELECT storename FROM basicinf"), m_database);
    }

    // The other PC takes the row while this one edits "支店": this PC's OK
    // is refused in the program's own words, with one message more, the
    // typed values kept and what is stored left alone; once the other PC
    // lets go, the next OK saves without a word, and its lock goes with it.
    void okWaitsWhileTheOtherPcHoldsTheRow(const QString &storedMeanwhile)
    {
        m_otherBasic->refresh();
        m_otherBasic->edit();
        const qsizetype shown = m_responder->shownTexts().size();
        m_responder->answer(Dialogs::mrOk);
        QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
        ASSERT_EQ(m_responder->shownTexts().size(), shown + 1);
        EXPECT_TRUE(m_responder->lastText().startsWith(LockedText)) << m_responder->lastText().toStdString();
        EXPECT_FALSE(m_responder->lastText().contains(QStringLiteral("BasicInf")));
        EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
        EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));
        EXPECT_EQ(storedName(), storedMeanwhile);
        m_otherBasic->cancel();
        QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
        EXPECT_EQ(m_responder->shownTexts().size(), shown + 1);
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
        EXPECT_EQ(storedName(), QStringLiteral("支店"));
        m_otherBasic->refresh();
        EXPECT_NO_THROW(m_otherBasic->edit());
        m_otherBasic->cancel();
    }

    // A table of this PC, with cached updates or not, editing the shop's
    // name to "支店".
    static void editShopName(DbTable &table, bool cached = false)
    {
        table.open();
        table.setCachedUpdates(cached);
        table.edit();
        table.fieldByName(QStringLiteral("StoreName"))->setAsString(QStringLiteral("支店"));
    }

    QString m_database;
};

// The other PC of the test below: the settings dialog of this program run
// once more, open on the row of the server database the parent names, until
// the parent says "save"; then it changes the shop's name and saves.
class ServerRestartChild : public BasicInfTest
{
protected:
    void SetUp() override
    {
        if (!TestChild::isChild())
            GTEST_SKIP() << "only run as a child process";
        // The parent's database, whatever this process's folder is called.
        ServerDb::detail::made().byFolder.insert(m_home.filePath(QStringLiteral("shop")), TestChild::value("DATABASE"));
        BasicInfTest::SetUp();
        openSettled();
    }

    void TearDown() override
    {
        if (TestChild::isChild())
            BasicInfTest::TearDown();
    }
};

TEST_F(ServerRestartChild, ShowsTheSettingsAndSavesWhenTold)
{
    TestChild::say("ready");
    ASSERT_EQ(TestChild::listen(), QByteArray("save"));
    // The first change finds the row the parent saved meanwhile: shown
    // anew; the next one edits.
    m_responder->answer(Dialogs::mrYes);
    click(m_dialog->CheckBox2);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));
    typeInto(m_dialog->StoreName, QStringLiteral("本店"));
    QTest::mouseClick(okButton(), Qt::LeftButton);
    EXPECT_EQ(m_responder->shownTexts(), QStringList {ChangedText});
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(ServerRestartTest, BothPcsSaveAfterTheServerRestarted)
{
    // The other PC: this program run again with the row on screen.
    TestChild other(QStringLiteral("ServerRestartChild.ShowsTheSettingsAndSavesWhenTold"),
        {{QStringLiteral("MODE"), QStringLiteral("settings")}, {QStringLiteral("DATABASE"), m_database}});
    ASSERT_TRUE(other.ready()) << other.output();
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    ASSERT_TRUE(m_dialog->OkButton->isEnabled());
    ASSERT_TRUE(m_server->restart());

    // This PC's typed values are saved, its lock held throughout.
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->lastText().toStdString();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);

    // The PC that was idle meanwhile saves too.
    other.tell("save");
    EXPECT_TRUE(other.finished()) << other.output();
    EXPECT_EQ(storedName(), QStringLiteral("本店"));
}

TEST_F(ServerRestartTest, AServerStillAwayIsNamedAndTheTypedValuesWaitForIt)
{
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    m_otherBasic->refresh();
    ASSERT_TRUE(m_server->down());

    m_responder->answer(Dialogs::mrOk);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_responder->shownTexts().size(), 1);
    // Named, and said that nothing was stored.
    EXPECT_EQ(m_responder->lastText(),
        QStringLiteral("データベースサーバーとの接続を確立できません。(db server '%1')\n"
                       "登録できませんでした。データベースには何も保存されていません。\n"
                       "入力した内容はそのまま残っています。接続が戻ってから、もう一度登録してください。")
            .arg(ServerDb::connInfo().host));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));

    // Back again: the other PC was first to take the row, so this one is
    // told so and keeps its values until the other lets go.
    ASSERT_TRUE(m_server->up());
    okWaitsWhileTheOtherPcHoldsTheRow(QString());
}

// The server restarts while this PC edits. Another PC that writes the row
// meanwhile is met, not overwritten; one that holds it refuses the save with
// the program's own words, the typed values kept.
TEST_F(ServerRestartTest, AnotherPcsWriteOrLockWhileTheServerRestartedIsMetNotOverwritten)
{
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    ASSERT_TRUE(m_server->restart());
    m_otherBasic->refresh();
    m_otherBasic->edit();
    m_otherBasic->fieldByName(QStringLiteral("StoreName"))->setAsString(QStringLiteral("本店"));
    m_otherBasic->post();

    // "No" keeps the typed values on screen, and the next OK asks again.
    m_responder->answer(Dialogs::mrNo);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    m_responder->answer(Dialogs::mrNo);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    EXPECT_EQ(m_responder->shownTexts(), (QStringList {ChangedText, ChangedText}));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("支店"));
    EXPECT_EQ(storedName(), QStringLiteral("本店"));
    // "Yes" shows the row as the other PC left it.
    m_responder->answer(Dialogs::mrYes);
    QTest::mouseClick(m_dialog->OkButton, Qt::LeftButton);
    EXPECT_EQ(m_dialog->StoreName->text(), QStringLiteral("本店"));
    EXPECT_EQ(dm1->tbBasicInf->state(), DbState::Browse);
    EXPECT_EQ(storedName(), QStringLiteral("本店"));

    // Now the other PC holds the row when the server comes back.
    m_responder->clear();
    typeInto(m_dialog->StoreName, QStringLiteral("支店"));
    ASSERT_EQ(dm1->tbBasicInf->state(), DbState::Edit);
    ASSERT_TRUE(m_server->restart());
    ASSERT_TRUE(m_responder->shownTexts().isEmpty());
    okWaitsWhileTheOtherPcHoldsTheRow(QStringLiteral("本店"));
}

// Every dataset's post keeps the rule the dialog keeps: a second table of
// this PC on the row held its lock when the server restarted; the other PC
// holds the row now, and the post is refused with nothing stored, however
// often it is tried, and saves once the other PC lets go.
TEST_F(ServerRestartTest, ASecondTablesPostAfterTheRestartMeetsTheOtherPcsLock)
{
    const QString before = storedName();
    DbTable second(dm1->dbDatabase1, QStringLiteral("BasicInf"));
    editShopName(second);
    ASSERT_TRUE(m_server->restart());
    m_otherBasic->refresh();
    m_otherBasic->edit();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(errorCodeOf([&] { second.post(); }), EngineErrors::RecordLocked) << attempt;
        EXPECT_EQ(storedName(), before);
        EXPECT_EQ(second.state(), DbState::Edit);
    }
    m_otherBasic->cancel();
    second.post();
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
}

// The same for a dataset with cached updates: its apply takes the row's lock
// inside its transaction, and a row the other PC took while the server was
// away is refused as a whole (nothing written, the edit still pending), on
// its own and inside the caller's transaction alike.
TEST_F(ServerRestartTest, ACachedApplyAfterTheRestartMeetsTheOtherPcsLock)
{
    const QString before = storedName();
    DbTable cached(dm1->dbDatabase1, QStringLiteral("BasicInf"));
    editShopName(cached, true);
    cached.post();
    ASSERT_TRUE(m_server->restart());
    m_otherBasic->refresh();
    m_otherBasic->edit();
    for (const bool callersTransaction : {false, true}) {
        if (callersTransaction)
            dm1->dbDatabase1->startTransaction();
        EXPECT_EQ(errorCodeOf([&] { cached.applyCachedUpdates(); }), EngineErrors::RecordLocked) << callersTransaction;
        if (callersTransaction)
            dm1->dbDatabase1->rollback();
        EXPECT_EQ(storedName(), before);
        EXPECT_TRUE(cached.updatesPending());
    }
    m_otherBasic->cancel();
    cached.applyCachedUpdates();
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
    EXPECT_FALSE(cached.updatesPending());
    m_otherBasic->refresh();
    EXPECT_NO_THROW(m_otherBasic->edit());
    m_otherBasic->cancel();
}

// A dataset that still lists a row's lock as its own when it switches to
// cached updates (its edit came back with the rollback of a transaction)
// does not trust that lock past a restart: the other PC took it meanwhile,
// and the apply is refused instead of writing under it.
TEST_F(ServerRestartTest, ACachedApplyTakesAgainALockItHeldBeforeTheRestart)
{
    const QString before = storedName();
    DbTable table(dm1->dbDatabase1, QStringLiteral("BasicInf"));
    editShopName(table);
    dm1->dbDatabase1->startTransaction();
    table.setCachedUpdates(true);
    dm1->dbDatabase1->rollback();
    ASSERT_EQ(table.state(), DbState::Edit);
    table.post();
    ASSERT_TRUE(table.updatesPending());
    ASSERT_TRUE(m_server->restart());
    m_otherBasic->refresh();
    m_otherBasic->edit();
    EXPECT_EQ(errorCodeOf([&] { table.applyCachedUpdates(); }), EngineErrors::RecordLocked);
    EXPECT_EQ(storedName(), before);
    EXPECT_TRUE(table.updatesPending());
    m_otherBasic->cancel();
    table.applyCachedUpdates();
    EXPECT_EQ(storedName(), QStringLiteral("支店"));
}

} // namespace
