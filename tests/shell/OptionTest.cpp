/*
 * Drives the settings dialog TfmOption through its own widgets and checks what reaches the ini
 * file and the session record. The fixture gives each test a new ini file, day settings, colour
 * responder and dialog. The globals IniSettings and CurrentBasicInf and the source BasicInfSource
 * are shared by the whole process, so they are set before the dialog is built and put back
 * afterwards. Showing the dialog loads its controls from IniSettings. A test then changes widgets
 * found by object name, accepts or cancels, and reads the results from IniSettings in memory or
 * from a second object loaded from disk.
 */
#include "shell/uOption.h"

#include "controls/ColorBox.h"
#include "controls/WinSpinEdit.h"
#include "core/BasicInfSource.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "platform/IniFile.h"
#include "support/ScriptedResponder.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fresh settings file in a temporary folder and the day settings the hour
// lists are built from (start hour 8, no next-day display).
class OptionTest : public ::testing::Test
{
protected:
    // The order matters: the ini object, the day settings and the responder are in place before
    // the dialog is constructed, so whatever it looks up belongs to this test.
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and gtest skips the test body, but TearDown
        // still runs, so it must cope with members that were never filled.
        ASSERT_TRUE(m_home.isValid());
        m_iniPath = m_home.filePath(QStringLiteral("berotrim4.ini"));
        m_ini = std::make_unique<TMemIniFile>(m_iniPath);
        IniSettings = m_ini.get();
        CurrentBasicInf = TBasicInf();
        BasicInfSource::open(TBasicInf());
        m_responder = std::make_unique<ScriptedResponder>();
        m_dialog = std::make_unique<TfmOption>();
        // The dialog gets the address of the fixture's record, not a copy to hand back: the tests
        // read its changes directly from m_session.
        m_dialog->setSessionInfo(&m_session);
    }

    // Takes things down in the reverse order of SetUp. The dialog goes first, while the responder,
    // the day settings and the ini object it works with still exist, and IniSettings is cleared
    // before its object is deleted so that it never dangles.
    void TearDown() override
    {
        m_dialog.reset();
        m_responder.reset();
        BasicInfSource::close();
        CurrentBasicInf = TBasicInf();
        IniSettings = nullptr;
        m_ini.reset();
    }

    // Finds a widget by type and exact, case-sensitive object name. An ASSERT macro cannot be used
    // in a function that returns a value, so a wrong name is only recorded and null is returned.
    // The dialog owns the widget, so the pointer is dead once m_dialog is replaced.
    template<class W> W *child(const char *name)
    {
        W *w = m_dialog->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Opens the dialog as the main window does (the values are read on
    // showing) and presses OK.
    void openAndOk()
    {
        m_dialog->show();
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(m_dialog->isVisible());
    }

    // The settings as the disk holds them after the program wrote them.
    std::unique_ptr<TMemIniFile> writtenFile()
    {
        // Changes stay in memory until updateFile. Loading a second object from the same path then
        // proves that a value survived the trip to disk, which reading m_ini itself would not.
        m_ini->updateFile();
        return std::make_unique<TMemIniFile>(m_iniPath);
    }

    // Declared first and so destroyed last; its destructor removes the folder with the ini file in
    // it.
    QTemporaryDir m_home;
    QString m_iniPath;
    std::unique_ptr<TMemIniFile> m_ini;
    std::unique_ptr<ScriptedResponder> m_responder;
    std::unique_ptr<TfmOption> m_dialog;
    TSessionInfo m_session;
};

// One expected ini entry. The value is held as UTF-8 text, since some defaults are Japanese, and
// numbers are written as the decimal digits found in the file.
struct KeyDefault
{
    const char *section;
    const char *key;
    const char *value;
};

// Every key the dialog owns with the value OK writes on a file without it.
const KeyDefault Defaults[] = {
    {"Display", "BeginForm", "0"},
    {"Display", "StartWeek", "0"},
    {"Display", "ExcessChk", "0"},
    {"Display", "Analysis", "0"},
    {"Display", "ColMode", "0"},
    {"Display", "SexInfo", "0"},
    {"Display", "SexColor", "0"},
    {"Display", "NoteCopy", "0"},
    {"Display", "OnlyAttend", "0"},
    {"Display", "HopeLine", "0"},
    {"Display", "Attribute", "0"},
    {"Display", "AutoPost", "0"},
    {"Backup", "BackupFlg", "0"},
    {"Display", "MonthCRLF", "0"},
    {"Display", "DenwaKey", "0"},
    {"Display", "BorderColor", "12632256"},
    {"Line", "LineTime1", ""},
    {"Line", "LineColor1", "0"},
    {"Line", "LinePWidth1", "0"},
    {"Line", "LineTime5", ""},
    {"Line", "LineColor5", "0"},
    {"Line", "LinePWidth5", "0"},
    {"Line", "LineTimeA", ""},
    {"Line", "LineColorA", "0"},
    {"Line", "LinePWidthA", "0"},
    {"Line", "LineTime6", ""},
    {"Line", "LineColor10", "0"},
    {"Line", "LinePWidth10", "0"},
    {"Display", "ExceColor", "255"},
    {"Display", "LackColor", "16711680"},
    {"Display", "HopeDiagCross", "0"},
    {"Display", "StripeColor", "16777215"},
    {"Display", "CellLockColor", "255"},
    {"Display", "NumChartColor1", "32768"},
    {"Display", "NumChartWidth1", "1"},
    {"Display", "NumChartColor2", "8388736"},
    {"Display", "NumChartWidth2", "1"},
    {"Print", "Creationday", "作成日：yyyy年m月d日"},
    {"Print", "HopeTitle", "yyyy年m月度 希望シフト表"},
    {"Print", "ShiftTitle", "yyyy年m月d日(ddd)シフト表"},
    {"Print", "SpecEmpTitle", "yyyy年m月度 個人別シフト表"},
    {"Print", "MonthTitle15", "yyyy年m月度 半月シフト表"},
    {"Print", "MonthTitle30", "yyyy年m月度 月間シフト表"},
    {"Print", "TimeName3", "yyyy/m/d"},
    {"Print", "TimeName4", "～yyyy/m/d"},
    {"Print", "Rec_1", "承認"},
    {"Print", "Rec_2", "照合"},
    {"Print", "Rec_3", "担当"},
    {"SMTP", "FromName", "送信者"},
    {"SMTP", "SmtpSSL", "0"},
    {"SMTP", "OneTrans", "80"},
    {"SMTP", "WaitTime", "60"},
};

TEST_F(OptionTest, OkOnAFreshFileWritesEveryKeyWithItsDefault)
{
    // Nothing is edited between showing and OK, so the values written are the ones the dialog
    // falls back to when a key is missing.
    openAndOk();
    const auto file = writtenFile();
    for (const KeyDefault &d : Defaults) {
        const QString section = QString::fromLatin1(d.section), key = QString::fromLatin1(d.key);
        EXPECT_TRUE(file->valueExists(section, key)) << d.section << "/" << d.key;
        EXPECT_EQ(file->readString(section, key, QStringLiteral("<none>")), QString::fromUtf8(d.value))
            << d.section << "/" << d.key;
    }
    // The two lists, 13 check boxes, 10 colours, widths and the cross line,
    // 33 line keys, 11 print titles, 8 mail keys.
    int keys = 0;
    for (const QString &section : file->readSections())
        keys += int(file->readSection(section).size());
    // The sum is 77, more than the table has rows: keys such as LineTime3 are covered only by this
    // count. A key added to or dropped from the dialog therefore fails here even when the table
    // still matches.
    EXPECT_EQ(keys, 2 + 13 + 10 + 33 + 11 + 8);
    // The mail placeholders are there, never empty.
    for (const char *key : {"FromAddress", "HostName", "UserName", "Password"})
        EXPECT_FALSE(file->readString(QStringLiteral("SMTP"), QString::fromLatin1(key), QString()).isEmpty()) << key;
    // The remote fields never reach the file.
    EXPECT_FALSE(file->sectionExists(QStringLiteral("Session Info")));
}

TEST_F(OptionTest, EveryKindOfControlIsWrittenAndShownAgain)
{
    m_dialog->show();
    // Lists and a check box by mouse and keyboard.
    QTest::keyClick(child<QComboBox>("BeginForm"), Qt::Key_End);
    QTest::keyClick(child<QComboBox>("StartWeek"), Qt::Key_Down);
    QTest::mouseClick(child<QCheckBox>("SexColor"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>("BackupFlg"), Qt::LeftButton);
    // A custom colour from the colour dialog, and a standard one.
    m_responder->answerColor(QColor(0x12, 0x34, 0x56));
    // The answer has to be queued before this key press, because Home moves to the entry that asks
    // for a custom colour and the responder replies in place of a user.
    QTest::keyClick(child<TColorBox>("BorderColor"), Qt::Key_Home);
    QTest::keyClick(child<TColorBox>("LineColor3"), Qt::Key_End); // White
    // Hour lists: line 3 at 25:00, the day-night line at 22:00.
    auto *line3 = child<QComboBox>("LineTime3");
    // One leading entry plus the 30 hours from 8:00 to 37:00 make 31, which puts 8:00 at index 1
    // and 25:00 at index 18.
    ASSERT_EQ(line3->count(), 31);
    EXPECT_EQ(line3->itemText(1), QStringLiteral("8:00"));
    // findText gives -1 for a label that is not in the list, which would clear the selection, so a
    // missing 25:00 shows up later as an empty stored text.
    line3->setCurrentIndex(line3->findText(QStringLiteral("25:00")));
    child<QComboBox>("LineTimeA")->setCurrentIndex(child<QComboBox>("LineTimeA")->findText(QStringLiteral("22:00")));
    // Spinners: up arrow twice on a 0-3 width, keyboard on a 1-2 width.
    auto *width7 = child<TWinSpinEdit>("LinePWidth7");
    width7->setFocus();
    QTest::keyClick(width7, Qt::Key_Up);
    QTest::keyClick(width7, Qt::Key_Up);
    // The width starts at its default of 0 on a fresh file, so two steps up give 2, still inside
    // the range.
    EXPECT_EQ(width7->text(), QStringLiteral("2"));
    typeInto(child<TWinSpinEdit>("NumChartWidth2"), QStringLiteral("2"));
    // Texts and numbers.
    typeInto(child<QLineEdit>("ShiftTitle"), QStringLiteral("yyyy/m/d シフト"));
    typeInto(child<QLineEdit>("Rec_2"), QStringLiteral("確認"));
    typeInto(child<QLineEdit>("HostName"), QStringLiteral("mail.example.jp"));
    // The widget is called Username but the ini key is UserName; the lookup by object name needs
    // the first spelling.
    typeInto(child<QLineEdit>("Username"), QStringLiteral("shop01"));
    QTest::mouseClick(child<QCheckBox>("SmtpSSL"), Qt::LeftButton);
    typeInto(child<QLineEdit>("OneTrans"), QStringLiteral("25"));
    typeInto(child<QLineEdit>("WaitTime"), QStringLiteral("90"));
    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    // Zero left over proves that the colour question was really asked and took the queued answer.
    EXPECT_EQ(m_responder->pendingAnswers(), 0);

    const auto file = writtenFile();
    const QString display = QStringLiteral("Display");
    // The fallback of -1 is not an index the list can store, so a missing key cannot pass for a
    // value. The same holds for the integer checks below.
    EXPECT_EQ(file->readInteger(display, QStringLiteral("BeginForm"), -1), 3);
    EXPECT_EQ(file->readInteger(display, QStringLiteral("StartWeek"), -1), 1);
    EXPECT_TRUE(file->readBool(display, QStringLiteral("SexColor"), false));
    EXPECT_TRUE(file->readBool(QStringLiteral("Backup"), QStringLiteral("BackupFlg"), false));
    // Colours are stored with blue in the high byte and red in the low one: red 0x12, green 0x34
    // and blue 0x56 become 0x563412. The default 255 is therefore pure red and 16711680 pure blue.
    EXPECT_EQ(file->readInteger(display, QStringLiteral("BorderColor"), -1), 0x563412);
    EXPECT_EQ(file->readInteger(QStringLiteral("Line"), QStringLiteral("LineColor3"), -1), 16777215);
    EXPECT_EQ(
        file->readString(QStringLiteral("Line"), QStringLiteral("LineTime3"), QString()), QStringLiteral("25:00"));
    EXPECT_EQ(
        file->readString(QStringLiteral("Line"), QStringLiteral("LineTimeA"), QString()), QStringLiteral("22:00"));
    EXPECT_EQ(file->readInteger(QStringLiteral("Line"), QStringLiteral("LinePWidth7"), -1), 2);
    EXPECT_EQ(file->readInteger(display, QStringLiteral("NumChartWidth2"), -1), 2);
    EXPECT_EQ(file->readString(QStringLiteral("Print"), QStringLiteral("ShiftTitle"), QString()),
        QStringLiteral("yyyy/m/d シフト"));
    EXPECT_EQ(file->readString(QStringLiteral("Print"), QStringLiteral("Rec_2"), QString()), QStringLiteral("確認"));
    EXPECT_EQ(file->readString(QStringLiteral("SMTP"), QStringLiteral("HostName"), QString()),
        QStringLiteral("mail.example.jp"));
    EXPECT_EQ(
        file->readString(QStringLiteral("SMTP"), QStringLiteral("UserName"), QString()), QStringLiteral("shop01"));
    EXPECT_TRUE(file->readBool(QStringLiteral("SMTP"), QStringLiteral("SmtpSSL"), false));
    EXPECT_EQ(file->readInteger(QStringLiteral("SMTP"), QStringLiteral("OneTrans"), -1), 25);
    EXPECT_EQ(file->readInteger(QStringLiteral("SMTP"), QStringLiteral("WaitTime"), -1), 90);

    // Reopened, a new dialog shows what was stored.
    m_dialog = std::make_unique<TfmOption>();
    // This dialog has no session record set and reads through IniSettings, the object the first
    // dialog wrote to. It checks the loading of controls, while the disk was checked above.
    m_dialog->show();
    EXPECT_EQ(child<QComboBox>("BeginForm")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>("StartWeek")->currentIndex(), 1);
    EXPECT_TRUE(child<QCheckBox>("SexColor")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("SexInfo")->isChecked());
    EXPECT_EQ(child<TColorBox>("BorderColor")->Selected(), 0x563412);
    EXPECT_EQ(child<QComboBox>("LineTime3")->currentText(), QStringLiteral("25:00"));
    EXPECT_EQ(child<TWinSpinEdit>("LinePWidth7")->Value(), 2);
    EXPECT_EQ(child<QLineEdit>("Rec_2")->text(), QStringLiteral("確認"));
    EXPECT_EQ(child<QLineEdit>("OneTrans")->text(), QStringLiteral("25"));
    EXPECT_TRUE(child<QCheckBox>("SmtpSSL")->isChecked());
}

TEST_F(OptionTest, CountsAndWaitsThatAreNoPositiveNumbersTakeTheirDefaults)
{
    // Each row gives the two texts typed and the numbers that must be stored. 1 is the smallest
    // value accepted. "12.5" is rejected as not whole, and 99999999999 does not fit a 32-bit int.
    struct Case
    {
        const char *oneTrans;
        const char *waitTime;
        int expectedOneTrans;
        int expectedWaitTime;
    };
    const Case cases[] = {
        {"abc", "abc", 80, 60},
        {"0", "-5", 80, 60},
        {"", " ", 80, 60},
        {"1", "1", 1, 1},
        {"12.5", "99999999999", 80, 60},
    };
    // The rows share one dialog and one ini object. The last row starts with 1 stored in both keys
    // and still ends at 80 and 60, so the fallback is the fixed default and not the previous
    // value.
    for (const Case &c : cases) {
        m_dialog->show();
        child<QLineEdit>("OneTrans")->setText(QString::fromUtf8(c.oneTrans));
        child<QLineEdit>("WaitTime")->setText(QString::fromUtf8(c.waitTime));
        m_dialog->Button1Click();
        EXPECT_EQ(IniSettings->readInteger(QStringLiteral("SMTP"), QStringLiteral("OneTrans"), -1), c.expectedOneTrans)
            << c.oneTrans;
        EXPECT_EQ(IniSettings->readInteger(QStringLiteral("SMTP"), QStringLiteral("WaitTime"), -1), c.expectedWaitTime)
            << c.waitTime;
    }
}

TEST_F(OptionTest, HourTextNotInTheListSelectsNothingAndIsWrittenBackEmpty)
{
    // "1:00" is not a label of a day that starts at 8 without the next-day
    // display (its hours run 8:00 to 37:00).
    IniSettings->writeString(QStringLiteral("Line"), QStringLiteral("LineTime2"), QStringLiteral("1:00"));
    IniSettings->writeString(QStringLiteral("Line"), QStringLiteral("LineTime4"), QStringLiteral("30:00"));
    m_dialog->show();
    // Index -1 means no entry is selected at all, which differs from choosing the first entry.
    EXPECT_EQ(child<QComboBox>("LineTime2")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>("LineTime4")->currentText(), QStringLiteral("30:00"));
    // Hiding saves nothing, so "1:00" stays in the ini object for the next step. Pressing OK here
    // would already have replaced it with an empty text.
    m_dialog->hide();

    // With the next-day display the same text is a label.
    TBasicInf later;
    later.Later = true;
    // The same dialog instance is shown again, so the check below also proves that the hour lists
    // are rebuilt at each showing and not just once at construction.
    BasicInfSource::open(later);
    m_dialog->show();
    EXPECT_EQ(child<QComboBox>("LineTime2")->currentText(), QStringLiteral("1:00"));
    // Index 1 is 8:00, so index 17 is hour 24, which the next-day display labels 0:00; "1:00"
    // follows at index 18.
    EXPECT_EQ(child<QComboBox>("LineTime2")->itemText(17), QStringLiteral("0:00"));
    m_dialog->hide();

    // Back to the first day settings, where "1:00" has no label again, before OK writes the lists
    // out.
    BasicInfSource::open(TBasicInf());
    openAndOk();
    // The "x" fallback shows that the key exists with an empty value and was not removed.
    EXPECT_EQ(
        IniSettings->readString(QStringLiteral("Line"), QStringLiteral("LineTime2"), QStringLiteral("x")), QString());
    EXPECT_EQ(IniSettings->readString(QStringLiteral("Line"), QStringLiteral("LineTime4"), QString()),
        QStringLiteral("30:00"));
}

TEST_F(OptionTest, ScreenLockDisablesTheBeginScreenButKeepsItsValue)
{
    // 2 differs from the default 0, so a lock that reset or skipped the list would be noticed.
    IniSettings->writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 2);
    CurrentBasicInf.Lock_10 = true;
    m_dialog->show();
    EXPECT_FALSE(child<QComboBox>("BeginForm")->isEnabled());
    EXPECT_EQ(child<QComboBox>("BeginForm")->currentIndex(), 2);
    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    // A disabled list is still loaded and saved; the lock stops the user from changing it but not
    // OK from writing it.
    EXPECT_EQ(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), -1), 2);

    // The lock is read again at each showing, so the same dialog becomes editable once the flag is
    // cleared.
    CurrentBasicInf.Lock_10 = false;
    m_dialog->show();
    EXPECT_TRUE(child<QComboBox>("BeginForm")->isEnabled());
}

TEST_F(OptionTest, CancelWritesNothingAndTheNextOpeningShowsTheFileAgain)
{
    // Differs from the default title 承認, so the last check can tell a reload of the file from a
    // reset to defaults.
    IniSettings->writeString(QStringLiteral("Print"), QStringLiteral("Rec_1"), QStringLiteral("店長"));
    m_dialog->show();
    typeInto(child<QLineEdit>("Rec_1"), QStringLiteral("変更"));
    QTest::mouseClick(child<QCheckBox>("AutoPost"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    const auto file = writtenFile();
    // writtenFile flushes memory first, so a key that cancelling had left in the ini object would
    // turn up here as well. Only the entry the test wrote itself may exist.
    EXPECT_EQ(file->readSections(), QStringList {QStringLiteral("Print")});
    EXPECT_EQ(file->readSection(QStringLiteral("Print")), QStringList {QStringLiteral("Rec_1")});

    m_dialog->show();
    // The edits were still in the controls when the dialog closed; showing it again overwrites
    // them from the ini object.
    EXPECT_EQ(child<QLineEdit>("Rec_1")->text(), QStringLiteral("店長"));
    EXPECT_FALSE(child<QCheckBox>("AutoPost")->isChecked());
}

TEST_F(OptionTest, HiddenPageMirrorsTheSessionRecordAndNeverTheFile)
{
    // Checked before the first showing, so the page has to be hidden by the constructor.
    EXPECT_FALSE(m_dialog->PageControl1->isTabVisible(TfmOption::HiddenPage));
    m_session.RemoteAddress = QStringLiteral("192.168.1.20");
    // One off from the fallback 12005, so the check on PortEdit proves that the record's own port
    // is shown.
    m_session.RemotePort = 12006;
    m_session.RemoteUser = QStringLiteral("admin");
    m_dialog->show();
    EXPECT_EQ(child<QLineEdit>("IPAddressEdit")->text(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(child<QLineEdit>("PortEdit")->text(), QStringLiteral("12006"));
    EXPECT_FALSE(child<QSlider>("CompressionTrackBar")->isEnabled());

    // Not a number, so OK must store the fallback port 12005 and not keep 12006. The fields are
    // set directly because their page cannot be reached by mouse.
    child<QLineEdit>("PortEdit")->setText(QStringLiteral("port"));
    child<QLineEdit>("HostNameEdit")->setText(QStringLiteral("server"));
    // 40 double-byte characters: 80 bytes, cut to 64 bytes (32 characters).
    child<QLineEdit>("RemoteUserIDEdit")->setText(QString(40, QChar(0x3042)));
    child<QLineEdit>("RemotePasswordEdit")->setText(QString(70, QLatin1Char('p')));
    child<QCheckBox>("RemoteEncryptionCheckBox")->setChecked(true);
    m_dialog->Button1Click();
    EXPECT_EQ(m_session.RemotePort, 12005);
    EXPECT_EQ(m_session.RemoteHost, QStringLiteral("server"));
    EXPECT_EQ(m_session.RemoteUser, QString(32, QChar(0x3042)));
    // The limit counts bytes, not characters: single-byte text keeps 64 of its 70 characters,
    // while the double-byte user name above keeps only 32.
    EXPECT_EQ(m_session.RemoteUserPassword, QString(64, QLatin1Char('p')));
    EXPECT_TRUE(m_session.RemoteEncryption);
    EXPECT_FALSE(IniSettings->sectionExists(QStringLiteral("Session Info")));

    // The mail screen opens the dialog on its page.
    QTimer::singleShot(0, m_dialog.get(), [this] { m_dialog->reject(); });
    // The call blocks until the dialog closes, so the reject is queued beforehand and fires once
    // the dialog's event loop runs; without it the test would hang. The page index is still
    // readable afterwards.
    m_dialog->execOnPage(4);
    EXPECT_EQ(m_dialog->PageControl1->currentIndex(), 4);
}

} // namespace
