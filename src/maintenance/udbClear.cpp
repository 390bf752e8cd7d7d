/*
 * Shows which dates the dated tables hold and deletes the checked groups up to a chosen day. The
 * first show queues the reading of the ranges, which fills the date labels and proposes a day.
 * Executing settles the typed date, asks for confirmation and passes the day to DeletePastData.
 * That method locks the tables concerned and runs the checked steps in one transaction. The check
 * boxes are the shared state: the question and the deletion both read them, so a new group has to
 * be added in both places.
 */
#include "maintenance/udbClear.h"

#include "maintenance/MaintenanceSupport.h"

#include "controls/DateEntry.h"
#include "controls/DisPanel.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

QLabel *datePanel(QWidget *parent, const char *name)
{
    return MakeSunkenPanel(parent, name, Qt::AlignCenter, 90);
}

void showRange(QLabel *first, QLabel *last, const QDate &from, const QDate &to)
{
    // The first date decides for both labels: if it is invalid, both show "---", whatever the last
    // date holds.
    const bool any = from.isValid();
    first->setText(any ? from.toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("---"));
    last->setText(any ? to.toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("---"));
}

} // namespace

TfmdbClear::TfmdbClear(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbClear"));
    setWindowTitle(QStringLiteral("削除"));

    Dispanel1 = MakeHeadingPanel(this, QStringLiteral("不要になった過去データを削除します。"), 48);

    GroupBox1 = new QGroupBox(QStringLiteral("データ入力期間"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // The caption is more than decoration: ConfirmationText puts the text of each checked dated
    // box into its question, so a changed caption changes the question too.
    auto check = [this](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, GroupBox1);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    CheckBox2 = check("CheckBox2", QStringLiteral("行事・予定"));
    CheckBox3 = check("CheckBox3", QStringLiteral("希望シフト"));
    CheckBox4 = check("CheckBox4", QStringLiteral("予定シフト"));
    CheckBox5 = check("CheckBox5", QStringLiteral("タイムカード"));
    CheckBox1 = check("CheckBox1", QStringLiteral("勤務パターンの予定ラインのみ削除"));
    Panel3 = datePanel(GroupBox1, "Panel3");
    Panel4 = datePanel(GroupBox1, "Panel4");
    Panel5 = datePanel(GroupBox1, "Panel5");
    Panel6 = datePanel(GroupBox1, "Panel6");
    Panel7 = datePanel(GroupBox1, "Panel7");
    Panel8 = datePanel(GroupBox1, "Panel8");
    Panel9 = datePanel(GroupBox1, "Panel9");
    Panel10 = datePanel(GroupBox1, "Panel10");
    auto *grid = new QGridLayout(GroupBox1);
    // Pairs each dated box with the labels of its first and last day. The order here is the order
    // of the rows on screen.
    const struct
    {
        QCheckBox *box;
        QLabel *first;
        QLabel *last;
    } rows[] = {{CheckBox2, Panel3, Panel4}, {CheckBox3, Panel5, Panel6}, {CheckBox4, Panel7, Panel8},
        {CheckBox5, Panel9, Panel10}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(row.box, r, 0);
        grid->addWidget(row.first, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("～"), GroupBox1), r, 2);
        grid->addWidget(row.last, r, 3);
        ++r;
    }
    // After the loop r is 4, the row below the dated groups. The pattern box has no dates and
    // spans all four columns.
    grid->addWidget(CheckBox1, r, 0, 1, 4);

    GroupBox2 = new QGroupBox(QStringLiteral("指定日までの上記データを削除します"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    DateTimePicker1 = new TDateEntry(GroupBox2);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker1->setCalendarPopup(true);
    auto *dateRow = new QHBoxLayout(GroupBox2);
    dateRow->addWidget(new QLabel(QStringLiteral("削除指定日："), GroupBox2));
    dateRow->addWidget(DateTimePicker1);
    dateRow->addStretch();

    Button2 = new QPushButton(QStringLiteral("実行"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button4 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    auto *groups = new QVBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addWidget(GroupBox2);
    LayOutTaskDialog(this, Dispanel1, groups, Button2, Button4);

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmdbClear::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag is set before the call is queued, so a second show event does not read the ranges
    // again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Once the dialog stands: reading the ranges shows the progress
        // window and lets events run.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TfmdbClear::FormShow()
{
    ShowDataRanges();
}

void TfmdbClear::ShowDataRanges()
{
    // A default QDate is invalid, so a range that gets no dates is shown as "---".
    QDate calendarFirst, calendarLast, hopeFirst, hopeLast, specFirst, specLast, cardFirst, cardLast;
    QDate start;
    {
        TaskProgressWindow progress(QStringLiteral("入力データ期間の算出"));
        // Besides the ranges, the call returns the day that is proposed below. With data up to 30
        // April and today being 5 March, the proposal is 5 March.
        start
            = GetDataRanges(calendarFirst, calendarLast, hopeFirst, hopeLast, specFirst, specLast, cardFirst, cardLast);
    }
    showRange(Panel3, Panel4, calendarFirst, calendarLast);
    showRange(Panel5, Panel6, hopeFirst, hopeLast);
    showRange(Panel7, Panel8, specFirst, specLast);
    showRange(Panel9, Panel10, cardFirst, cardLast);
    // The latest day of the data, but never a day to come: a plan already
    // made for next month is not past data.
    DateTimePicker1->setDate(qMin(start, Clock::today()));
}

QString TfmdbClear::ConfirmationText(const QDate &date) const
{
    const QString day = date.toString(QStringLiteral("yyyy/MM/dd"));
    QStringList lines;
    const QDate today = Clock::today();
    // Days after today are allowed but announced first, with an empty line to set the warning
    // apart. Today itself gives no warning.
    if (date > today)
        lines << QStringLiteral("削除指定日 %1 は今日（%2）より後の日付です。今日より後の日のデータも消去されます。")
                     .arg(day, today.toString(QStringLiteral("yyyy/MM/dd")))
              << QString();
    lines << QStringLiteral("次のデータを消去します。");
    // These groups are limited by the day, so each line names it, the day itself included.
    for (const QCheckBox *box : {CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        if (box->isChecked())
            lines << QStringLiteral("・%1（%2以前）").arg(box->text(), day);
    // The pattern step ignores the chosen day and changes all patterns, so its line says so
    // instead of giving a date.
    if (CheckBox1->isChecked())
        lines << QStringLiteral("・勤務パターンの予定ライン（全パターン）");
    lines << QString() << QStringLiteral("二度と復活することはできません。よろしいですか？");
    return lines.join(QLatin1Char('\n'));
}

void TfmdbClear::Button2Click()
{
    // The date deleted up to is the one the box shows, a typed one included.
    if (!DateTimePicker1->commitTyped())
        return;
    // Checked before the question, since an empty selection would ask the user to confirm deleting
    // nothing.
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked() && !CheckBox3->isChecked() && !CheckBox4->isChecked()
        && !CheckBox5->isChecked()) {
        Dialogs::messageDlg(
            QStringLiteral("削除対象項目が選択されていません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // Any answer other than Yes returns here, before a transaction or lock exists.
    if (Dialogs::messageDlg(
            ConfirmationText(DateTimePicker1->date()), Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
        != Dialogs::mrYes)
        return;
    // On false the dialog stays open with its choices, so the user can try again. DeletePastData
    // has already shown the error.
    if (DeletePastData(DateTimePicker1->date())) {
        Dialogs::messageDlg(QStringLiteral("過去データを消去しました。"), Dialogs::MsgType::Information, Dialogs::mbOK);
        done(QDialog::Accepted);
    }
}

bool TfmdbClear::DeletePastData(const QDate &date)
{
    // Each step goes under the edit locks of the tables it writes.
    struct Step
    {
        QCheckBox *box;
        // Held as UTF-8 bytes and converted with fromUtf8 when it is shown in the progress window.
        const char *label;
        // The lines of the SQL text in order. One step may hold several statements, separated by
        // semicolons.
        QStringList sql;
        // Tells whether the SQL has a :Date parameter. It must match the text, because the
        // parameter is looked up for dated steps alone.
        bool dated;
        // The tables to lock for this step. It has to name every table the SQL writes, or that
        // table would be changed without its edit lock.
        QStringList written;
    };
    // The comparison includes the chosen day: with 5 March, rows of 5 March go and those of 6
    // March stay. The planned shifts are spread over two tables, whose date columns are named Date
    // and Dates, and one step empties both. The pattern step has no WHERE: it keeps all rows and
    // sets four of their columns to null.
    const Step steps[] = {
        {CheckBox2, "カレンダー", {QStringLiteral("DELETE FROM Calendar"), QStringLiteral("WHERE Date <=:Date")}, true,
            {QStringLiteral("Calendar")}},
        {CheckBox3, "希望シフト", {QStringLiteral("DELETE FROM scheHope"), QStringLiteral("WHERE Date <=:Date")}, true,
            {QStringLiteral("scheHope")}},
        {CheckBox4, "予定シフト",
            {QStringLiteral("DELETE FROM scheSpec"), QStringLiteral("WHERE Date <=:Date;"),
                QStringLiteral("DELETE FROM scheNinji"), QStringLiteral("WHERE Dates <=:Date;")},
            true, {QStringLiteral("scheSpec"), QStringLiteral("scheNinji")}},
        {CheckBox5, "タイムカード", {QStringLiteral("DELETE FROM scheCard"), QStringLiteral("WHERE Date <=:Date;")},
            true, {QStringLiteral("scheCard")}},
        {CheckBox1, "勤務パターン",
            {QStringLiteral("UPDATE clsPattern SET"), QStringLiteral("worksch = null,"),
                QStringLiteral("Stime = null,"), QStringLiteral("Etime = null,"), QStringLiteral("Atime = null")},
            false, {QStringLiteral("clsPattern")}},
    };
    // Reset before a refusal is shown, so the box is not left under it.
    std::optional<TaskProgressWindow> progress;
    progress.emplace(QStringLiteral("過去データ消去"), true);
    BusyGuard busy;
    // A missing connection is not handled here but thrown inside the try, so it reaches the user
    // the same way as a database error.
    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    bool ran = false;
    // Held until the commit: refused while another PC edits one of the
    // tables, and met by every other PC at its next lock of them.
    std::unique_ptr<DbTable> locks;
    try {
        if (!db)
            throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
        // Local to the try, so the query is gone before the handler rolls back.
        DbQuery query(db);
        query.setProgressHandler(MainWindowQueryProgress());
        // All checked steps or none: a failure part-way deletes nothing.
        db->startTransaction();
        // The tables of all checked steps are collected first, so the locks are requested in one
        // call before the first row is deleted. A refusal then comes before any work is done.
        QStringList written;
        for (const Step &step : steps)
            if (step.box->isChecked())
                written << step.written;
        // The pointer lives outside the try, so the locks outlast the commit and, after an error,
        // the rollback.
        locks = StampWrittenTables(*dm1->tbTables, written);
        for (const Step &step : steps) {
            if (!step.box->isChecked())
                continue;
            progress->setLabel3(QString::fromUtf8(step.label));
            // One query object serves all steps. Without clearing it, the lines of this step would
            // be added to the SQL of the one before.
            query.close();
            query.clearSql();
            for (const QString &line : step.sql)
                query.add(line);
            if (step.dated)
                query.paramByName(QStringLiteral("Date")).setValue(date);
            query.execSql();
            ran = true;
        }
        db->commit();
    } catch (const std::exception &e) {
        // An error can come before the transaction has begun, for example without a connection;
        // then there is nothing to roll back.
        if (db && db->inTransaction()) {
            try {
                // An error from the rollback itself is swallowed, so that the user sees the first
                // error, the one that explains the failure.
                db->rollback();
            } catch (...) {
            }
        }
        progress.reset();
        ShowDatabaseError(e);
        return false;
    }
    // Reached after the commit. With no box checked no step ran, and the result is false although
    // nothing failed.
    return ran;
}
