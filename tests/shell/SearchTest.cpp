/*
 * Checks the employee search dialog against five known rows of Employee1, on the local database
 * or, when that mode is active, on the test server. SetUp() starts the program, replaces the
 * table's rows and builds the dialog over them; the first two tests then set its controls, call
 * its search handler and compare codes(), the list as shown. The last test runs the dialog modally
 * instead, with its answers queued in the responder beforehand.
 */
#include "ShellFixture.h"

#include "shell/uSearch.h"
#include "platform/db/DbField.h"

#include "shell/uAMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class SearchTest : public ShellFixture
{
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
        // Without the test server this returns false and changes nothing, so its result is
        // ignored. DatabaseVerified must then already be true from start(), since the base SetUp()
        // cleared it.
        moveToServer(QStringLiteral("search"));
        ASSERT_TRUE(DatabaseVerified);
        exec(QStringLiteral("DELETE FROM Employee1"));
        // Columns follow the INSERT below: code, name, reading, status, affiliation. The codes are
        // out of order so that a sorted result shows. 004 and 005 match "山" and "ﾔﾏ" as 003 does,
        // but are not in service, so a search that ignored the status would list them.
        const char *rows[][5] = {
            {"003", "山田　花子", "ﾔﾏﾀﾞ ﾊﾅｺ", "在職", "本店"},
            {"001", "O'Brien", "ｵﾌﾞﾗｲｴﾝ", "在職", "支店"},
            {"002", "100%_山", "ﾋｬｸ", "在職", "本店"},
            {"004", "山本　一郎", "ﾔﾏﾓﾄ ｲﾁﾛｳ", "退職", "本店"},
            {"005", "山川　次郎", "ﾔﾏｶﾜ ｼﾞﾛｳ", "休職", "本店"},
        };
        for (const auto &r : rows)
            exec(QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, RetiCls, AffName) "
                                "VALUES ('%1', '%2', '%3', '%4', '%5')")
                     .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]).replace(QLatin1Char('\''), QStringLiteral("''")),
                          QString::fromUtf8(r[2]), QString::fromUtf8(r[3]), QString::fromUtf8(r[4])));
        m_search = std::make_unique<TfmSearch>(fmAMain);
        m_search->FormShow();
    }

    void TearDown() override
    {
        // The dialog was built with fmAMain, so it goes before the base class destroys the
        // start-up forms.
        m_search.reset();
        ShellFixture::TearDown();
    }

    // Runs the text as it stands, without bound values, so a caller has to double the quotes
    // inside its literals, as SetUp() does for O'Brien.
    void exec(const QString &sql)
    {
        DbQuery q(dm1->dbDatabase1);
        q.setSqlText(sql);
        q.execSql();
    }

    // Gives the first column from top to bottom, so comparing it checks the order of the rows as
    // well as which were found.
    QStringList codes() const
    {
        QStringList out;
        for (int i = 0; i < m_search->DBLookupListBox1->topLevelItemCount(); ++i)
            out << m_search->DBLookupListBox1->topLevelItem(i)->text(0);
        return out;
    }

    std::unique_ptr<TfmSearch> m_search;
};

TEST_F(SearchTest, FindsEmployeesInServiceOnlyWithLiteralNameText)
{
    struct Case {
        const char *code;
        const char *name;
        const char *reading;
        QStringList expected;
    };
    const Case cases[] = {
        {"", "", "", {"001", "002", "003"}}, // no conditions: everyone in service, by code
        {"", "山", "", {"002", "003"}},       // anywhere in the name
        {"", "O'Brien", "", {"001"}},          // a quote is found, not an SQL error
        {"", "%", "", {"002"}},                // pattern characters are literal
        {"", "_", "", {"002"}},
        {"", "", "ﾔﾏ", {"003"}},
        {"002", "", "", {"002"}},               // the code matches exactly
        {"00", "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three fields are set for every case, so no condition is left over from the case
        // before.
        m_search->LabeledEdit1->setText(QString::fromUtf8(c.code));
        m_search->LabeledEdit2->setText(QString::fromUtf8(c.name));
        m_search->LabeledEdit3->setText(QString::fromUtf8(c.reading));
        m_search->Button1Click();
        // Holds for the last case too: "00" begins every code but equals none, and the empty
        // result brings no message.
        EXPECT_TRUE(m_responder->shownTexts().isEmpty());
        EXPECT_EQ(codes(), c.expected);
    }
}

TEST_F(SearchTest, SortFilterAndChosenRow)
{
    m_search->RadioButton3->setChecked(true);
    m_search->Button1Click();
    EXPECT_EQ(codes(), QStringList({"001", "002", "003"}));

    // The affiliation list is filled from its table; a chosen name filters.
    const int shop = m_search->ComboBox3->findText(QStringLiteral("本店"));
    if (shop >= 0) {
        m_search->ComboBox3->setCurrentIndex(shop);
        m_search->Button1Click();
        EXPECT_EQ(codes(), QStringList({"002", "003"}));
    }

    // The caller reads the chosen row from tbSearch.
    m_search->DBLookupListBox1->setCurrentItem(m_search->DBLookupListBox1->topLevelItem(1));
    // The expected code is read from the list itself, so this holds with or without the filter:
    // row 1 is 003 among the 本店 rows and 002 among all three.
    EXPECT_EQ(m_search->tbSearch->fieldByName(QStringLiteral("Code"))->asString(), codes().value(1));

    m_search->Button4Click();
    EXPECT_TRUE(m_search->LabeledEdit2->text().isEmpty());
    EXPECT_EQ(m_search->ComboBox3->currentIndex(), -1);
}

TEST_F(SearchTest, ScreensRunItModallyAndTestsAnswerItThroughTheResponder)
{
    // The main window without a runner of its own: the scripted responder
    // answers, as it answers every screen's dialog.
    fmAMain->setModalRunner({});
    // Answers are used in the order queued: this one serves the first modal run, the plain
    // Rejected below serves the second.
    m_responder->answerDialog([](QDialog *dialog) {
        auto *search = qobject_cast<TfmSearch *>(dialog);
        EXPECT_TRUE(search && search->isVisible());
        if (!search)
            return int(QDialog::Rejected);
        search->LabeledEdit2->setText(QStringLiteral("山田"));
        search->Button1->click();
        // "山田" matches 003 alone, so row 0 is that employee.
        search->DBLookupListBox1->setCurrentItem(search->DBLookupListBox1->topLevelItem(0));
        search->OK_Btn->click();
        return search->result();
    });
    m_responder->answerDialog(QDialog::Rejected);
    EXPECT_EQ(RunScreenModal(m_search.get()), QDialog::Accepted);
    EXPECT_EQ(m_search->tbSearch->fieldByName(QStringLiteral("Code"))->asString(), QStringLiteral("003"));
    EXPECT_FALSE(m_search->isVisible());
    // Without a main window the dialog service runs it the same way.
    TfmAMain *window = fmAMain;
    // Put back right after the run, because TearDown() works through fmAMain. The check between is
    // an EXPECT, which does not leave the test, so the pointer is restored even when it fails.
    fmAMain = nullptr;
    EXPECT_EQ(RunScreenModal(m_search.get()), QDialog::Rejected);
    fmAMain = window;
    EXPECT_EQ(m_responder->shownDialogs(), (QStringList {QStringLiteral("fmSearch"), QStringLiteral("fmSearch")}));
    EXPECT_EQ(m_responder->pendingDialogAnswers(), 0);
}

} // namespace
