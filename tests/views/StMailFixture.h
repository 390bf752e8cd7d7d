/*
 * Lets tests drive the mail screen from database rows to finished mail bodies. SetUp() has to pass
 * first, since screen is null until then. A test adds rows with addRecipient() and addPlanned(),
 * runs the screen's own action through build() and compares what rows() reads back. The rows must
 * be in the tables before build(), because the bodies are made from them at that moment.
 */
#pragma once

#include "controls/DBGridEx.h"
#include "controls/GradLabel.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "shell/HostedScreens.h"
#include "shell/ShellFixture.h"
#include "shell/uAMain.h"
#include "views/ViewScreens.h"
#include "views/uStMail.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

// The program started on an empty shop with the mail screen open; the tests
// write employees and planned rows directly. "Today" is 2024-05-20.
class StMailFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Fixed before start(), so the program comes up with the test's date and not the real one.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
        const QString shop = folder(QStringLiteral("shop"));
        buildDatabase(shop);
        // The settings must name the new database before the program starts on them.
        writeSettings([&](TMemIniFile &ini) {
            ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), shop);
            ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
        });
        start();
        fmAMain->resize(1000, 700);
        action("eShiftMail")->trigger();
        // The cast gives null for a missing form and for one of another type, so the ASSERT below
        // covers both.
        screen = dynamic_cast<TfmStMail *>(fmStMail);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(fmAMain->CurrentForm(), screen);
        ASSERT_TRUE(screen->isVisible());
    }

    void TearDown() override
    {
        // The base teardown still runs under the fixed clock; real time returns only afterwards.
        ShellFixture::TearDown();
        Clock::reset();
    }

    DbDatabase &db() { return *dm1->dbDatabase1; }

    void execWith(const QString &sql, const QVariantList &values = {})
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        // Placeholders are filled by position, the first value going to the first question mark.
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.execSql();
    }

    QVariant scalar(const QString &sql)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        q.open();
        // No row gives an invalid QVariant, whose toInt() is 0, so a numeric check cannot tell it
        // from a stored 0.
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    // An employee who wants mail (or not) at the given address.
    void addRecipient(const QString &code, const QString &name, const QString &mail, bool wants = true,
        const QString &status = QStringLiteral("在職"))
    {
        execWith(QStringLiteral("INSERT INTO Employee1 (Code, Name, RetiCls, eMail, eMailchk) VALUES (?, ?, ?, ?, ?)"),
            {code, name, status, mail, wants});
    }

    // A planned row; times NaN stand for NULL.
    void addPlanned(const QString &code, const QDate &date, const QString &shift, double start, double end,
        double total, double st1 = qQNaN(), double ed1 = qQNaN(), double st2 = qQNaN(), double ed2 = qQNaN())
    {
        // A total of 0 is stored as a real 0; only NaN becomes an invalid QVariant.
        auto v = [](double x) { return qIsNaN(x) ? QVariant() : QVariant(x); };
        // The SQL takes the date before the code, the reverse of the arguments, and the value list
        // must follow the SQL.
        execWith(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, TotalTime, StTime1, "
                                "EdTime1, StTime2, EdTime2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {date, code, shift, v(start), v(end), v(total), v(st1), v(ed1), v(st2), v(ed2)});
    }

    // "送信メール作成" over the range with the two check boxes.
    void build(const QDate &from, const QDate &to, bool withShift = true, bool withTimes = true)
    {
        // Sets all four inputs afresh, so a test can call this repeatedly. A reversed range opens
        // a message box: prepare the answer first.
        screen->tpSDate->setDate(from);
        screen->tpEDate->setDate(to);
        screen->CheckBox2->setChecked(withShift);
        screen->CheckBox3->setChecked(withTimes);
        screen->eMailmaking->trigger();
    }

    // Holds copies of the fields, so a list taken earlier stays usable after another build.
    struct MailRow
    {
        int id = 0;
        bool ck = false;
        QString code, name, mail, body, kekka;
        QVariant result;
    };

    // The rows of Membody as the screen's dataset holds them.
    QList<MailRow> rows()
    {
        QList<MailRow> list;
        DbQuery &b = *screen->tbbody;
        if (!b.isActive())
            return list;
        // The loop moves the cursor of the dataset the screen itself uses, so the position is
        // noted here and put back at the end.
        const int keep = b.recNo();
        for (b.first(); !b.eof(); b.next()) {
            MailRow r;
            r.id = b.fieldByName(QStringLiteral("id"))->asInteger();
            r.ck = b.fieldByName(QStringLiteral("ck"))->asBoolean();
            r.code = b.fieldByName(QStringLiteral("code"))->asString();
            r.name = b.fieldByName(QStringLiteral("name"))->asString();
            r.mail = b.fieldByName(QStringLiteral("Mail"))->asString();
            r.body = b.fieldByName(QStringLiteral("body"))->asString();
            r.kekka = b.fieldByName(QStringLiteral("kekka"))->asString();
            r.result = b.fieldByName(QStringLiteral("Result"))->value();
            list.append(r);
        }
        if (keep > 0)
            b.setRecNo(keep);
        return list;
    }

    // An empty memo gives a list with one empty string, because split() keeps empty parts.
    QStringList reportLines() const { return screen->Memo1->toPlainText().split(QLatin1Char('\n')); }

    // Whether the in-memory table exists.
    bool membodyExists()
    {
        return dm1->dbDatabase1->tableExists(QStringLiteral("\\MEMORY\\Membody"));
    }

    // Points to the form the program opened; the fixture does not delete it.
    TfmStMail *screen = nullptr;
};
