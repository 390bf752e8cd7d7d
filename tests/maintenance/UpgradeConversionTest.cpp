/*
 * Runs the upgrade dialog on hand-built databases of versions 2.0, 3.0 and 3.2 and compares the
 * converted tables with expected texts and shift bars. A test builds old tables through
 * OldDatabaseBuilder, calls runUpgrade, which queues answers for the message boxes, presses OK and
 * returns the texts shown, and then reads the new tables back by SQL. The interruption tests run
 * the same upgrade in a child process, kill it at a chosen step and check that
 * RecoverInterruptedUpgrade leaves either the old data or the converted data. ChildSide does its
 * work only inside that child and reports its progress to the parent.
 */
#include "MaintenanceTestSupport.h"
#include "OldDatabaseBuilder.h"
#include "support/DataFixture.h"

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "maintenance/UpgradeJournal.h"
#include "maintenance/udbUpdate.h"
#include "platform/Clock.h"
#include "platform/xwinapi.h"
#include "platform/db/DbField.h"
#include "shell/uProgBar.h"
#include "support/TestChild.h"

#include <QLabel>
#include <QProgressBar>

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <functional>

namespace {


// Makes one table row as a map from column name to value. A column that is not named is simply
// absent from the map, which is how the tests leave fields empty, and a name given twice keeps its
// later value because insert replaces. Names go through fromLatin1, so Japanese text belongs in
// the values, not in the names.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap m;
    for (const auto &[k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A bar written out as runs of codes.
QByteArray bar(std::initializer_list<std::pair<int, int>> runs)
{
    // A bar has one byte per quarter hour, so 120 bytes span 30 hours, and slots after the last
    // run stay 0. The runs lie back to back from slot 0 and their counts must add up to 120 at
    // most. For example bar({{1, 2}, {80, 1}, {90, 1}}) is 1, 1, 80, 90 and then 116 zeros.
    QByteArray b(120, '\0');
    int at = 0;
    for (const auto &[code, count] : runs)
        for (int i = 0; i < count; ++i)
            b[at++] = char(code);
    return b;
}

// A database of an earlier version in a temporary folder, upgraded by the
// dialog.
class UpgradeConversionTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // A fixed date makes stamped values repeatable: the converted BasicInf is expected to hold
        // 2024/05/20 in its UpDate column. The child process runs this SetUp as well, so dumps
        // made by different runs can be compared.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
        ASSERT_TRUE(connectTo(folder(QStringLiteral("old"))));
    }
    void TearDown() override
    {
        // The global pointer is cleared before the window it points to is destroyed, so nothing
        // can reach a deleted window through it. The base class comes last, mirroring SetUp, where
        // it came first.
        fmProgBar = nullptr;
        m_progressWindow.reset();
        Clock::reset();
        DataFixture::TearDown();
    }

    QStringList runUpgrade(int boxes)
    {
        // Answers left from an earlier call would otherwise be taken for this run's boxes, and old
        // texts would mix with the new ones. The boxes count is therefore an exact statement of
        // what the caller expects to be shown.
        m_responder->clear();
        for (int i = 0; i < boxes; ++i)
            m_responder->answer(Dialogs::mrOk);
        TfmdbUpdate dialog;
        dialog.OKBtnClick();
        // An answer still waiting means that the upgrade showed fewer boxes than the caller named,
        // for instance a completion message without the expected list of refused rows.
        EXPECT_EQ(m_responder->pendingAnswers(), 0);
        return m_responder->shownTexts();
    }

    void expectCurrent()
    {
        // The names are compared as one joined string, so a leftover old table, a missing new one
        // or a different order all fail here. Each table must then carry version 4.1, and
        // AllTablesCurrent has to agree with that result.
        EXPECT_EQ(db().tableNames().join(u','), CurrentTableNames.join(u','));
        for (const QString &t : CurrentTableNames) {
            EXPECT_EQ(db().userMajorVersion(t), 4) << t.toStdString();
            EXPECT_EQ(db().userMinorVersion(t), 1) << t.toStdString();
        }
        EXPECT_TRUE(AllTablesCurrent());
    }

    QStringList rows(const QString &sql) { return QueryRows(db(), sql); }
    // Joins the rows with a slash; within a row the expected strings separate the columns with a
    // bar sign and show an empty field as nothing. Two rows of ID and Name thus read
    // "1|正社員/2|パート". Queries that can return several rows need an ORDER BY to give a stable text.
    std::string text(const QString &sql) { return rows(sql).join(QLatin1Char('/')).toStdString(); }
    QByteArray bytes(const QString &sql)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        // Only the first column of the row the query opens on is read, so the SQL should select
        // one bar and narrow the result to one row.
        q.open();
        return q.field(0)->asBytes();
    }

    void buildVersion3(int minor);

    // Shows the progress window and notes its two labels at every move of
    // its gauge.
    void watchProgress()
    {
        // Has to run before the upgrade starts, since the steps are collected only while the
        // window exists and fmProgBar points to it. TearDown undoes both.
        m_progressWindow = std::make_unique<TfmProgBar>();
        fmProgBar = m_progressWindow.get();
        // Each entry is the text of Label2, a bar sign and the text of Label3, kept once in order
        // of first appearance. The gauge signals only when its value changes, so a label change
        // without a gauge move is noted at the next move. The connection ends when the gauge is
        // destroyed with its window.
        QObject::connect(fmProgBar->Gauge1, &QProgressBar::valueChanged, [this] {
            const QString step = fmProgBar->Label2->text() + QLatin1Char('|') + fmProgBar->Label3->text();
            if (!m_steps.contains(step))
                m_steps << step;
        });
    }
    QStringList m_steps;
    std::unique_ptr<TfmProgBar> m_progressWindow;
};

// Fills the connected database with one small data set in the layout of 3.0 or 3.2. The minor
// number should be 0 or 2: any value but 2 takes the 3.0 columns. Both layouts hold nearly the
// same values, so the tests can share most expected texts and spell out only the differences. The
// callers close the data sets afterwards.
void UpgradeConversionTest::buildVersion3(int minor)
{
    OldDatabaseBuilder b(db());
    const bool v32 = minor == 2;
    b.table(QStringLiteral("BasicInf"), 3, minor,
        QStringLiteral("dbName VARCHAR(20), Version VARCHAR(20), StoreNo VARCHAR(16), StoreName VARCHAR(40), "
                       "UserName VARCHAR(16), ComputerName VARCHAR(16), StartTime SMALLINT, Later BOOLEAN, "
                       "StaffSort SMALLINT, Allo1 VARCHAR(10), Allo2 VARCHAR(10), Allo3 VARCHAR(10), Allo4 VARCHAR(10), "
                       "KMonth SMALLINT, KRound4 SMALLINT, KSimebi SMALLINT, TimeMode SMALLINT, RateFlg BOOLEAN, "
                       "AlloTime MEMO, Hayade SMALLINT, KRound1 SMALLINT, KRound2 SMALLINT, Tikoku SMALLINT, "
                       "Soutai SMALLINT, CalcBTime BOOLEAN, Kyukei SMALLINT, ZRate FLOAT, SRate FLOAT, "
                       "HoliPrem BOOLEAN, WarimasiRate FLOAT, BeamEnd SMALLINT, Password VARCHAR(16), "
                       "Lock_01 BOOLEAN, Lock_02 BOOLEAN, Lock_03 BOOLEAN, Lock_04 BOOLEAN, Lock_05 BOOLEAN, "
                       "Lock_06 BOOLEAN, Lock_07 BOOLEAN, Lock_08 BOOLEAN, Lock_09 BOOLEAN, KinFlg BOOLEAN, "
                       "Flg15 INTEGER, Reversal BOOLEAN, ShBackColor INTEGER")
            + (v32 ? QStringLiteral(", KRound3 SMALLINT") : QString()));
    // Neighbouring settings get different numbers so that a value landing in the wrong column
    // shows: Hayade 2, KRound1 3, KRound2 4, Tikoku 5 and Soutai 6 must arrive as Hayade, KRound1,
    // KRound2, InTime and OutTime. UserName "old" is expected to give way to the login name.
    // AlloTime "1,2,9" becomes the codes 1, 2, 2, because 9 repeats the code before it.
    QVariantMap basic = row({{"dbName", QStringLiteral("Zavurad")}, {"Version", v32 ? QStringLiteral("320") : QStringLiteral("300")},
        {"StoreNo", QStringLiteral("12")}, {"StoreName", QStringLiteral("駅前店")}, {"UserName", QStringLiteral("old")},
        {"StartTime", 9}, {"Later", true}, {"StaffSort", 2}, {"Allo1", QStringLiteral("販売")},
        {"KMonth", 4}, {"KRound4", 0}, {"KSimebi", 2}, {"TimeMode", 3}, {"RateFlg", true}, {"AlloTime", QStringLiteral("1,2,9")},
        {"Hayade", 2}, {"KRound1", 3}, {"KRound2", 4}, {"Tikoku", 5}, {"Soutai", 6}, {"CalcBTime", true},
        {"Kyukei", 2}, {"ZRate", 1.5}, {"SRate", 0.3}, {"HoliPrem", true}, {"WarimasiRate", 1.3}, {"BeamEnd", 7},
        {"Password", QStringLiteral("pw")}, {"Lock_01", true}, {"Lock_09", true}, {"KinFlg", true},
        {"Flg15", v32 ? 1 : 0}, {"Reversal", v32}, {"ShBackColor", 12345}});
    // The 3.0 table has no such column, so the key may be added only here. The converted KRound3
    // is 3 for this version and 1 for 3.0; Kyukei also differs, keeping its 2 from 3.2 but
    // becoming 1 from 3.0 although the row holds 2.
    if (v32)
        basic.insert(QStringLiteral("KRound3"), 3);
    b.row(QStringLiteral("BasicInf"), basic);

    b.table(QStringLiteral("EmpClass"), 3, minor, QStringLiteral("ID INTEGER, Name VARCHAR(20)"));
    b.row(QStringLiteral("EmpClass"), row({{"ID", 1}, {"Name", QStringLiteral("正社員")}}));
    b.row(QStringLiteral("EmpClass"), row({{"ID", 2}, {"Name", QStringLiteral("パート")}}));
    b.table(QStringLiteral("Section"), 3, minor, QStringLiteral("ID INTEGER, Name VARCHAR(20), Color INTEGER"));
    // 共通 is expected to disappear in the conversion while 販売 keeps its ID 2, so clsSection starts
    // at 2 here and the IDs are not renumbered.
    b.row(QStringLiteral("Section"), row({{"ID", 1}, {"Name", QStringLiteral("共通")}, {"Color", 1}}));
    b.row(QStringLiteral("Section"), row({{"ID", 2}, {"Name", QStringLiteral("販売")}, {"Color", 255}}));
    b.table(QStringLiteral("Affiliat"), 3, minor, QStringLiteral("ID INTEGER, Name VARCHAR(20), Color INTEGER"));
    b.row(QStringLiteral("Affiliat"), row({{"ID", 1}, {"Name", QStringLiteral("A班")}, {"Color", 100}}));
    b.table(QStringLiteral("WorkPost"), 3, minor,
        QStringLiteral("ID INTEGER, Name VARCHAR(20), Color INTEGER, ColorNo VARCHAR(4)"));
    b.row(QStringLiteral("WorkPost"), row({{"ID", 1}, {"Name", QStringLiteral("レジ")}, {"Color", 200}, {"ColorNo", QStringLiteral("3")}}));
    // An old workplace with ID 9 does not survive. The expected clsWorkplace holds nameless rows
    // with IDs 9 to 16, each with a colour of its own and a TagNo equal to its ID, so 予備 and its
    // colour 1 are gone.
    b.row(QStringLiteral("WorkPost"), row({{"ID", 9}, {"Name", QStringLiteral("予備")}, {"Color", 1}, {"ColorNo", QStringLiteral("9")}}));
    b.table(QStringLiteral("Note"), 3, minor, QStringLiteral("ID INTEGER, Note VARCHAR(80), Color INTEGER"));
    b.row(QStringLiteral("Note"), row({{"ID", 4}, {"Note", QStringLiteral("遅番")}, {"Color", 300}}));
    b.table(QStringLiteral("Pattern"), 3, minor,
        QStringLiteral("ID INTEGER, Name VARCHAR(8), Note VARCHAR(80), ShiftStr MEMO, Color1 INTEGER"));
    // The four items become the codes 1, 1, 80 and 90. In 3.2 an item is one slot, so the pattern
    // runs from 9 to 10 with an Atime of 4; in 3.0 an item is two slots, which gives 9 to 11 and
    // an Atime of 8.
    b.row(QStringLiteral("Pattern"), row({{"ID", 1}, {"Name", QStringLiteral("A")}, {"Note", QStringLiteral("早番")},
        {"ShiftStr", QStringLiteral("1,1,0,*")}, {"Color1", 255}}));
    // Letters give the pattern no hours: Stime and Etime are expected to be 0, while Atime still
    // counts the slots, 2 in 3.2 and 4 in 3.0. The missing Note stays empty.
    b.row(QStringLiteral("Pattern"), row({{"ID", 2}, {"Name", QStringLiteral("休")}, {"ShiftStr", QStringLiteral("A,B")}, {"Color1", 7}}));
    b.table(QStringLiteral("TimeNumb"), 3, minor, QStringLiteral("ID INTEGER"));

    const QString person = QStringLiteral(
        "Code VARCHAR(12), Name VARCHAR(14), Furigana VARCHAR(14), Birthday DATE, Sex VARCHAR(2), Bloodtype VARCHAR(10), "
        "SecName VARCHAR(20), AffName VARCHAR(20), EntranceDay DATE, LeavingDay DATE, RetiCls VARCHAR(4), Bmp GRAPHIC, "
        "Address0 VARCHAR(8), Address1 VARCHAR(64), Address2 VARCHAR(64), Tel VARCHAR(16), Fax VARCHAR(16), "
        "Portable VARCHAR(16), eMail VARCHAR(64), ClsTraffic VARCHAR(8), Commtime VARCHAR(10), CommSection VARCHAR(100), "
        "Note MEMO, ");
    // Three columns have other names in the two layouts: Type, Post and PostNo in 3.0 are Employ,
    // WorkName and ZipCode in 3.2. The inserts below follow the same choice, so that both versions
    // convert to the same Employee1 row.
    b.table(QStringLiteral("Employee"), 3, minor,
        person + (v32 ? QStringLiteral("Employ VARCHAR(20), WorkName VARCHAR(20), ZipCode VARCHAR(8)")
                      : QStringLiteral("Type VARCHAR(20), Post VARCHAR(20), PostNo VARCHAR(8)")));
    QVariantMap emp = row({{"Code", QStringLiteral("001")}, {"Name", QStringLiteral("山田 太郎")},
        {"Furigana", QStringLiteral("ヤマダ")}, {"Birthday", QDate(1980, 1, 2)}, {"SecName", QStringLiteral("販売")},
        {"AffName", QStringLiteral("A班")}, {"RetiCls", QStringLiteral("在職")}, {"Tel", QStringLiteral("03-1")},
        {"Note", QStringLiteral("メモ")}});
    emp.insert(v32 ? QStringLiteral("Employ") : QStringLiteral("Type"), QStringLiteral("パート"));
    emp.insert(v32 ? QStringLiteral("WorkName") : QStringLiteral("Post"), QStringLiteral("レジ"));
    emp.insert(v32 ? QStringLiteral("ZipCode") : QStringLiteral("PostNo"), QStringLiteral("1000001"));
    b.row(QStringLiteral("Employee"), emp);

    // Version 3.2 keeps base and holiday wages side by side in one PaySalar row with a ready pay
    // day. Version 3.0 spreads them over two PaySalary rows and stores only a year, so the
    // converter has to pair the rows and work out the date.
    if (v32) {
        b.table(QStringLiteral("PaySalar"), 3, 2,
            QStringLiteral("Code VARCHAR(12), Payday DATE, Hourpay1 FLOAT, Hourpay2 FLOAT, Hourpay3 FLOAT, Hourpay4 FLOAT, "
                           "Dailywag FLOAT, ComExp FLOAT, Adjustme FLOAT, Hourpay11 FLOAT, Hourpay22 FLOAT, Hourpay33 FLOAT, "
                           "Hourpay44 FLOAT, Dailywag2 FLOAT, ComExp2 FLOAT, Adjustme2 FLOAT, HolidFlg BOOLEAN, Salary FLOAT, "
                           "Numday WORD, ExpPass FLOAT, Numday1 WORD, Memo VARCHAR(64)"));
        b.row(QStringLiteral("PaySalar"), row({{"Code", QStringLiteral("001")}, {"Payday", QDate(2023, 4, 16)},
            {"Hourpay1", 1000}, {"Hourpay11", 1250}, {"HolidFlg", true}, {"Memo", QStringLiteral("昇給")}}));
    } else {
        b.table(QStringLiteral("PaySalary"), 3, 0,
            QStringLiteral("Code VARCHAR(12), Nendo INTEGER, Month INTEGER, PayGroup INTEGER, HTingin BOOLEAN, Salary FLOAT, "
                           "Numday WORD, ExpPass FLOAT, Numday1 WORD, HolidayFlg BOOLEAN, Hourlypay1 FLOAT, "
                           "Hourlypay2 FLOAT, Hourlypay3 FLOAT, Hourlypay4 FLOAT, Dailywages FLOAT, Adjustment FLOAT, "
                           "ComExp FLOAT"));
        // This row and the next differ in HTingin: false carries the base wages and true the
        // holiday wages. They become a single Employee2 row with Hourpay1 1000 and Hourpay11 1250,
        // Dailywag 8000 and Dailywag2 9000, ComExp 300 and ComExp2 400.
        b.row(QStringLiteral("PaySalary"), row({{"Code", QStringLiteral("001")}, {"Nendo", 2023}, {"PayGroup", 13},
            {"HTingin", false}, {"Hourlypay1", 1000}, {"Dailywages", 8000}, {"ComExp", 300}, {"Adjustment", 5}, {"ExpPass", 9000}}));
        b.row(QStringLiteral("PaySalary"), row({{"Code", QStringLiteral("001")}, {"Nendo", 2023}, {"PayGroup", 13},
            {"HTingin", true}, {"Hourlypay1", 1250}, {"Dailywages", 9000}, {"ComExp", 400}, {"Adjustment", 6}}));
        // A row of another pay group must leave no trace. The test reads Employee2 without a
        // WHERE, so an extra row with Hourpay1 1 would make the comparison fail.
        b.row(QStringLiteral("PaySalary"), row({{"Code", QStringLiteral("001")}, {"Nendo", 2023}, {"PayGroup", 2},
            {"HTingin", false}, {"Hourlypay1", 1}}));
    }
    b.table(QStringLiteral("CalenSch"), 3, minor, QStringLiteral("Date DATE, Holiday BOOLEAN, Memo VARCHAR(80)"));
    b.row(QStringLiteral("CalenSch"), row({{"Date", QDate(2023, 5, 3)}, {"Holiday", true}, {"Memo", QStringLiteral("憲法記念日")}}));
    b.table(QStringLiteral("TimeCard"), 3, minor, QStringLiteral("Code VARCHAR(12)"));
    const QString shiftRow = QStringLiteral("Code VARCHAR(12), Date DATE, Shift VARCHAR(8), StartTime FLOAT, EndTime FLOAT, "
                                            "BreakTime FLOAT, TotalTime FLOAT, ShiftStr MEMO");
    b.table(QStringLiteral("ShiftHop"), 3, minor, shiftRow);
    // The text ends in "x", which repeats the 2 before it. The next row begins with "x", so it can
    // be read correctly only if the converter still remembers the last code of this row.
    b.row(QStringLiteral("ShiftHop"), row({{"Code", QStringLiteral("001")}, {"Date", QDate(2023, 5, 1)}, {"Shift", QStringLiteral("A")},
        {"StartTime", 9.0}, {"EndTime", 17.0}, {"BreakTime", 1.0}, {"TotalTime", 7.0}, {"ShiftStr", QStringLiteral("2,x")}}));
    b.row(QStringLiteral("ShiftHop"), row({{"Code", QStringLiteral("001")}, {"Date", QDate(2023, 5, 2)}, {"ShiftStr", QStringLiteral("x,1")}}));
    b.table(QStringLiteral("ShiftTmp"), 3, minor, QStringLiteral("ShiftType SMALLINT, ") + shiftRow);
    // ShiftType 3 is expected to arrive in schePaste as type 5, and "1,Z" as two items of code 1.
    // The row after it, of type 2 and without a date, must not appear there.
    b.row(QStringLiteral("ShiftTmp"), row({{"ShiftType", 3}, {"Code", QStringLiteral("001")}, {"Date", QDate(2023, 5, 1)},
        {"Shift", QStringLiteral("A")}, {"ShiftStr", QStringLiteral("1,Z")}}));
    b.row(QStringLiteral("ShiftTmp"), row({{"ShiftType", 2}, {"Code", QStringLiteral("002")}, {"ShiftStr", QStringLiteral("2")}}));
    b.table(QStringLiteral("Tablelst"), 3, minor, QStringLiteral("ID INTEGER"));

    QString sch = QStringLiteral(
        "Date DATE, Code VARCHAR(12), Shift VARCHAR(8), StartTime FLOAT, EndTime FLOAT, BreakTime FLOAT, TotalTime FLOAT, "
        "Allo1Time FLOAT, Allo2Time FLOAT, Allo3Time FLOAT, Allo4Time FLOAT, StartTime1 FLOAT, EndTime1 FLOAT, "
        "StartTime2 FLOAT, EndTime2 FLOAT, Nikyu FLOAT, Jikyu FLOAT, Pay FLOAT, ComExp FLOAT, Adjust FLOAT, Wages MONEY, "
        "Note VARCHAR(80), KStartTime FLOAT, KEndTime FLOAT, KBreakTime FLOAT, KTotalTime FLOAT, KAllo1Time FLOAT, "
        "KAllo2Time FLOAT, KAllo3Time FLOAT, KAllo4Time FLOAT, KNikyu FLOAT, KJikyu FLOAT, KPay FLOAT, KComExp FLOAT, "
        "KAdjust FLOAT, KWages MONEY, G1 FLOAT, G2 FLOAT, ShiftStr MEMO, Vacation VARCHAR(8), KSTime VARCHAR(6), "
        "KETime VARCHAR(6)");
    if (v32)
        sch += QStringLiteral(", KBreak1 FLOAT, KBreak2 FLOAT, KBreak3 FLOAT, G3 FLOAT, G4 FLOAT, KTime0 VARCHAR(6), "
                              "KTime1 VARCHAR(6), KTime2 VARCHAR(6), KTime3 VARCHAR(6), KTime4 VARCHAR(6), KTime5 VARCHAR(6)");
    b.table(QStringLiteral("ShiftSch"), 3, minor, sch);
    // The distinct planned and K values show whether the two sets of hours are mixed up. The
    // Vacation text goes two ways: scheSpec keeps only a 1, while scheCard takes the text 有給
    // together with the punch time 0930.
    QVariantMap worked = row({{"Date", QDate(2023, 5, 1)}, {"Code", QStringLiteral("001")}, {"Shift", QStringLiteral("A")},
        {"StartTime", 9.0}, {"EndTime", 18.0}, {"BreakTime", 1.0}, {"TotalTime", 8.0}, {"StartTime1", 12.0},
        {"Wages", 8000}, {"Note", QStringLiteral("応援")}, {"KStartTime", 9.5}, {"KTotalTime", 7.5}, {"KWages", 7500},
        {"G1", 1.0}, {"ShiftStr", QStringLiteral("1,1,0,*")}, {"Vacation", QStringLiteral("有給")},
        {"KSTime", QStringLiteral("0930")}, {"KBreak1", 0.5}, {"KTime0", QStringLiteral("1200")}});
    // The row is written for 3.2, and the two fields whose columns exist only there are taken out
    // again for 3.0. KBreak1 and KTime0 are therefore expected to be empty after a conversion from
    // 3.0.
    if (!v32) {
        worked.remove(QStringLiteral("KBreak1"));
        worked.remove(QStringLiteral("KTime0"));
    }
    b.row(QStringLiteral("ShiftSch"), worked);
    // No planned hours: the times are not taken over.
    b.row(QStringLiteral("ShiftSch"), row({{"Date", QDate(2023, 5, 2)}, {"Code", QStringLiteral("001")},
        {"StartTime", 10.0}, {"TotalTime", 0.0}, {"KStartTime", 11.0}, {"KTotalTime", 0.0}, {"ShiftStr", QStringLiteral("2")}}));
    // A second row of one day and person cannot be taken.
    b.row(QStringLiteral("ShiftSch"), row({{"Date", QDate(2023, 5, 1)}, {"Code", QStringLiteral("001")}, {"Shift", QStringLiteral("B")}}));
}

// Version 2 packs several kinds of data into shared tables: Onespost holds both employment classes
// and workplaces, and ShiftSch holds wishes, worked days and registered days. The test checks that
// each row reaches the right new table as well as the right columns.
TEST_F(UpgradeConversionTest, AVersion2DatabaseConvertsByItsColumnMap)
{
    OldDatabaseBuilder b(db());
    b.table(QStringLiteral("BasicInf"), 2, 0,
        QStringLiteral("dbName VARCHAR(20), Version VARCHAR(20), StoreNo VARCHAR(16), StoreName VARCHAR(40), "
                       "UserName VARCHAR(16), ComputerName VARCHAR(16), StartTime SMALLINT, Later BOOLEAN, "
                       "StaffSort SMALLINT, Allo1 VARCHAR(10), Allo2 VARCHAR(10), Allo3 VARCHAR(10), Allo4 VARCHAR(10), "
                       "KMonth SMALLINT, KRound4 SMALLINT, KSimebi SMALLINT, AlloTime MEMO, Hayade SMALLINT, "
                       "KRound1 SMALLINT, KRound2 SMALLINT, Tikoku SMALLINT, Soutai SMALLINT, WarimasiRate FLOAT, "
                       "BeamEnd SMALLINT, Password VARCHAR(16)"));
    // Settings without a version 2 column must come out with fixed values, such as Printarea 1,
    // Fixwage False, Kyukei 1 and KRound3 1. ZRate has no old column either and is expected to be
    // 1.25, the same as WarimasiRate.
    b.row(QStringLiteral("BasicInf"), row({{"dbName", QStringLiteral("Zavurad")}, {"Version", QStringLiteral("2.00")},
        {"StoreName", QStringLiteral("本店")}, {"StartTime", 8}, {"KMonth", 4}, {"KRound4", 0}, {"KSimebi", 2},
        {"AlloTime", QStringLiteral("3,5")}, {"Tikoku", 2}, {"Soutai", 3}, {"WarimasiRate", 1.25}, {"BeamEnd", 4},
        {"Password", QStringLiteral("pw")}}));
    b.table(QStringLiteral("Onespost"), 2, 0, QStringLiteral("No INTEGER, Post VARCHAR(20), Color INTEGER, ColorNo VARCHAR(4)"));
    // The hundreds of No tell the kinds apart and the rest is the new ID: 101 becomes clsWorker 1
    // and 201 becomes clsWorkplace 1. Row 102 has no name and is dropped, and 301 must show up in
    // neither table.
    b.row(QStringLiteral("Onespost"), row({{"No", 101}, {"Post", QStringLiteral("正社員")}}));
    b.row(QStringLiteral("Onespost"), row({{"No", 102}}));
    b.row(QStringLiteral("Onespost"), row({{"No", 201}, {"Post", QStringLiteral("レジ")}, {"Color", 200}, {"ColorNo", QStringLiteral("3")}}));
    b.row(QStringLiteral("Onespost"), row({{"No", 301}, {"Post", QStringLiteral("その他")}}));
    b.table(QStringLiteral("Section"), 2, 0, QStringLiteral("Name VARCHAR(20)"));
    // Version 2 sections carry no ID, so the converter numbers them itself. 共通 is left out without
    // using up a number, which makes 倉庫 number 2 and not 3.
    for (const char *name : {"販売", "共通", "倉庫"})
        b.row(QStringLiteral("Section"), row({{"Name", QString::fromUtf8(name)}}));
    b.table(QStringLiteral("Note"), 2, 0, QStringLiteral("Note VARCHAR(80)"));
    b.row(QStringLiteral("Note"), row({{"Note", QStringLiteral("早退")}}));
    b.row(QStringLiteral("Note"), row({{"Note", QStringLiteral("応援")}}));
    b.table(QStringLiteral("Pattern"), 2, 0, QStringLiteral("ID INTEGER, Name VARCHAR(8), Note VARCHAR(80), ShiftStr MEMO"));
    b.row(QStringLiteral("Pattern"), row({{"ID", 1}, {"Name", QStringLiteral("希")}, {"ShiftStr", QStringLiteral("1,2")}}));
    b.row(QStringLiteral("Pattern"), row({{"ID", 2}, {"Name", QStringLiteral("無")}, {"ShiftStr", QStringLiteral("3,4")}}));
    b.table(QStringLiteral("TimeNumb"), 2, 0, QStringLiteral("ID INTEGER"));
    b.table(QStringLiteral("Employee"), 2, 0,
        QStringLiteral("Code VARCHAR(12), Name VARCHAR(14), Furigana VARCHAR(14), Birthday DATE, Sex VARCHAR(2), "
                       "Bloodtype VARCHAR(10), Type VARCHAR(20), Class VARCHAR(20), Post VARCHAR(20), EntranceDay DATE, "
                       "LeavingDay DATE, RetiCls VARCHAR(4), Bmp GRAPHIC, PostNo VARCHAR(8), Address0 VARCHAR(8), "
                       "Address1 VARCHAR(64), Address2 VARCHAR(64), Tel VARCHAR(16), Fax VARCHAR(16), "
                       "Portable VARCHAR(16), eMail VARCHAR(64), ClsTraffic VARCHAR(8), Commtime VARCHAR(10), "
                       "CommSection VARCHAR(100), Note MEMO"));
    b.row(QStringLiteral("Employee"), row({{"Code", QStringLiteral("001")}, {"Name", QStringLiteral("佐藤")},
        {"Type", QStringLiteral("正社員")}, {"Class", QStringLiteral("販売")}, {"Post", QStringLiteral("レジ")},
        {"PostNo", QStringLiteral("1500001")}}));
    b.table(QStringLiteral("PaySalary"), 2, 0,
        QStringLiteral("Code VARCHAR(12), SDate INTEGER, Hourlypay1 FLOAT, Hourlypay2 FLOAT, Hourlypay3 FLOAT, "
                       "Hourlypay4 FLOAT, Dailywages FLOAT, ComExp FLOAT, Adjustment FLOAT, Salary FLOAT, Numday WORD"));
    // SDate holds only a year. Together with KMonth 4 and KSimebi 2, 2022 gives the pay day
    // 2022/04/16. Code 002 below has no Employee row, so its converted wage row is expected to
    // have an empty ID.
    b.row(QStringLiteral("PaySalary"), row({{"Code", QStringLiteral("001")}, {"SDate", 2022}, {"Hourlypay1", 900},
        {"Dailywages", 7000}, {"ComExp", 200}, {"Adjustment", 3}, {"Salary", 100000}, {"Numday", 20}}));
    // No year 0: the pay day of the row before stays.
    b.row(QStringLiteral("PaySalary"), row({{"Code", QStringLiteral("002")}, {"SDate", 0}, {"Hourlypay1", 950}}));
    b.table(QStringLiteral("CalenSch"), 2, 0, QStringLiteral("Date DATE, Holiday BOOLEAN, Memo VARCHAR(80)"));
    b.row(QStringLiteral("CalenSch"), row({{"Date", QDate(2022, 1, 1)}, {"Holiday", true}, {"Memo", QStringLiteral("元日")}}));
    b.table(QStringLiteral("Tablelst"), 2, 0, QStringLiteral("ID INTEGER"));
    b.table(QStringLiteral("ShiftSch"), 2, 0,
        QStringLiteral("ShiftType SMALLINT, Date DATE, Code VARCHAR(12), Shift VARCHAR(8), StartTime FLOAT, EndTime FLOAT, "
                       "BreakTime FLOAT, TotalTime FLOAT, Allo1Time FLOAT, Allo2Time FLOAT, Allo3Time FLOAT, "
                       "Allo4Time FLOAT, StartTime1 FLOAT, EndTime1 FLOAT, StartTime2 FLOAT, EndTime2 FLOAT, Wages MONEY, "
                       "Note VARCHAR(80), KStartTime FLOAT, KEndTime FLOAT, KBreakTime FLOAT, KTotalTime FLOAT, "
                       "KAllo1Time FLOAT, KAllo2Time FLOAT, KAllo3Time FLOAT, KAllo4Time FLOAT, KWages MONEY, "
                       "ShiftStr MEMO, Vacation VARCHAR(8), KSTime VARCHAR(6), KETime VARCHAR(6)"));
    // ShiftType decides the target: 1 goes to scheHope, 2 to scheSpec and 3 to schePaste. The
    // stored StartTime 3 is not kept for this wish; the line "1,1,2" gives two half hours from the
    // day start, so the expected hours are 8 to 9.
    b.row(QStringLiteral("ShiftSch"), row({{"ShiftType", 1}, {"Date", QDate(2022, 5, 1)}, {"Code", QStringLiteral("001")},
        {"Shift", QStringLiteral("希")}, {"StartTime", 3.0}, {"ShiftStr", QStringLiteral("1,1,2")}}));
    // This worked day feeds two tables: the hours and wages go to scheSpec, and the Vacation text
    // 欠勤 goes to scheCard. The type 2 row after it has neither vacation nor punch times and must
    // produce no card.
    b.row(QStringLiteral("ShiftSch"), row({{"ShiftType", 2}, {"Date", QDate(2022, 5, 1)}, {"Code", QStringLiteral("001")},
        {"Shift", QStringLiteral("A")}, {"StartTime", 8.0}, {"EndTime", 12.0}, {"TotalTime", 4.0}, {"StartTime1", 9.0},
        {"Wages", 3600}, {"Note", QStringLiteral("応援")}, {"KStartTime", 8.5}, {"KWages", 3000},
        {"ShiftStr", QStringLiteral("1,Z,,0")}, {"Vacation", QStringLiteral("欠勤")}}));
    b.row(QStringLiteral("ShiftSch"), row({{"ShiftType", 2}, {"Date", QDate(2022, 5, 2)}, {"Code", QStringLiteral("002")}}));
    // A registered day with a punch text is no time card.
    b.row(QStringLiteral("ShiftSch"), row({{"ShiftType", 3}, {"Date", QDate(2022, 5, 9)}, {"Code", QStringLiteral("001")},
        {"Shift", QStringLiteral("B")}, {"TotalTime", 6.0}, {"ShiftStr", QStringLiteral("3,,x")}, {"KSTime", QStringLiteral("0800")}}));
    db().closeDataSets();

    EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("バージョン４のデータに更新完了しました。"));
    expectCurrent();

    EXPECT_EQ(text(QStringLiteral("SELECT Version, StoreName, Starttime, SimeMonth, SimeDate, Printarea, Fixwage, InTime, "
                                  "OutTime, yondakoku, Kyukei, KRound3, ZRate, WarimasiRate, BeamEnd, Password, NikinFlg, "
                                  "Lock_01 FROM BasicInf")),
        "400|本店|8|4|2|1|False|2|3|False|1|1|1.25|1.25|4|pw|False|False");
    // Half-hour items; "5" repeats the code before it in the settings bar.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM BasicInf")), bar({{3, 4}}));
    // Only one row is expected although two rows of the 100 range were written, since the nameless
    // one is skipped.
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name FROM clsWorker")), "1|正社員");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Color1, Color2, TagNo FROM clsWorkplace ORDER BY ID")),
        "1|レジ|0|200|3/9||0|9605833|9/10||0|3395271|10/11||0|32768|11/12||0|16733695|12/13||0|10921555|13/"
        "14||0|12632256|14/15||0|8421504|15/16||0|42662|16");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name FROM clsSection ORDER BY ID")), "1|販売/2|倉庫");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name FROM clsNotes ORDER BY ID")), "1|早退/2|応援");
    // Version 2 patterns are wish lines: "1" the line, "2"-"4" the marks.
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Stime, Etime, Atime, Color1, Color2 FROM clsPattern ORDER BY ID")),
        "1|希|8|8.5|4|0|16777215/2|無|0|0|4|0|16777215");
    // The first item is the wish line, code 90, and the second a mark, code 91. Only the line
    // counts as time, hence 8 to 8.5 above, while Atime 4 counts all the filled slots.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM clsPattern WHERE ID=1")), bar({{90, 2}, {91, 2}}));
    EXPECT_EQ(text(QStringLiteral("SELECT Code, Name, Employ, SecName, AffName, WorkName, ZipCode, eMailchk FROM Employee1")),
        "001|佐藤|正社員|販売||レジ|1500001|True");
    // The converter assigns the employee's ID, so the test reads it back and places it in the
    // expected wage row instead of relying on a particular number.
    const QString id = rows(QStringLiteral("SELECT ID FROM Employee1")).value(0);
    EXPECT_EQ(text(QStringLiteral("SELECT Code, Payday, Hourpay1, Dailywag, ComExp, Adjustme, Salary, Numday, ID FROM "
                                  "Employee2 ORDER BY Code")),
        QStringLiteral("001|2022/04/16|900|7000|200|3|100000|20|%1/002|2022/04/16|950||||||").arg(id).toStdString());
    EXPECT_EQ(text(QStringLiteral("SELECT Date, Holiday, Memo1 FROM Calendar")), "2022/01/01|True|元日");

    // Wishes: the wish line's hours from the day start.
    EXPECT_EQ(text(QStringLiteral("SELECT Code, Date, Shift, StartTime, EndTime FROM scheHope")), "001|2022/05/01|希|8|9");
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM scheHope")), bar({{90, 4}, {91, 2}}));
    EXPECT_EQ(text(QStringLiteral("SELECT Date, Code, Shift, StartTime, EndTime, TotalTime, StTime1, Wages, Note, "
                                  "KStartTime, KWages FROM scheSpec ORDER BY Date")),
        "2022/05/01|001|A|8|12|4|9|3600|応援|8.5|3000/2022/05/02|002|||||||||");
    // Here an empty item leaves its two slots at 0: "1,Z,,0" becomes 1, 90, a gap and 80, each two
    // slots long. The registered day's "3,,x" below is expected to give four slots of 3 without a
    // gap, so the two tables do not read their texts alike.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM scheSpec WHERE Code='001'")), bar({{1, 2}, {90, 2}, {0, 2}, {80, 2}}));
    EXPECT_EQ(text(QStringLiteral("SELECT ShiftType, Code, Date, Shift, TotalTime FROM schePaste")), "5|001|2022/05/09|B|6");
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM schePaste")), bar({{3, 4}}));
    EXPECT_EQ(text(QStringLiteral("SELECT Date, Code, Vacation, KSTime FROM scheCard")), "2022/05/01|001|欠勤|");
}

// An error in the middle of the walk must undo what the earlier converters did. Old table contents
// and the list of table names are both compared, as a table made by the run would not show in a
// dump limited to the old tables.
TEST_F(UpgradeConversionTest, AFailingConverterPutsEveryOldTableBack)
{
    buildVersion3(0);
    // Patterns without their bars fail half way through the walk.
    db().dropTable(QStringLiteral("Pattern"));
    OldDatabaseBuilder(db()).table(QStringLiteral("Pattern"), 3, 0, QStringLiteral("ID INTEGER, Name VARCHAR(8)"));
    OldDatabaseBuilder(db()).row(QStringLiteral("Pattern"), row({{"ID", 1}}));
    db().closeDataSets();
    const QString file = folder(QStringLiteral("old/zavurad.db"));
    const QStringList oldTables = db().tableNames();
    const QStringList before = DumpDatabaseFile(file, oldTables);
    const QStringList shown = runUpgrade(2);
    // An assertion that stops the test is needed here, because the next line reads the second text
    // and the list could be shorter.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1), QStringLiteral("更新処理に失敗しました。"));
    EXPECT_EQ(DumpDifference(DumpDatabaseFile(file, oldTables), before), "");
    // All or nothing: the tables the run made went with the rest of its work.
    EXPECT_EQ(db().tableNames(), oldTables);
}

TEST_F(UpgradeConversionTest, ATableOfAnUnknownVersionIsRefusedBeforeAnyChange)
{
    buildVersion3(2);
    // One table out of all is enough to make the version check fail; the rest stay at 3.2 and
    // could be converted.
    db().setUserVersion(QStringLiteral("Note"), 1, 0);
    db().closeDataSets();
    const QString file = folder(QStringLiteral("old/zavurad.db"));
    const QStringList before = DumpDatabaseFile(file);
    EXPECT_TRUE(runUpgrade(1).join(u'/').startsWith(QStringLiteral("変換できないバージョンのテーブルがあります。")));
    EXPECT_EQ(DumpDifference(DumpDatabaseFile(file), before), "");
    // No backup file shows that the refusal comes even before the safety backup, and not after a
    // run that was started and rolled back.
    EXPECT_FALSE(QFileInfo::exists(GetProgramDataFolder() + QStringLiteral("/shift320.bkp")));
}

TEST_F(UpgradeConversionTest, ASettingsTableAloneStillConverts)
{
    buildVersion3(2);
    // Without ShiftSch there is no duplicate row to report, so one box is expected below where the
    // full data set gives two. The converters have to cope with every other old table being
    // absent, and the new tables must still all be created.
    for (const QString &t : db().tableNames())
        if (t != QLatin1String("BasicInf"))
            db().dropTable(t);
    db().closeDataSets();
    EXPECT_EQ(runUpgrade(1).join(u'/'), QStringLiteral("バージョン４のデータに更新完了しました。"));
    expectCurrent();
    EXPECT_EQ(text(QStringLiteral("SELECT StoreName FROM BasicInf")), "駅前店");
}

// Adds a test parameter to the upgrade fixture: the minor number of the version 3 layout, handed
// on to buildVersion3.
class UpgradeVersion3Test : public UpgradeConversionTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(UpgradeVersion3Test, EveryOldTableConvertsByItsColumnMap)
{
    const int minor = GetParam();
    const bool v32 = minor == 2;
    buildVersion3(minor);
    db().closeDataSets();
    watchProgress();
    // The first box reports success and the second lists the rows that could not be taken. It
    // names 2023/05/01 001, the day and person that ShiftSch holds twice; the first of the two
    // rows, shift A, is the one that is kept.
    const QStringList shown = runUpgrade(2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), QStringLiteral("バージョン４のデータに更新完了しました。"));
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("2023/05/01 001"))) << shown.at(1).toStdString();
    expectCurrent();
    // Each step's label, and the caption of each old and current table.
    for (const char *step : {"バックアップファイル作成中|", "既存テーブルの更新中|基本情報", "既存テーブルの更新中|勤務パターン",
             "既存テーブルの更新中|予定シフト", "既存テーブルの更新中|従業員台帳２", "既存テーブルの更新中|タイムカード"})
        EXPECT_TRUE(m_steps.contains(QString::fromUtf8(step))) << step << " in " << m_steps.join(u',').toStdString();

    // Settings: renamed columns, fixed values and the current defaults.
    EXPECT_EQ(text(QStringLiteral("SELECT dbName, Version, StoreNo, StoreName, UserName, Starttime, Later, StaffSort, Allo1, "
                                  "SimeMonth, SimeMode, SimeDate, Printarea, Fixwage, Hayade, KRound1, KRound2, InTime, "
                                  "OutTime, yondakoku, Kyukei, KRound3, ZRate, SRate, HoliPrem, WarimasiRate, BeamEnd, "
                                  "HoliWariFlg, Password, Lock_01, Lock_02, Lock_09, Lock_10, NikinFlg, BTimeFlg, FreeChar0, "
                                  "\"UpDate\" FROM BasicInf")),
        QStringLiteral("Zavurad|400|12|駅前店|%1|9|True|2|販売|4|0|2|3|True|2|3|4|5|6|True|%2|%3|1.5|0.3|True|1.3|7|"
                       "False|pw|True||True|False|True|False|-|2024/05/20")
            .arg(GetLoginUserName(), v32 ? QStringLiteral("2") : QStringLiteral("1"), v32 ? QStringLiteral("3") : QStringLiteral("1"))
            .toStdString());
    // Quarter-hour items in 3.2 (Flg15 set), half hours in 3.0.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM BasicInf")),
        v32 ? bar({{1, 1}, {2, 2}}) : bar({{1, 2}, {2, 4}}));

    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name FROM clsWorker ORDER BY ID")), "1|正社員/2|パート");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Color1 FROM clsSection ORDER BY ID")), "2|販売|255");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Color2 FROM clsBelong")), "1|A班|100");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Color1, Color2, TagNo FROM clsWorkplace ORDER BY ID")),
        "1|レジ|0|200|3/9||0|9605833|9/10||0|3395271|10/11||0|32768|11/12||0|16733695|12/13||0|10921555|13/"
        "14||0|12632256|14/15||0|8421504|15/16||0|42662|16");
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Color1 FROM clsNotes")), "4|遅番|300");

    // Patterns: the bar, its times from the converted day start (9), and the
    // colours: 3.2 here has Reversal set, so the old colour is the background.
    EXPECT_EQ(text(QStringLiteral("SELECT ID, Name, Note, Stime, Etime, Atime, Color1, Color2 FROM clsPattern ORDER BY ID")),
        v32 ? "1|A|早番|9|10|4|0|255/2|休||0|0|2|0|7" : "1|A|早番|9|11|8|255|12345/2|休||0|0|4|7|12345");
    // The same old text fills twice as many slots for 3.0, because its items are half hours. The
    // colours above differ for another reason: Reversal is set only in the 3.2 data, so 255
    // becomes Color2 there, while 3.0 keeps it as Color1 and takes ShBackColor 12345 as Color2.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM clsPattern WHERE ID=1")),
        v32 ? bar({{1, 2}, {80, 1}, {90, 1}}) : bar({{1, 4}, {80, 2}, {90, 2}}));

    EXPECT_EQ(text(QStringLiteral("SELECT Code, Name, Furigana, Birthday, SecName, AffName, WorkName, Employ, ZipCode, "
                                  "RetiCls, Tel, Note, eMailchk FROM Employee1")),
        "001|山田 太郎|ヤマダ|1980/01/02|販売|A班|レジ|パート|1000001|在職|03-1|メモ|True");
    // The ID links Employee2 to Employee1. With no employee row, value(0) is an empty string and
    // toInt gives 0, so the check below fails instead of comparing wages with a meaningless ID.
    const int employeeId = rows(QStringLiteral("SELECT ID FROM Employee1")).value(0).toInt();
    EXPECT_GT(employeeId, 0);
    // Wages: 3.0 pairs the base and holiday rows of pay group 13; the pay
    // day opens the period of April 2023 closing on the 15th.
    EXPECT_EQ(text(QStringLiteral("SELECT Code, Payday, Hourpay1, Hourpay11, HolidFlg, Memo, ID FROM Employee2")),
        (v32 ? QStringLiteral("001|2023/04/16|1000|1250|True|昇給|%1") : QStringLiteral("001|2023/04/16|1000|1250|||%1"))
            .arg(employeeId)
            .toStdString());
    // These columns are filled only in the 3.0 data. The pairs show that each base value and its
    // holiday value went to the right half of the row.
    if (!v32) {
        EXPECT_EQ(text(QStringLiteral("SELECT Dailywag, Dailywag2, ComExp, ComExp2, Adjustme, Adjustme2, ExpPass FROM Employee2")),
            "8000|9000|300|400|5|6|9000");
    }

    EXPECT_EQ(text(QStringLiteral("SELECT Date, Holiday, SDate1, EDate1, Memo1 FROM Calendar")),
        "2023/05/03|True|2023/05/03|2023/05/03|憲法記念日");
    // Wishes: "x" repeats the code before it, across rows too.
    EXPECT_EQ(text(QStringLiteral("SELECT Code, Date, Shift, StartTime, EndTime, BreakTime, TotalTime FROM scheHope ORDER BY Date")),
        "001|2023/05/01|A|9|17|1|7/001|2023/05/02|||||");
    // The row's text is "x,1", so its first item has to come from the row before, which ended on
    // 2. A converter that starts afresh for each row would fail here.
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM scheHope WHERE Date='2023-05-02'")),
        v32 ? bar({{2, 1}, {1, 1}}) : bar({{2, 2}, {1, 2}}));
    EXPECT_EQ(text(QStringLiteral("SELECT ShiftType, Code, Date, Shift FROM schePaste")), "5|001|2023/05/01|A");
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM schePaste")), v32 ? bar({{1, 2}}) : bar({{1, 4}}));

    // The second day had a total of 0, so its start times 10 and 11 are not carried over and its
    // Vacation is 0. The duplicate row with shift B must be missing too, which leaves exactly two
    // rows.
    EXPECT_EQ(text(QStringLiteral("SELECT Date, Shift, StartTime, EndTime, TotalTime, StTime1, Wages, Note, KStartTime, "
                                  "KTotalTime, KWages, G1, Vacation, KBreak1 FROM scheSpec ORDER BY Date")),
        (v32 ? "2023/05/01|A|9|18|8|12|8000|応援|9.5|7.5|7500|1|1|0.5/2023/05/02||||||||||||0|"
             : "2023/05/01|A|9|18|8|12|8000|応援|9.5|7.5|7500|1|1|/2023/05/02||||||||||||0|"));
    EXPECT_EQ(bytes(QStringLiteral("SELECT worksch FROM scheSpec WHERE Date='2023-05-01'")),
        v32 ? bar({{1, 2}, {80, 1}, {90, 1}}) : bar({{1, 4}, {80, 2}, {90, 2}}));
    // Only the day with a vacation text and a punch time gets a card. KTime0 exists in 3.2 alone,
    // so it is empty for 3.0.
    EXPECT_EQ(text(QStringLiteral("SELECT Date, Code, Vacation, KSTime, KTime0 FROM scheCard")),
        v32 ? "2023/05/01|001|有給|0930|1200" : "2023/05/01|001|有給|0930|");
}

INSTANTIATE_TEST_SUITE_P(Minor, UpgradeVersion3Test, ::testing::Values(0, 2));

// Upgrades run by a child process that is killed part way, and the records
// such runs leave behind.
class UpgradeInterruptionTest : public UpgradeConversionTest
{
protected:
    QString backupFile() const { return GetProgramDataFolder() + QStringLiteral("/shift320.bkp"); }
    // The record lies next to the backup, and its presence marks a run that has not ended. The
    // tests check this path to see whether a run was cleaned up or is still waiting to be looked
    // after.
    QString recordFile() const { return backupFile() + QStringLiteral(".running"); }
    QString dbFile(const QString &name) const { return folder(name) + QStringLiteral("/zavurad.db"); }

    // A "320" database in a folder of its own, closed; its dump.
    QStringList buildIn(const QString &name)
    {
        EXPECT_TRUE(connectTo(folder(name)));
        buildVersion3(2);
        // Closed before the dump and before a child is started, so the parent does not hold the
        // database open while the child works on it.
        db().close();
        return DumpDatabaseFile(dbFile(name));
    }
    std::unique_ptr<TestChild> startChild(const QString &mode, const QString &name)
    {
        // The child runs just the ChildSide test and gets its mode, its database folder and its
        // data home as values. The data home is the parent's own, so that the backup and the
        // record end up where the parent looks for them.
        return std::make_unique<TestChild>(QStringLiteral("UpgradeInterruptionTest.ChildSide"),
            QHash<QString, QString> {{QStringLiteral("MODE"), mode}, {QStringLiteral("FOLDER"), folder(name)},
                {QStringLiteral("HOME"), m_home.filePath(QStringLiteral("share"))}});
    }
    // What the look for runs that did not end tells the operator (at most
    // one box).
    QStringList recover()
    {
        m_responder->clear();
        m_responder->answer(Dialogs::mrOk);
        RecoverInterruptedUpgrade();
        const QStringList shown = m_responder->shownTexts();
        // One answer was queued, so either no box was shown and it is still there, or one box used
        // it up. Two boxes would make the right side negative and fail. The clear after it keeps
        // an unused answer from reaching a later box.
        EXPECT_EQ(m_responder->pendingAnswers(), 1 - shown.size());
        m_responder->clear();
        return shown;
    }
};

const QString unchangedText = QStringLiteral("前回の更新処理は途中で中断されたため、取り消されました。\n"
                                             "データは更新前のままです。");
const QString finishedText = QStringLiteral("前回の更新処理は中断されましたが、データの更新は完了しています。");
const QString putBackText
    = QStringLiteral("前回の更新処理は途中で中断されたため、更新前のバックアップからデータを元に戻しました。");

// The child's side: "upgrade" runs the upgrade of the folder and names each
// step it reaches ("step 1", ...); "journal" makes the safety backup and the
// record of a run, as the upgrade does before its first change, and waits
// to be killed.
TEST_F(UpgradeInterruptionTest, ChildSide)
{
    // An ordinary test run also meets this test; without the skip it would act on values that only
    // a parent sets.
    if (!TestChild::isChild())
        GTEST_SKIP() << "the child's side of the other tests";
    qputenv("XDG_DATA_HOME", TestChild::value("HOME").toUtf8());
    ASSERT_TRUE(connectTo(TestChild::value("FOLDER")));
    if (TestChild::value("MODE") == QLatin1String("upgrade")) {
        watchProgress();
        int said = 0;
        // Qt calls slots in the order they were connected, so watchProgress's slot has already
        // added the new step to m_steps when this one runs. The counter makes each step be said
        // once, however often the gauge moves with the same labels.
        QObject::connect(fmProgBar->Gauge1, &QProgressBar::valueChanged, [&] {
            while (said < m_steps.size())
                TestChild::say(QStringLiteral("step %1").arg(++said).toLatin1().constData());
        });
        TestChild::say("ready");
        // One more answer than the two boxes that a full conversion of this data set shows.
        for (int i = 0; i < 3; ++i)
            m_responder->answer(Dialogs::mrOk);
        TfmdbUpdate dialog;
        dialog.OKBtnClick();
        TestChild::say("done");
        return;
    }
    db().closeDataSets();
    // The backup is written before the record, so a record found later refers to a backup that is
    // already there. The journal object then stays alive while the child waits, so the parent
    // first sees the record of a living run.
    db().backup(backupFile(), QStringLiteral("Zavurad320"), db().tableNames(), 0);
    UpgradeJournal journal;
    journal.begin(backupFile(), db());
    TestChild::readyToBeKilled();
}

// The whole upgrade is run once to learn its number of steps and its result. After that, fresh
// copies of the same database are upgraded and killed at steps spread over the run, and each must
// end as exactly one of the two known dumps, never as a mixture.
TEST_F(UpgradeInterruptionTest, AnUpgradeKilledAtAnyStepLeavesTheOldDatabaseOrTheConvertedOne)
{
    // Once to its end: what the converted database holds, in how many steps.
    const QStringList before = buildIn(QStringLiteral("whole"));
    int steps = 0;
    {
        auto child = startChild(QStringLiteral("upgrade"), QStringLiteral("whole"));
        ASSERT_TRUE(child->waitFor("done\n")) << child->output();
        // Counts the reported steps by looking for the next number in the output already received,
        // without waiting. The line end in the pattern matters: without it "step 1" would also be
        // found in "step 10".
        for (; child->waitFor(QStringLiteral("step %1\n").arg(steps + 1).toLatin1(), 0); ++steps) { }
        ASSERT_TRUE(child->finished()) << child->output();
    }
    ASSERT_GT(steps, 30);
    const QStringList converted = DumpDatabaseFile(dbFile(QStringLiteral("whole")));
    ASSERT_NE(converted, before);
    EXPECT_FALSE(QFileInfo::exists(recordFile()));

    // Killed from the safety backup to the last table, at varied moments.
    constexpr int rounds = 12;
    // Counts the rounds that ended with the old data. At least one is demanded at the end, since a
    // test in which every upgrade had finished would say nothing about undoing one.
    int rolledBack = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("round%1").arg(round);
        SCOPED_TRACE(name.toStdString());
        // Every round must start from data equal to the first build, or a comparison with the
        // before and converted dumps would mean nothing.
        ASSERT_EQ(buildIn(name), before);
        auto child = startChild(QStringLiteral("upgrade"), name);
        // Spreads the kills evenly: with 36 steps, rounds 0, 1 and 11 wait for steps 1, 4 and 34.
        // The last round thus still falls before the end of the run.
        ASSERT_TRUE(child->waitFor(QStringLiteral("step %1\n").arg(1 + round * steps / rounds).toLatin1()))
            << child->output();
        // Waits 0, 700, 1400 or 2100 microseconds in turn, so that the kills do not all land right
        // at a step's report but also in the work after it.
        QThread::usleep(round % 4 * 700);
        child->kill();

        ASSERT_TRUE(connectTo(folder(name)));
        const QStringList shown = recover();
        const QStringList after = DumpDatabaseFile(dbFile(name));
        // The data decides which message is right. No message is accepted in both cases, because a
        // kill can come before the record is written or after it has been removed.
        if (after == before) {
            ++rolledBack;
            EXPECT_TRUE(shown.isEmpty() || shown == QStringList {unchangedText}) << shown.join(u'/').toStdString();
        } else {
            EXPECT_EQ(DumpDifference(after, converted), "");
            EXPECT_TRUE(shown.isEmpty() || shown == QStringList {finishedText}) << shown.join(u'/').toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(recordFile()));
        db().close();
    }
    // (Most kills land inside the conversion.)
    EXPECT_GT(rolledBack, 0);
}

// Here the state after the kill is set by hand instead of by timing: the child only makes the
// backup and the record, and the parent then changes the tables as a dead run might have left
// them. This reaches each of the three outcomes every time.
TEST_F(UpgradeInterruptionTest, ARunThatDiedIsFoundAndItsDatabaseReportedOrPutBack)
{
    const struct
    {
        const char *name;
        std::function<void(DbDatabase &)> leave; // what the dead run left
        QString text;
        // Tells which check follows the recovery: the dump must equal the one from before, or
        // every table must be current. The next field tells whether the backup file is still there
        // afterwards; only the unchanged case expects it to be removed.
        bool asBefore;
        bool backupStays;
    } cases[] = {
        {"unchanged", [](DbDatabase &) {}, unchangedText, true, false},
        {"finished",
            [](DbDatabase &db) {
                // An assertion in a lambda leaves only the lambda, not the test, so the checks
                // after it still run. Together these steps give the table set and versions of a
                // finished upgrade without converting any data.
                ASSERT_TRUE(CreateMissingTables());
                for (const QString &t : db.tableNames())
                    if (!CurrentTableNames.contains(t))
                        db.dropTable(t);
                for (const QString &t : CurrentTableNames)
                    db.setUserVersion(t, 4, 1);
            },
            finishedText, false, true},
        {"mixed",
            [](DbDatabase &db) {
                // One old table gone, one stamped 4.1 and one new table present: neither the old
                // state nor the finished one, so the backup is the only way back to whole data.
                db.dropTable(QStringLiteral("Pattern"));
                db.setUserVersion(QStringLiteral("BasicInf"), 4, 1);
                OldDatabaseBuilder(db).current(QStringLiteral("scheSpec"), 4, 1);
            },
            putBackText, true, true},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        const QStringList before = buildIn(name);
        auto child = startChild(QStringLiteral("journal"), name);
        ASSERT_TRUE(child->ready()) << child->output();
        ASSERT_TRUE(QFileInfo::exists(recordFile()));
        // A living run's record is left alone, and so is another database's.
        ASSERT_TRUE(connectTo(folder(name)));
        // The child is still waiting at this point, so its record belongs to a run that has not
        // died and no box may appear. The tables are changed only after this check, and the child
        // is killed after that.
        EXPECT_EQ(recover(), QStringList());
        c.leave(db());
        child->kill();
        // With another database connected, the dead run's record must be neither reported nor
        // removed, or the operator would never hear of it when the right database is opened again.
        ASSERT_TRUE(connectTo(folder(QStringLiteral("other"))));
        EXPECT_EQ(recover(), QStringList());
        EXPECT_TRUE(QFileInfo::exists(recordFile()));

        ASSERT_TRUE(connectTo(folder(name)));
        EXPECT_EQ(recover(), QStringList {c.text});
        EXPECT_FALSE(QFileInfo::exists(recordFile()));
        EXPECT_EQ(QFileInfo::exists(backupFile()), c.backupStays);
        // The dump below reads the database file directly, so the data sets are closed first.
        db().closeDataSets();
        if (c.asBefore)
            EXPECT_EQ(DumpDifference(DumpDatabaseFile(dbFile(name)), before), "");
        else
            EXPECT_TRUE(AllTablesCurrent());
        // The record went with the first recovery, so a second look finds nothing and shows no
        // box.
        EXPECT_EQ(recover(), QStringList()); // once
        db().close();
    }
}

} // namespace
