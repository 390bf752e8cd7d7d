// A remote session logging in to a real PostgreSQL server: the connection
// errors the program tells apart, the login asked only when needed, and the
// list of databases the connection dialog offers.
#include "platform/Exceptions.h"
#include "platform/db/DbPgConnection.h"
#include "platform/db/DbSession.h"
#include "support/EngineTestSupport.h"
#include "support/ServerDb.h"

#include <QDateTime>

#include <gtest/gtest.h>

// SetUp only prepares the settings; the session stays closed, so each test picks its own moment
// and login for open(). Each test that runs gets a database of its own from ServerDb.
class RemoteSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp at once and the test body is not run, so no test works with the
        // still empty m_info and m_database.
        if (const QString why = ServerDb::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << "runs against a database server only: " << why.toStdString();
        m_info = ServerDb::connInfo();
        m_database = ServerDb::createDatabase();
        m_session.setSessionType(DbSession::SessionType::Remote);
        m_session.setRemoteSettings(ServerDb::settingsFor(m_info, m_database));
    }

    // Changes the session's settings before it opens.
    template <typename Change>
    void changeSettings(Change change)
    {
        // The settings are read, changed and set back whole, so changes add up within a test: a
        // field the lambda leaves alone keeps what the session held before.
        DbRemoteSettings r = m_session.remoteSettings();
        change(r);
        m_session.setRemoteSettings(r);
    }

    ServerDb::ConnInfo m_info;
    QString m_database;
    DbSession m_session {QStringLiteral("remote")};
};

TEST_F(RemoteSessionTest, OpensAndTellsTheServersTime)
{
    m_session.open();
    EXPECT_TRUE(m_session.isActive());
    const QDateTime server = m_session.currentDateTime();
    // secsTo is signed and the server's clock may run ahead or behind, hence the absolute value; a
    // difference of less than a minute is accepted.
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 60);
    m_session.close();
    EXPECT_FALSE(m_session.isActive());
}

TEST_F(RemoteSessionTest, ServerThatDoesNotAnswerIs11280NamingIt)
{
    changeSettings([](DbRemoteSettings &r) {
        // With the host empty only the address is left to name the server, and that is what
        // serverName() has to return below.
        r.host.clear();
        r.address = QStringLiteral("127.0.0.1");
        r.port = 1; // nothing listens there
    });
    // The catch needs the exception itself, for its server name as well as its code, so
    // errorCodeOf is not enough here. Without a throw, FAIL() ends the test.
    try {
        m_session.open();
        FAIL() << "opened";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.errorCode(), EngineErrors::ConnectFailed);
        EXPECT_EQ(e.serverName(), QStringLiteral("127.0.0.1"));
    }
    EXPECT_FALSE(m_session.isActive());
}

TEST_F(RemoteSessionTest, UnknownDatabaseIsNamedAndOneWithoutConnectRightIs12036)
{
    // Host and login stay as SetUp made them, so the missing database is the one reason left for
    // the failure.
    changeSettings([](DbRemoteSettings &r) { r.database = QStringLiteral("no_such_database"); });
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::DatabaseNotFound);

    // A user of the server who may not connect to one database.
    const QString closed = ServerDb::createDatabase(QStringLiteral("closed"));
    // Roles belong to the whole PostgreSQL server, not to one database; the process id keeps test
    // runs at the same time from sharing one.
    const QString user = QStringLiteral("clerk_%1").arg(QCoreApplication::applicationPid());
    ServerDb::detail::adminExec(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD 'pw1'").arg(user));
    // PostgreSQL lets PUBLIC connect to a new database by default, so without this REVOKE the new
    // role would get in.
    ServerDb::detail::adminExec(QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM PUBLIC").arg(closed));
    changeSettings([&](DbRemoteSettings &r) {
        r.database = closed;
        r.user = user;
        r.password = QStringLiteral("pw1");
    });
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::AuthFailed);
    // The settings still name the closed database, which refuses this user, yet the list has to
    // come and leave that one out.
    const QStringList offered = m_session.remoteDatabaseNames();
    EXPECT_FALSE(offered.contains(closed));
    EXPECT_TRUE(offered.contains(m_database));
    // Dropping a database does not remove a role, so the test does it here. A failed EXPECT above
    // does not keep this line from being reached.
    ServerDb::detail::adminExec(QStringLiteral("DROP ROLE %1").arg(user));
}

TEST_F(RemoteSessionTest, LoginIsAskedOnlyWhenMissingOrRefused)
{
    int asked = 0;
    QString answerUser = m_info.user;
    QString answerPassword = m_info.password;
    bool cancel = false;
    // The lambda holds the variables by reference, so the steps below change its answers by
    // assignment, without setting a new handler. It counts before it looks at cancel, so a
    // cancelled question counts too.
    m_session.setRemoteLoginHandler([&](QString &user, QString &password) {
        ++asked;
        if (cancel)
            return false;
        user = answerUser;
        password = answerPassword;
        return true;
    });

    // A login that works is not asked.
    m_session.open();
    EXPECT_EQ(asked, 0);
    m_session.close();

    // A wrong password: asked, and the answer connects.
    changeSettings([](DbRemoteSettings &r) { r.password = QStringLiteral("wrong"); });
    m_session.open();
    EXPECT_EQ(asked, 1);
    m_session.close();

    // No user at all: asked first.
    changeSettings([](DbRemoteSettings &r) {
        r.user.clear();
        r.password.clear();
    });
    asked = 0;
    m_session.open();
    EXPECT_EQ(asked, 1);
    m_session.close();

    // Cancelled: 11287, and the next try asks again.
    changeSettings([](DbRemoteSettings &r) { r.password = QStringLiteral("wrong"); });
    asked = 0;
    cancel = true;
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::LoginFailed);
    EXPECT_EQ(asked, 1);
    // The count is not reset between the two tries: going from 1 to 2 shows that the cancel was
    // not remembered.
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::LoginFailed);
    EXPECT_EQ(asked, 2);

    // Refused again and again: given up with 11287 instead of asking forever.
    cancel = false;
    answerPassword = QStringLiteral("still wrong");
    asked = 0;
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::LoginFailed);
    // The exact number of questions is left open; one to three pass.
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 3);
    EXPECT_FALSE(m_session.isActive());
}

TEST_F(RemoteSessionTest, RefusedLoginWithoutAHandlerIs11287)
{
    changeSettings([](DbRemoteSettings &r) { r.password = QStringLiteral("wrong"); });
    EXPECT_EQ(errorCodeOf([&] { m_session.open(); }), EngineErrors::LoginFailed);
    // Listing the databases has to log in as well, so it fails with the same code as open().
    EXPECT_EQ(errorCodeOf([&] { m_session.remoteDatabaseNames(); }), EngineErrors::LoginFailed);
}

TEST_F(RemoteSessionTest, ListsTheDatabasesSortedWithoutTheServersOwn)
{
    // open() is not called first: the list needs no open session, and the last check makes sure
    // that none is left open.
    const QStringList names = m_session.remoteDatabaseNames();
    EXPECT_TRUE(names.contains(m_database));
    EXPECT_FALSE(names.contains(QStringLiteral("postgres")));
    EXPECT_FALSE(names.contains(QStringLiteral("template0")));
    EXPECT_FALSE(names.contains(QStringLiteral("template1")));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // QString's < compares code units and knows no locale, so "Zeta" has to come before "alpha".
    EXPECT_EQ(names, sorted);
    EXPECT_FALSE(m_session.isActive());
}
