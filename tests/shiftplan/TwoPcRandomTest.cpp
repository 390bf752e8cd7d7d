// Two PCs on one shop, each driving the program's screens through random
// sequences of ordinary actions, judged by a model of what each PC's screen
// showed, read from the screens themselves. Fixed seeds run in the suite, on
// a folder and (with the "Server." prefix) on the test server;
// scripts/two_pc_search.sh runs longer sequences from a random seed and
// prints the shortest failing sequence it finds.
#include "StSpecFixture.h"

#include "attendance/AttendanceScreens.h"
#include "attendance/PCSCRaw.h"
#include "attendance/uTimeCard.h"
#include "attendance/uTimeClock.h"
#include "controls/DBCtrls.h"
#include "controls/PanelBtn.h"
#include "controls/PeriodPicker.h"
#include "core/DbSchema.h"
#include "core/EditLocks.h"
#include "maintenance/udbBackup.h"
#include "maintenance/udbClear.h"
#include "maintenance/udbImport.h"
#include "maintenance/udbRestore.h"
#include "masters/uCellInfo.h"
#include "masters/uMtEmployee.h"
#include "masters/uMtList.h"
#include "masters/uMtNumArnge.h"
#include "masters/uMtPattern.h"
#include "masters/uStCalendar.h"
#include "platform/Codec.h"
#include "platform/ModalDialogs.h"
#include "shell/uBasicInf.h"
#include "shiftplan/StSpecDaysPicker.h"
#include "shiftplan/StSpecMonthCell.h"
#include "shiftplan/StSpecRowOps.h"
#include "shiftplan/uSpecSitei.h"
#include "support/EngineTestSupport.h"
#include "support/GridTyping.h"
#include "support/OtherPc.h"
#include "support/TestChild.h"
#include "views/uStHope.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// This process is the first PC, the same test program run once more the
// second. The model judges every step: a row another PC saved is never
// written over by a PC whose screen did not show it (a PC asked and
// answering Yes shows it first), a refused or cancelled save stores nothing,
// a save stores what the screen held, and no engine error reaches the user.
namespace TwoPc {

enum class Act : int {
    // The screens, opened from the main window.
    Hope, // 希望シフト
    Card, // タイムカード
    Calendar, // カレンダー
    Plan, // 予定シフト, in the view it shows
    // On the screen shown.
    Edit, // a cell changed or painted (arg: which)
    Save, // 登録
    Cancel, // キャンセル
    Move, // another month, day or employee
    // Elsewhere.
    Master, // 部門: a name typed (some in use), then saved (odd arg) or cancelled
    Import, // タイムカード: 予定シフトにインポート
    Recalc, // 一括再計算
    PasteHope, // 予定シフト: 希望貼付
    PasteDay, // 予定シフト: 指定日貼付 onto the shown day (even arg), or its dialog closed
    Leave, // 従業員台帳: an employee given 退職 and a 退職日 (even arg), or back to 在職, and saved
    View, // 予定シフト: 日別, 個人別 or 月別
    Punch, // タイムレコーダー: 出勤 or 退勤 of one of three employees by code and password
    Pattern, // 勤務パターン: 遅番 (in use) or a new pattern named, then saved (odd arg) or cancelled
    Clip, // 予定シフト: 行コピー (even arg / 3) or 貼り付け of one of three rows' pattern and plan
    Regular, // 予定シフト: 定時登録 (even arg) or 定時貼付 of the shown day
    Basic, // 基本情報: 事業所名 typed or ４打刻制 ticked (arg / 2), then OK (odd arg) or キャンセル
    Clear, // 保守 → 削除: 希望シフト, 予定シフト or タイムカード up to the 12th or 20th
    Staffing, // 標準人員配置: people of an hour of one of three day types typed, then saved (arg / 9 odd) or cancelled
    Rename, // 部門, 所属, 作業, 社員区分 or 備考 (arg % 5): a name in use typed over, then saved (arg / 10 odd) or
    // cancelled
    ManHours, // 予定シフト 日別 人時: a figure typed on the shown day, of 本店 or of all sections now and then
    ViewClip, // 予定シフト: 個人別 (even arg) or 月別 shown, then a row or the 20th copied (arg / 2 % 3 is 0) or pasted
    StaffingByBelong, // 標準人員配置 所属別: people of an hour of an affiliation typed, then saved (arg / 6 odd) or
                      // cancelled
    CardCsv, // インポート: a time card file, in the generic layout (arg / 3 even) or the time recorder's
    StaffCsv, // インポート: a 従業員台帳 file renaming one of three employees and changing her 在籍区分 or 退職日
    Backup, // バックアップ into a file of the PC's own
    Restore, // リストア of the PC's last backup; on the server the other PC is away (unless arg % 4 is 0)
    Count
};

struct Step
{
    int pc = 0; // 0: this process, 1: the other
    Act act = Act::Edit;
    int arg = 0;
    bool yes = false; // the answer to every question of the step
};

// The step as a reader follows it ("PC2 希望シフト", "PC1 登録 (はい)").
QString describe(const Step &step);

// A sequence drawn from a seed: ordinary use, both PCs on the same few
// screens, days and employees, so that their saves meet.
std::vector<Step> randomSteps(std::uint64_t seed, int count);

struct Verdict
{
    // The index of the first step that broke a rule, -1 when none did.
    int failedStep = -1;
    QString why;
};

// Runs the steps on a new shop (a folder, or the test server's database
// standing for it under the server switch) with a second PC of this test
// program, stopping at the first broken rule. A run that could not be made
// (the other PC did not start) adds a test failure.
Verdict run(const std::vector<Step> &steps);

// The shortest sequence found that still breaks a rule: the failing prefix,
// then single steps and runs of steps left out while it still fails.
std::vector<Step> shrink(std::vector<Step> steps, Verdict &verdict);

namespace {

// What every box that tells of another PC's change says (the question
// "…他のユーザーによって修正あるいは削除されました。表示データを更新しますか？"
// and the calendar's notice that it shows the stored data).
const QString ChangedElsewhere = QStringLiteral("他のユーザーによって");
const QDateTime Start(QDate(2024, 5, 20), QTime(10, 30));

// The screens a step starts or ends on, with the table each edits under.
enum Screen { NoScreen = -1, HopeScreen, CardScreen, CalendarScreen, PlanScreen, ScreenCount };
const char *const ScreenTable[ScreenCount] = {"scheHope", "scheCard", "Calendar", "scheSpec"};
const char *const ScreenAction[ScreenCount] = {"eShiftHope", "eTimeCard", "eCalendar", "eShiftSpec"};

const char *const ActName[int(Act::Count)]
    = {"希望シフト", "タイムカード", "カレンダー", "予定シフト", "変更", "登録", "キャンセル", "移動", "部門",
        "予定シフトにインポート", "一括再計算", "希望貼付", "指定日貼付", "従業員台帳", "表示切替", "打刻",
        "勤務パターン", "クリップボード", "定時", "基本情報", "削除", "標準人員配置", "名称変更", "人時",
        "別表示のクリップボード", "標準人員配置 所属別", "タイムカード取込", "従業員取込", "バックアップ", "リストア"};

// What a PC's step did, as the model needs it.
struct Outcome
{
    bool refused = false; // a save that said it did not store
    bool asked = false; // told that another PC changed the data shown, and shown it
    int before = NoScreen; // the screen current before the step, and after
    int after = NoScreen;
    int loaded = 0; // a bit per screen that read its data anew
    QStringList texts; // the boxes shown
    // Values the screen showed of rows it had not changed, read from the
    // screen as the step met them ("table|key|column=value").
    QStringList seen;
    // Values this PC's edits of the step put on its screen, to be stored by
    // its next save, in the same form.
    QStringList typed;
    // What the PC's screens show after the step, read from the screens
    // themselves (their grids' cells and the rows behind them), in the same
    // form; a screen with edits of its own in progress is left out.
    QStringList screens;
    // The wishes 希望貼付 put on the screen, as the rows behind it held them
    // (scheHope rows in the same form).
    QStringList pasted;
    bool held = false; // the PC held an edit lock before the step
    bool holds = false; // and after it

    QByteArray encode() const
    {
        return QByteArray::number(refused) + ' ' + QByteArray::number(asked) + ' ' + QByteArray::number(before) + ' '
            + QByteArray::number(after) + ' ' + QByteArray::number(loaded) + ' '
            + texts.join(QChar(0x1e)).toUtf8().toBase64() + ' ' + seen.join(QChar(0x1e)).toUtf8().toBase64() + ' '
            + typed.join(QChar(0x1e)).toUtf8().toBase64() + ' ' + QByteArray::number(holds) + ' '
            + screens.join(QChar(0x1e)).toUtf8().toBase64() + ' ' + QByteArray::number(held) + ' '
            + pasted.join(QChar(0x1e)).toUtf8().toBase64();
    }
    static Outcome decode(const QByteArray &line)
    {
        const QList<QByteArray> parts = line.split(' ');
        Outcome o;
        if (parts.size() < 12)
            return o;
        o.refused = parts[0] == "1";
        o.asked = parts[1] == "1";
        o.before = parts[2].toInt();
        o.after = parts[3].toInt();
        o.loaded = parts[4].toInt();
        const QString texts = QString::fromUtf8(QByteArray::fromBase64(parts[5]));
        if (!texts.isEmpty())
            o.texts = texts.split(QChar(0x1e));
        const QString seen = QString::fromUtf8(QByteArray::fromBase64(parts[6]));
        if (!seen.isEmpty())
            o.seen = seen.split(QChar(0x1e));
        const QString typed = QString::fromUtf8(QByteArray::fromBase64(parts[7]));
        if (!typed.isEmpty())
            o.typed = typed.split(QChar(0x1e));
        o.holds = parts[8] == "1";
        const QString screens = QString::fromUtf8(QByteArray::fromBase64(parts[9]));
        if (!screens.isEmpty())
            o.screens = screens.split(QChar(0x1e));
        o.held = parts[10] == "1";
        const QString pasted = QString::fromUtf8(QByteArray::fromBase64(parts[11]));
        if (!pasted.isEmpty())
            o.pasted = pasted.split(QChar(0x1e));
        return o;
    }
};

QByteArray encode(const Step &step, int index)
{
    return "step " + QByteArray::number(index) + ' ' + QByteArray::number(int(step.act)) + ' '
        + QByteArray::number(step.arg) + ' ' + QByteArray::number(step.yes);
}

// Types a text into a grid cell through its editor and leaves the cell.
void typeInto(TStrGridEx *grid, int col, int row, const QString &text)
{
    grid->FocusCell(col, row);
    Q_EMIT grid->editorFocusIn();
    grid->setCells(col, row, text);
    Q_EMIT grid->editorFocusOut();
}

// A click on a grid cell, scrolled into view first; nothing when the grid
// has no such cell.
void clickOn(TStrGridEx *grid, int col, int row)
{
    if (row < 0 || row >= grid->RowCount() || col >= grid->ColCount())
        return;
    if (grid->CellRect(col, row).isEmpty())
        grid->setTopRow(std::max(grid->FixedRows(), row - 1));
    if (grid->CellRect(col, row).isEmpty())
        return;
    // The release comes where the press was, as a hand's does, even when the
    // press made the grid scroll or read its rows anew.
    const QPointF at = grid->CellRect(col, row).center();
    const QPointer<QWidget> viewport = grid->viewport();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!viewport)
            return;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

// The painted slots of a time bar as a reader compares them: runs of one
// code ("[4-7:3]"), the unpainted left out.
QString slotRuns(const QByteArray &bytes)
{
    QStringList runs;
    for (int i = 0; i < bytes.size();) {
        int j = i;
        while (j < bytes.size() && bytes[j] == bytes[i])
            ++j;
        if (bytes[i] != 0)
            runs << QStringLiteral("%1-%2:%3").arg(i).arg(j - 1).arg(int(quint8(bytes[i])));
        i = j;
    }
    return QStringLiteral("[%1]").arg(runs.join(QLatin1Char(' ')));
}

// A date as the compared rows key it.
QString keyDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// A step that writes the stored rows itself, whatever a screen shows.
bool importsOrRestores(Act act)
{
    return act == Act::CardCsv || act == Act::StaffCsv || act == Act::Restore;
}

// A step that edits and saves its screen's data at once (a dialog's OK, a
// master's save), not leaving it for a later 登録.
bool savesWithinStep(Act act)
{
    return act == Act::Basic || act == Act::Staffing || act == Act::Rename || act == Act::StaffingByBelong;
}

// The list master a rename step opens: its menu command and its table.
struct RenamedMaster
{
    const char *action;
    const char *table;
};
RenamedMaster renamedMaster(int arg)
{
    static const RenamedMaster masters[] = {{"eMtSection", "clsSection"}, {"eMtBelong", "clsBelong"},
        {"eMtWorkPost", "clsWorkplace"}, {"eMtSyainkubun", "clsWorker"}, {"eMtNote", "clsNotes"}};
    return masters[arg % 5];
}

// The tables a screen shows and saves under one lock: 予定シフト's daily view
// saves the day's man-hours with its plans.
QStringList tablesOf(const QString &table)
{
    if (table == QLatin1String("scheSpec"))
        return {table, QStringLiteral("scheNinji")};
    return {table};
}

// A row of man-hour figures as a reader compares them: the hours that hold a
// figure ("[8:3 9:12]"), the empty ones left out.
QString manHourRuns(const std::array<QString, 30> &hours)
{
    QStringList figures;
    for (size_t h = 0; h < hours.size(); ++h)
        if (!hours[h].isEmpty() && hours[h] != QLatin1String("0"))
            figures << QStringLiteral("%1:%2").arg(h).arg(hours[h]);
    return QStringLiteral("[%1]").arg(figures.join(QLatin1Char(' ')));
}

// One of the three employees the steps work on.
QString employee(int which)
{
    return std::array {QStringLiteral("E001"), QStringLiteral("E002"), QStringLiteral("E005")}[which];
}

// A line of a time card file a step imports.
struct CardCsvLine
{
    QString code;
    QDate day;
    QString in; // 出勤, 退勤, 外出１ and 戻り１ (empty: none)
    QString out;
    QString goOut;
    QString back;
};

// The time card file of a step: the generic layout with its heading (arg /
// 3 even) or the time recorder's, without one.
bool recorderLayout(const Step &step)
{
    return step.arg / 3 % 2;
}

// One of three employees' 20th (without 退勤 when arg / 6 is odd) and 21st,
// the next one's 19th, and a code nobody has, each punched at the step's
// minute: the days the time cards edit, some after a 退職日. The time
// recorder's lines go out and come back at noon (unless arg / 12 is odd);
// the generic file has no outings, which empties them.
std::vector<CardCsvLine> cardCsvLines(const Step &step, int index)
{
    const QString minute = QString::number(10 + index % 50);
    const QString in = QStringLiteral("8:") + minute;
    const QString out = QStringLiteral("17:") + minute;
    const bool outing = recorderLayout(step) && step.arg / 12 % 2 == 0;
    const QString goOut = outing ? QStringLiteral("12:") + minute : QString();
    const QString back = outing ? QStringLiteral("13:") + minute : QString();
    const QString first = employee(step.arg % 3);
    return {{first, QDate(2024, 5, 20), in, step.arg / 6 % 2 ? QString() : out, goOut, back},
        {first, QDate(2024, 5, 21), in, out, goOut, back},
        {employee((step.arg + 1) % 3), QDate(2024, 5, 19), in, out, goOut, back},
        {QStringLiteral("X99"), QDate(2024, 5, 20), in, out, goOut, back}};
}

// A line of a 従業員台帳 file a step imports.
struct StaffCsvLine
{
    QString code;
    QString name;
    QString status; // 在籍区分, empty: kept
    QString leaving; // 退職日 as the file writes it, empty: kept
};

// One of three employees, or E003 of 支店 (whom no punch reaches, so that
// her planned 20th goes when she leaves before it), renamed and given 退職
// on one of three days, 在職, or her 在籍区分 and 退職日 left empty (kept);
// then the next employee with a 退職日 that is no date, which is refused.
std::array<StaffCsvLine, 2> staffCsvLines(const Step &step, int index)
{
    StaffCsvLine renamed {step.arg % 4 == 3 ? QStringLiteral("E003") : employee(step.arg % 3),
        QStringLiteral("名前%1").arg(index), {}, {}};
    if (step.arg / 3 % 3 == 0) {
        renamed.status = QStringLiteral("退職");
        renamed.leaving = QStringLiteral("2024/05/%1").arg(std::array {12, 20, 21}[step.arg / 9 % 3]);
    } else if (step.arg / 3 % 3 == 1) {
        renamed.status = QStringLiteral("在職");
    }
    return {renamed,
        StaffCsvLine {employee((step.arg + 1) % 3), QStringLiteral("不正"), QStringLiteral("退職"),
            QStringLiteral("2024/13/45")}};
}

// The lines of the file a step imports, as a spreadsheet writes them.
QStringList csvText(const Step &step, int index)
{
    QStringList lines;
    if (step.act == Act::StaffCsv) {
        lines << QStringLiteral("社員番号,社員名,在籍区分,退職日");
        for (const StaffCsvLine &l : staffCsvLines(step, index))
            lines << QStringList {l.code, l.name, l.status, l.leaving}.join(u',');
        return lines;
    }
    if (!recorderLayout(step))
        lines << QStringLiteral("社員番号,年月日,出勤,退勤");
    for (const CardCsvLine &l : cardCsvLines(step, index)) {
        const QString day = l.day.toString(QStringLiteral("yyyy/MM/dd"));
        lines << (recorderLayout(step) ? QStringList {l.code, QStringLiteral("社員"), day, l.in, l.goOut, l.back, l.out}
                                       : QStringList {l.code, day, l.in, l.out})
                     .join(u',');
    }
    return lines;
}

TfmStHope *hope()
{
    return dynamic_cast<TfmStHope *>(fmStHope);
}
TfmTimeCard *card()
{
    return dynamic_cast<TfmTimeCard *>(fmTimeCard);
}
TfmStCalendar *calendar()
{
    return dynamic_cast<TfmStCalendar *>(fmStCalendar);
}
TfmStSpec *plan()
{
    return dynamic_cast<TfmStSpec *>(fmStSpec);
}

QWidget *formOf(int screen)
{
    switch (screen) {
    case HopeScreen:
        return hope();
    case CardScreen:
        return card();
    case CalendarScreen:
        return calendar();
    case PlanScreen:
        return plan();
    default:
        return nullptr;
    }
}

// One PC: the program of this process, driven as a user does. It answers
// every question of a step as the step says, and notes which screens read
// their data anew: a screen shown again reads it (希望シフト and 予定シフト
// only when their view was marked stale), a move reads the new month, day
// or employee, キャンセル reads the stored rows, a save and a Yes to the
// changed-elsewhere question leave the stored rows shown.
class Pc : public QObject, public Dialogs::Responder
{
public:
    explicit Pc(std::function<int(QDialog *)> &modalSlot) : m_modalSlot(modalSlot)
    {
        registerAttendanceScreens();
        // Punches come by the keypad: no card reader is looked for.
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite-not-used.so.1"));
        m_previous = Dialogs::responder();
        Dialogs::setResponder(this);
        m_previousRunner = Dialogs::setModalRunner([this](QDialog *d) { return modal(d); });
        m_modalSlot = [this](QDialog *d) { return modal(d); };
    }
    ~Pc() override
    {
        Dialogs::setResponder(m_previous);
        Dialogs::setModalRunner(m_previousRunner);
        m_modalSlot = {};
        TPCSCRaw::setLibraryName(QStringLiteral("libpcsclite.so.1"));
    }

    Outcome perform(const Step &step, int index)
    {
        // Every step a minute later, on both PCs alike.
        Clock::setFixed(Start.addSecs(60 * (index + 1)));
        m_step = step;
        m_index = index;
        m_asked = false;
        m_loaded = 0;
        m_texts.clear();
        m_seen.clear();
        m_typed.clear();
        m_refused = false;
        Outcome o;
        o.before = current();
        // A screen made anew within the step (maintenance reconnects) reads
        // its data.
        std::array<QWidget *, ScreenCount> existed {};
        for (int s = 0; s < ScreenCount; ++s)
            existed[s] = formOf(s);
        const bool held = holdsLock();
        switch (step.act) {
        case Act::Hope:
        case Act::Card:
        case Act::Calendar:
        case Act::Plan:
            trigger(fmAMain, ScreenAction[int(step.act)]);
            break;
        case Act::Edit:
            edit(o.before);
            break;
        case Act::Save:
            o.refused = !finish(o.before, true);
            if (!o.refused && held)
                noteLoaded(o.before);
            break;
        case Act::Cancel:
            finish(o.before, false);
            if (o.before == CardScreen || o.before == CalendarScreen || held)
                noteLoaded(o.before);
            break;
        case Act::Move:
            move(o.before);
            break;
        case Act::Master:
            trigger(fmAMain, "eMtSection");
            break;
        case Act::Import:
            if (o.before == CardScreen && card()->BitBtn1->isEnabled())
                card()->BitBtn1->click();
            break;
        case Act::Recalc:
            trigger(fmAMain, "edbSalary");
            break;
        case Act::PasteHope:
            if (o.before == PlanScreen) {
                trigger(plan(), "eHopeCopy");
                // The month view has no wishes to paste.
                if (holdsLock() && plan()->ViewMode() <= 1)
                    o.pasted = pastedWishes();
            }
            break;
        case Act::PasteDay:
            if (o.before == PlanScreen)
                trigger(plan(), "eSpecPast2");
            break;
        case Act::View:
            if (o.before == PlanScreen) {
                const int mode = plan()->ViewMode();
                std::array {plan()->RadioButton1, plan()->RadioButton2, plan()->RadioButton3}[m_step.arg % 3]->click();
                if (plan()->ViewMode() != mode)
                    noteLoaded(PlanScreen);
            }
            break;
        case Act::Punch:
            trigger(fmAMain, "eTimeClock");
            if (auto *terminal = dynamic_cast<TfmTimeClock *>(fmTimeClock);
                terminal && fmAMain->CurrentForm() == terminal) {
                terminal->DakokuBtn1Click(
                    terminal->findChild<TPanelBtn *>(QStringLiteral("DakokuBtn%1").arg(m_step.arg / 3 % 2 ? 4 : 1)));
                terminal->Punch(TfmTimeClock::KeypadSource, employee(m_step.arg % 3), QStringLiteral("1111"));
            }
            break;
        case Act::Pattern:
            trigger(fmAMain, "eMtPattern");
            if (auto *patterns = dynamic_cast<TfmMtPattern *>(fmMtPattern);
                patterns && fmAMain->CurrentForm() == patterns) {
                typeInto(patterns->EditGrid1, 1, m_step.arg / 2 % 2 ? 3 : 8, QStringLiteral("番%1").arg(m_index));
                if (m_step.arg % 2 == 0 || !patterns->SavePatterns())
                    patterns->CancelEdits();
            }
            break;
        case Act::Clip:
            if (o.before == PlanScreen)
                clip();
            break;
        case Act::Regular:
            if (o.before == PlanScreen)
                trigger(plan(), m_step.arg % 2 ? "eSpecPast" : "eSpecCopy");
            break;
        case Act::Basic:
        case Act::Clear:
            trigger(fmAMain, step.act == Act::Basic ? "eBasicInf" : "edbClear");
            o.refused = m_refused;
            break;
        case Act::Staffing:
        case Act::StaffingByBelong:
            trigger(fmAMain, "eMtNumArnge");
            if (auto *staffing = dynamic_cast<TfmMtNumArnge *>(fmAMain->CurrentForm())) {
                if (step.act == Act::Staffing)
                    editStaffing(staffing);
                else
                    editStaffingByBelong(staffing);
            }
            o.refused = m_refused;
            break;
        case Act::Rename:
            trigger(fmAMain, renamedMaster(step.arg).action);
            o.refused = m_refused;
            break;
        case Act::ManHours:
            if (o.before == PlanScreen)
                typeManHours();
            break;
        case Act::ViewClip:
            if (o.before == PlanScreen)
                clipInOtherView();
            break;
        case Act::Leave:
            trigger(fmAMain, "eMtEmployee");
            if (fmMtEmployeeForm && fmAMain->CurrentForm() == fmMtEmployeeForm)
                leaveOrReturn(fmMtEmployeeForm);
            break;
        case Act::CardCsv:
        case Act::StaffCsv:
            importCsv();
            break;
        case Act::Backup:
            trigger(fmAMain, "edbBackup");
            break;
        case Act::Restore:
            restore();
            break;
        case Act::Count:
            break;
        }
        QApplication::processEvents();
        o.after = current();
        for (int s = 0; s < ScreenCount; ++s)
            if (QWidget *form = formOf(s)) {
                if (existed[s] != form)
                    noteLoaded(s);
                if (!m_watched.contains(form)) {
                    form->installEventFilter(this);
                    m_watched << form;
                }
            }
        if (m_asked)
            noteLoaded(o.after);
        if (m_loaded & (1 << CalendarScreen) || step.act == Act::Save || step.act == Act::Cancel)
            m_changedDays.clear();
        o.asked = m_asked;
        o.loaded = m_loaded;
        o.texts = m_texts;
        o.seen = m_seen;
        o.held = held;
        o.holds = holdsLock();
        if (o.holds)
            notePlanEdits();
        if (o.holds || savesWithinStep(step.act))
            o.typed = m_typed;
        o.screens = readScreens();
        return o;
    }

    int message(const Dialogs::Message &message) override
    {
        m_texts << message.text;
        if (message.text.endsWith(QStringLiteral("リストアしますか？")))
            return m_step.arg % 6 == 5 ? Dialogs::mrNo : Dialogs::mrYes;
        // A question of it shows the stored data on Yes, a notice at once.
        if (message.text.contains(ChangedElsewhere))
            m_asked = m_asked || !(message.buttons & Dialogs::mbYes) || m_step.yes;
        if (message.buttons & Dialogs::mbYes)
            return m_step.yes ? Dialogs::mrYes : Dialogs::mrNo;
        if (message.buttons & Dialogs::mbOK)
            return Dialogs::mrOk;
        return message.defaultResult != Dialogs::mrNone ? message.defaultResult : Dialogs::mrCancel;
    }
    bool color(QColor &) override { return false; }
    QString file(const Dialogs::FileRequest &) override { return std::exchange(m_file, QString()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous())
            for (int s = 0; s < ScreenCount; ++s)
                if (watched == formOf(s) && !(s == HopeScreen && ViewFresh[ViewIndex::HopeShift])
                    && !(s == PlanScreen && ViewFresh[ViewIndex::PlannedShift]))
                    noteLoaded(s);
        return false;
    }

private:
    static void trigger(QObject *owner, const char *name)
    {
        if (QAction *a = owner->findChild<QAction *>(QString::fromLatin1(name)))
            a->trigger();
    }

    void noteLoaded(int screen)
    {
        if (screen != NoScreen)
            m_loaded |= 1 << screen;
    }

    // What the screens show of the rows they hold, read from the screens
    // themselves: the time card's 出勤 and 退勤, the wish and plan rows'
    // patterns and painted slots (the rows behind 予定シフト's daily view),
    // the calendar's days. A screen whose table this PC holds the lock of
    // shows its own edits in progress, not what it read: left out.
    // A text this PC typed is no value the screen read, whether or not the
    // screen has taken it as an edit yet.
    QStringList readScreens() const
    {
        QStringList cells;
        const QString locked = holdsLock() ? CurrentLockTableName(*dm1->tbTables) : QString();
        auto add = [this, &cells](const char *table, const QString &key, const char *column, const QString &value) {
            const QString cell = QStringLiteral("%1|%2|%3").arg(QLatin1String(table), key, QLatin1String(column));
            if (value.isEmpty() || m_ownTyping.value(cell) != value)
                cells << cell + u'=' + value;
        };
        if (TfmTimeCard *c = card(); c && locked != QLatin1String("scheCard") && !c->shownCode().isEmpty()) {
            const TStrGridEx *g = c->TimeCardGrid;
            for (int r = 1; r < g->RowCount(); ++r) {
                const QString key = c->shownCode() + u',' + keyDate(c->shownPeriod().Start.addDays(r - 1));
                add("scheCard", key, "KSTime", g->Cells(TfmTimeCard::ColIn, r));
                add("scheCard", key, "KETime", g->Cells(TfmTimeCard::ColOut, r));
                add("scheCard", key, "KTime0", g->Cells(TfmTimeCard::ColFirstBreak, r));
                add("scheCard", key, "KTime1", g->Cells(TfmTimeCard::ColFirstBreak + 1, r));
            }
        }
        if (TfmStHope *h = hope(); h && locked != QLatin1String("scheHope") && !h->shownCode().isEmpty()) {
            for (int r = 0; r < h->EditGrid1->RowCount(); ++r) {
                const QString key = h->shownCode() + u',' + keyDate(h->shownPeriod().Start.addDays(r));
                QByteArray bytes(TfmStHope::SlotCols, '\0');
                for (int col = 0; col < TfmStHope::SlotCols; ++col)
                    bytes[col] = char(h->EditGrid2->Cells(col, r).toInt());
                add("scheHope", key, "Shift", h->EditGrid1->Cells(TfmStHope::ShiftCol, r));
                add("scheHope", key, "worksch", slotRuns(bytes));
            }
        }
        if (TfmStSpec *s = plan(); s && locked != QLatin1String("scheSpec") && s->ViewMode() < 2) {
            // A row per employee of the day, or per day of the employee.
            const QString shownDay = keyDate(s->SpecDaysPicker->date());
            for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
                if (const TMyData *data = s->rowData(r); data && !(*data)[TMyData::Code].isEmpty()) {
                    const QString day = s->ViewMode() == 0 ? shownDay : s->EditGrid1->Cells(0, r);
                    const QString key = (*data)[TMyData::Code] + u',' + day;
                    add("scheSpec", key, "Shift", (*data)[TMyData::Shift]);
                    add("scheSpec", key, "Note", (*data)[TMyData::Note]);
                    add("scheSpec", key, "worksch", slotRuns(StSpecRows::planBytes(*data)));
                }
            for (const QString &cell : manHourCells(s))
                add("scheNinji", cell.section(u'|', 1, 1), "hours", cell.section(u'=', 1));
        }
        if (TfmStCalendar *c = calendar(); c && locked != QLatin1String("Calendar"))
            for (int r = 1; r <= 6; ++r)
                for (int col = 0; col < 7; ++col) {
                    const TObjCalendar *day = c->cellObject(col, r);
                    const QString key = keyDate(c->cellDate(col, r));
                    add("Calendar", key, "Holiday", QString::fromLatin1(day->Holiday ? "True" : "False"));
                    add("Calendar", key, "Specialday", QString::fromLatin1(day->Specialday ? "True" : "False"));
                    add("Calendar", key, "Memo1", day->Memo1);
                }
        return cells;
    }

    // The wishes behind 予定シフト's rows, which 希望貼付 pastes.
    static QStringList pastedWishes()
    {
        QStringList cells;
        for (int r = 0; r < plan()->EditGrid1->RowCount(); ++r)
            if (const TMyData *data = plan()->rowData(r); data && !(*data)[TMyData::Code].isEmpty()) {
                // Each row's own day: the per-person view shows many.
                const QString row
                    = QStringLiteral("scheHope|%1,%2|").arg((*data)[TMyData::Code], keyDate(plan()->RowDate(r)));
                QByteArray bytes(TfmStHope::SlotCols, '\0');
                for (int i = 0; i < TfmStHope::SlotCols; ++i)
                    bytes[i] = char(data->WishSlots[size_t(i)]);
                cells << row + QStringLiteral("worksch=") + slotRuns(bytes)
                      << row + QStringLiteral("Shift=") + (*data)[TMyData::GShift];
            }
        return cells;
    }

    static bool holdsLock() { return dm1 && dm1->tbTables && HoldsEditLock(*dm1->tbTables); }

    static int current()
    {
        QWidget *shown = fmAMain ? fmAMain->CurrentForm() : nullptr;
        for (int s = 0; s < ScreenCount; ++s)
            if (shown && shown == formOf(s))
                return s;
        return NoScreen;
    }

    // One of three days, painted, typed or set in the day dialog.
    void edit(int screen)
    {
        const int which = m_step.arg % 3;
        const int how = m_step.arg / 3;
        switch (screen) {
        case HopeScreen: {
            // The 20th and 21st, which 予定シフト shows, and the 12th:
            // painted, given the pattern 早番, or cleared.
            const int row = std::array {19, 20, 11}[which];
            if (how % 8 == 6 && row < hope()->EditGrid1->RowCount()) {
                hope()->ApplyPatternToRow(row, QStringLiteral("早番"));
            } else if (how % 8 == 7 && row < hope()->EditGrid1->RowCount()) {
                hope()->EditGrid1->FocusCell(TfmStHope::ShiftCol, row);
                trigger(hope(), "eRowCut");
            } else {
                hope()->WorkBtnGrid->FocusCell(1, 0);
                clickOn(hope()->EditGrid2, 4 + how % 8, row);
            }
            break;
        }
        case CardScreen: {
            TStrGridEx *grid = card()->TimeCardGrid;
            const int row = 19 + which;
            const bool in = how % 2 == 0;
            if (row >= grid->RowCount())
                break;
            const QString time = (in ? QStringLiteral("9:%1") : QStringLiteral("18:%1")).arg(10 + m_index % 50);
            // A day after the employee's 退職日 offers no editor.
            grid->FocusCell(in ? TfmTimeCard::ColIn : TfmTimeCard::ColOut, row);
            if (!(grid->Options() & goEditing))
                break;
            TypeIntoGridCell(grid, in ? TfmTimeCard::ColIn : TfmTimeCard::ColOut, row, time);
            grid->FocusCell(in ? TfmTimeCard::ColOut : TfmTimeCard::ColIn, row);
            const QDate month = card()->TimeCardMonth->date();
            if (grid->Cells(in ? TfmTimeCard::ColIn : TfmTimeCard::ColOut, row) == time) {
                const QString cell
                    = QStringLiteral("scheCard|%1,%2|%3")
                          .arg(card()->shownCode(), QDate(month.year(), month.month(), row).toString(u"yyyy/MM/dd"),
                              in ? QStringLiteral("KSTime") : QStringLiteral("KETime"));
                m_typed << cell + u'=' + time;
                m_ownTyping.insert(cell, time);
            }
            break;
        }
        case CalendarScreen: {
            TfmStCalendar *c = calendar();
            const QDate day(c->ShownDate.year(), c->ShownDate.month(), std::array {10, 15, 25}[which]);
            for (int r = 1; r < c->CalendarGrid->RowCount(); ++r)
                for (int col = 0; col < c->CalendarGrid->ColCount(); ++col)
                    if (c->cellDate(col, r) == day) {
                        c->CalendarGrid->FocusCell(col, r);
                        m_editDay = day;
                        c->EditCalendarDay();
                        return;
                    }
            break;
        }
        case PlanScreen: {
            // 日別: one of three employees painted; 個人別: one of three
            // days of the employee shown; 月別: one of three employees'
            // 20th given the pattern 早番.
            TfmStSpec *s = plan();
            const QString code = employee(which);
            if (s->ViewMode() == 2) {
                if (!s->MonthEditCheck->isChecked())
                    s->MonthEditCheck->click();
                for (int r = 0; r < s->tbPatternGrid->RowCount(); ++r)
                    if (s->tbPatternGrid->Cells(1, r) == QStringLiteral("早番"))
                        s->tbPatternGrid->FocusCell(1, r);
                for (int col = 1; col < s->MonthGrid->ColCount(); ++col)
                    if (s->MonthColumnDate(col) == QDate(2024, 5, 20))
                        for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
                            if (s->MonthGrid->Cells(41, r) == code) {
                                s->MonthGrid->setLeftCol(std::max(1, col - 2));
                                clickOn(s->MonthGrid, col, r);
                            }
                break;
            }
            for (int r = 0; r < s->WorkBtnPanel->RowCount(); ++r)
                if (s->WorkBtnPanel->Cells(2, r) == QStringLiteral("3"))
                    s->WorkBtnPanel->FocusCell(1, r);
            clickOn(s->EditGrid2, 4 + how % 8, planRow(which));
            break;
        }
        default:
            break;
        }
    }

    // The row of one of three employees (日別) or days (個人別) of 予定シフト,
    // -1 when the view shows none.
    static int planRow(int which)
    {
        TfmStSpec *s = plan();
        const QString code = employee(which);
        const QString day = keyDate(QDate(2024, 5, std::array {20, 21, 12}[which]));
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (s->ViewMode() == 0 ? s->rowData(r) && (*s->rowData(r))[TMyData::Code] == code
                                   : s->ViewMode() == 1 && s->EditGrid1->Cells(0, r) == day)
                return r;
        return -1;
    }

    // 行コピー or 貼り付け of a row's pattern and plan through the shared
    // clipboard, which the other PC's copies fill as well.
    void clip()
    {
        const int row = planRow(m_step.arg % 3);
        if (row < 0)
            return;
        plan()->EditGrid1->FocusCell(2, row);
        if (m_step.arg / 3 % 2 == 0)
            plan()->CopySelection();
        else
            plan()->PasteSelection();
    }

    // What 予定シフト's edits in progress show, which its next save stores:
    // the pattern and plan of each row, as its cells show them.
    void notePlanEdits()
    {
        TfmStSpec *s = plan();
        if (!s || current() != PlanScreen || CurrentLockTableName(*dm1->tbTables) != QLatin1String("scheSpec"))
            return;
        if (s->ViewMode() == 2) {
            noteMonthEdits();
            return;
        }
        m_typed << manHourCells(s);
        const QString shownDay = keyDate(s->SpecDaysPicker->date());
        for (int r = 0; r < s->EditGrid1->RowCount(); ++r)
            if (const TMyData *data = s->rowData(r); data && !(*data)[TMyData::Code].isEmpty()) {
                const QString key
                    = QStringLiteral("scheSpec|%1,%2|")
                          .arg((*data)[TMyData::Code], s->ViewMode() == 0 ? shownDay : s->EditGrid1->Cells(0, r));
                QByteArray bytes(SlotCount, '\0');
                for (int col = 0; col < SlotCount; ++col)
                    bytes[col] = char(s->EditGrid2->Cells(col, r).toInt());
                m_typed << key + QStringLiteral("Shift=") + s->EditGrid1->Cells(2, r)
                        << key + QStringLiteral("worksch=") + slotRuns(bytes);
            }
    }

    // The man-hour figures typed on 予定シフト's daily view, which its save
    // stores under the day and section they were loaded with
    // ("scheNinji|day,section,type|hours=[8:3]"): actual sales and visitors.
    static QStringList manHourCells(TfmStSpec *s)
    {
        QStringList cells;
        if (s->ViewMode() != 0 || !s->LoadedDate().isValid())
            return cells;
        for (int type : {2, 4}) {
            std::array<QString, 30> hours;
            for (int h = 0; h < int(hours.size()); ++h)
                hours[size_t(h)] = s->NinjiGrid2->Cells(h, type);
            cells << QStringLiteral("scheNinji|%1,%2,%3|hours=")
                         .arg(keyDate(s->LoadedDate()), s->LoadedSection())
                         .arg(type)
                    + manHourRuns(hours);
        }
        return cells;
    }

    // The month view's changed cells, which its save stores: each one's
    // pattern.
    void noteMonthEdits()
    {
        TfmStSpec *s = plan();
        for (int r = 2; r < s->MonthGrid->RowCount(); ++r)
            for (int col = 1; col < s->MonthGrid->ColCount(); ++col)
                if (const TObjSpecMonth *cell = s->monthCell(col, r); cell && cell->Changed)
                    m_typed << QStringLiteral("scheSpec|%1,%2|Shift=")
                                   .arg(s->MonthGrid->Cells(41, r), keyDate(s->MonthColumnDate(col)))
                            + (*cell)[TObjSpecMonth::Shift];
    }

    // A figure typed into 人時 of the daily view (shown first), now and then after
    // choosing 本店 or all sections in the section box (whose change asks
    // to save edits in progress, and reads the figures of the one chosen).
    void typeManHours()
    {
        TfmStSpec *s = plan();
        if (s->ViewMode() != 0) {
            s->RadioButton1->click();
            if (s->ViewMode() == 0)
                noteLoaded(PlanScreen);
        }
        if (s->ViewMode() != 0)
            return;
        if (m_step.arg % 3 == 0 && s->SectionItem->count() > 1) {
            const QString section = s->LoadedSection();
            const int index = s->SectionItem->currentIndex() == 1 ? 0 : 1;
            s->SectionItem->setCurrentIndex(index);
            Q_EMIT s->SectionItem->activated(index);
            if (s->LoadedSection() != section)
                noteLoaded(PlanScreen);
        }
        TStrGridEx *hours = s->NinjiGrid2;
        if (!hours->isEnabled())
            return;
        const int type = m_step.arg / 3 % 2 ? 4 : 2;
        TypeIntoGridCell(hours, hours->LeftCol() + m_step.arg / 6 % 3, type, QString::number(1 + m_index % 9));
        hours->HideEditor();
    }

    // 行コピー or 貼り付け in the per-person view (a day's row) or in the
    // month view (an employee's 20th), the view shown first.
    void clipInOtherView()
    {
        TfmStSpec *s = plan();
        const int view = 1 + m_step.arg % 2;
        if (s->ViewMode() != view) {
            std::array {s->RadioButton1, s->RadioButton2, s->RadioButton3}[view]->click();
            if (s->ViewMode() == view)
                noteLoaded(PlanScreen);
        }
        if (s->ViewMode() != view)
            return;
        const bool paste = m_step.arg / 2 % 3 != 0;
        const int which = m_step.arg / 6 % 3;
        if (view == 1) {
            const int row = planRow(which);
            if (row < 0)
                return;
            s->EditGrid1->FocusCell(2, row);
        } else {
            if (!s->MonthEditCheck->isChecked())
                s->MonthEditCheck->click();
            bool found = false;
            for (int col = 1; col < s->MonthGrid->ColCount() && !found; ++col)
                if (s->MonthColumnDate(col) == QDate(2024, 5, 20))
                    for (int r = 2; r < s->MonthGrid->RowCount() && !found; ++r)
                        if (s->MonthGrid->Cells(41, r) == employee(which)) {
                            s->MonthGrid->FocusCell(col, r);
                            found = true;
                        }
            if (!found)
                return;
        }
        if (paste)
            s->PasteSelection();
        else
            s->CopySelection();
    }

    // The first section's staffing of one of three day types over the
    // affiliations: the people of one hour of one of two affiliations typed,
    // then saved or cancelled; the screen is left in its day-type view.
    void editStaffingByBelong(TfmMtNumArnge *staffing)
    {
        auto choose = [](QComboBox *box, int index) {
            if (index < box->count() && box->currentIndex() != index) {
                box->setCurrentIndex(index);
                Q_EMIT box->activated(index);
            }
        };
        choose(staffing->cbEditHowto, TfmMtNumArnge::ByBelong);
        choose(staffing->SectionItem, 1);
        choose(staffing->cbWeekDays, m_step.arg / 12 % 3);
        if (staffing->gridEditable() && staffing->cbEditHowto->currentIndex() == TfmMtNumArnge::ByBelong
            && staffing->StrGridEx2->RowCount() > 3)
            typeStaffingHour(staffing, 2, 2 + m_step.arg / 3 % 2, m_step.arg / 6 % 2, [staffing](int row) {
                return QStringLiteral("%1,%2,%3")
                    .arg(staffing->SectionItem->currentText(), staffing->StrGridEx1->Cells(0, row))
                    .arg(staffing->cbWeekDays->currentIndex() + 1);
            });
        choose(staffing->cbEditHowto, TfmMtNumArnge::ByWeekday);
    }

    // A name in use in a list master typed over (the first two items of
    // 部門, 所属, 社員区分 and 備考, レジ or 品出し of 作業), then saved or
    // cancelled.
    int renameInList(TfmMtList *list)
    {
        list->show();
        const int master = m_step.arg % 5;
        const int row = master == 2 ? std::array {3, 7}[m_step.arg / 5 % 2] : 1 + m_step.arg / 5 % 2;
        const QString name = QStringLiteral("名%1").arg(m_index);
        typeInto(list->grid(), 1, row, name);
        if (m_step.arg / 10 % 3 && list->grid()->Cells(1, row) == name) {
            m_refused = !list->ePostExecute();
            if (!m_refused)
                m_typed << QStringLiteral("%1|%2|Name=%3")
                               .arg(QLatin1String(renamedMaster(m_step.arg).table))
                               .arg(row)
                               .arg(name);
        }
        list->eCancelExecute();
        return QDialog::Rejected;
    }

    // The first section's (and affiliation's) staffing by day type: the
    // people of one hour of one of the first three day types typed, then
    // saved or cancelled. What the grid showed before is what the screen read.
    void editStaffing(TfmMtNumArnge *staffing)
    {
        for (QComboBox *box : {staffing->SectionItem, staffing->BelongItem})
            if (box->count() > 1 && box->currentIndex() != 1) {
                box->setCurrentIndex(1);
                Q_EMIT box->activated(1);
            }
        if (!staffing->gridEditable() || staffing->cbEditHowto->currentIndex() != TfmMtNumArnge::ByWeekday)
            return;
        typeStaffingHour(staffing, 1, 1 + m_step.arg / 3 % 3, m_step.arg / 9 % 2, [staffing](int row) {
            return QStringLiteral("%1,%2,%3")
                .arg(staffing->SectionItem->currentText(), staffing->BelongItem->currentText())
                .arg(row);
        });
    }

    // The people of one hour of a row of 標準人員配置 typed, then saved or
    // cancelled; what the rows from firstRow showed before is what the
    // screen read. key gives a row's stored key ("section,belong,day type").
    void typeStaffingHour(
        TfmMtNumArnge *staffing, int firstRow, int row, bool save, const std::function<QString(int)> &key)
    {
        TStrGridEx *hours = staffing->StrGridEx2;
        auto values = [&key, hours](int r) {
            QStringList cells;
            for (int col = 4; col <= 6; ++col)
                cells << QStringLiteral("clsNumArnge|%1|n%2=%3").arg(key(r)).arg(col).arg(hours->Cells(col, r));
            return cells;
        };
        for (int r = firstRow; r < hours->RowCount(); ++r)
            m_seen << values(r);
        typeInto(hours, 4 + m_step.arg % 3, row, QString::number(1 + m_index % 8));
        const QStringList held = values(row);
        if (save) {
            m_refused = !staffing->SaveStaffingTargets();
            if (!m_refused)
                m_typed << held;
        }
        if (m_refused || !save)
            staffing->CancelEdits();
    }

    // One of three employees leaves on one of three days (a day the plan
    // shows, one the time card and the wishes edit, one between), or works
    // again; saved at once, each question answered as the step says.
    void leaveOrReturn(TfmMtEmployee *ledger)
    {
        if (ledger->CheckBox1->isChecked())
            ledger->CheckBox1->click();
        const QString code = employee(m_step.arg % 3);
        if (!ledger->tbEmployee->locate(QStringLiteral("Code"), code))
            return;
        if (m_step.arg / 3 % 2 == 0) {
            ledger->DBRadioGroup1->button(2)->click();
            ledger->DateTimePicker4->setDate(QDate(2024, 5, std::array {12, 20, 21}[m_step.arg / 6 % 3]));
        } else {
            ledger->DBRadioGroup1->button(0)->click();
        }
        if (!ledger->SaveEmployee())
            ledger->CancelEdits();
    }

    // インポート of a file this PC writes: the kind chosen, the file given
    // in the open dialog, the heading box ticked as the file has a heading,
    // then started; its closing message is answered.
    void importCsv()
    {
        trigger(fmAMain, "edbImport");
        auto *screen = dynamic_cast<TfmdbImport *>(fmdbImport);
        if (!screen || fmAMain->CurrentForm() != screen)
            return;
        const int kind = m_step.act == Act::StaffCsv ? TfmdbImport::Employees
            : recorderLayout(m_step)                 ? TfmdbImport::TimeCardVendor
                                                     : TfmdbImport::TimeCardGeneric;
        screen->ComboBox1->setCurrentIndex(kind);
        Q_EMIT screen->ComboBox1->activated(kind);
        m_file = m_files.filePath(QStringLiteral("import%1.csv").arg(m_index));
        QFile file(m_file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        for (const QString &line : csvText(m_step, m_index))
            file.write(Codec::toCp932(line) + "\r\n");
        file.close();
        screen->SelectFileName->click();
        screen->CheckBox1->setChecked(kind != TfmdbImport::TimeCardVendor);
        screen->Btn_Import->click();
    }

    // リストア of this PC's last backup. On the server the other PC loses
    // its connection first (its network is down): away, it does not hold
    // the database in use, and meets the restore when it comes back.
    void restore()
    {
        if (ServerDb::active() && m_step.arg % 4 && dm1 && dm1->dbDatabase1->isRemote()) {
            const QString own
                = queryRows(*dm1->dbDatabase1, QStringLiteral("SELECT pg_backend_pid()"), QString()).value(0);
            ServerDb::detail::adminExec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                                       "WHERE datname = '%1' AND pid <> %2")
                                            .arg(dm1->dbDatabase1->remoteDatabase(), own));
        }
        trigger(fmAMain, "edbRestore");
    }

    // 登録 (false when it did not store) or キャンセル of a screen.
    static bool finish(int screen, bool save)
    {
        auto run = [save](auto *form, auto saveIt) {
            if (save)
                return (form->*saveIt)();
            form->CancelEdits();
            return true;
        };
        switch (screen) {
        case HopeScreen:
            return run(hope(), &TfmStHope::SaveHopeMonth);
        case CardScreen:
            return run(card(), &TfmTimeCard::SaveTimeCards);
        case CalendarScreen:
            return run(calendar(), &TfmStCalendar::SaveCalendar);
        case PlanScreen:
            return run(plan(), &TfmStSpec::SaveShifts);
        default:
            return true;
        }
    }

    // Between May and June, between two employees, or between two days.
    void move(int screen)
    {
        const bool other = m_step.arg % 3 == 0;
        QListWidget *list = nullptr;
        TPeriodPicker *month = nullptr;
        if (screen == HopeScreen) {
            list = hope()->EmpItem;
            month = hope()->DspHopeMonth;
        } else if (screen == CardScreen) {
            list = card()->EmpItem;
            month = card()->TimeCardMonth;
        }
        if (list) {
            const int row = list->currentRow();
            const QDate date = month->date();
            if (other && list->count() > 1)
                moveListToRow(list, (row + 1) % 2, false);
            else
                month->stepForward(date.month() == 5);
            if (list->currentRow() != row || month->date() != date)
                noteLoaded(screen);
        } else if (screen == CalendarScreen) {
            // Edits in progress stay across months: the other month is
            // shown as read with them, not read anew.
            const QDate shown = calendar()->ShownDate;
            calendar()->ShiftMonth(shown.month() == 5 ? 1 : -1);
            if (calendar()->ShownDate != shown && !holdsLock())
                noteLoaded(screen);
        } else if (screen == PlanScreen && plan()->ViewMode() == 0) {
            const QDate day = plan()->SpecDaysPicker->date();
            QTest::mouseClick(
                day.day() == 20 ? plan()->UpDown11->upButton() : plan()->UpDown11->downButton(), Qt::LeftButton);
            if (plan()->SpecDaysPicker->date() != day)
                noteLoaded(screen);
        }
    }

    // The program's own dialogs: 部門 gets a new name, saved or cancelled;
    // the day dialog of the calendar a holiday, special day or event
    // changed; 一括再計算 runs. Any other is closed.
    int modal(QDialog *dialog)
    {
        if (auto *list = dynamic_cast<TfmMtList *>(dialog); list && m_step.act == Act::Rename)
            return renameInList(list);
        if (auto *list = dynamic_cast<TfmMtList *>(dialog)) {
            dialog->show();
            typeInto(list->grid(), 1, 1 + (m_step.arg / 2) % 4, QStringLiteral("新%1").arg(m_index));
            if (m_step.arg % 2 == 0 || !list->ePostExecute())
                list->eCancelExecute();
            return QDialog::Rejected;
        }
        if (auto *day = dynamic_cast<TfmCellInfo *>(dialog)) {
            day->setResult(QDialog::Rejected);
            // The day's flags as the screen shows them, unless this PC
            // changed them since it read the month.
            const QDate date = m_editDay;
            if (!m_changedDays.contains(date)) {
                const QString row = QStringLiteral("Calendar|%1|").arg(date.toString(QStringLiteral("yyyy/MM/dd")));
                m_seen << row + QStringLiteral("Holiday=")
                        + QString::fromLatin1(day->CheckBox2->isChecked() ? "True" : "False")
                       << row + QStringLiteral("Specialday=")
                        + QString::fromLatin1(day->CheckBox1->isChecked() ? "True" : "False");
                m_changedDays << date;
            }
            switch ((m_step.arg / 3) % 3) {
            case 0:
                day->CheckBox2->setChecked(!day->CheckBox2->isChecked());
                break;
            case 1:
                day->CheckBox1->setChecked(!day->CheckBox1->isChecked());
                break;
            default:
                day->ComboBox1->setEditText(QStringLiteral("行事%1").arg(m_index));
                m_ownTyping.insert(
                    QStringLiteral("Calendar|%1|Memo1").arg(keyDate(date)), day->ComboBox1->currentText());
                break;
            }
            day->Button1->click();
            if (!day->isVisible() && day->result() == QDialog::Accepted) {
                const QString row = QStringLiteral("Calendar|%1|").arg(date.toString(QStringLiteral("yyyy/MM/dd")));
                m_typed << row + QStringLiteral("Holiday=")
                        + QString::fromLatin1(day->CheckBox2->isChecked() ? "True" : "False")
                        << row + QStringLiteral("Specialday=")
                        + QString::fromLatin1(day->CheckBox1->isChecked() ? "True" : "False");
            }
            return day->isVisible() ? int(QDialog::Rejected) : day->result();
        }
        if (auto *paste = dynamic_cast<TfmSpecSitei *>(dialog)) {
            if (m_step.arg % 2)
                return QDialog::Rejected;
            const QDate day = plan()->SpecDaysPicker->date();
            paste->DateTimePicker1->setDate(day);
            paste->DateTimePicker2->setDate(day);
            for (QCheckBox *weekday : paste->CheckBox)
                weekday->setChecked(true);
            return QDialog::Accepted;
        }
        if (auto *basic = dynamic_cast<TfmBasicInf *>(dialog)) {
            basic->show();
            // The settings as the dialog shows them, before its edit.
            auto values = [this, basic] {
                // Back after another PC's restore, the row read before is
                // not read again: its key stays.
                try {
                    m_basicKey = dm1->tbBasicInf->fieldByName(QStringLiteral("dbName"))->asString();
                } catch (const std::exception &) {
                }
                const QString row = QStringLiteral("BasicInf|%1|").arg(m_basicKey);
                return QStringList {row + QStringLiteral("StoreName=") + basic->StoreName->text(),
                    row + QStringLiteral("yondakoku=")
                        + QString::fromLatin1(basic->yondakoku->isChecked() ? "True" : "False")};
            };
            m_seen << values();
            if (m_step.arg / 2 % 2)
                typeInto(basic->StoreName, QStringLiteral("Shop%1").arg(m_index));
            else
                QTest::mouseClick(basic->yondakoku, Qt::LeftButton, {}, QPoint(4, basic->yondakoku->height() / 2));
            const QStringList held = values();
            if (m_step.arg % 2 && basic->OkButton->isEnabled()) {
                QTest::mouseClick(basic->OkButton, Qt::LeftButton);
                m_refused = basic->isVisible();
                if (!m_refused)
                    m_typed << held;
            }
            if (basic->isVisible())
                QTest::mouseClick(basic->CancelButton, Qt::LeftButton);
            return basic->result();
        }
        if (auto *clear = dynamic_cast<TfmdbClear *>(dialog)) {
            clear->show();
            std::array {clear->CheckBox3, clear->CheckBox4, clear->CheckBox5}[m_step.arg % 3]->setChecked(true);
            clear->DateTimePicker1->setDate(QDate(2024, 5, m_step.arg / 3 % 2 ? 20 : 12));
            QTest::mouseClick(clear->Button2, Qt::LeftButton);
            m_refused = clear->isVisible();
            if (clear->isVisible())
                QTest::mouseClick(clear->Button4, Qt::LeftButton);
            return clear->result();
        }
        if (auto *backup = dynamic_cast<TfmdbBackup *>(dialog)) {
            backup->show();
            backup->BackupFileName->setText(m_files.filePath(QStringLiteral("backup%1.bkp").arg(m_index)));
            backup->ExeButton->click();
            return backup->result();
        }
        if (auto *restore = dynamic_cast<TfmdbRestore *>(dialog)) {
            // The last backup, as the dialog proposes it.
            restore->show();
            if (restore->ExeButton->isEnabled())
                restore->ExeButton->click();
            return restore->result();
        }
        if (auto *run = dialog->findChild<QPushButton *>(QStringLiteral("Btn_Jikou"))) {
            dialog->show();
            QTest::mouseClick(run, Qt::LeftButton);
            return dialog->result();
        }
        return QDialog::Rejected;
    }

    std::function<int(QDialog *)> &m_modalSlot;
    Dialogs::Responder *m_previous = nullptr;
    Dialogs::ModalRunner m_previousRunner;
    QList<QWidget *> m_watched;
    Step m_step;
    int m_index = 0;
    bool m_asked = false;
    int m_loaded = 0;
    QStringList m_texts;
    QStringList m_seen;
    QStringList m_typed;
    QHash<QString, QString> m_ownTyping; // "table|key|column" -> the text this PC last typed there
    QList<QDate> m_changedDays;
    QDate m_editDay;
    bool m_refused = false; // a dialog's save said it did not store
    QTemporaryDir m_files; // the files this PC imports and backs up into
    QString m_file; // the file the next open dialog is answered with
    QString m_basicKey; // the key of the 基本情報 row
};

// The rows the model follows: each table's key columns, then the values a
// screen shows of them (figures a recalculation derives are left out).
struct Followed
{
    const char *table;
    int keys;
    const char *columns;
};
const Followed FollowedTables[] = {
    {"scheHope", 2, "Code, Date, Shift, StartTime, EndTime, TotalTime, worksch"},
    {"scheCard", 2, "Code, Date, Vacation, KSTime, KETime, KTime0, KTime1, Reason"},
    {"Calendar", 1, "Date, Holiday, Specialday, Memo1"},
    {"scheSpec", 2, "Code, Date, Shift, StartTime, EndTime, TotalTime, Note, worksch"},
    {"clsSection", 1, "ID, Name"},
    {"clsPattern", 1, "ID, Name"},
    {"Employee1", 1, "Code, Name, RetiCls, LeavingDay, SecName, AffName, WorkName, Employ"},
    {"BasicInf", 1, "dbName, StoreName, yondakoku"},
    {"clsNumArnge", 3, "SecName, BelongName, WeekID, n4, n5, n6"},
    {"clsBelong", 1, "ID, Name"},
    {"clsWorkplace", 1, "ID, Name"},
    {"clsWorker", 1, "ID, Name"},
    {"clsNotes", 1, "ID, Name"},
};

// "table|key|column" -> the stored value; a cell of a row not stored is
// missing.
using Cells = QMap<QString, QString>;
const QString Missing = QStringLiteral("(行なし)");

// A value as a reader compares it: the painted slots of a time bar as runs.
QString shownValue(const DbField *field)
{
    if (field->isNull())
        return QStringLiteral("NULL");
    const QVariant v = field->value();
    if (v.typeId() != QMetaType::QByteArray)
        return field->asString();
    return slotRuns(v.toByteArray());
}

// The stored figures of actual sales (type 2) and visitors (4), a row per
// day, section and type, in the form manHourRuns gives.
void snapshotManHours(DbDatabase &db, Cells &cells)
{
    QStringList hours;
    for (int h = 1; h <= 30; ++h)
        hours << QStringLiteral("A%1").arg(h, 2, 10, QLatin1Char('0'));
    DbQuery q(&db);
    q.setSqlText(QStringLiteral("SELECT Dates, Section, AType, %1 FROM scheNinji WHERE AType IN (2, 4)")
                     .arg(hours.join(QStringLiteral(", "))));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        std::array<QString, 30> figures;
        for (int h = 0; h < 30; ++h)
            if (const DbField *f = q.field(3 + h); !f->isNull())
                figures[size_t(h)] = QString::number(f->asFloat());
        cells.insert(QStringLiteral("scheNinji|%1,%2,%3|hours")
                         .arg(shownValue(q.field(0)), shownValue(q.field(1)), shownValue(q.field(2))),
            manHourRuns(figures));
    }
    q.close();
}

Cells snapshot(DbDatabase &db)
{
    Cells cells;
    for (const Followed &t : FollowedTables) {
        DbQuery q(&db);
        q.setSqlText(
            QStringLiteral("SELECT %1 FROM %2").arg(QString::fromLatin1(t.columns), QString::fromLatin1(t.table)));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QStringList key;
            for (int i = 0; i < t.keys; ++i)
                key << shownValue(q.field(i));
            const QString row = QString::fromLatin1(t.table) + u'|' + key.join(QLatin1Char(',')) + u'|';
            for (int i = t.keys; i < q.fieldCount(); ++i)
                cells.insert(row + q.field(i)->fieldName(), shownValue(q.field(i)));
        }
        q.close();
    }
    snapshotManHours(db, cells);
    return cells;
}

Cells ofTable(const Cells &cells, const QString &table)
{
    Cells out;
    const QString prefix = table + u'|';
    for (auto it = cells.lowerBound(prefix); it != cells.end() && it.key().startsWith(prefix); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void replaceTable(Cells &cells, const QString &table, const Cells &fresh)
{
    const QString prefix = table + u'|';
    for (auto it = cells.lowerBound(prefix); it != cells.end() && it.key().startsWith(prefix);)
        it = cells.erase(it);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        cells.insert(it.key(), it.value());
}

// A screen shows a row not stored, an empty value and an unticked box alike.
QString blankAlike(const QString &value)
{
    return value == Missing || value == QLatin1String("NULL") || value == QLatin1String("False")
            || value == QLatin1String("[]")
        ? QString()
        : value;
}

QStringList changedKeys(const Cells &before, const Cells &after)
{
    QStringList keys;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key(), Missing) != it.value())
            keys << it.key();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            keys << it.key();
    return keys;
}

// A word of the database engine or of its tables in a box meant for the
// user, empty when there is none: the engine's own error texts and the
// names of the tables (a box names a screen by its caption).
QString internalWord(const QString &text)
{
    static const QList<QRegularExpression> words = [] {
        QStringList names {QStringLiteral("Tablelist")};
        QStringList lines;
        ListTables(lines);
        for (const QString &line : std::as_const(lines))
            names << splitTableListLine(line).tableName;
        QList<QRegularExpression> out;
        for (const QString &name : std::as_const(names))
            out << QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])").arg(name));
        for (const char *engine : {"constraint", "SQL", "NULL", "syntax", "table"})
            out << QRegularExpression(QString::fromLatin1(engine), QRegularExpression::CaseInsensitiveOption);
        for (const char *engine : {"重複", "レコードは他のユーザーによって"})
            out << QRegularExpression(QString::fromUtf8(engine));
        return out;
    }();
    for (const QRegularExpression &word : words)
        if (const QRegularExpressionMatch m = word.match(text); m.hasMatch())
            return m.captured();
    return QString();
}

// A stored date as the compared rows show it, invalid when there is none.
QDate storedDay(const QString &value)
{
    for (const QString &format : {QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy-MM-dd")})
        if (const QDate d = QDate::fromString(value, format); d.isValid())
            return d;
    return QDate();
}

// An employee's 退職日 in the stored rows, invalid while she works.
QDate leavingDay(const Cells &stored, const QString &code)
{
    const QString row = QStringLiteral("Employee1|%1|").arg(code);
    if (stored.value(row + QStringLiteral("RetiCls")) != QStringLiteral("退職"))
        return QDate();
    return storedDay(stored.value(row + QStringLiteral("LeavingDay")));
}

// Why the step broke a rule that every writer keeps (no day stored after
// an employee's 退職日 as stored when it writes; 希望貼付 pastes the wishes
// as stored when it pastes), empty when it broke none.
// The 退職日 of the employee of a wish, plan or time-card row whose day is
// after it, in the stored rows; invalid for any other row.
QDate leavingDayBefore(const QString &key, const Cells &stored)
{
    const QString table = key.section(u'|', 0, 0);
    if (table != QLatin1String("scheHope") && table != QLatin1String("scheCard") && table != QLatin1String("scheSpec"))
        return QDate();
    const QDate day = QDate::fromString(key.section(u'|', 1, 1).section(u',', 1), QStringLiteral("yyyy/MM/dd"));
    const QDate leaving = leavingDay(stored, key.section(u'|', 1, 1).section(u',', 0, 0));
    return leaving.isValid() && day > leaving ? leaving : QDate();
}

QString leavingDayOrPasteBroken(const Outcome &o, const Cells &before, const Cells &after)
{
    for (const QString &key : changedKeys(before, after))
        if (const QDate leaving = leavingDayBefore(key, before);
            leaving.isValid() && !blankAlike(after.value(key, Missing)).isEmpty())
            return QStringLiteral("%1 stored after %2's 退職日 %3")
                .arg(key, key.section(u'|', 1, 1).section(u',', 0, 0), keyDate(leaving));
    for (const QString &cell : o.pasted) {
        const QString key = cell.section(u'=', 0, 0);
        if (blankAlike(cell.section(u'=', 1)) != blankAlike(before.value(key, Missing)))
            return QStringLiteral("希望貼付 pasted %1 = %2, stored now %3")
                .arg(key, cell.section(u'=', 1), before.value(key, Missing));
    }
    return QString();
}

// The rows that hold the names of the list masters: a column, or a part of
// the key.
struct NameHolder
{
    const char *table;
    int keyPart; // the part of the key holding the name, or -1
    const char *column; // the column holding it when keyPart is -1
    const char *master;
};
const NameHolder NameHolders[] = {{"Employee1", -1, "SecName", "clsSection"}, {"Employee1", -1, "AffName", "clsBelong"},
    {"Employee1", -1, "WorkName", "clsWorkplace"}, {"Employee1", -1, "Employ", "clsWorker"},
    {"clsNumArnge", 0, nullptr, "clsSection"}, {"clsNumArnge", 1, nullptr, "clsBelong"},
    {"scheNinji", 1, nullptr, "clsSection"}};

// A row's key with the names the step renamed in a list master (an item's
// name before and after) put to their new names.
QString underNewNames(const QString &key, const Cells &before, const Cells &after)
{
    QStringList parts = key.section(u'|', 1, 1).split(u',');
    for (const NameHolder &h : NameHolders) {
        if (h.keyPart < 0 || key.section(u'|', 0, 0) != QLatin1String(h.table) || h.keyPart >= parts.size())
            continue;
        const Cells names = ofTable(before, QString::fromLatin1(h.master));
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.key().endsWith(QLatin1String("|Name")) && it.value() == parts[h.keyPart]
                && !blankAlike(after.value(it.key(), Missing)).isEmpty()) {
                parts[h.keyPart] = after.value(it.key());
                break;
            }
    }
    return key.section(u'|', 0, 0) + u'|' + parts.join(u',') + u'|' + key.section(u'|', 2);
}

// Why the step wrote a name that is no longer the name of an item of its
// list master (a screen that kept a name another PC renamed writing it
// back), empty when it wrote none: employees' 部門, 所属, 作業 and 社員区分,
// the staffing keys and the man-hours' sections.
QString staleNameWritten(const Cells &after, const QStringList &changed)
{
    for (const QString &key : changed) {
        if (blankAlike(after.value(key, Missing)).isEmpty())
            continue;
        for (const NameHolder &h : NameHolders) {
            if (key.section(u'|', 0, 0) != QLatin1String(h.table)
                || (h.keyPart < 0 && key.section(u'|', 2) != QLatin1String(h.column)))
                continue;
            const QString name
                = h.keyPart < 0 ? after.value(key) : key.section(u'|', 1, 1).section(u',', h.keyPart, h.keyPart);
            // The rows of a shop without sections or affiliations.
            if (blankAlike(name).isEmpty() || name == QStringLiteral("<全部門>") || name == QStringLiteral("<全所属>"))
                continue;
            bool listed = false;
            const Cells names = ofTable(after, QString::fromLatin1(h.master));
            for (auto it = names.begin(); it != names.end() && !listed; ++it)
                listed = it.key().endsWith(QLatin1String("|Name")) && it.value() == name;
            if (!listed)
                return QStringLiteral("%1 = %2 stored: no item of %3 has that name now")
                    .arg(key, after.value(key), QLatin1String(h.master));
        }
    }
    return QString();
}

// Whether two snapshots hold a cell differently, as a screen shows it.
bool differs(const Cells &a, const Cells &b, const QString &key)
{
    return blankAlike(a.value(key, Missing)) != blankAlike(b.value(key, Missing));
}

// The cells of an employee's rows of the day tables after a day.
QStringList cellsAfter(const Cells &a, const Cells &b, const QString &code, const QDate &day)
{
    QStringList keys;
    for (const Cells *cells : {&a, &b})
        for (const char *table : {"scheHope", "scheSpec", "scheCard"}) {
            const QString prefix = QStringLiteral("%1|%2,").arg(QLatin1String(table), code);
            for (auto it = cells->lowerBound(prefix); it != cells->end() && it.key().startsWith(prefix); ++it)
                if (storedDay(it.key().section(u'|', 1, 1).section(u',', 1)) > day && !keys.contains(it.key()))
                    keys << it.key();
        }
    return keys;
}

// Why an import, a backup or a restore broke a rule, empty when it broke
// none. What an import stores follows from its file and the rows stored
// before it, what a restore stores from the rows stored when its backup
// was made; a failure stores nothing, and fails only while the other PC
// holds an edit lock or is connected, or when this PC is back after a
// restore made elsewhere. A save of the PC's edits, asked for when it left
// its screen, may come first and change more.
QString importOrRestoreBroken(const Step &step, int index, const Outcome &o, const Cells &before, const Cells &after,
    const std::optional<Cells> &backup, bool otherHoldsLock)
{
    const auto said = [&o](const QString &part) {
        return std::any_of(o.texts.cbegin(), o.texts.cend(), [&part](const QString &t) { return t.contains(part); });
    };
    const bool savedFirst = step.yes && said(QStringLiteral("編集中のデータを登録しますか？"));
    // A PC back after another PC's restore writes nothing it read before.
    const bool restoredElsewhere = said(DbDatabase::restoredElsewhereText());
    // The cells the action itself may change.
    QSet<QString> explained;
    const auto unexplained = [&]() -> QString {
        if (savedFirst)
            return QString();
        for (const QString &key : changedKeys(before, after))
            if (!explained.contains(key) && differs(before, after, key))
                return QStringLiteral("%1 changed %2 from %3 to %4")
                    .arg(QString::fromUtf8(ActName[int(step.act)]), key, before.value(key, Missing),
                        after.value(key, Missing));
        return QString();
    };
    const auto counted = [&said, &o](int taken, int refused) {
        const QString counts = QStringLiteral("取り込んだ行：%1件　取り込めなかった行：%2件").arg(taken).arg(refused);
        return said(counts) ? QString() : QStringLiteral("the import told %1, not %2").arg(o.texts.join(u'/'), counts);
    };
    switch (step.act) {
    case Act::CardCsv:
    case Act::StaffCsv:
        if (said(QStringLiteral("の取り込みに失敗しました")))
            return otherHoldsLock || restoredElsewhere
                ? unexplained()
                : QStringLiteral("an import failed without cause: ") + o.texts.join(u'/');
        if (!said(QStringLiteral("の取り込み")))
            return unexplained();
        break;
    case Act::Backup:
        return unexplained();
    case Act::Restore:
        if (said(QStringLiteral("リストアに成功しました。"))) {
            if (!backup)
                return QStringLiteral("a restore without a backup said it succeeded");
            const QStringList keys = after.keys() + backup->keys();
            for (const QString &key : std::as_const(keys))
                if (differs(*backup, after, key))
                    return QStringLiteral("the restore left %1 = %2, the backup holds %3")
                        .arg(key, after.value(key, Missing), backup->value(key, Missing));
            return QString();
        }
        // Refused only while the other PC is connected: a folder's always
        // is, the server's unless it went away.
        if (said(QStringLiteral("リストアしますか？")) && step.arg % 6 != 5 && !restoredElsewhere
            && (!said(QStringLiteral("他のユーザーが使用中")) || (ServerDb::active() && step.arg % 4)))
            return QStringLiteral("the restore did not succeed: ") + o.texts.join(u'/');
        return unexplained();
    default:
        return QString();
    }
    if (step.act == Act::CardCsv) {
        // A line is refused for an unknown code or a day after the
        // employee's 退職日; the others store their punches.
        int taken = 0;
        for (const CardCsvLine &l : cardCsvLines(step, index)) {
            const QDate leaving = leavingDay(before, l.code);
            if (!before.contains(QStringLiteral("Employee1|%1|Name").arg(l.code))
                || (leaving.isValid() && l.day > leaving))
                continue;
            ++taken;
            const QString row = QStringLiteral("scheCard|%1,%2|").arg(l.code, keyDate(l.day));
            explained << row + QStringLiteral("KSTime") << row + QStringLiteral("KETime")
                      << row + QStringLiteral("KTime0") << row + QStringLiteral("KTime1");
            if (!before.contains(row + QStringLiteral("KSTime")))
                explained << row + QStringLiteral("Vacation") << row + QStringLiteral("Reason");
            const auto stored = [&after, &row](const char *column) {
                return blankAlike(after.value(row + QLatin1String(column), Missing));
            };
            if (stored("KSTime") != l.in || stored("KETime") != l.out || stored("KTime0") != l.goOut
                || stored("KTime1") != l.back)
                return QStringLiteral("the import of %1 %2 - %3 (%4 - %5) left %6 - %7 (%8 - %9)")
                    .arg(row, l.in, l.out, l.goOut, l.back, stored("KSTime"), stored("KETime"), stored("KTime0"),
                        stored("KTime1"));
        }
        if (const QString why = counted(taken, 4 - taken); !why.isEmpty())
            return why;
        // The punches stored are worked into the actual times at once: a
        // day without a plan gets its row of them, or loses it when nothing
        // is left to show. A planned day keeps its plan.
        for (const QString &key : changedKeys(before, after))
            if (const QString shift = key.section(u'|', 0, 1) + QStringLiteral("|Shift");
                key.startsWith(QStringLiteral("scheSpec|")) && blankAlike(before.value(shift, Missing)).isEmpty()
                && blankAlike(after.value(shift, Missing)).isEmpty())
                explained << key;
        return unexplained();
    }
    // 従業員台帳: an empty 在籍区分 or 退職日 keeps what is stored; a line
    // that ends the employee's days before a punched day is refused, else
    // her rows after the new 退職日 go.
    const StaffCsvLine l = staffCsvLines(step, index)[0];
    const QString row = QStringLiteral("Employee1|%1|").arg(l.code);
    const QString wasStatus = before.value(row + QStringLiteral("RetiCls"));
    const QDate wasLeaving = storedDay(before.value(row + QStringLiteral("LeavingDay")));
    const QString status = l.status.isEmpty() ? wasStatus : l.status;
    const QDate leaving = l.leaving.isEmpty() ? wasLeaving : storedDay(l.leaving);
    const bool retired = status == QStringLiteral("退職");
    const bool sameDays = retired == (wasStatus == QStringLiteral("退職")) && (!retired || leaving == wasLeaving);
    bool punched = false;
    if (retired && !sameDays)
        for (const QString &key : cellsAfter(before, before, l.code, leaving))
            punched = punched
                || (key.startsWith(QStringLiteral("scheCard|")) && !key.endsWith(QStringLiteral("|Vacation"))
                    && !key.endsWith(QStringLiteral("|Reason")) && !blankAlike(before.value(key)).isEmpty());
    if (const QString why = counted(punched ? 0 : 1, punched ? 2 : 1); !why.isEmpty())
        return why;
    if (!punched) {
        explained << row + QStringLiteral("Name") << row + QStringLiteral("RetiCls")
                  << row + QStringLiteral("LeavingDay");
        if (after.value(row + QStringLiteral("Name")) != l.name
            || after.value(row + QStringLiteral("RetiCls")) != status
            || storedDay(after.value(row + QStringLiteral("LeavingDay"))) != leaving)
            return QStringLiteral("the import of %1 %2 %3 %4 left %5 %6 %7")
                .arg(l.code, l.name, status, keyDate(leaving), after.value(row + QStringLiteral("Name")),
                    after.value(row + QStringLiteral("RetiCls")), after.value(row + QStringLiteral("LeavingDay")));
        if (retired && !sameDays)
            for (const QString &key : cellsAfter(before, after, l.code, leaving)) {
                explained << key;
                if (!blankAlike(after.value(key, Missing)).isEmpty())
                    return QStringLiteral("%1 stays after %2's new 退職日 %3").arg(key, l.code, keyDate(leaving));
            }
    }
    return unexplained();
}

// The program run as a PC of its own, and the model that judges both PCs.
class Runner : public SpecFixture
{
public:
    void TestBody() override { }

    Verdict go(const std::vector<Step> &steps)
    {
        m_display.push_back({QStringLiteral("Spec View"), QStringLiteral("0")});
        // A regular schedule registered for 指定日貼付.
        buildShop([](DbDatabase &db) {
            run(db,
                QStringLiteral("INSERT INTO schePaste (ShiftType, Code, Shift, worksch) VALUES (5, 'E002', '早番', ?)"),
                {slotBytes(8, 20, 3)});
            // Everyone punches at the terminal with one password.
            run(db, QStringLiteral("UPDATE Employee1 SET UsrPassword = '1111'"));
        });
        start();
        TestChild other(QStringLiteral("TwoPcChild.DrivesItsScreensAsTold"),
            {{QStringLiteral("MODE"), QStringLiteral("twopc")}, {QStringLiteral("SHOP"), m_shop}});
        if (!other.ready(60000)) {
            ADD_FAILURE() << "the other PC did not start:\n" << other.output();
            return {};
        }
        Pc me(m_modal);
        // Closed while a step restores: a restore runs only while nobody
        // else is connected.
        auto observer = std::make_unique<OtherPc>(m_shop);
        std::array<Cells, 2> shown;
        // What each PC's screen holds that its next save stores.
        std::array<Cells, 2> typed;
        QHash<QString, int> lastWriter;
        // The rows each PC's last backup holds; whether each PC holds an
        // edit lock.
        std::array<std::optional<Cells>, 2> backups;
        std::array<bool, 2> holding {};
        Verdict verdict;
        for (int i = 0; i < int(steps.size()) && verdict.failedStep < 0; ++i) {
            const Step &step = steps[size_t(i)];
            const Cells before = snapshot(*observer->db);
            if (step.act == Act::Restore)
                observer.reset();
            // The masters show the names as stored when they open.
            if (step.act == Act::Master || step.act == Act::Pattern || step.act == Act::Rename) {
                const QString master = step.act == Act::Master ? QStringLiteral("clsSection")
                    : step.act == Act::Rename                  ? QString::fromLatin1(renamedMaster(step.arg).table)
                                                               : QStringLiteral("clsPattern");
                replaceTable(shown[step.pc], master, ofTable(before, master));
            }
            Outcome o;
            if (step.pc == 0) {
                o = me.perform(step, i);
            } else {
                other.tell(encode(step, i));
                const QByteArray line = other.lineStartingWith("done ", 60000);
                if (line.isEmpty()) {
                    ADD_FAILURE() << "the other PC did not answer step " << i << ":\n" << other.output();
                    return {};
                }
                o = Outcome::decode(line.mid(5));
            }
            if (!observer)
                observer = std::make_unique<OtherPc>(m_shop);
            const Cells after = snapshot(*observer->db);
            for (const QString &cell : std::as_const(o.seen))
                shown[step.pc].insert(cell.section(u'=', 0, 0), cell.section(u'=', 1));
            if (!savesWithinStep(step.act))
                for (const QString &cell : std::as_const(o.typed))
                    typed[step.pc].insert(cell.section(u'=', 0, 0), cell.section(u'=', 1));
            QString why = judge(step, o, before, after, shown[step.pc], lastWriter);
            // A save asked for on leaving a screen with edits stores what
            // the screen held, as 登録 does.
            // 指定日貼付 and 削除 then write the stored rows themselves: what
            // they leave is theirs, not the save's.
            // So do an import and a restore.
            const bool savedOnLeave = step.act != Act::Save && step.act != Act::PasteDay && step.act != Act::Clear
                && !importsOrRestores(step.act) && step.yes && o.held && !o.holds
                && o.texts.contains(QStringLiteral("編集中のデータを登録しますか？"))
                // Edits read before another PC's restore are never stored,
                // and the PC is told so.
                && !o.texts.contains(DbDatabase::restoredElsewhereText());
            // 基本情報's OK and 標準人員配置's save, made within the step,
            // store what the screen held.
            if (savesWithinStep(step.act))
                for (const QString &cell : std::as_const(o.typed))
                    if (why.isEmpty()
                        && blankAlike(after.value(cell.section(u'=', 0, 0), Missing))
                            != blankAlike(cell.section(u'=', 1)))
                        why = QStringLiteral("PC%1's save said it stored %2, but it holds %3")
                                  .arg(step.pc + 1)
                                  .arg(cell, after.value(cell.section(u'=', 0, 0), Missing));
            // A save asked for on opening a list master comes before the
            // master's own save, which takes the rows along to new names; one
            // asked for on opening the ledger comes before the 退職日 saved
            // there, which takes the days after it away.
            if (why.isEmpty() && ((step.act == Act::Save && !o.refused) || savedOnLeave))
                for (auto it = typed[step.pc].begin(); it != typed[step.pc].end() && why.isEmpty(); ++it)
                    if (const QString key = underNewNames(it.key(), before, after);
                        blankAlike(after.value(key, Missing)) != blankAlike(it.value())
                        && !(step.act == Act::Leave && leavingDayBefore(key, after).isValid()))
                        why = QStringLiteral("PC%1's save said it stored %2 = %3, but it holds %4")
                                  .arg(step.pc + 1)
                                  .arg(key, it.value(), after.value(key, Missing));
            // A restore puts back the rows and the 退職日 of its backup
            // together: it is judged against the backup alone.
            if (why.isEmpty() && step.act != Act::Restore)
                why = leavingDayOrPasteBroken(o, before, after);
            if (why.isEmpty())
                why = staleNameWritten(after, changedKeys(before, after));
            if (why.isEmpty())
                why = importOrRestoreBroken(step, i, o, before, after, backups[step.pc], holding[1 - step.pc]);
            // The employees are written by the 従業員台帳 import (and put
            // back by a restore), by the ledger only where it leaves or
            // returns its employee, and by a list master's rename only in the
            // name it renames: a ledger that writes a name back, or another
            // employee, wrote what it read.
            if (why.isEmpty() && step.act != Act::StaffCsv && step.act != Act::Restore)
                for (const QString &key : changedKeys(before, after)) {
                    if (!key.startsWith(QStringLiteral("Employee1|")))
                        continue;
                    const QString column = key.section(u'|', 2);
                    const bool renamed = (step.act == Act::Master || step.act == Act::Rename)
                        && (column == QLatin1String("SecName") || column == QLatin1String("AffName")
                            || column == QLatin1String("WorkName") || column == QLatin1String("Employ"));
                    const bool left = step.act == Act::Leave && !key.endsWith(QStringLiteral("|Name"))
                        && key.section(u'|', 1, 1) == employee(step.arg % 3);
                    if (!renamed && !left)
                        why = QStringLiteral("PC%1 wrote %2 = %3 (was %4)")
                                  .arg(step.pc + 1)
                                  .arg(key, after.value(key, Missing), before.value(key, Missing));
                }
            if (step.act == Act::Backup && o.texts.contains(QStringLiteral("バックアップに成功しました。")))
                backups[step.pc] = after;
            holding[step.pc] = o.holds;
            if (!o.holds) {
                typed[step.pc].clear();
            } else if (o.after != NoScreen && o.loaded & (1 << o.after)) {
                // The screen read its rows anew within the step (another
                // view, another section): the edits it held before were
                // saved or dropped, and only those made since are held.
                typed[step.pc].clear();
                for (const QString &cell : std::as_const(o.typed))
                    typed[step.pc].insert(cell.section(u'=', 0, 0), cell.section(u'=', 1));
            }
            if (qEnvironmentVariableIsSet("TWO_PC_TRACE"))
                std::cerr << i + 1 << ". " << describe(step).toStdString() << " | screen " << o.before << "->"
                          << o.after << " loaded " << o.loaded << (o.asked ? " asked" : "")
                          << (o.refused ? " refused" : "") << (o.held ? " held" : "") << (o.holds ? " holds" : "")
                          << " | " << changedKeys(before, after).join(QLatin1Char(' ')).left(300).toStdString() << " | "
                          << o.texts.join(QLatin1Char('/')).left(200).toStdString() << std::endl;
            if (!why.isEmpty())
                verdict = {i, why};
            for (const QString &key : changedKeys(before, after))
                lastWriter.insert(key, step.pc);
            for (int s = 0; s < ScreenCount; ++s)
                if (o.loaded & (1 << s))
                    for (const QString &table : tablesOf(QString::fromLatin1(ScreenTable[s])))
                        replaceTable(shown[step.pc], table, ofTable(after, table));
            // What the screens show wins over what the actions suggest: a
            // screen that kept old rows where it should have read them anew
            // is judged by what it kept.
            for (const QString &cell : std::as_const(o.screens))
                shown[step.pc].insert(cell.section(u'=', 0, 0), cell.section(u'=', 1));
        }
        other.tell("end");
        if (!other.finished(60000))
            ADD_FAILURE() << "the other PC did not end cleanly:\n" << other.output();
        return verdict;
    }

private:
    // Why the step broke a rule, empty when it broke none.
    static QString judge(const Step &step, const Outcome &o, const Cells &before, const Cells &after, Cells &shown,
        const QHash<QString, int> &lastWriter)
    {
        for (const QString &text : o.texts)
            if (const QString word = internalWord(text); !word.isEmpty())
                return QStringLiteral("a box speaks the engine's words (%1): %2").arg(word, text);
        // An edit takes the lock unless another PC saved since the screen
        // read its data (asked) or holds the lock, or the day is after the
        // employee's 退職日: any other box refuses an edit the user had every
        // right to make.
        const bool pastes = (step.act == Act::Clip && step.arg / 3 % 2) || (step.act == Act::Regular && step.arg % 2);
        if ((step.act == Act::Edit || (pastes && o.before == PlanScreen)) && o.before != NoScreen && !o.holds)
            for (const QString &text : o.texts)
                if (!text.contains(QStringLiteral("他のユーザー")) && !text.contains(QStringLiteral("退職"))
                    && text != DbDatabase::restoredElsewhereText())
                    return QStringLiteral("an edit was refused: %1").arg(text);
        const QStringList changed = changedKeys(before, after);
        // A refused step may still have saved the edits of the screen it
        // left, when asked to (削除, a master or an import opened over a
        // screen with edits): those rows (and the actual times a time card's
        // save works out) are that save's.
        QStringList stored = changed;
        if (o.held && step.yes && o.before != NoScreen
            && o.texts.contains(QStringLiteral("編集中のデータを登録しますか？")))
            for (const QString &t : tablesOf(QString::fromLatin1(ScreenTable[o.before])))
                stored.removeIf([&t, &o](const QString &key) {
                    return key.startsWith(t + u'|')
                        || (o.before == CardScreen && key.startsWith(QStringLiteral("scheSpec|")));
                });
        if ((o.refused || step.act == Act::Cancel) && !stored.isEmpty())
            return QStringLiteral("%1 stored %2 = %3 (was %4)")
                .arg(o.refused ? QStringLiteral("a refused save") : QStringLiteral("キャンセル"), stored.first(),
                    after.value(stored.first(), Missing), before.value(stored.first(), Missing));
        // Bulk work writes what is stored, not what a screen shows.
        QString table;
        if (step.act == Act::Master)
            table = QStringLiteral("clsSection");
        else if (step.act == Act::Pattern)
            table = QStringLiteral("clsPattern");
        else if (step.act == Act::Basic)
            table = QStringLiteral("BasicInf");
        else if (step.act == Act::Staffing || step.act == Act::StaffingByBelong)
            table = QStringLiteral("clsNumArnge");
        else if (step.act == Act::Rename)
            table = QString::fromLatin1(renamedMaster(step.arg).table);
        else if (step.act != Act::Import && step.act != Act::Recalc && step.act != Act::PasteDay
            && step.act != Act::Punch && step.act != Act::Leave && step.act != Act::Clear
            && !importsOrRestores(step.act) && step.act != Act::Backup && o.before != NoScreen)
            table = QString::fromLatin1(ScreenTable[o.before]);
        if (table.isEmpty())
            return QString();
        // A Yes to the question shows the stored rows before anything is
        // written (基本情報 asks within its dialog, over whichever screen).
        if (o.asked && (o.before == o.after || step.act == Act::Basic))
            for (const QString &t : tablesOf(table))
                replaceTable(shown, t, ofTable(before, t));
        for (const QString &key : changed) {
            if (!tablesOf(table).contains(key.section(u'|', 0, 0)) || lastWriter.value(key, step.pc) == step.pc)
                continue;
            if (blankAlike(shown.value(key, Missing)) != blankAlike(before.value(key, Missing)))
                return QStringLiteral("PC%1 wrote over %2: another PC saved %3, this PC's screen showed %4, now %5")
                    .arg(step.pc + 1)
                    .arg(key, before.value(key, Missing), shown.value(key, Missing), after.value(key, Missing));
        }
        return QString();
    }
};

QString describeAll(const std::vector<Step> &steps)
{
    QStringList lines;
    for (size_t i = 0; i < steps.size(); ++i)
        lines << QStringLiteral("%1. %2").arg(i + 1).arg(describe(steps[i]));
    return lines.join(u'\n');
}

} // namespace

QString describe(const Step &step)
{
    QString what = QString::fromUtf8(ActName[int(step.act)]);
    switch (step.act) {
    case Act::Edit:
        what += QStringLiteral(" %1").arg(step.arg);
        break;
    case Act::Move:
        what += step.arg % 3 == 0 ? QStringLiteral(" (社員)") : QStringLiteral(" (月/日)");
        break;
    case Act::View:
        what += std::array {QStringLiteral(" 日別"), QStringLiteral(" 個人別"), QStringLiteral(" 月別")}[step.arg % 3];
        break;
    case Act::Punch:
        what += step.arg / 3 % 2 ? QStringLiteral(" 退勤") : QStringLiteral(" 出勤");
        break;
    case Act::Leave:
        what += step.arg / 3 % 2 == 0 ? QStringLiteral(" 退職") : QStringLiteral(" 在職");
        break;
    case Act::Pattern:
        what += QString::fromLatin1(step.arg / 2 % 2 ? " 3" : " 8")
            + (step.arg % 2 ? QStringLiteral(" 名前を登録") : QStringLiteral(" 名前を入力してキャンセル"));
        break;
    case Act::Master:
        what += step.arg % 2 ? QStringLiteral(" 新しい名前を登録") : QStringLiteral(" 名前を入力してキャンセル");
        break;
    case Act::Clip:
        what += QStringLiteral(" %1 %2")
                    .arg(step.arg / 3 % 2 ? QStringLiteral("貼り付け") : QStringLiteral("行コピー"))
                    .arg(step.arg % 3);
        break;
    case Act::Regular:
        what += step.arg % 2 ? QStringLiteral("貼付") : QStringLiteral("登録");
        break;
    case Act::Staffing:
        what += QStringLiteral(" %1行 %2列").arg(1 + step.arg / 3 % 3).arg(4 + step.arg % 3)
            + (step.arg / 9 % 2 ? QStringLiteral(" 登録") : QStringLiteral(" キャンセル"));
        break;
    case Act::Clear:
        what += std::array {QStringLiteral(" 希望シフト"), QStringLiteral(" 予定シフト"),
                    QStringLiteral(" タイムカード")}[step.arg % 3]
            + (step.arg / 3 % 2 ? QStringLiteral(" 20日まで") : QStringLiteral(" 12日まで"));
        break;
    case Act::Rename:
        what += QStringLiteral(" %1 %2行目")
                    .arg(std::array {QStringLiteral("部門"), QStringLiteral("所属"), QStringLiteral("作業"),
                        QStringLiteral("社員区分"), QStringLiteral("備考")}[step.arg % 5])
                    .arg(step.arg % 5 == 2 ? std::array {3, 7}[step.arg / 5 % 2] : 1 + step.arg / 5 % 2)
            + (step.arg / 10 % 3 ? QStringLiteral(" 登録") : QStringLiteral(" キャンセル"));
        break;
    case Act::ManHours:
        what += (step.arg % 3 == 0 ? QStringLiteral(" 部門を切り替えて") : QString())
            + (step.arg / 3 % 2 ? QStringLiteral(" 客数") : QStringLiteral(" 売上"));
        break;
    case Act::ViewClip:
        what += (step.arg % 2 ? QStringLiteral(" 月別") : QStringLiteral(" 個人別"))
            + (step.arg / 2 % 3 ? QStringLiteral(" 貼り付け %1") : QStringLiteral(" 行コピー %1"))
                  .arg(step.arg / 6 % 3);
        break;
    case Act::StaffingByBelong:
        what += QStringLiteral(" %1 %2行 %3列")
                    .arg(QString::fromUtf8(StaffingDayNames[size_t(step.arg / 12 % 3)]))
                    .arg(2 + step.arg / 3 % 2)
                    .arg(4 + step.arg % 3)
            + (step.arg / 6 % 2 ? QStringLiteral(" 登録") : QStringLiteral(" キャンセル"));
        break;
    case Act::Basic:
        what += QString::fromUtf8(step.arg / 2 % 2 ? " 事業所名" : " ４打刻制")
            + (step.arg % 2 ? QStringLiteral(" OK") : QStringLiteral(" キャンセル"));
        break;
    case Act::CardCsv:
        what += (recorderLayout(step) ? QStringLiteral(" タイムレコーダー ") : QStringLiteral(" 汎用 "))
            + employee(step.arg % 3);
        break;
    case Act::StaffCsv: {
        const StaffCsvLine l = staffCsvLines(step, 0)[0];
        what += QStringLiteral(" %1 %2 %3").arg(l.code, l.status, l.leaving);
        break;
    }
    case Act::Restore:
        what += (step.arg % 6 == 5 ? QStringLiteral(" いいえ") : QString())
            + (step.arg % 4 ? QStringLiteral(" 他のPCは接続断") : QStringLiteral(" 他のPCは接続中"));
        break;
    default:
        break;
    }
    return QStringLiteral("PC%1 %2, 質問には%3")
        .arg(step.pc + 1)
        .arg(what, step.yes ? QStringLiteral("はい") : QStringLiteral("いいえ"));
}

std::vector<Step> randomSteps(std::uint64_t seed, int count)
{
    std::mt19937_64 random(seed);
    auto pick = [&random](int n) { return int(random() % std::uint64_t(n)); };
    // The weight of each action, in the order of Act; the four screens share
    // the first weight.
    const int weights[int(Act::Count)]
        = {16, 0, 0, 0, 30, 22, 8, 3, 10, 5, 3, 2, 2, 3, 3, 3, 3, 5, 2, 2, 1, 2, 7, 4, 4, 2, 2, 3, 1, 2};
    int total = 0;
    for (int w : weights)
        total += w;
    // Both PCs mostly work on one screen at a time, as a shop's PCs do when
    // their work meets; now and then the work moves to another screen.
    // The calendar gets its share from the menu's work, which shows it.
    auto screen = [&pick] {
        const int r = pick(100);
        return r < 35 ? HopeScreen : r < 60 ? CardScreen : r < 85 ? PlanScreen : CalendarScreen;
    };
    int focus = screen();
    std::vector<Step> steps;
    // A PC restores only a backup it made.
    std::array<bool, 2> backedUp {};
    while (int(steps.size()) < count) {
        if (pick(100) < 4)
            focus = screen();
        // Now and then both PCs show the screen, one edits and saves, and
        // the other's first edit, of the same day, comes right after that
        // save: the moment a screen that did not note what it read would
        // write over the save.
        // Every screen alike, the calendar too.
        if (pick(100) < 6) {
            const int first = pick(2);
            const int day = pick(3);
            const int met = pick(ScreenCount);
            for (const int pc : {first, 1 - first})
                steps.push_back({pc, Act(met), pick(48), pick(2) == 1});
            for (const int pc : {first, 1 - first}) {
                // On the calendar both name the day's event: two flags
                // toggled alike end alike, however stale the screen.
                const int how = met == CalendarScreen ? 2 + 3 * pick(5) : pick(16);
                steps.push_back({pc, Act::Edit, day + 3 * how, pick(2) == 1});
                steps.push_back({pc, Act::Save, pick(48), pick(2) == 1});
            }
            continue;
        }
        Step s;
        s.pc = pick(2);
        s.yes = pick(2) == 1;
        s.arg = pick(48);
        int r = pick(total);
        int a = 0;
        while (r >= weights[a])
            r -= weights[a++];
        s.act = a == 0 ? Act(pick(100) < 85 ? focus : pick(ScreenCount)) : Act(a);
        if (s.act == Act::Restore && !backedUp[size_t(s.pc)])
            s.act = Act::Backup;
        backedUp[size_t(s.pc)] = backedUp[size_t(s.pc)] || s.act == Act::Backup;
        // The clipboard and the regular schedule are 予定シフト's: mostly
        // used where it is shown.
        if ((s.act == Act::Clip || s.act == Act::Regular || s.act == Act::ManHours || s.act == Act::ViewClip)
            && pick(100) < 60)
            steps.push_back({s.pc, Act::Plan, pick(48), pick(2) == 1});
        steps.push_back(s);
        // Work done from the menu (it shows the calendar) or on another
        // screen is mostly followed by a return to the screen of the moment.
        if ((s.act == Act::Master || s.act == Act::Recalc || s.act == Act::Pattern || s.act == Act::Punch
                || s.act == Act::Leave || s.act == Act::Basic || s.act == Act::Clear || s.act == Act::Staffing
                || s.act == Act::Rename || s.act == Act::StaffingByBelong || s.act == Act::CardCsv
                || s.act == Act::StaffCsv || s.act == Act::Backup || s.act == Act::Restore)
            && pick(100) < 70)
            steps.push_back({s.pc, Act(focus), pick(48), pick(2) == 1});
    }
    steps.resize(size_t(count));
    return steps;
}

Verdict run(const std::vector<Step> &steps)
{
    Runner runner;
    runner.SetUp();
    Verdict verdict;
    if (!::testing::Test::HasFatalFailure())
        verdict = runner.go(steps);
    runner.TearDown();
    return verdict;
}

std::vector<Step> shrink(std::vector<Step> steps, Verdict &verdict)
{
    steps.resize(size_t(verdict.failedStep + 1));
    for (size_t chunk = std::max<size_t>(1, steps.size() / 2);; chunk /= 2) {
        for (size_t from = 0; from < steps.size();) {
            std::vector<Step> shorter = steps;
            shorter.erase(shorter.begin() + long(from), shorter.begin() + long(std::min(steps.size(), from + chunk)));
            const Verdict v = shorter.empty() ? Verdict() : run(shorter);
            if (v.failedStep >= 0) {
                shorter.resize(size_t(v.failedStep + 1));
                steps = shorter;
                verdict = v;
                std::cerr << "shorter: " << steps.size() << " steps\n";
            } else {
                from += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

} // namespace TwoPc

namespace {

using namespace TwoPc;

// The other PC of a run: the program, driven step by step as the parent
// tells it, each outcome told back.
class TwoPcChild : public SpecFixture
{
protected:
    void SetUp() override
    {
        if (TestChild::value("MODE") != QLatin1String("twopc"))
            GTEST_SKIP() << "only run as the other PC of a two-PC run";
        SpecFixture::SetUp();
    }
    void TearDown() override
    {
        if (TestChild::value("MODE") == QLatin1String("twopc"))
            SpecFixture::TearDown();
    }
};

TEST_F(TwoPcChild, DrivesItsScreensAsTold)
{
    m_shop = TestChild::value("SHOP");
    writeSettings([this](TMemIniFile &ini) {
        ini.writeString(QStringLiteral("Session Info"), QStringLiteral("LocalDatabase"), m_shop);
        ini.writeInteger(QStringLiteral("Display"), QStringLiteral("BeginForm"), 0);
        ini.writeString(QStringLiteral("Display"), QStringLiteral("Spec View"), QStringLiteral("0"));
    });
    start();
    Pc pc(m_modal);
    TestChild::say("ready");
    for (;;) {
        const QList<QByteArray> words = TestChild::listen().split(' ');
        if (words.size() != 5 || words[0] != "step")
            break;
        const Step step {1, Act(words[2].toInt()), words[3].toInt(), words[4] == "1"};
        TestChild::say(("done " + pc.perform(step, words[1].toInt()).encode()).constData());
    }
}

class TwoPcRandomTest : public ::testing::TestWithParam<std::uint64_t>
{
};

// Each seed's sequence of a few hundred steps breaks no rule.
TEST_P(TwoPcRandomTest, NoPcWritesOverRowsItsScreenDidNotShow)
{
    const std::vector<Step> steps = randomSteps(GetParam(), 240);
    const Verdict verdict = run(steps);
    if (verdict.failedStep >= 0) {
        const std::vector<Step> failing(steps.begin(), steps.begin() + verdict.failedStep + 1);
        ADD_FAILURE() << "seed " << GetParam() << ", step " << verdict.failedStep + 1 << ": "
                      << verdict.why.toStdString() << "\n"
                      << describeAll(failing).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, TwoPcRandomTest, ::testing::Values(3u, 41u, 42u));

// The search as a tool (scripts/two_pc_search.sh sets TWO_PC_SEARCH_STEPS):
// a sequence from a random seed, or from TWO_PC_SEARCH_SEED; the seed is
// printed first, and a failing sequence is shrunk before it is printed.
TEST(TwoPcSearch, FromARandomSeed)
{
    const int count = qEnvironmentVariableIntValue("TWO_PC_SEARCH_STEPS");
    if (count <= 0)
        GTEST_SKIP() << "a tool: run it through scripts/two_pc_search.sh";
    const int rounds = std::max(1, qEnvironmentVariableIntValue("TWO_PC_SEARCH_ROUNDS"));
    bool given = false;
    std::uint64_t seed = qEnvironmentVariable("TWO_PC_SEARCH_SEED").toULongLong(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate64() % 1000000000u;
    // Seed after seed until one breaks a rule.
    for (int round = 0; round < rounds; ++round, ++seed) {
        std::cout << "seed " << seed << ", " << count << " steps" << std::endl;
        Verdict verdict = run(randomSteps(seed, count));
        if (verdict.failedStep < 0) {
            std::cout << "no rule broken" << std::endl;
            continue;
        }
        std::cout << "step " << verdict.failedStep + 1 << " broke a rule: " << verdict.why.toStdString()
                  << "\nshrinking..." << std::endl;
        const std::vector<Step> shortest = shrink(randomSteps(seed, count), verdict);
        std::cout << "seed " << seed << ": the shortest failing sequence found (" << shortest.size() << " steps)\n"
                  << describeAll(shortest).toStdString() << "\n"
                  << verdict.why.toStdString() << std::endl;
        ADD_FAILURE() << "seed " << seed << ": a rule broken";
        return;
    }
}

} // namespace
