/*
 * Feeds damaged CREATE TABLE and CREATE INDEX texts to the DbDdl parsers and checks what comes
 * back. Each round either strings loose pieces together or passes a valid text through mutate,
 * hands the result to the hang watch, and then parses it. A parse that returns must give a usable
 * definition, and one that throws must carry the SqlParse code. After the rounds, the undamaged
 * table texts must still be read and three impossible lengths must be refused.
 */
#include "platform/db/DbTypes.h"
#include "platform/Exceptions.h"

#include "support/RandomInput.h"

#include <gtest/gtest.h>

// Garbled creation texts: the reader gives a sound definition or throws the
// engine's parse error, nothing else.
namespace {

// The test picks from these with a fixed range of 0 to 2, so a fourth text needs that range
// widened. The second text must be read although its key, RecordID, is not among the columns it
// lists.
const char *const validTexts[] = {
    "CREATE TABLE IF NOT EXISTS \"scheSpec\"(\"Date\" DATE,\"Code\" VARCHAR(12),\"Shift\" VARCHAR(8),"
    "\"TotalTime\" FLOAT,\"Note\" VARCHAR(8),\"NoteRGB\" INTEGER DEFAULT 0,\"RecogFlg\" BOOLEAN DEFAULT False,"
    "\"worksch\" BYTES(120),\"LastTime\" TIMESTAMP,\"Rate\" FLOAT DEFAULT 1.25,\"Today\" DATE DEFAULT CURRENT_DATE,"
    "\"Mark\" VARCHAR(2) DEFAULT '*' NOT NULL DESCRIPTION 'x' COMPRESS NONE,"
    "PRIMARY KEY (\"Date\",\"Code\") COMPRESS NONE "
    "DESCRIPTION \"予定シフト\" LOCALE CODE 1041 USER MAJOR VERSION 4 USER MINOR VERSION 1 "
    "ENCRYPTED WITH \"pw\")",
    "CREATE TABLE \"\\MEMORY\\Work\"(\"ID\" AUTOINC, \"Name\" VARCHAR(20), PRIMARY KEY (\"RecordID\"))",
    "CREATE TABLE memory.\"Work\"(ID INTEGER, [Big Name] LARGEINT, Price MONEY, Amount DECIMAL(10,2))",
};

const char *const validIndexText = "CREATE INDEX IF NOT EXISTS \"Code\" ON \"scheSpec\"(\"Code\",\"Date\" DESC) "
                                   "COMPRESS TRAILBYTE";

const QStringList ddlPieces = {"CREATE", "TABLE", "INDEX", "IF", "NOT", "EXISTS", "ON", "(", ")", ",", ".", ";",
    "\"", "'", "[", "]", "\"a\"", "'b'", "PRIMARY", "KEY", "DEFAULT", "NULL", "TRUE", "CURRENT_DATE", "VARCHAR",
    "BYTES", "INTEGER", "FLOAT", "DATE", "USER", "MAJOR", "MINOR", "VERSION", "ENCRYPTED", "WITH", "LOCALE",
    "CODE", "DESCRIPTION", "COMPRESS", "1041", "-5", "-", "0", "12", "1.5.5", "99999999999999999999", " ", "\n",
    "\\MEMORY\\", "RecordID", "名前", "ｶﾅ"};

// Works on its own copy, and each edit applies to the result of the one before. The loop ends
// early once the text is empty, because no valid position is left: a truncate at 0 on the first
// edit returns an empty string.
QString mutate(RandomInput &r, QString text)
{
    const int edits = r.intIn(1, 6);
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        const int at = r.intIn(0, int(text.size()) - 1);
        switch (r.intIn(0, 4)) {
        case 0:
            // A count that runs past the end only removes what is there, so at the last character
            // a count of 10 takes one.
            text.remove(at, r.intIn(1, 10));
            break;
        case 1:
            text.insert(at, ddlPieces.at(r.intIn(0, int(ddlPieces.size()) - 1)));
            break;
        case 2:
            // Control characters are included, but the range starts at 1, so this edit never
            // writes a NUL.
            text[at] = QChar(char16_t(r.intIn(1, 0x7E)));
            break;
        case 3:
            text.truncate(at);
            break;
        default:
            text.insert(at, r.anyText(3));
        }
    }
    return text;
}

TEST(DdlRobustness, GarbledCreationTexts)
{
    RandomInput r(11949);
    HangWatch watch("creation texts");
    int readable = 0;
    for (int n = 0; n < 6000; ++n) {
        QString text;
        switch (r.intIn(0, 3)) {
        case 0:
            text = r.textOf(ddlPieces, 40);
            break;
        case 1:
            // A sound opening takes the reader past the header, so the random pieces land in the
            // column list.
            text = QStringLiteral("CREATE TABLE t(") + r.textOf(ddlPieces, 20);
            break;
        // Takes both 2 and 3, so two of the four draws start from a valid text.
        default:
            text = mutate(r, QString::fromUtf8(validTexts[r.intIn(0, 2)]));
        }
        watch.start(text);
        try {
            const DbTableDef def = DbDdl::parseCreateTable(text);
            // Reached only when the parse returned; the count checked after the loop shows that
            // the checks below really ran.
            ++readable;
            EXPECT_FALSE(def.fields.isEmpty());
            for (const DbFieldDef &f : def.fields) {
                EXPECT_NE(f.type, DbFieldType::Unknown) << text.toStdString();
                EXPECT_GE(f.size, 0) << text.toStdString();
            }
            for (const QString &k : def.primaryKey)
                EXPECT_NE(def.field(k), nullptr);
        } catch (const EEngineError &e) {
            EXPECT_EQ(e.errorCode(), EngineErrors::SqlParse);
        }
        const QString indexText = mutate(r, QString::fromUtf8(validIndexText));
        watch.start(indexText);
        try {
            // Declared anew each round, so fields from an earlier parse cannot satisfy the check.
            QString table;
            DbIndexDef index;
            DbDdl::parseCreateIndex(indexText, table, index);
            EXPECT_FALSE(index.fields.isEmpty());
        } catch (const EEngineError &e) {
            EXPECT_EQ(e.errorCode(), EngineErrors::SqlParse);
        }
    }
    // Some garbles still read; the originals do.
    EXPECT_GT(readable, 0);
    for (const char *t : validTexts)
        EXPECT_NO_THROW(DbDdl::parseCreateTable(QString::fromUtf8(t))) << t;
    // A length must be a length.
    for (const char *bad : {"CREATE TABLE t(a VARCHAR(-5))", "CREATE TABLE t(a BYTES(99999999999))",
                            "CREATE TABLE t(a VARCHAR(1.5))"}) {
        try {
            DbDdl::parseCreateTable(QString::fromUtf8(bad));
            // Reached only if the parse did not throw; the failure is not fatal, so the remaining
            // texts are still tried.
            ADD_FAILURE() << bad << " was read";
        } catch (const EEngineError &e) {
            EXPECT_EQ(e.errorCode(), EngineErrors::SqlParse) << bad;
        }
    }
    EXPECT_LT(watch.elapsedMs(), RobustnessRunBudgetMs);
}

} // namespace
