#pragma once

#include "core/DatabaseChecks.h"
#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "core/Globals.h"
#include "core/ShellHooks.h"
#include "platform/Clock.h"
#include "platform/db/DbTable.h"
#include "support/DataFixture.h"
#include "support/OtherPc.h"
#include "support/RawSql.h"

#include <QDateTime>

#include <memory>

// A real shop database in a temporary folder, opened by the data module as
// the first PC, plus a second session on the same folder that stands for
// another PC (another lock owner).
class ShopFixture : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
        CurrentBasicInf = TBasicInf();
        ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
        ASSERT_TRUE(CreateMissingTables());
        for (DbTable *t : dm1->sharedTables())
            t->open();

        m_otherSession = std::make_unique<DbSession>(QStringLiteral("otherpc"));
        m_otherSession->setLockRetryCount(1);
        m_otherSession->setLockWaitTime(10);
        m_otherSession->addPassword(QString::fromLatin1(TablePassword1));
        m_otherSession->addPassword(QString::fromLatin1(TablePassword2));
        m_otherDb = std::make_unique<DbDatabase>(m_otherSession.get(), QStringLiteral("zavurad"));
        ServerDb::setDirectory(*m_otherDb, folder(QStringLiteral("shop")));
        m_otherDb->open();
        m_otherLocks = std::make_unique<DbTable>(m_otherDb.get(), QStringLiteral("Tablelist"));
        m_otherLocks->open();
        NoteEveryLockBaseline(*m_otherLocks);
    }

    void TearDown() override
    {
        ShellHooks::applyEditState = nullptr;
        ShellHooks::progressWindow = {};
        m_otherLocks.reset();
        m_otherDb.reset();
        m_otherSession.reset();
        Clock::reset();
        CurrentBasicInf = TBasicInf();
        DataFixture::TearDown();
    }

    void addEmployee(const QString &code, const QString &name, const QString &section, const QString &belong,
        const QString &work, const QString &status = QStringLiteral("在職"), const QString &employ = QString())
    {
        DbQuery q(&db());
        q.add(QStringLiteral("INSERT INTO Employee1 (Code, Name, SecName, AffName, WorkName, RetiCls, Employ)"));
        q.add(QStringLiteral("VALUES (:Code, :Name, :SecName, :AffName, :WorkName, :RetiCls, :Employ)"));
        q.paramByName(QStringLiteral("Code")).setValue(code);
        q.paramByName(QStringLiteral("Name")).setValue(name);
        q.paramByName(QStringLiteral("SecName")).setValue(section);
        q.paramByName(QStringLiteral("AffName")).setValue(belong);
        q.paramByName(QStringLiteral("WorkName")).setValue(work);
        q.paramByName(QStringLiteral("RetiCls")).setValue(status);
        q.paramByName(QStringLiteral("Employ")).setValue(employ);
        q.execSql();
    }

    // 基本情報 with every slot of time class 1 and the day starting at 8:00,
    // loaded into CurrentBasicInf.
    void useFirstClassSlotsFrom8()
    {
        DbTable &basic = *dm1->tbBasicInf;
        basic.first();
        basic.edit();
        basic.fieldByName(QStringLiteral("worksch"))->setAsBytes(QByteArray(120, '\1'));
        basic.fieldByName(QStringLiteral("Starttime"))->setAsInteger(8);
        basic.post();
        ASSERT_TRUE(LoadBasicInf(CurrentBasicInf));
    }

    void addWage(const QString &code, const QDate &payday, double hourpay1, double comExp = 0)
    {
        DbQuery q(&db());
        q.add(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, ComExp) VALUES (:C, :P, :H, :T)"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.paramByName(QStringLiteral("P")).setValue(payday);
        q.paramByName(QStringLiteral("H")).setValue(hourpay1);
        q.paramByName(QStringLiteral("T")).setValue(comExp);
        q.execSql();
    }

    // Runs SQL with positional values.
    void execWith(const QString &sql, const QVariantList &values)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.execSql();
    }

    QVariant scalarWith(const QString &sql, const QVariantList &values)
    {
        DbQuery q(&db());
        q.setSqlText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.params(i).setValue(values.at(i));
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0)->value();
    }

    void rawSql(const QString &sql)
    {
        if (ServerDb::active())
            ServerDb::runRawSql(folder(QStringLiteral("shop")), sql);
        else
            RunRawSql(folder(QStringLiteral("shop/zavurad.db")), sql);
    }

    // Whether the other PC's next lock of a table, taken as its screens take
    // it through its lock table (m_otherLocks, as last read), meets a save
    // made since: the changed row is told, and no lock is taken.
    bool otherMeetsASave(const QString &table)
    {
        bool changed = false;
        TEditLockReactions met;
        met.onChanged = [&changed] { changed = true; };
        const bool locked = TakeEditLock(*m_otherLocks, table, met);
        if (locked)
            CancelEditLock(*m_otherLocks);
        return changed && !locked;
    }

    // Whether the other PC could take the edit lock of a table now.
    bool otherCanLock(const QString &table)
    {
        DbTable other(m_otherDb.get(), QStringLiteral("Tablelist"));
        other.open();
        if (!other.locate(QStringLiteral("TableName"), table))
            return false;
        try {
            other.edit();
            other.cancel();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    std::unique_ptr<DbSession> m_otherSession;
    std::unique_ptr<DbDatabase> m_otherDb;
    std::unique_ptr<DbTable> m_otherLocks;
};
