// Several processes opening one new database folder at once: each makes the
// tables that are still missing; a table another process is making at that
// moment is found made, and its default rows are written once.
#include "support/DataFixture.h"
#include "support/TestChild.h"

#include "core/DbSchema.h"
#include "platform/db/DbField.h"

#include <QThread>

#include <memory>
#include <string>
#include <vector>

namespace {

class NewFolderTest : public DataFixture
{
protected:
    std::unique_ptr<TestChild> startChild(const QString &mode, const QString &name)
    {
        return std::make_unique<TestChild>(QStringLiteral("NewFolderTest.ChildSide"),
            QHash<QString, QString> {{QStringLiteral("MODE"), mode}, {QStringLiteral("FOLDER"), folder(name)}});
    }

    // Every table with its number of rows.
    std::string rowCounts()
    {
        QStringList out;
        for (const QString &t : db().tableNames())
            out << t + QLatin1Char('=') + scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toString();
        return out.join(QLatin1Char(' ')).toStdString();
    }

    // What a process that makes the folder alone leaves in it.
    std::string madeAlone()
    {
        EXPECT_TRUE(connectTo(folder(QStringLiteral("alone"))));
        EXPECT_TRUE(CreateMissingTables());
        const std::string counts = rowCounts();
        db().close();
        return counts;
    }
};

// The child's side. "open": on the line "go" connects to the folder and
// makes the missing tables, then says "made" or what it was shown. "hold":
// makes every table in one transaction, says "ready" and commits a moment
// later, while the other process waits for the write lock.
TEST_F(NewFolderTest, ChildSide)
{
    if (!TestChild::isChild())
        GTEST_SKIP() << "the child's side of the other tests";
    const QString folder = TestChild::value("FOLDER");
    if (TestChild::value("MODE") == QLatin1String("open")) {
        TestChild::say("ready");
        if (TestChild::listen() != "go")
            return;
        m_responder->answer(Dialogs::mrOk);
        const bool made = connectTo(folder) && CreateMissingTables();
        TestChild::say(made ? "made" : ("failed: " + m_responder->shownTexts().join(u'/')).toUtf8().constData());
        m_responder->clear();
        return;
    }
    ASSERT_TRUE(connectTo(folder));
    db().startTransaction();
    ASSERT_TRUE(CreateMissingTables());
    TestChild::say("ready");
    QThread::msleep(300);
    db().commit();
}

TEST_F(NewFolderTest, ATableAnotherProcessIsMakingIsFoundMadeWithItsRowsOnce)
{
    const std::string alone = madeAlone();
    auto child = startChild(QStringLiteral("hold"), QStringLiteral("shop"));
    ASSERT_TRUE(child->ready()) << child->output();
    // The child's tables are not committed yet: this process finds them
    // missing and waits for the write lock to make them.
    ASSERT_TRUE(connectTo(folder(QStringLiteral("shop"))));
    EXPECT_TRUE(CreateMissingTables());
    EXPECT_TRUE(m_responder->shownTexts().isEmpty()) << m_responder->shownTexts().join(u'/').toStdString();
    EXPECT_TRUE(child->finished()) << child->output();
    EXPECT_EQ(rowCounts(), alone);
}

TEST_F(NewFolderTest, EightProcessesOpeningOneNewFolderAtOnceAllSucceed)
{
    const std::string alone = madeAlone();
    for (int round = 0; round < 3; ++round) {
        const QString name = QStringLiteral("shop%1").arg(round);
        SCOPED_TRACE(name.toStdString());
        std::vector<std::unique_ptr<TestChild>> children;
        for (int i = 0; i < 8; ++i)
            children.push_back(startChild(QStringLiteral("open"), name));
        for (auto &child : children)
            ASSERT_TRUE(child->ready()) << child->output();
        for (auto &child : children)
            child->tell("go");
        for (auto &child : children) {
            EXPECT_TRUE(child->waitFor("made\n")) << child->output();
            EXPECT_TRUE(child->finished()) << child->output();
        }
        ASSERT_TRUE(connectTo(folder(name)));
        EXPECT_EQ(rowCounts(), alone);
        db().close();
    }
}

} // namespace
