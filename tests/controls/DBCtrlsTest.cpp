/*
 * Drives the data-bound controls with key presses, clicks and pastes, and checks them against the
 * query's fields and the rows in the file. The fixture opens a live query on two employees and
 * ties each control to a field through one TDataSource, which also reports refused edits. A change
 * in a control puts the query into Edit and goes to the field; post, cancel, scrolling and refresh
 * bring the controls back in line with the record. The second database connection plays another PC
 * that locks a record, while direct SQL changes one behind the query's back.
 */
#include "controls/DBCtrls.h"

#include "platform/Codec.h"
#include "platform/Exceptions.h"
#include "support/ShopFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

namespace {

// The employee ledger as the employee master edits it: a live query with
// controls on its fields, and a second PC on the same folder.
class DBCtrlsTest : public ShopFixture
{
protected:
    // The ini file has to be written and closed before ShopFixture::SetUp() runs, so that the
    // short lock wait is in place when the base fixture starts. The controls come last, since they
    // need the open query and its source.
    void SetUp() override
    {
        // A refused lock is told after one short retry.
        QFile ini(m_home.filePath(QStringLiteral("berotrim4.ini")));
        // A failed ASSERT here skips the test body but still runs TearDown(), which copes because
        // the pointers it resets are then empty.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Session Info]\nLockRetryCount=1\nLockWaitTime=10\n");
        ini.close();
        ShopFixture::SetUp();
        addEmployee(QStringLiteral("001"), QStringLiteral("山田"), QStringLiteral("営業"), QStringLiteral("本店"),
            QStringLiteral("レジ"));
        addEmployee(QStringLiteral("002"), QStringLiteral("佐藤"), QStringLiteral("総務"), QStringLiteral("支店"),
            QStringLiteral("品出し"), QStringLiteral("休職"));
        // Gives 002 a value in the columns that 001 leaves at their defaults, so moving from one
        // to the other has to change every control the first test looks at. The note is stored
        // with CR LF, built by char(13,10).
        exec(QStringLiteral("UPDATE Employee1 SET Sex='女', eMailchk=0, Note='一行目' || char(13,10) || '二行目' "
                            "WHERE Code='002'"));
        m_query = std::make_unique<DbQuery>(&db());
        m_query->setRequestLive(true);
        m_query->setSqlText(QStringLiteral("SELECT * FROM Employee1 ORDER BY Code"));
        m_query->open();
        m_source = std::make_unique<TDataSource>(m_query.get());
        // Keeps the engine's error code, or -1 for an exception of another type, and only then
        // runs the test's own hook, so the hook finds the refusal already listed.
        m_source->OnEditError = [this](DbDataSet *, const std::exception &e) {
            const auto *engine = dynamic_cast<const EEngineError *>(&e);
            m_refusals.append(engine ? engine->errorCode() : -1);
            if (m_onRefusal)
                m_onRefusal();
        };

        // The controls are bound before their lists are filled. The first test still expects the
        // record's value to be chosen, so a control has to cope with items that arrive after the
        // binding.
        m_name = bind<TDBEdit>(QStringLiteral("Name"));
        m_sex = bind<TDBComboBox>(QStringLiteral("Sex"));
        m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
        m_section = bind<TDBComboBox>(QStringLiteral("SecName"));
        m_section->setEditable(true);
        // The third item has 15 full-width characters, 30 bytes in CP932, and so does not fit
        // SecName's 20 bytes; the size test picks it for that reason.
        m_section->addItems(
            {QStringLiteral("営業"), QStringLiteral("総務"), QStringLiteral("とても長い部門名称ですよ本当に")});
        m_status = bind<TDBRadioGroup>(QStringLiteral("RetiCls"));
        m_status->setItems({QStringLiteral("在職"), QStringLiteral("休職"), QStringLiteral("退職")});
        m_mail = bind<TDBCheckBox>(QStringLiteral("eMailchk"));
        m_note = bind<TDBMemo>(QStringLiteral("Note"));
        m_commSection = bind<TDBMemo>(QStringLiteral("CommSection"));
    }

    void TearDown() override
    {
        // Taken down from the user to the used: the controls point to the source, the source to
        // the query, and the query to the database that the base fixture closes.
        m_widgets.clear();
        m_source.reset();
        m_query.reset();
        ShopFixture::TearDown();
    }

    // Creates a control without a parent and ties it to a field, the source first and the field
    // name second. m_widgets owns it; the returned pointer is good until TearDown() clears that
    // list.
    template<typename Control> Control *bind(const QString &field)
    {
        auto control = std::make_unique<Control>();
        control->setDataSource(m_source.get());
        control->setDataField(field);
        Control *raw = control.get();
        m_widgets.push_back(std::move(control));
        return raw;
    }

    // The column name is put into the text because a placeholder can stand only for a value. NULL
    // comes back as an empty string, so tests that care about NULL ask scalarWith() themselves.
    QString stored(const QString &code, const QString &column)
    {
        return scalarWith(QStringLiteral("SELECT %1 FROM Employee1 WHERE Code=?").arg(column), {code}).toString();
    }

    // The second PC holds the record lock of an employee.
    std::unique_ptr<DbTable> lockOnOtherPc(const QString &code)
    {
        // The lock lasts as long as the returned table stays in Edit, so the caller must keep the
        // pointer until it wants the record free.
        auto table = std::make_unique<DbTable>(m_otherDb.get(), QStringLiteral("Employee1"));
        table->open();
        EXPECT_TRUE(table->locate(QStringLiteral("Code"), code));
        table->edit();
        return table;
    }

    // Types text as key presses, one character each (QTest's own clicks
    // know only ASCII).
    static void typeText(QWidget *control, const QString &text)
    {
        // Steps by UTF-16 unit, which would split a character outside the basic plane into two
        // halves; the emoji in the size test are pasted for that reason. sendEvent() returns after
        // the control has handled the key, so the result can be checked at once.
        for (qsizetype i = 0; i < text.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 1));
            QApplication::sendEvent(control, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 1));
            QApplication::sendEvent(control, &release);
        }
    }

    // Goes by way of the clipboard and Ctrl+V so that the text passes through the control's input
    // handling, as setText() from code would not show. It overwrites whatever the clipboard held.
    static void paste(QWidget *control, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
    }

    std::unique_ptr<DbQuery> m_query;
    std::unique_ptr<TDataSource> m_source;
    // Declared after the query and the source, so the controls are destroyed before them even when
    // TearDown() has not cleared the list.
    std::vector<std::unique_ptr<QWidget>> m_widgets;
    TDBEdit *m_name = nullptr;
    TDBComboBox *m_sex = nullptr;
    TDBComboBox *m_section = nullptr;
    TDBRadioGroup *m_status = nullptr;
    TDBCheckBox *m_mail = nullptr;
    TDBMemo *m_note = nullptr;
    TDBMemo *m_commSection = nullptr;
    QList<int> m_refusals;
    // Empty unless a test sets it. It runs inside OnEditError, while the control is still handling
    // the refused input.
    std::function<void()> m_onRefusal;
};

// Walks one record through scroll, edit, cancel, the same edit again and post. Because cancel must
// restore the starting values, the second changeAll() yields the same texts as the first.
TEST_F(DBCtrlsTest, ControlsFollowTheRecordThroughScrollCancelAndPost)
{
    EXPECT_EQ(m_name->text(), QStringLiteral("山田"));
    EXPECT_EQ(m_sex->currentIndex(), -1); // no sex stored: nothing chosen
    EXPECT_EQ(m_section->currentText(), QStringLiteral("営業"));
    EXPECT_EQ(m_status->ItemIndex(), 0);
    EXPECT_TRUE(m_mail->isChecked()); // the column's default True

    int changes = 0;
    QObject::connect(m_status, &TDBRadioGroup::Change, [&] { ++changes; });
    m_query->next();
    EXPECT_EQ(m_name->text(), QStringLiteral("佐藤"));
    EXPECT_EQ(m_sex->currentText(), QStringLiteral("女"));
    EXPECT_EQ(m_section->currentText(), QStringLiteral("総務"));
    EXPECT_EQ(m_status->ItemIndex(), 1);
    EXPECT_EQ(changes, 1); // the screen's leaving-day picker follows the group
    EXPECT_FALSE(m_mail->isChecked());
    EXPECT_EQ(m_note->toPlainText(), QStringLiteral("一行目\n二行目"));

    // Every kind of control starts the edit with its first change.
    const auto changeAll = [&] {
        typeText(m_name, QStringLiteral("花子"));
        EXPECT_EQ(m_query->state(), DbState::Edit);
        // Moves the choice from 女, the second item, up to 男, the first.
        QTest::keyClick(m_sex, Qt::Key_Up);
        m_status->button(2)->click();
        m_mail->click();
        typeText(m_section, QStringLiteral("課"));
        m_note->moveCursor(QTextCursor::End);
        QTest::keyClick(m_note, Qt::Key_Return);
        typeText(m_note, QStringLiteral("三行目"));
    };
    changeAll();
    // An editable QComboBox by default adds typed text to its list on Return, so the count is
    // checked right after this key.
    QTest::keyClick(m_section, Qt::Key_Return);
    EXPECT_EQ(m_section->count(), 3); // typed text goes to the field, not the list
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("佐藤花子"));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("Sex"))->asString(), QStringLiteral("男"));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("RetiCls"))->asString(), QStringLiteral("退職"));
    // One change came from the scroll and one from the click on the third button; writing the
    // value to the field adds no further one.
    EXPECT_EQ(changes, 2);

    // Cancel: every control shows the stored record again.
    m_query->cancel();
    EXPECT_EQ(m_name->text(), QStringLiteral("佐藤"));
    EXPECT_EQ(m_sex->currentText(), QStringLiteral("女"));
    EXPECT_EQ(m_section->currentText(), QStringLiteral("総務"));
    EXPECT_EQ(m_status->ItemIndex(), 1);
    EXPECT_FALSE(m_mail->isChecked());
    EXPECT_EQ(m_note->toPlainText(), QStringLiteral("一行目\n二行目"));

    // The same changes posted reach the file; the memo keeps CR LF.
    changeAll();
    EXPECT_TRUE(m_query->fieldByName(QStringLiteral("eMailchk"))->asBoolean());
    m_query->post();
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("Name")), QStringLiteral("佐藤花子"));
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("RetiCls")), QStringLiteral("退職"));
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("Sex")), QStringLiteral("男"));
    EXPECT_TRUE(
        scalarWith(QStringLiteral("SELECT eMailchk FROM Employee1 WHERE Code=?"), {QStringLiteral("002")}).toBool());
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("SecName")), QStringLiteral("総務課"));
    EXPECT_EQ(stored(QStringLiteral("002"), QStringLiteral("Note")), QStringLiteral("一行目\r\n二行目\r\n三行目"));
    EXPECT_TRUE(m_refusals.isEmpty());

    // An emptied edit stores NULL, as the engine stores an empty text.
    m_name->selectAll();
    // The record was just posted, so this key also has to open a new edit before post() can store
    // the emptied name.
    QTest::keyClick(m_name, Qt::Key_Delete);
    m_query->post();
    EXPECT_TRUE(
        scalarWith(QStringLiteral("SELECT Name FROM Employee1 WHERE Code=?"), {QStringLiteral("002")}).isNull());
}

// Each case makes one change while the other PC holds the lock on 001, the record the query stands
// on. The loop then expects one refusal, a query still in Browse and a control showing the stored
// value, and so the cases do not affect each other.
TEST_F(DBCtrlsTest, AnEditRefusedByTheOtherPcRevertsEveryKindOfControl)
{
    auto held = lockOnOtherPc(QStringLiteral("001"));
    const struct
    {
        const char *name;
        std::function<void()> change;
        std::function<bool()> showsRecord;
    } cases[] = {
        {"edit", [&] { typeText(m_name, QStringLiteral("X")); },
            [&] { return m_name->text() == QStringLiteral("山田"); }},
        {"edit paste", [&] { paste(m_name, QStringLiteral("太郎")); },
            [&] { return m_name->text() == QStringLiteral("山田"); }},
        {"fixed combo", [&] { QTest::keyClick(m_sex, Qt::Key_Down); }, [&] { return m_sex->currentIndex() == -1; }},
        {"free combo", [&] { typeText(m_section, QStringLiteral("部")); },
            [&] { return m_section->currentText() == QStringLiteral("営業"); }},
        {"radio group", [&] { m_status->button(2)->click(); }, [&] { return m_status->ItemIndex() == 0; }},
        {"check box", [&] { m_mail->click(); }, [&] { return m_mail->isChecked(); }},
        {"memo", [&] { typeText(m_note, QStringLiteral("メ")); }, [&] { return m_note->toPlainText().isEmpty(); }},
    };
    for (const auto &c : cases) {
        m_refusals.clear();
        c.change();
        // The whole list is compared, so a control that asked for the edit twice would fail, as
        // might happen with a paste of two characters.
        EXPECT_EQ(m_refusals, QList<int> {EngineErrors::RecordLocked}) << c.name;
        EXPECT_EQ(m_query->state(), DbState::Browse) << c.name;
        EXPECT_TRUE(c.showsRecord()) << c.name;
    }

    // Once the other PC lets go, the same change is taken.
    held->cancel();
    m_refusals.clear();
    typeText(m_name, QStringLiteral("X"));
    EXPECT_TRUE(m_refusals.isEmpty());
    EXPECT_EQ(m_query->state(), DbState::Edit);
    EXPECT_EQ(m_name->text(), QStringLiteral("山田X"));
}

TEST_F(DBCtrlsTest, ARecordChangedElsewhereIsRefusedAndARefreshShowsTheNewValues)
{
    // Changes the row by SQL, not through m_query, which goes on holding 山田 until it tries to
    // start an edit.
    execWith(QStringLiteral("UPDATE Employee1 SET Name=?, RetiCls=? WHERE Code=?"),
        {QStringLiteral("山本"), QStringLiteral("退職"), QStringLiteral("001")});
    // The screen's handler answers the 8708 question with a refresh.
    m_onRefusal = [&] { m_query->refresh(); };
    typeText(m_name, QStringLiteral("X"));
    EXPECT_EQ(m_refusals, QList<int> {EngineErrors::RecordChanged});
    EXPECT_EQ(m_query->state(), DbState::Browse);
    // The refresh ran in the middle of the key press; neither the typed X nor the old name may be
    // written back over the new value.
    EXPECT_EQ(m_name->text(), QStringLiteral("山本"));
    EXPECT_EQ(m_status->ItemIndex(), 2);

    // Without a handler of its own the refusal reaches the error box.
    m_source->OnEditError = nullptr;
    // Makes the query's copy out of date once more, because the refresh above had brought it level
    // with the file.
    execWith(
        QStringLiteral("UPDATE Employee1 SET Name=? WHERE Code=?"), {QStringLiteral("山口"), QStringLiteral("001")});
    m_mail->click();
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_TRUE(m_mail->isChecked());
}

TEST_F(DBCtrlsTest, InputStopsAtTheFieldsCp932Size)
{
    // What did not go in is told beside the control, with the field's size.
    const auto toldCut = [](QWidget *control, int bytes) {
        // Reads the tip before hiding it; hiding it keeps an old tip from satisfying the next
        // check. The tip must be visible and carry the exact text for this size.
        const bool told = QToolTip::isVisible() && QToolTip::text() == inputCutText(bytes);
        QToolTip::hideText();
        EXPECT_TRUE(told) << control->metaObject()->className();
    };
    // Name is VARCHAR(14): seven full-width characters.
    m_name->show();
    // 山田 takes 4 bytes and these four characters 8, which makes 12 of 14, so no tip may appear. Of
    // the next two, 三 fills the field and 郎 stays out.
    typeText(m_name, QStringLiteral("太郎花子"));
    EXPECT_FALSE(QToolTip::isVisible());
    typeText(m_name, QStringLiteral("三郎"));
    EXPECT_EQ(m_name->text(), QStringLiteral("山田太郎花子三"));
    toldCut(m_name, 14);
    EXPECT_EQ(inputCutText(14),
        QStringLiteral("この欄に入るのは14バイト（全角7文字）までです。入りきらない文字は入りません。"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_name, Qt::Key_Backspace);
    EXPECT_EQ(m_name->text(), QStringLiteral("山田太郎"));
    // A paste in the middle keeps the head that fits.
    m_name->setCursorPosition(2);
    // Eight bytes are in use, so six are left: 一二三 goes in and 四 is dropped. The text behind the
    // cursor is kept, and the cursor ends after the inserted part, at 2 + 3 = 5.
    paste(m_name, QStringLiteral("一二三四"));
    EXPECT_EQ(m_name->text(), QStringLiteral("山田一二三太郎"));
    EXPECT_EQ(m_name->cursorPosition(), 5);
    QTest::keyClick(m_name, Qt::Key_Backspace);
    // Removing 三 leaves 12 bytes. The x makes 13, and 漢 would need two more.
    paste(m_name, QStringLiteral("x漢"));
    EXPECT_EQ(m_name->text(), QStringLiteral("山田一二x太郎"));
    // One byte left takes no full-width character, but a half-width one.
    typeText(m_name, QStringLiteral("漢"));
    typeText(m_name, QStringLiteral("y"));
    EXPECT_EQ(m_name->text(), QStringLiteral("山田一二xy太郎"));
    EXPECT_EQ(Codec::cp932Length(m_query->fieldByName(QStringLiteral("Name"))->asString()), 14);
    // A character outside CP932 counts one byte, as the engine stores it.
    m_name->selectAll();
    // The selection is replaced, so its bytes count as free. Each emoji is two UTF-16 units but
    // one byte here, so 14 of the 15 go in, and the cut must not split a pair.
    paste(m_name, QString(QStringLiteral("😀")).repeated(15));
    EXPECT_EQ(m_name->text(), QString(QStringLiteral("😀")).repeated(14));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("Name"))->asString(), m_name->text());

    // The free-text combo (SecName VARCHAR(20)) cuts what is typed, and a
    // picked item too.
    m_section->show();
    m_section->lineEdit()->selectAll();
    // Eleven characters are 22 bytes; the field takes ten of them, 20 bytes.
    typeText(m_section->lineEdit(), QString(QStringLiteral("部")).repeated(11));
    EXPECT_EQ(m_section->currentText(), QString(QStringLiteral("部")).repeated(10));
    toldCut(m_section, 20);
    QTest::keyClick(m_section, Qt::Key_Down);
    QTest::keyClick(m_section, Qt::Key_Down);
    // The picked item is cut to its first ten characters, and the box shows the cut text instead
    // of the list's full one.
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("SecName"))->asString(), QStringLiteral("とても長い部門名称で"));
    EXPECT_EQ(m_section->currentText(), QStringLiteral("とても長い部門名称で"));

    // A memo on CommSection VARCHAR(100): line ends count two bytes.
    const QString line = QString(QStringLiteral("あ")).repeated(24); // 48 bytes
    typeText(m_commSection, line);
    QTest::keyClick(m_commSection, Qt::Key_Return);
    typeText(m_commSection, line);
    m_commSection->show();
    // The memo holds 48 + 2 + 48 = 98 bytes by now, so い brings it to 100 and う is left out.
    // Counting the line end as one byte would give a different sum, though not a place for う.
    typeText(m_commSection, QStringLiteral("いう"));
    EXPECT_EQ(m_commSection->toPlainText(), line + QStringLiteral("\n") + line + QStringLiteral("い"));
    toldCut(m_commSection, 100);
    EXPECT_EQ(Codec::cp932Length(m_query->fieldByName(QStringLiteral("CommSection"))->asString()), 100);
    m_query->post();
    EXPECT_EQ(stored(QStringLiteral("001"), QStringLiteral("CommSection")),
        line + QStringLiteral("\r\n") + line + QStringLiteral("い"));
}

TEST_F(DBCtrlsTest, MemoWithoutWantReturnsLeavesEnterToTheForm)
{
    // Without WantReturns a plain Enter adds nothing to the memo, while Ctrl+Enter still breaks
    // the line; the field receives that break as CR LF.
    m_note->setWantReturns(false);
    typeText(m_note, QStringLiteral("メモ"));
    QTest::keyClick(m_note, Qt::Key_Return);
    EXPECT_EQ(m_note->toPlainText(), QStringLiteral("メモ"));
    QTest::keyClick(m_note, Qt::Key_Return, Qt::ControlModifier);
    typeText(m_note, QStringLiteral("次"));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("Note"))->asString(), QStringLiteral("メモ\r\n次"));
}

// With no open record a key press is dropped without a trace: no text stays, OnEditError is not
// called and no message box appears.
TEST_F(DBCtrlsTest, ControlsOfAClosedDatasetAreEmptyAndRefuseQuietly)
{
    m_query->close();
    EXPECT_TRUE(m_name->text().isEmpty());
    EXPECT_EQ(m_status->ItemIndex(), -1);
    typeText(m_name, QStringLiteral("X"));
    EXPECT_TRUE(m_name->text().isEmpty());
    EXPECT_TRUE(m_refusals.isEmpty());
    EXPECT_TRUE(m_responder->shown().isEmpty());
}

TEST_F(DBCtrlsTest, TwoControlsOfOneFieldAgreeAndANumberIsTakenOnceItReads)
{
    TDBEdit *second = bind<TDBEdit>(QStringLiteral("Name"));
    QList<QString> written;
    // A DataChange without a field is kept as an empty name, so the comparison below fails on a
    // signal for the whole record as well as on a second one for Name.
    QObject::connect(m_source.get(), &TDataSource::DataChange,
        [&](DbField *field) { written.append(field ? field->fieldName() : QString()); });
    typeText(m_name, QStringLiteral("様"));
    EXPECT_EQ(second->text(), QStringLiteral("山田様"));
    EXPECT_EQ(written, QList<QString> {QStringLiteral("Name")});

    TDBEdit *number = bind<TDBEdit>(QStringLiteral("FreeInt"));
    // A lone minus sign is a number not yet finished, so the field stays NULL. After "12" the text
    // reads -12 and is taken; the x then makes it unreadable, and the field keeps -12.
    typeText(number, QStringLiteral("-"));
    EXPECT_TRUE(m_query->fieldByName(QStringLiteral("FreeInt"))->isNull());
    typeText(number, QStringLiteral("12"));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("FreeInt"))->asInteger(), -12);
    typeText(number, QStringLiteral("x"));
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("FreeInt"))->asInteger(), -12);
    // Leaving the box with a text that is no number says so and shows the
    // value the field holds.
    emit number->editingFinished();
    // The signal is emitted by hand, so no focus change is needed. One message appears, and the
    // box goes back to the field's value, which post() then stores.
    EXPECT_EQ(m_responder->shown().size(), 1);
    EXPECT_EQ(number->text(), QStringLiteral("-12"));
    m_query->post();
    EXPECT_EQ(
        scalarWith(QStringLiteral("SELECT FreeInt FROM Employee1 WHERE Code=?"), {QStringLiteral("001")}).toInt(), -12);
}

} // namespace
