// The import screen on three large files in code page 932: one of many lines
// (Japan Post's postal-code layout, a unique code on every line), one single
// line of fields, and time cards whose every line names an employee the shop
// does not have. Each is previewed or imported: the many lines as the
// postal-code dictionary, the one line as employees (refused for its number
// of fields), the time cards as time cards (every line refused, and listed).
//
// Beside each phase, plain C++ doing the same work as the program does in
// it, no more and no less: the preview reads the first five lines (a piece
// of the file decoded, a line cut at the reader's bound and the rest of it
// passed over among the bytes); an import first reads and decodes the whole
// file to check it is CP932 text, then reads it line by line. The
// dictionary's lines are split and written with prepared SQLite statements
// in one transaction; the time cards' are split, their codes looked up and
// the lines refused, a bounded number of them kept for the report.
//
// Every phase runs in a child process of its own, so its peak memory is the
// child's (getrusage ru_maxrss); "setup" is a child that only opens the shop
// and the screen. Each line prints the time, the peak memory and, for the
// screen, the ratio to plain C++; the last line says whether the goal is met:
// every screen phase under 200 MB and within 2x of plain C++. The program
// exits with 1 when it is not, and with 2 when a phase could not be run.
//
// Usage: bench_import [megabytes]   (default 100)

#include "BenchShop.h"

#include "maintenance/CsvImportFile.h"
#include "maintenance/udbImport.h"
#include "platform/DialogService.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>

#include <iconv.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr double GoalMegabytes = 200;
constexpr double GoalRatio = 2;

// Answers every box with OK and remembers the last text.
class BenchResponder : public Dialogs::Responder
{
public:
    int message(const Dialogs::Message &message) override
    {
        last = message.text;
        return Dialogs::mrOk;
    }
    bool color(QColor &) override { return false; }
    QString file(const Dialogs::FileRequest &) override { return QString(); }
    QString last;
};

QByteArray cp932(const char *utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    QByteArray in(utf8);
    QByteArray out(in.size() * 2 + 4, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

// Lines of the postal-code layout up to about `bytes`.
void writeManyLines(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray head = cp932("13101,\"100  \",\"");
    const QByteArray tail
        = cp932("\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾁﾖﾀﾞ\",\"東京都\",\"千代田区\",\"千代田一丁目\",0,0,0,0,0,0\r\n");
    QByteArray chunk;
    qint64 written = 0;
    for (int n = 0; written < bytes; ++n) {
        chunk += head;
        chunk += QByteArray::number(n).rightJustified(7, '0');
        chunk += tail;
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// One line of short fields of about `bytes`.
void writeOneLine(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    const QByteArray field = cp932("出勤,");
    while (chunk.size() < (1 << 20))
        chunk += field;
    for (qint64 written = 0; written < bytes;)
        written += file.write(chunk);
    file.write("\r\n");
}

// Time-card lines (code, date, in, out) up to about `bytes`, every one of
// them naming a code no employee of the shop has.
void writeUnknownCards(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    qint64 written = 0;
    for (int n = 0; written < bytes; ++n) {
        chunk += "X" + QByteArray::number(n % 100000).rightJustified(5, '0') + ",2024/05/"
            + QByteArray::number(1 + n % 28).rightJustified(2, '0') + ",9:00,18:00\r\n";
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// Reads the file and decodes it to UTF-16; per line (its bytes, CR and LF
// cut) calls line when given. Returns the number of characters.
qint64 plainRead(const QString &path, const std::function<void(const std::u16string &)> &line = {})
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    std::vector<char> in(1 << 20);
    std::u16string out(1 << 20, u'\0');
    std::u16string current;
    qint64 chars = 0;
    size_t carry = 0;
    for (size_t n; (n = std::fread(in.data() + carry, 1, in.size() - carry, f)) > 0 || carry > 0;) {
        char *inPtr = in.data();
        size_t inLeft = n + carry;
        char *outPtr = reinterpret_cast<char *>(out.data());
        size_t outLeft = out.size() * 2;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) && errno != EINVAL)
            break;
        const size_t produced = size_t(outPtr - reinterpret_cast<char *>(out.data())) / 2;
        chars += qint64(produced);
        std::memmove(in.data(), inPtr, inLeft);
        carry = inLeft;
        if (n == 0)
            break;
        if (!line)
            continue;
        for (size_t i = 0; i < produced; ++i) {
            const char16_t c = out[i];
            if (c == u'\n') {
                if (!current.empty() && current.back() == u'\r')
                    current.pop_back();
                line(current);
                current.clear();
            } else {
                current.push_back(c);
            }
        }
    }
    if (line && !current.empty())
        line(current);
    iconv_close(cd);
    std::fclose(f);
    return chars;
}

// The fields of a line, at most as many as the import's reader splits it
// into: split at commas, quotes removed; the last one holds the rest.
void plainFields(const std::u16string &line, std::vector<std::u16string> &fields)
{
    fields.clear();
    std::u16string field;
    bool quoted = false;
    for (char16_t c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted && fields.size() < size_t(CsvImportFile::MaxFields)) {
            fields.push_back(field);
            field.clear();
        } else
            field.push_back(c);
    }
    fields.push_back(field);
}

// The first `records` lines, read as the import's reader reads them: the
// file in pieces of 1 MB, each decoded whole while a line is being
// gathered; a line cut at the reader's bound of characters, the rest of it
// passed over among the bytes up to its line feed (not decoded); each line
// split into its fields. Returns the number of lines read.
int plainFirstLines(const QString &path, int records)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    std::vector<char> in(1 << 20);
    std::u16string out(1 << 20, u'\0');
    std::u16string line;
    std::vector<std::u16string> fields;
    int taken = 0;
    bool passOver = false;
    size_t carry = 0;
    const auto take = [&] {
        plainFields(line, fields);
        line.clear();
        ++taken;
    };
    while (taken < records) {
        const size_t n = std::fread(in.data() + carry, 1, in.size() - carry, f);
        if (n == 0 && carry == 0)
            break;
        char *from = in.data();
        size_t left = n + carry;
        carry = 0;
        if (passOver) {
            char *lineFeed = static_cast<char *>(std::memchr(from, '\n', left));
            if (!lineFeed) {
                if (n == 0)
                    break;
                continue;
            }
            left -= size_t(lineFeed - from);
            from = lineFeed;
            passOver = false;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        char *outPtr = reinterpret_cast<char *>(out.data());
        size_t outLeft = out.size() * 2;
        iconv(cd, &from, &left, &outPtr, &outLeft);
        std::memmove(in.data(), from, left);
        carry = n == 0 ? 0 : left;
        const size_t produced = size_t(outPtr - reinterpret_cast<char *>(out.data())) / 2;
        for (size_t i = 0; i < produced && taken < records && !passOver; ++i) {
            if (out[i] == u'\n') {
                if (!line.empty() && line.back() == u'\r')
                    line.pop_back();
                take();
            } else if (line.size() == size_t(CsvImportFile::MaxLineChars)) {
                take();
                passOver = true;
            } else {
                line.push_back(out[i]);
            }
        }
        if (n == 0)
            break;
    }
    if (!line.empty() && taken < records)
        take();
    iconv_close(cd);
    std::fclose(f);
    return taken;
}

// The dictionary rows of the file written into the database copy at dbPath.
void plainRun(const QString &path, const QString &dbPath)
{
    sqlite3 *db = nullptr;
    checkSqlite(sqlite3_open(QFile::encodeName(dbPath).constData(), &db), db);
    checkSqlite(
        sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN; DELETE FROM clsZipDic", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, "INSERT INTO clsZipDic (ZipCode,Address0,Address1,Address2) VALUES (?,?,?,?)",
                    -1, &insert, nullptr),
        db);
    std::vector<std::u16string> fields;
    plainRead(path, [&](const std::u16string &line) {
        plainFields(line, fields);
        if (fields.size() < 9)
            return;
        const int columns[] = {2, 6, 7, 8};
        for (int i = 0; i < 4; ++i) {
            const std::u16string &text = fields[size_t(columns[i])];
            sqlite3_bind_text16(insert, i + 1, text.data(), int(text.size() * 2), SQLITE_TRANSIENT);
        }
        checkSqlite(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The time cards' lines refused as the import refuses them: split, the code
// looked up among the shop's (it has none of them), and the first of the
// refused lines kept for the report, the rest counted.
qint64 plainRefuse(const QString &path)
{
    const std::unordered_set<std::u16string> codes = {u"0001", u"0002"};
    std::vector<std::u16string> fields;
    std::vector<std::u16string> listed;
    qint64 lineNumber = 0, unlisted = 0;
    plainRead(path, [&](const std::u16string &line) {
        ++lineNumber;
        plainFields(line, fields);
        if (codes.count(fields[0]))
            return;
        if (listed.size() < size_t(TfmdbImport::MaxListedLines))
            listed.push_back(std::u16string(u"行目（従業員未登録）") + fields[0]);
        else
            ++unlisted;
    });
    return unlisted + qint64(listed.size());
}

struct Outcome
{
    double seconds = 0;
    double megabytes = 0;
};

// Runs the phase in a child process: its time (written back by the child)
// and its peak memory.
Outcome inChild(const std::function<double()> &phase)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        benchEndCannotRun("no pipe to a child process");
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const double seconds = phase();
        if (::write(pipeEnds[1], &seconds, sizeof seconds) != sizeof seconds)
            ::_exit(BenchExit::CannotRun);
        std::fflush(stdout);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Outcome outcome;
    if (::read(pipeEnds[0], &outcome.seconds, sizeof outcome.seconds) != sizeof outcome.seconds)
        outcome.seconds = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    outcome.megabytes = double(usage.ru_maxrss) / 1024.0;
    return outcome;
}

// Opens a shop and the import screen in this (child) process, then times
// `work` on the screen.
double onScreen(const std::function<void(TfmdbImport &)> &prepare, const std::function<void(TfmdbImport &)> &work)
{
    int argc = 1;
    char name[] = "bench_import";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open())
        ::_exit(BenchExit::CannotRun);
    BenchResponder responder;
    Dialogs::setResponder(&responder);
    TfmdbImport screen;
    prepare(screen);
    responder.last.clear();
    QElapsedTimer timer;
    timer.start();
    work(screen);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!responder.last.isEmpty())
        std::printf("    said: %s\n", responder.last.toUtf8().constData());
    if (!screen.Memo1->toPlainText().isEmpty())
        std::printf(
            "    report: %s\n", screen.Memo1->toPlainText().left(200).replace(u'\n', u' ').toUtf8().constData());
    Dialogs::setResponder(nullptr);
    return seconds;
}

void preview(TfmdbImport &screen, int kind, const QString &path)
{
    screen.ComboBox1->setCurrentIndex(kind);
    screen.ComboBox1Select();
    screen.Edit1->setText(path);
    screen.LoadCsvPreview(path);
}

void run(TfmdbImport &screen)
{
    screen.CheckBox1->setChecked(false);
    screen.Btn_ImportClick();
}

// The time of a plain C++ run in this (child) process.
double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("many.csv"));
    const QString one = dir.filePath(QStringLiteral("one.csv"));
    const QString cards = dir.filePath(QStringLiteral("cards.csv"));
    writeManyLines(many, megabytes << 20);
    writeOneLine(one, megabytes << 20);
    writeUnknownCards(cards, megabytes << 20);
    std::printf("files: %.1f MB of lines, %.1f MB in one line, %.1f MB of time cards of nobody\n",
        double(QFile(many).size()) / (1 << 20), double(QFile(one).size()) / (1 << 20),
        double(QFile(cards).size()) / (1 << 20));

    // The plain dictionary run writes into a copy of a new shop's database.
    const QString plainDb = dir.filePath(QStringLiteral("plain.db"));
    inChild([&] {
        BenchShop shop;
        if (!shop.open())
            ::_exit(BenchExit::CannotRun);
        QFile::copy(copyBenchShop(shop.home, {}), plainDb);
        return 0.0;
    });

    const Outcome setup = inChild([] { return onScreen([](TfmdbImport &) {}, [](TfmdbImport &) {}); });
    struct Plain
    {
        const char *name;
        std::function<void()> work;
        Outcome outcome;
    };
    Plain plain[] = {
        {"read the first five lines, many lines", [&] { plainFirstLines(many, 5); }, {}},
        {"read the first five lines, one line", [&] { plainFirstLines(one, 5); }, {}},
        {"check, then read, split and write, many lines",
            [&] {
                plainRead(many);
                plainRun(many, plainDb);
            },
            {}},
        {"check, then read every line, one line",
            [&] {
                plainRead(one);
                plainFirstLines(one, INT_MAX);
            },
            {}},
        {"check, then read, split and refuse, time cards",
            [&] {
                plainRead(cards);
                plainRefuse(cards);
            },
            {}},
    };
    for (Plain &p : plain)
        p.outcome = inChild([&p] { return timed(p.work); });

    const auto nothing = [](TfmdbImport &) {};
    struct Phase
    {
        const char *name;
        std::function<void(TfmdbImport &)> prepare;
        std::function<void(TfmdbImport &)> work;
        const Plain &plain;
    };
    const Phase phases[] = {
        {"preview, many lines", nothing, [&](TfmdbImport &s) { preview(s, TfmdbImport::PostalCodes, many); }, plain[0]},
        {"preview, one line", nothing, [&](TfmdbImport &s) { preview(s, TfmdbImport::Employees, one); }, plain[1]},
        {"import, many lines (dictionary)", [&](TfmdbImport &s) { preview(s, TfmdbImport::PostalCodes, many); }, run,
            plain[2]},
        {"import, one line (employees)", [&](TfmdbImport &s) { preview(s, TfmdbImport::Employees, one); }, run,
            plain[3]},
        {"import, every line refused (time cards, every refused line listed)",
            [&](TfmdbImport &s) {
                // The time card's lock row is read from the open tables.
                for (DbTable *t : dm1->sharedTables())
                    t->open();
                preview(s, TfmdbImport::TimeCardGeneric, cards);
                s.CheckBox2->setChecked(true);
            },
            run, plain[4]},
    };
    std::printf("setup (shop and screen only): %.0f MB\n", setup.megabytes);
    for (const Plain &p : plain)
        std::printf("plain C++, %s: %.2f s, %.0f MB\n", p.name, p.outcome.seconds, p.outcome.megabytes);
    std::fflush(stdout);
    bool met = true;
    bool ran = std::all_of(std::begin(plain), std::end(plain), [](const Plain &p) { return p.outcome.seconds >= 0; });
    for (const Phase &phase : phases) {
        std::printf("%s:\n", phase.name);
        std::fflush(stdout);
        const Outcome o = inChild([&] { return onScreen(phase.prepare, phase.work); });
        if (o.seconds < 0 || phase.plain.outcome.seconds < 0) {
            std::printf("  could not be run\n");
            ran = false;
            continue;
        }
        const double ratio = benchRatio(o.seconds, phase.plain.outcome.seconds, phase.name);
        const bool ok = o.megabytes < GoalMegabytes && ratio <= GoalRatio;
        met = met && ok;
        std::printf("  %.2f s, peak %.0f MB, ratio %.2fx%s\n", o.seconds, o.megabytes, ratio, ok ? "" : "  (missed)");
        std::fflush(stdout);
    }
    std::printf(
        "goal (under %.0f MB and within %.0fx of plain C++): %s\n", GoalMegabytes, GoalRatio, met ? "met" : "NOT met");
    if (!ran)
        return benchCannotRun("a phase could not be run");
    return met ? BenchExit::AllMet : BenchExit::TargetMissed;
}
