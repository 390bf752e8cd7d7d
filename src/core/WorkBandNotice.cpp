#include "core/WorkBandNotice.h"

#include "core/EmployeeNotes.h"
#include "core/ErrorReporter.h"
#include "core/SlotList.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/db/DbQuery.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QSet<QString> &toldScreens()
{
    static QSet<QString> screens;
    return screens;
}

// What a screen told of an employee's uncovered days: of which wage rows
// (the first 適用開始日 and their number) and which days.
struct ToldWageDays
{
    QDate firstPayday;
    int wageRows = 0;
    QSet<QDate> days;
};

QHash<QString, QHash<QString, ToldWageDays>> &toldWageDays()
{
    static QHash<QString, QHash<QString, ToldWageDays>> told;
    return told;
}

// A list of a few codes goes into the query as it is; a longer one (a
// day of every employee) makes a long statement to compile and is first
// cut down to the codes below.
constexpr qsizetype ShortCodeList = 16;

// The codes of the list that have no wage row on or before the day: only
// they can have a day from there on that no wage row covers.
QStringList codesWithoutWageBy(const QDate &day, const QStringList &codes)
{
    DbQuery q(dm1->dbDatabase1);
    q.add(QStringLiteral("SELECT DISTINCT Code FROM Employee2 WHERE Payday<=?"));
    q.params(0).setAsDate(day);
    QSet<QString> covered;
    for (q.open(); !q.eof(); q.next())
        covered.insert(q.field(0)->asString());
    q.close();
    QStringList left;
    for (const QString &code : codes)
        if (!covered.contains(code))
            left << code;
    return left;
}

} // namespace

bool WorkBandHasClasses(const TBasicInf &settings)
{
    // Called for every row a screen computes: the answer for the last text
    // is kept.
    static QString lastText;
    static bool lastAnswer = false;
    static bool known = false;
    if (known && lastText == settings.worksch)
        return lastAnswer;
    const TSlotCodes codes = readSlotCodes(settings.worksch);
    lastAnswer = std::any_of(codes.begin(), codes.end(), [](int code) { return code >= 1 && code <= 4; });
    lastText = settings.worksch;
    known = true;
    return lastAnswer;
}

QString EmptyWorkBandText()
{
    return QStringLiteral("基本情報の就業時間帯が塗られていないため、時給の賃金が0円になります。\n"
                          "メニューの[ファイル]-[基本情報]の「予定時間（就業）」で時間帯（時間１など）を選び、"
                          "「就業時間を色で塗り潰します」の帯を勤務のある時間すべてマウスで塗ってOKを押してください。\n"
                          "その後、予定シフトの[賃金再計算]で賃金を計算し直せます。");
}

void NoteEmptyWorkBand(const TBasicInf &settings, const QString &screen)
{
    if (toldScreens().contains(screen) || WorkBandHasClasses(settings))
        return;
    toldScreens().insert(screen);
    Dialogs::messageDlg(EmptyWorkBandText(), Dialogs::MsgType::Information, Dialogs::mbOK);
}

void ForgetWorkBandNotes()
{
    toldScreens().clear();
}

QString UncoveredWageDaysText()
{
    return QStringLiteral("賃金の適用開始日より前の日に勤務時間があるため、その日の賃金が0円になります。\n"
                          "社員登録の賃金（適用開始日）を確認してください。");
}

void NoteUncoveredWageDays(const QString &screen, const QDate &first, const QDate &last, const QStringList &listed)
{
    if (!dm1 || !dm1->dbDatabase1 || !first.isValid() || !last.isValid())
        return;
    try {
        QStringList codes = listed;
        if (codes.size() > ShortCodeList) {
            codes = codesWithoutWageBy(std::min(first, last), codes);
            if (codes.isEmpty())
                return;
        }
        DbQuery q(dm1->dbDatabase1);
        q.add(QStringLiteral("SELECT S.Code, S.Date, E.Name,"));
        q.add(QStringLiteral(" (SELECT MIN(P.Payday) FROM Employee2 P WHERE P.Code=S.Code) AS FirstPayday,"));
        q.add(QStringLiteral(" (SELECT COUNT(*) FROM Employee2 P WHERE P.Code=S.Code) AS WageRows"));
        q.add(QStringLiteral("FROM scheSpec S"));
        q.add(QStringLiteral(" LEFT OUTER JOIN Employee1 E ON (E.Code=S.Code)"));
        q.add(QStringLiteral("WHERE S.Date BETWEEN ? AND ?"));
        q.add(QStringLiteral(" AND (S.TotalTime>0 OR S.KTotalTime>0)"));
        q.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Employee2 W WHERE W.Code=S.Code AND W.Payday<=S.Date)"));
        if (!codes.isEmpty())
            q.add(QStringLiteral(" AND S.Code IN (%1)").arg(QStringList(codes.size(), QStringLiteral("?")).join(u',')));
        q.add(QStringLiteral("ORDER BY S.Code, S.Date"));
        q.params(0).setAsDate(std::min(first, last));
        q.params(1).setAsDate(std::max(first, last));
        for (int i = 0; i < codes.size(); ++i)
            q.params(2 + i).setAsString(codes.at(i));
        QHash<QString, ToldWageDays> &told = toldWageDays()[screen];
        TEmployeeNotes notes(UncoveredWageDaysText());
        for (q.open(); !q.eof(); q.next()) {
            const QString code = q.fieldByName(QStringLiteral("Code"))->asString();
            const DbField *payday = q.fieldByName(QStringLiteral("FirstPayday"));
            ToldWageDays &known = told[code];
            const int wageRows = q.fieldByName(QStringLiteral("WageRows"))->asInteger();
            if (known.firstPayday != payday->asDate() || known.wageRows != wageRows)
                known = {payday->asDate(), wageRows, {}};
            const QDate day = q.fieldByName(QStringLiteral("Date"))->asDate();
            if (known.days.contains(day))
                continue;
            known.days.insert(day);
            notes.note(code, q.fieldByName(QStringLiteral("Name"))->asString(),
                payday->isNull()
                    ? QStringLiteral("賃金の登録なし")
                    : QStringLiteral("最初の適用開始日 ") + payday->asDate().toString(QStringLiteral("yyyy/MM/dd")));
        }
        q.close();
        notes.tell();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void ForgetUncoveredWageNotes()
{
    toldWageDays().clear();
}
