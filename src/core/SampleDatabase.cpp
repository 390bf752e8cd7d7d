/*
 * Builds the database of an invented shop in a folder beside the wanted one and renames it into
 * place once it is complete, so a build that fails leaves no half-filled sample behind.
 * CreateSampleDatabase points the data module's shared connection at the building folder, creates
 * the tables, has fillShop write the rows in one transaction and closes everything before the
 * rename. fillShop works from the shop's settings to the master tables and then to the days,
 * because the shift times and pay rates found on the way are used again for the plans, wages and
 * punches. The dates follow from the current day, so the sample covers the month in which it is
 * built.
 */
#include "core/SampleDatabase.h"

#include "core/BasicInfSource.h"
#include "core/DatabaseChecks.h"
#include "core/DayWage.h"
#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/PlannedTimes.h"
#include "core/SessionSettings.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {

// A folder counts as holding the sample as soon as this one file exists in it; its contents are
// not looked at.
const QString DatabaseFile = QStringLiteral("zavurad.db");

// A named shift with its time bar: work on one post from start to end, with
// breaks; hours on the day that starts at 8.
struct Pattern {
    const char *name;
    // Hours run on past midnight: an end of 30 is 6:00 the next morning.
    double start;
    double end;
    int post;
    double breakStart; // 0: none
    double breakEnd;
    int color1;
    int color2;
    const char *note;
};

// The order matters: Employee::usualPattern is an index into this table, and the index plus one
// becomes the ID in clsPattern.
const Pattern Patterns[] = {
    {"早番", 9, 18, 1, 12, 13, 0, 13434828, "開店から"},
    {"中番", 11, 20, 1, 15, 16, 0, 10092543, ""},
    {"遅番", 14, 23, 2, 18, 19, 16777215, 10040115, "閉店まで"},
    {"朝", 9, 13, 2, 0, 0, 0, 15527148, ""},
    {"昼", 12, 17, 3, 0, 0, 0, 13421823, ""},
    {"夕", 17, 22, 1, 0, 0, 0, 16764108, ""},
    {"通し", 9, 22, 1, 12, 13, 16777215, 6697881, "休憩２回"},
    {"事務", 9, 17.5, 5, 12, 13, 0, 14540253, ""},
    {"深夜", 22, 30, 4, 26, 27, 16777215, 3355443, "翌朝まで"},
};
constexpr int PatternCount = int(sizeof Patterns / sizeof Patterns[0]);

constexpr int DayStart = 8;

// The quarter-hour slot at which an hour begins, rounded to the nearest one: 17.5 gives (17.5 - 8)
// * 4 = 38. Hours before 8 give 0 and late ones SlotCount, so the result can serve as the
// exclusive end of a loop over the slots.
int slotOf(double hour)
{
    return qBound(0, int((hour - DayStart) * 4 + 0.5), SlotCount);
}

// Breaks are written over the post, so they have to come after the work loop; slots outside the
// shift stay 0. For 早番 the hours 9 to 18 put post 1 into slots 4 to 39, then the break from 12 to
// 13 puts 80 into slots 16 to 19.
TSlotCodes patternCodes(const Pattern &p)
{
    TSlotCodes codes{};
    for (int s = slotOf(p.start); s < slotOf(p.end); ++s)
        codes[s] = p.post;
    if (p.breakStart > 0)
        for (int s = slotOf(p.breakStart); s < slotOf(p.breakEnd); ++s)
            codes[s] = 80;
    // The second break of the long shift.
    if (QString::fromUtf8(p.name) == QStringLiteral("通し"))
        for (int s = slotOf(18); s < slotOf(18.5); ++s)
            codes[s] = 80;
    return codes;
}

// The stored form of a time bar: one byte per slot in slot order, SlotCount bytes long. The codes
// used here (posts 1 to 5, and 80 for a break) fit a char.
QByteArray codesToBytes(const TSlotCodes &codes)
{
    QByteArray bytes(SlotCount, '\0');
    for (int i = 0; i < SlotCount; ++i)
        bytes[i] = char(codes[i]);
    return bytes;
}

// The shop's time grid: class 1 by day, class 3 (late night) from 22:00 to
// 5:00, class 1 again after.
QByteArray timeGrid()
{
    QByteArray grid(SlotCount, char(1));
    // 5:00 is hour 29 of a day that starts at 8, so the late-night class covers slots 56 to 83.
    for (int s = slotOf(22); s < slotOf(29); ++s)
        grid[s] = char(3);
    return grid;
}

// Rounds to whole minutes before splitting, so the minutes cannot come out as 60. Hours past
// midnight are kept as they are: 30.2 gives 1812 minutes and the text 30:12. The hour gets no
// leading zero.
QString punchText(double hours)
{
    const int minutes = int(hours * 60 + 0.5);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// section, belong and cls count from 0 as array indexes, while post is a TagNo and counts from 1,
// hence the - 1 where Posts is read.
struct Employee {
    const char *code;
    const char *name;
    const char *furigana;
    const char *sex;
    int section; // index into sections
    int belong;
    int post;    // TagNo
    int cls;     // index into classes
    double hourly;
    const char *retired; // "在職", "休職" or "退職"
    int usualPattern;    // index into Patterns
};

// The employee rows store these names and not the IDs, so the master rows and the employees must
// take their texts from the same arrays.
const char *const Sections[] = {"販売部", "食品部", "管理部"};
const char *const Belongs[] = {"本店", "駅前店"};
const char *const Classes[] = {"正社員", "パート", "アルバイト"};
const char *const Posts[] = {"レジ", "品出し", "惣菜", "清掃", "事務"};

// The code is also read as a number, for the entrance day and the birthday, so it has to consist
// of digits. Employees with a status other than 在職 get a ledger row and wages but no shifts or
// punches.
const Employee Employees[] = {
    {"0001", "山田 太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "男", 0, 0, 1, 0, 1400, "在職", 6},
    {"0002", "佐藤 花子", "ｻﾄｳ ﾊﾅｺ", "女", 0, 0, 1, 1, 1050, "在職", 0},
    {"0003", "鈴木 一郎", "ｽｽﾞｷ ｲﾁﾛｳ", "男", 0, 0, 2, 2, 1000, "在職", 2},
    {"0004", "高橋 美咲", "ﾀｶﾊｼ ﾐｻｷ", "女", 0, 1, 1, 1, 1050, "在職", 1},
    {"0005", "田中 健", "ﾀﾅｶ ｹﾝ", "男", 0, 1, 2, 2, 1000, "在職", 5},
    {"0006", "伊藤 由美", "ｲﾄｳ ﾕﾐ", "女", 1, 0, 3, 1, 1080, "在職", 4},
    {"0007", "渡辺 翔太", "ﾜﾀﾅﾍﾞ ｼｮｳﾀ", "男", 1, 0, 3, 2, 1000, "在職", 3},
    {"0008", "山本 さくら", "ﾔﾏﾓﾄ ｻｸﾗ", "女", 1, 1, 2, 1, 1050, "在職", 0},
    {"0009", "中村 大輔", "ﾅｶﾑﾗ ﾀﾞｲｽｹ", "男", 1, 1, 4, 2, 1100, "在職", 8},
    {"0010", "小林 愛", "ｺﾊﾞﾔｼ ｱｲ", "女", 1, 0, 3, 1, 1050, "在職", 1},
    {"0011", "加藤 誠", "ｶﾄｳ ﾏｺﾄ", "男", 2, 0, 5, 0, 1500, "在職", 7},
    {"0012", "吉田 恵", "ﾖｼﾀﾞ ﾒｸﾞﾐ", "女", 2, 0, 5, 1, 1100, "在職", 7},
    {"0013", "山口 拓也", "ﾔﾏｸﾞﾁ ﾀｸﾔ", "男", 0, 1, 4, 2, 1000, "在職", 2},
    {"0014", "松本 彩", "ﾏﾂﾓﾄ ｱﾔ", "女", 1, 1, 1, 2, 1000, "休職", 3},
    {"0015", "井上 隆", "ｲﾉｳｴ ﾀｶｼ", "男", 0, 0, 2, 1, 1050, "退職", 5},
};

// Holds a reference to the database, which must outlive the writer. It starts no transaction of
// its own; the rows belong to the one the caller has open.
class Writer
{
public:
    explicit Writer(DbDatabase &db) : m_db(db) {}

    // Runs one INSERT per row; values by position.
    void insert(const QString &sql, const QList<QVariantList> &rows)
    {
        DbQuery q(&m_db);
        q.setSqlText(sql);
        // Prepared once and run again for each row. A row must carry its values in the order of
        // the question marks; an empty list of rows runs nothing.
        q.prepare();
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                q.params(i).setValue(row.at(i));
            q.execSql();
        }
        q.unprepare();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        // The values are wrapped as a single row, so a statement without parameters still runs
        // exactly once.
        insert(sql, {values});
    }

private:
    DbDatabase &m_db;
};

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The pay rates of the wage row valid on a day: the latest one whose pay day
// is not after it.
struct WageRow
{
    // The first day on which the rates count.
    QDate payday;
    TPayRates rates;
};

TPayRates ratesOn(const QList<WageRow> &history, const QDate &day)
{
    // The history may be in any order, since the latest pay day found so far is compared each
    // time; of two rows with the same pay day the first one stays. A day before the first pay day
    // gives default rates.
    const WageRow *valid = nullptr;
    for (const WageRow &w : history)
        if (w.payday <= day && (!valid || w.payday > valid->payday))
            valid = &w;
    return valid ? valid->rates : TPayRates {};
}

// Needs the tables to exist already, with their rows in BasicInf and clsWorkplace, because those
// two are updated and not inserted into. It runs inside the caller's transaction, and an error
// passes through to the caller.
void fillShop(DbDatabase &db)
{
    Writer w(db);
    const QDate today = Clock::today();

    w.exec(QStringLiteral("UPDATE BasicInf SET StoreNo = ?, StoreName = ?, worksch = ?, EmplTime = 1, BTimeFlg = TRUE"),
           {QStringLiteral("0001"), u("ベロトリム サンプル店"), timeGrid()});
    // Times and wages follow the shop's settings as the screens read them.
    TBasicInf settings;
    {
        DbTable basic(&db, QStringLiteral("BasicInf"));
        basic.open();
        readBasicInfRow(basic, settings);
        basic.close();
    }
    // Stays open when this function ends; CreateSampleDatabase closes it, after a failure too.
    BasicInfSource::open(settings);

    QList<QVariantList> rows;
    for (int i = 0; i < 3; ++i)
        rows << QVariantList{i + 1, u(Sections[i]), 0, QList<int>{16765650, 13434828, 15658734}.at(i)};
    w.insert(QStringLiteral("INSERT INTO clsSection (ID, Name, Color1, Color2) VALUES (?, ?, ?, ?)"), rows);
    rows.clear();
    for (int i = 0; i < 2; ++i)
        rows << QVariantList{i + 1, u(Belongs[i]), 0, QList<int>{16777164, 13434879}.at(i)};
    w.insert(QStringLiteral("INSERT INTO clsBelong (ID, Name, Color1, Color2) VALUES (?, ?, ?, ?)"), rows);
    rows.clear();
    for (int i = 0; i < 3; ++i)
        rows << QVariantList{i + 1, u(Classes[i])};
    w.insert(QStringLiteral("INSERT INTO clsWorker (ID, Name) VALUES (?, ?)"), rows);
    rows.clear();
    for (int i = 0; i < 5; ++i)
        rows << QVariantList{u(Posts[i]), i + 1};
    // An UPDATE that matches no row is not an error, so a post whose TagNo is absent from the
    // table would simply go unnamed.
    w.insert(QStringLiteral("UPDATE clsWorkplace SET Name = ? WHERE TagNo = ?"), rows);
    w.insert(QStringLiteral("INSERT INTO clsNotes (ID, Name, Color1, Color2, cType) VALUES (?, ?, ?, ?, 1)"),
             {{1, u("研修"), 0, 13434879}, {2, u("棚卸"), 255, 16777215}, {3, u("早退予定"), 0, 16777215}});

    // Patterns with their times, as the planned-shift screen computes them.
    QList<TPlannedDayTimes> patternTimes;
    rows.clear();
    for (int i = 0; i < PatternCount; ++i) {
        const Pattern &p = Patterns[i];
        const TSlotCodes codes = patternCodes(p);
        TPlannedDayTimes t;
        CalcPlannedDayTimes(codes, settings, t);
        // Kept in the order of Patterns, so that usualPattern finds the times of its shift here as
        // well.
        patternTimes << t;
        rows << QVariantList{i + 1, u(p.name), codesToBytes(codes), p.color1, p.color2, t.Start, t.End, t.Total,
                             u(p.note)};
    }
    w.insert(QStringLiteral("INSERT INTO clsPattern (ID, Name, worksch, Color1, Color2, Stime, Etime, Atime, Note) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             rows);

    // Standard staffing of the shop floor per weekday (1-7), national holiday
    // (8) and special day (9), one row per section and belong as the
    // staffing master writes it: its total is the sum of its hours.
    rows.clear();
    for (int week = 1; week <= 9; ++week) {
        // IDs 6 to 9 ask for four people an hour, the others for three.
        const bool busy = week >= 6;
        QVariantList hours;
        double people = 0;
        for (int h = 0; h < 30; ++h) {
            const int hour = DayStart + h;
            const bool open = hour >= 9 && hour < 22;
            const int wanted = open ? (busy ? 4 : 3) : 0;
            // An hour outside 9 to 22 is stored as NULL and not as 0. With 13 open hours the total
            // comes to 39 people on ordinary days and 52 on busy ones.
            hours << (wanted ? QVariant(double(wanted)) : QVariant());
            people += wanted;
        }
        rows << (QVariantList {u(Sections[0]), u(Belongs[0]), week, busy ? 600000 : 400000, people} + hours);
    }
    // The columns n0 to n29 and the 30 extra question marks must match the 30 hours appended to
    // each row above; a change to one of these counts needs the others changed too.
    QString staffing = QStringLiteral("INSERT INTO clsNumArnge (SecName, BelongName, WorkName, WeekID, Budget, people");
    for (int h = 0; h < 30; ++h)
        staffing += QStringLiteral(", n%1").arg(h);
    staffing += QStringLiteral(") VALUES (?, ?, NULL, ?, ?, ?") + QStringLiteral(", ?").repeated(30) + u')';
    w.insert(staffing, rows);

    // Employees with their wage history and a card.
    QList<QVariantList> people, wages;
    QMap<QString, QList<WageRow>> history;
    for (const Employee &e : Employees) {
        // Spreads the entrance days over a year: 0001 joined 23 months ago, 0011 13 months ago and
        // 0012 24 months ago. Even the latest lies before the raise six months ago, so the two pay
        // days below stay in order.
        const QDate entrance = today.addYears(-2).addMonths(QString::fromLatin1(e.code).toInt() % 12);
        people << QVariantList{u(e.code),
                               u(e.name),
                               u(e.furigana),
                               u(e.sex),
                               u(Sections[e.section]),
                               u(Belongs[e.belong]),
                               u(Posts[e.post - 1]),
                               u(Classes[e.cls]),
                               QStringLiteral("1234"),
                               entrance,
                               QDate(1980 + QString::fromLatin1(e.code).toInt(), 4, 10),
                               u(e.retired),
                               QStringLiteral("staff%1@example.jp").arg(QString::fromLatin1(e.code))};
        const double late = e.hourly * 1.25;
        // Holiday rates equal the weekday ones; the transport allowance is per
        // day. The rows stored are the rates the plan's wages are computed by.
        auto rates = [](double day, double night) {
            TPayRates r;
            r.H1 = r.H2 = r.G1 = r.G2 = day;
            r.H3 = r.H4 = r.G3 = r.G4 = night;
            r.T = 300;
            return r;
        };
        // The earlier row pays 50 less by day and 62.5 less by night, which is 50 * 1.25, so the
        // ratio holds in both: 1400 and 1750 now, 1350 and 1687.5 before.
        const QList<WageRow> paid
            = {{entrance, rates(e.hourly - 50, late - 62.5)}, {today.addMonths(-6), rates(e.hourly, late)}};
        for (const WageRow &row : paid) {
            const TPayRates &r = row.rates;
            // The order is that of the column list in the INSERT below; T appears twice because it
            // fills both ComExp and ComExp2.
            wages << QVariantList {u(e.code), row.payday, double(r.H1), double(r.H2), double(r.H3), double(r.H4),
                double(r.T), double(r.G1), double(r.G2), double(r.G3), double(r.G4), double(r.T)};
        }
        history[u(e.code)] = paid;
    }
    w.insert(QStringLiteral("INSERT INTO Employee1 (Code, Name, Furigana, Sex, SecName, AffName, WorkName, Employ, "
                            "UsrPassword, EntranceDay, Birthday, RetiCls, eMail) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             people);
    w.insert(QStringLiteral("INSERT INTO Employee2 (Code, Payday, Hourpay1, Hourpay2, Hourpay3, Hourpay4, ComExp, "
                            "Hourpay11, Hourpay22, Hourpay33, Hourpay44, ComExp2) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             wages);

    // A month of calendar entries around today.
    const QDate first(today.year(), today.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    rows.clear();
    QSet<QDate> closingDays;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        // (day - 1) / 7 is 1 for the 8th to the 14th, a span with exactly one Wednesday in it.
        const bool closingDay = d.dayOfWeek() == 3 && (d.day() - 1) / 7 == 1; // the second Wednesday
        if (closingDay)
            closingDays.insert(d);
        // This test comes first because the closing day can fall on the 10th to the 12th. The
        // event row then carries the holiday flag as well, and the date still gets a single row.
        if (d.day() >= 10 && d.day() <= 12) // an event is stored on every day it covers
            rows << QVariantList{d, closingDay, false, first.addDays(9), first.addDays(11), u("決算セール"), 32768};
        else if (closingDay)
            rows << QVariantList{d, true, false, QVariant(), QVariant(), u("定休日"), 255};
        else if (d.day() == 25)
            rows << QVariantList{d, false, true, d, d, u("棚卸"), 16711680};
    }
    w.insert(QStringLiteral("INSERT INTO Calendar (Date, Holiday, Specialday, SDate1, EDate1, Memo1, Memo1Color1) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             rows);

    // Planned shifts for this month, wished shifts for the next one and
    // punches for the days already worked. Each working employee works five
    // days out of seven.
    QList<QVariantList> planned, wished, punches;
    int n = 0;
    for (const Employee &e : Employees) {
        // Counted before the skip below, so an employee's days off depend on the position in
        // Employees and not on who else is working.
        ++n;
        if (QString::fromUtf8(e.retired) != QStringLiteral("在職"))
            continue;
        const Pattern &p = Patterns[e.usualPattern];
        const TPlannedDayTimes &t = patternTimes.at(e.usualPattern);
        const QByteArray bar = codesToBytes(patternCodes(p));
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Two neighbouring days in seven are free, shifted by one day from one employee to the
            // next: for n = 1 the 6th and 7th day of the year give 0 and 1 and are skipped.
            if ((d.dayOfYear() + n) % 7 < 2)
                continue;
            // The wage of the day as the planned-shift screen computes it.
            TDayWage wage;
            // Closing days are not left out of the plan; the day's flag goes into the wage
            // instead.
            CalcDayWage(settings, closingDays.contains(d), t.Class1, t.Class2, t.Class3, t.Class4,
                ratesOn(history.value(u(e.code)), d), wage);
            planned << QVariantList {d, u(e.code), u(p.name), t.Start, t.End, t.Break, t.Total, t.Class1, t.Class2,
                t.Class3, t.Class4, bar, wage.Wages, wage.Nikyu, wage.Jikyu, wage.Pay, wage.ComExp, wage.Adjust};
            // The current day gets a plan but no punches.
            if (d < today) {
                // Punches a few minutes around the plan.
                const double early = ((n + d.day()) % 3) * 5 / 60.0;
                const double late = ((n * d.day()) % 4) * 4 / 60.0;
                // The true goes into flgSpec: the card still waits for its actual times, which is
                // why the actual fields of the planned row can be stored as 0 below.
                punches << QVariantList{d, u(e.code), punchText(t.Start - early), punchText(t.End + late), true,
                                        QStringLiteral("PC")};
            }
        }
        const QDate nextFirst = first.addMonths(1);
        for (QDate d = nextFirst; d < nextFirst.addMonths(1); d = d.addDays(1)) {
            if ((d.dayOfYear() + n) % 7 < 2)
                continue;
            // Code comes before the date here, the other way round from the planned rows, as the
            // column lists of the two INSERTs have it.
            wished << QVariantList{u(e.code), d, u(p.name), t.Start, t.End, t.Break, t.Total, bar};
        }
    }
    // The figures without a value are stored as the planned-shift screen
    // stores them, 0, so that a row reads unchanged there.
    QString zeros;
    QStringList zeroFields;
    // Each name adds one literal zero, so the columns and the values stay equal in number. The
    // zeros are part of the SQL text and not parameters; a planned row therefore brings just the
    // 18 values of the named columns.
    for (const char *f : {"StTime1", "EdTime1", "StTime2", "EdTime2", "NoteRGB", "KStartTime", "KEndTime", "KBreakTime",
             "KTotalTime", "KWages", "KNikyu", "KJikyu", "KPay", "KComExp", "KAdjust", "KAllo1Time", "KAllo2Time",
             "KAllo3Time", "KAllo4Time", "G1", "G2", "G3", "G4", "KBreak1", "KBreak2", "KBreak3"}) {
        zeroFields << QString::fromLatin1(f);
        zeros += QStringLiteral(", 0");
    }
    w.insert(QStringLiteral("INSERT INTO scheSpec (Date, Code, Shift, StartTime, EndTime, BreakTime, TotalTime, "
                            "Allo1Time, Allo2Time, Allo3Time, Allo4Time, worksch, Wages, Nikyu, Jikyu, Pay, ComExp, "
                            "Adjust, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)")
                 .arg(zeroFields.join(QStringLiteral(", ")), zeros),
        planned);
    w.insert(QStringLiteral("INSERT INTO scheHope (Code, Date, Shift, StartTime, EndTime, BreakTime, TotalTime, "
                            "worksch) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             wished);
    w.insert(QStringLiteral("INSERT INTO scheCard (Date, Code, KSTime, KETime, flgSpec, ClockType) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             punches);
}

bool folderHoldsDatabase(const QString &folder)
{
    return QFileInfo::exists(QDir(folder).filePath(DatabaseFile));
}

} // namespace

// True when the folder holds the database already, which is then left untouched, or when a new one
// was built; false after an error that has been reported. A build closes whatever the shared
// connection had open and leaves it closed, with its directory still set to the building folder,
// so a caller has to set the directory before opening it again.
bool CreateSampleDatabase(const QString &folder)
{
    if (folderHoldsDatabase(folder))
        return true;
    const QString building = folder + QStringLiteral(".building");
    try {
        if (!dm1)
            throw EDatabaseError(QStringLiteral("データモジュールがありません。"));
        const QDir target(folder);
        // Hidden entries count too. A folder with other contents is refused rather than emptied,
        // since it has to make way for the rename at the end.
        if (target.exists() && !target.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            throw EDatabaseError(QStringLiteral("サンプルデータのフォルダにデータベース以外のファイルがあります。\n%1")
                                     .arg(folder));
        // A build that was cut short may have left its files here.
        QDir(building).removeRecursively();

        DbDatabase &db = *dm1->dbDatabase1;
        DbSession &session = *db.session();
        db.close();
        session.close();
        session.setSessionType(DbSession::SessionType::Local);
        session.open();
        session.addPassword(QString::fromLatin1(TablePassword1));
        session.addPassword(QString::fromLatin1(TablePassword2));
        db.setDirectory(building);
        db.open();
        // The error has been shown by then, so this returns instead of throwing; the handler below
        // would show a second message.
        if (!CreateMissingTables()) { // reported there
            db.close();
            session.close();
            QDir(building).removeRecursively();
            return false;
        }

        {
            // The block ends the transaction object before the database is closed. When fillShop
            // throws, the commit is not reached and the handler removes the whole building folder.
            DbTransaction transaction(db);
            fillShop(db);
            transaction.commit();
        }
        // Everything is closed before the rename, because Windows does not move a folder while
        // files in it are open.
        BasicInfSource::close();
        db.close();
        session.close();

        // The rename does not replace an existing folder. rmdir removes an empty one and nothing
        // else, which the check above has made sure of.
        if (target.exists())
            QDir().rmdir(folder);
        if (!QDir().rename(building, folder))
            throw EInOutError(0, QStringLiteral("サンプルデータのフォルダを作成できません。\n%1").arg(folder));
        return true;
    } catch (const std::exception &e) {
        BasicInfSource::close();
        // The files have to be closed before their folder can be removed. An error while closing
        // is swallowed here, so that the message shown below is the one that stopped the build.
        try {
            dm1->dbDatabase1->close();
            dm1->dbSession1->close();
        } catch (...) {
        }
        QDir(building).removeRecursively();
        ShowDatabaseError(e);
        return false;
    }
}

// Cheap to call again: once the database file is there, no connection is touched.
bool EnsureSampleDatabase()
{
    return CreateSampleDatabase(GetSampleDatabaseDir());
}
