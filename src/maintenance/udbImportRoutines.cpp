// The four import routines of the import screen: each checks that the whole
// file is code page 932 text, then reads it line by line, splits every line as
// comma text, writes its records in one transaction and writes the report.

#include "maintenance/udbImport.h"

#include "maintenance/CsvImportFile.h"

#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/PunchWages.h"
#include "core/RowsAfterLeaving.h"
#include "core/SlotList.h"
#include "core/SmallRoutines.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uProgBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>

#include <algorithm>

namespace {

// Dates of import files: year, month and day separated by "/".
QDate importDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return QDate();
    bool ok[3] = {};
    const int y = parts.at(0).toInt(&ok[0]);
    const int m = parts.at(1).toInt(&ok[1]);
    const int d = parts.at(2).toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || parts.at(0).size() != 4)
        return QDate();
    return QDate(y, m, d);
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The codes the query's first column gives.
QSet<QString> codesOf(const QString &sql)
{
    QSet<QString> codes;
    DbQuery q(dm1->dbDatabase1);
    q.add(sql);
    q.open();
    for (q.first(); !q.eof(); q.next())
        codes.insert(q.field(0)->asString());
    return codes;
}

QSet<QString> employeeCodes()
{
    return codesOf(QStringLiteral("SELECT Code FROM Employee1"));
}

// The codes that have a wage row.
QSet<QString> codesWithWages()
{
    return codesOf(QStringLiteral("SELECT DISTINCT Code FROM Employee2"));
}

// Employee columns by item, in the order of the target items.
const QStringList EmployeeColumns = {
    QStringLiteral("Code"),      QStringLiteral("Name"),        QStringLiteral("Furigana"),
    QStringLiteral("Birthday"),  QStringLiteral("Sex"),         QStringLiteral("Bloodtype"),
    QStringLiteral("UsrPassword"), QStringLiteral("Employ"),    QStringLiteral("SecName"),
    QStringLiteral("AffName"),   QStringLiteral("WorkName"),    QStringLiteral("EntranceDay"),
    QStringLiteral("LeavingDay"), QStringLiteral("RetiCls"),    QStringLiteral("ZipCode"),
    QStringLiteral("Address0"),  QStringLiteral("Address1"),    QStringLiteral("Address2"),
    QStringLiteral("Tel"),       QStringLiteral("Fax"),         QStringLiteral("Portable"),
    QStringLiteral("eMail"),     QStringLiteral("ClsTraffic"),  QStringLiteral("Commtime"),
    QStringLiteral("CommSection")};

bool isDateColumn(const QString &column)
{
    return column == QLatin1String("Birthday") || column == QLatin1String("EntranceDay")
           || column == QLatin1String("LeavingDay");
}

// An employee's 在籍区分 and 退職日 as stored.
struct StaffStatus
{
    QString status;
    QDate leaving;

    bool retired() const { return status == QStringLiteral("退職"); }
    // Whether the days the employee works on differ (EmployedOnDay): only
    // the 退職日 of one marked 退職 ends them.
    bool sameDays(const StaffStatus &other) const
    {
        return retired() == other.retired() && (!retired() || leaving == other.leaving);
    }
    bool operator==(const StaffStatus &other) const = default;
    // "退職 2026/12/05", "在職", "在籍区分なし"
    QString text() const
    {
        QString t = status.isEmpty() ? QStringLiteral("在籍区分なし") : status;
        if (leaving.isValid())
            t += QLatin1Char(' ') + leaving.toString(QStringLiteral("yyyy/MM/dd"));
        return t;
    }
};

StaffStatus statusOf(const DbTable &employee)
{
    return {employee.fieldByName(QStringLiteral("RetiCls"))->asString(),
        employee.fieldByName(QStringLiteral("LeavingDay"))->asDate()};
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2);
}

} // namespace

void TfmdbImport::Report::reject(int line, const QString &reason, bool alwaysListed)
{
    rejectWith(line, alwaysListed, [&reason] { return reason; });
}

void TfmdbImport::Report::forgetRejections()
{
    listed.clear();
    unlisted = 0;
}

TfmdbImport::Report TfmdbImport::newReport(int lines) const
{
    Report report;
    report.lines = lines;
    report.listEveryLine = CheckBox2->isChecked();
    return report;
}

bool TfmdbImport::usableLine(const CsvImportLine &line, const QVector<int> &map, Report &report)
{
    if (line.fault == CsvImportLine::TooManyFields)
        report.reject(
            line.number, QStringLiteral("行目　項目数が多すぎます（%1項目まで）").arg(CsvImportFile::MaxFields), true);
    else if (line.fault == CsvImportLine::TooLong)
        report.reject(
            line.number, QStringLiteral("行目　1行が長すぎます（%1文字まで）").arg(CsvImportFile::MaxLineChars), true);
    if (line.fault != CsvImportLine::None)
        return false;
    // A short line would empty the items of its missing fields.
    const int needed = map.isEmpty() ? 0 : *std::max_element(map.cbegin(), map.cend());
    if (line.fields.size() >= needed)
        return true;
    report.reject(line.number, QStringLiteral("行目　項目数が足りません（%1項目必要）").arg(needed), true);
    return false;
}

QString TfmdbImport::item(const QStringList &fields, const QVector<int> &map, int index)
{
    const int field = map.value(index);
    return field > 0 && field <= fields.size() ? fields.at(field - 1) : QString();
}

int TfmdbImport::firstDataLine() const
{
    return CheckBox1->isChecked() ? 1 : 0;
}

void TfmdbImport::beginRun(const QString &step, int maximum)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_started = QDateTime::currentMSecsSinceEpoch();
    if (fmProgBar) {
        fmProgBar->Label2->setText(step);
        fmProgBar->Gauge1->setMaximum(qMax(maximum, 1));
        fmProgBar->Gauge1->setValue(0);
        fmProgBar->show();
    }
    QApplication::processEvents();
}

void TfmdbImport::endRun()
{
    QApplication::restoreOverrideCursor();
    if (fmProgBar) {
        fmProgBar->Gauge1->setValue(0);
        fmProgBar->hide();
    }
}

void TfmdbImport::showElapsed(const QString &text) const
{
    if (ShowElapsedTime && fmAMain)
        fmAMain->setPanelText(2, text);
}

void TfmdbImport::writeReport(const Report &report, bool append)
{
    if (fmProgBar)
        fmProgBar->Label2->setText(QStringLiteral("レポート出力中"));
    m_taken = report.imported;
    // The heading is no data line: neither taken nor refused.
    m_refused = qMax(0, report.lines - (report.headingSkipped ? 1 : 0) - report.imported);
    QStringList text;
    text << QStringLiteral("%1 件中 %2件のデータを取り込みました。").arg(m_taken + m_refused).arg(report.imported);
    if (report.listEveryLine && report.headingSkipped)
        text << QStringLiteral("1行目　見出し");
    for (const Rejection &r : report.listed)
        text << QString::number(r.line) + r.reason;
    if (report.unlisted > 0)
        text << QStringLiteral("ほか %1 行（表示は最初の %2 行まで）").arg(report.unlisted).arg(MaxListedLines);
    if (!append)
        Memo1->clear();
    Memo1->appendPlainText(text.join(QLatin1Char('\n')));
}

bool TfmdbImport::importTimeCards(bool vendor)
{
    std::unique_ptr<CsvImportFile> file;
    int lineCount = 0;
    try {
        file = std::make_unique<CsvImportFile>(Edit1->text());
        lineCount = file->checkText();
    } catch (const std::exception &e) {
        // Nothing was written: the lock goes back as it came.
        CancelEditLock(*dm1->tbTables);
        noteFailure(e);
        return false;
    }
    beginRun(QStringLiteral("タイムカード取込中"), lineCount);
    const QVector<int> map = ColumnMap();
    const QStringList items = targetItems(vendor ? TimeCardVendor : TimeCardGeneric);
    // Items of the code, the date and KSTime, KETime, KTime0 .. KTime5
    // (-1: written empty).
    const int codeItem = 0;
    const int dateItem = vendor ? 2 : 1;
    const QList<int> punchItems = vendor ? QList<int>{3, 6, 4, 5, -1, -1, -1, -1}
                                         : QList<int>{2, 3, 4, 5, 6, 7, 8, 9};
    static const QStringList punchColumns = {QStringLiteral("KSTime"), QStringLiteral("KETime"),
                                             QStringLiteral("KTime0"), QStringLiteral("KTime1"),
                                             QStringLiteral("KTime2"), QStringLiteral("KTime3"),
                                             QStringLiteral("KTime4"), QStringLiteral("KTime5")};
    Report report = newReport(lineCount);
    report.headingSkipped = firstDataLine() > 0 && lineCount > 0;

    // A failure is told by the closing message, once the progress window
    // is gone.
    const auto noted = [this](const std::exception &e) {
        noteFailure(e);
        return true;
    };
    const bool saved = SaveUnderEditLock(
        *dm1->tbTables,
        [&] {
            report.imported = 0;
            report.forgetRejections();
            file->rewind();
            const QSet<QString> codes = employeeCodes();
            TEmployedDays employed;
            QStringList sets;
            for (const QString &c : punchColumns)
                sets << c + QStringLiteral("=:") + c;
            DbQuery update(dm1->dbDatabase1);
            update.add(QStringLiteral("UPDATE scheCard SET ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(", flgSpec=:flgSpec WHERE Date=:Date AND Code=:Code"));
            update.prepare();
            DbQuery insert(dm1->dbDatabase1);
            insert.add(QStringLiteral("INSERT INTO scheCard (Date, Code, ") + punchColumns.join(QStringLiteral(", "))
                       + QStringLiteral(", flgSpec) VALUES (:Date, :Code, :")
                       + punchColumns.join(QStringLiteral(", :")) + QStringLiteral(", :flgSpec)"));
            insert.prepare();
            CsvImportLine line;
            QStringList punches;
            while (file->readLine(line)) {
                if (fmProgBar)
                    fmProgBar->Gauge1->setValue(line.number);
                if (line.number <= firstDataLine() || !usableLine(line, map, report))
                    continue;
                const QStringList &fields = line.fields;
                const QString code = item(fields, map, codeItem);
                if (code.isEmpty() || !codes.contains(code)) {
                    report.rejectWith(
                        line.number, false, [&code] { return QStringLiteral("行目（従業員未登録）") + code; });
                    continue;
                }
                const QDate date = importDate(item(fields, map, dateItem));
                if (!date.isValid()) {
                    report.reject(line.number, QStringLiteral("行目（日付不正）"), false);
                    continue;
                }
                // A day after the 退職日 would be stored where no screen or
                // summary shows it, as the time clock and the time card
                // refuse it.
                if (const QString gone = employed.goneNote(code, date); !gone.isEmpty()) {
                    report.reject(
                        line.number, QStringLiteral("行目（退職日より後の日）") + code + QLatin1Char(' ') + gone, true);
                    continue;
                }
                // Punches as the time card keeps them. A text the time card
                // would not take is refused with its line; so are minutes of
                // 60 and more, which the time card carries into the hour of a
                // typed "9.75" but which in a file are a broken time.
                punches.clear();
                QString refused;
                for (int p = 0; p < punchColumns.size() && refused.isEmpty(); ++p) {
                    const int at = punchItems.at(p);
                    const QString text = at < 0 ? QString() : item(fields, map, at).trimmed();
                    const QString punch = TimeCardPunchText(text);
                    if (!text.isEmpty() && (punch.isEmpty() || !text.endsWith(punch.right(2))))
                        refused = items.at(at) + QLatin1Char(' ') + text.left(20);
                    punches << punch;
                }
                if (!refused.isEmpty()) {
                    report.reject(line.number, QStringLiteral("行目（時刻不正）") + refused, true);
                    continue;
                }
                for (DbQuery *q : {&update, &insert}) {
                    q->paramByName(QStringLiteral("Date")).setAsDate(date);
                    q->paramByName(QStringLiteral("Code")).setAsString(code);
                    q->paramByName(QStringLiteral("flgSpec")).setAsBoolean(true);
                    for (int p = 0; p < punchColumns.size(); ++p)
                        q->paramByName(punchColumns.at(p)).setValue(textOrNull(punches.at(p)));
                }
                update.execSql();
                if (update.rowsAffected() == 0)
                    insert.execSql();
                ++report.imported;
            }
        },
        TSaveUnderLockOptions {{}, TLockOnFailure::Release, {}, noted});
    if (!saved) {
        // Rolled back: nothing of the file was kept.
        report.imported = 0;
        report.forgetRejections();
    }
    QApplication::processEvents();
    ApplyPendingPunches();
    showElapsed(seconds(QDateTime::currentMSecsSinceEpoch() - m_started));
    writeReport(report, false);
    endRun();
    return saved;
}

bool TfmdbImport::ImportTimeCardGeneric()
{
    return importTimeCards(false);
}

bool TfmdbImport::ImportTimeCardVendor()
{
    return importTimeCards(true);
}

bool TfmdbImport::ImportEmployees()
{
    CsvImportFile file(Edit1->text());
    const int lineCount = file.checkText();
    beginRun(QStringLiteral("従業員台帳"), lineCount - 1);
    const QVector<int> map = ColumnMap();
    const QStringList items = targetItems(Employees);
    Report report = newReport(lineCount);
    report.headingSkipped = firstDataLine() > 0 && lineCount > 0;
    bool ok = true;
    qint64 applyStarted = 0;
    // The codes taken, in the file's order, with the names they now have.
    QStringList taken;
    QHash<QString, QString> takenNames;
    // Per code taken: whether it was stored, its status before the run,
    // and after its last line.
    QHash<QString, std::pair<bool, StaffStatus>> statusBefore;
    QHash<QString, StaffStatus> statusAfter;
    const int StatusItem = int(EmployeeColumns.indexOf(QStringLiteral("RetiCls")));
    const int LeavingItem = int(EmployeeColumns.indexOf(QStringLiteral("LeavingDay")));
    try {
        tbEmployee->setCachedUpdates(true);
        const int codeSize = tbEmployee->fieldByName(QStringLiteral("Code"))->size();
        QSet<QString> known = employeeCodes();
        CsvImportLine line;
        while (file.readLine(line)) {
            const int i = line.number - 1;
            if (fmProgBar)
                fmProgBar->Gauge1->setValue(i);
            if (line.number <= firstDataLine() || !usableLine(line, map, report))
                continue;
            const QStringList &fields = line.fields;
            const QString code = item(fields, map, 0);
            // An empty code would be a key nobody can type; a cut one
            // another employee's.
            if (code.isEmpty() || !IsAlphaNumeric(code) || code.size() > codeSize) {
                report.reject(i + 1, QStringLiteral("行目　コード（不正）"), false);
                continue;
            }
            const QString name = item(fields, map, 1);
            if (name.isEmpty()) {
                report.reject(i + 1, QStringLiteral("行目　従業員名（必須）"), false);
                continue;
            }
            // Only a code the table already holds is looked for: a search
            // through every row per line would make a long file slow.
            const bool found = known.contains(code) && tbEmployee->locate(QStringLiteral("Code"), code);
            // An empty 在籍区分 or 退職日 keeps what is stored (a new
            // employee is at work): a list from a spreadsheet without them
            // would otherwise bring leavers back and hide everyone else.
            const StaffStatus stored = found ? statusOf(*tbEmployee) : StaffStatus {};
            StaffStatus next = found ? stored : StaffStatus {QStringLiteral("在職"), {}};
            if (const QString status = item(fields, map, StatusItem); !status.isEmpty())
                next.status = status;
            if (const QString leaving = item(fields, map, LeavingItem); !leaving.isEmpty()) {
                next.leaving = importDate(leaving);
                if (!next.leaving.isValid()) {
                    report.reject(i + 1, QStringLiteral("行目　退職日（日付不正）") + leaving.left(20), true);
                    continue;
                }
            }
            // As the employee ledger: worked time is never hidden by a
            // 退職日, and one who leaves has a last day.
            if (next.retired() && !next.sameDays(stored)) {
                if (!next.leaving.isValid()) {
                    report.reject(i + 1, QStringLiteral("行目　退職日（退職には退職日が必要です）") + code, true);
                    continue;
                }
                if (const QDate punched = LastPunchedDay(code, next.leaving); punched.isValid()) {
                    report.reject(i + 1,
                        QStringLiteral("行目　") + PunchAfterLeavingText(next.leaving, punched) + u' ' + code, true);
                    continue;
                }
            }
            known.insert(code);
            if (!statusBefore.contains(code))
                statusBefore.insert(code, {found, stored});
            if (found) {
                tbEmployee->edit();
            } else {
                tbEmployee->append();
                tbEmployee->fieldByName(QStringLiteral("RetiCls"))->setAsString(next.status);
            }
            // Only the items lined up with a field are written: an unmapped
            // one keeps the employee's value, or the default of a new row.
            for (int c = 0; c < EmployeeColumns.size(); ++c) {
                if (map.value(c) <= 0)
                    continue;
                DbField *field = tbEmployee->fieldByName(EmployeeColumns.at(c));
                const QString value = item(fields, map, c);
                if (isDateColumn(EmployeeColumns.at(c))) {
                    const QDate date = importDate(value);
                    if (date.isValid())
                        field->setAsDate(date);
                    else if (c != LeavingItem)
                        field->clear();
                } else if (value.isEmpty()) {
                    if (c != StatusItem)
                        field->clear();
                } else {
                    if (field->dataType() == DbFieldType::VarChar && Codec::cp932Length(value) > field->size())
                        report.reject(i + 1,
                            QStringLiteral("行目　%1（%2バイトに切り詰め）").arg(items.at(c)).arg(field->size()), true);
                    field->setAsString(value);
                }
            }
            tbEmployee->post();
            ++report.imported;
            if (!takenNames.contains(code))
                taken << code;
            takenNames.insert(code, tbEmployee->fieldByName(QStringLiteral("Name"))->asString());
            statusAfter.insert(code, statusOf(*tbEmployee));
        }
        // Whose days the run changes, and whose stored values it changes.
        QStringList daysChanged;
        for (const QString &code : std::as_const(taken)) {
            const auto &[existed, before] = statusBefore.value(code);
            const StaffStatus &after = statusAfter.value(code);
            if (!after.sameDays(before))
                daysChanged << code;
            if (existed && !(after == before))
                m_statusChanged << code + u' ' + takenNames.value(code) + QStringLiteral("（") + before.text()
                        + QStringLiteral(" → ") + after.text() + QStringLiteral("）");
        }
        applyStarted = QDateTime::currentMSecsSinceEpoch();
        DbDatabase *db = dm1->dbDatabase1;
        db->startTransaction();
        try {
            // A changed 退職日 goes with the rows after it or not at all, under
            // the locks of their tables, so that the screens of the other
            // PCs meet it at their next change.
            std::unique_ptr<DbTable> locks;
            if (!daysChanged.isEmpty())
                locks = StampWrittenTables(*dm1->tbTables, RowsAfterLeavingTables);
            // The employees first, as the ledger saves: their rows stay held
            // to the end of the run, so a punch another PC is storing is
            // either in the database by the look below, or meets the new
            // 退職日 when it stores.
            tbEmployee->applyCachedUpdates();
            for (const QString &code : std::as_const(daysChanged)) {
                const StaffStatus &after = statusAfter.value(code);
                if (!after.retired())
                    continue;
                // A punch stored since its line was read refuses the run.
                if (const QDate punched = LastPunchedDay(code, after.leaving); punched.isValid())
                    throw Exception(PunchAfterLeavingText(after.leaving, punched) + QStringLiteral("（") + code + u' '
                        + takenNames.value(code) + QStringLiteral("）。"));
                const QList<int> removed = RemoveRowsAfterLeaving(code, after.leaving);
                if (std::any_of(removed.cbegin(), removed.cend(), [](int n) { return n > 0; }))
                    m_removedAfterLeaving << code + u' ' + takenNames.value(code);
                for (int t = 0; t < removed.size(); ++t)
                    m_removedRows[t] += removed.at(t);
            }
            db->commit(true);
        } catch (...) {
            if (db->inTransaction())
                db->rollback();
            throw;
        }
    } catch (const std::exception &e) {
        try {
            if (tbEmployee->state() != DbState::Browse && tbEmployee->isActive())
                tbEmployee->cancel();
            tbEmployee->cancelUpdates();
        } catch (const std::exception &) {
        }
        noteFailure(e);
        ok = false;
        report.imported = 0;
        report.forgetRejections();
        m_statusChanged.clear();
        m_removedAfterLeaving.clear();
        m_removedRows = {};
    }
    try {
        tbEmployee->setCachedUpdates(false);
        tbEmployee->refresh();
        if (dm1->tbEmployee->isActive())
            dm1->tbEmployee->refresh();
        if (!m_removedAfterLeaving.isEmpty())
            for (DbTable *t : {dm1->tbSftHope, dm1->tbSftSpec, dm1->tbTimeCard})
                if (t->isActive())
                    t->refresh();
        if (ok)
            InvalidateViews();
        // The import writes no wages: whoever has no wage row yet is paid
        // nothing, and the closing message names them.
        if (ok) {
            const QSet<QString> paid = codesWithWages();
            for (const QString &code : std::as_const(taken))
                if (!paid.contains(code))
                    m_withoutWages << code + u' ' + takenNames.value(code);
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    showElapsed(seconds(now - m_started) + QStringLiteral("(")
                + seconds(applyStarted ? now - applyStarted : 0) + QStringLiteral(")"));
    writeReport(report, true);
    endRun();
    return ok;
}

bool TfmdbImport::ImportPostalCodes()
{
    CsvImportFile file(Edit1->text());
    const int lineCount = file.checkText();
    beginRun(QStringLiteral("郵便番号辞書"), lineCount);
    if (fmProgBar)
        fmProgBar->Label3->clear();
    Report report = newReport(lineCount);
    DbDatabase *db = dm1->dbDatabase1;
    bool ok = true;
    try {
        // Emptied inside the transaction: a failed run keeps the old
        // dictionary whole.
        db->startTransaction();
        DbQuery empty(db);
        empty.add(QStringLiteral("DELETE FROM clsZipDic"));
        empty.execSql();
        DbQuery insert(db);
        insert.add(QStringLiteral("INSERT INTO clsZipDic"));
        insert.add(QStringLiteral("(ZipCode,Address0,Address1,Address2)"));
        insert.add(QStringLiteral("VALUES (:ZipCode,:Address0,:Address1,:Address2)"));
        insert.prepare();
        // The dictionary's columns, the file's field each is read from and
        // its name in the file, and the bytes the column holds.
        struct PostalColumn
        {
            QString column;
            int field;
            QString caption;
            int size;
        };
        const DbTableDef dictionary = db->tableDef(QStringLiteral("clsZipDic"));
        QList<PostalColumn> columns = {{QStringLiteral("ZipCode"), 3, QStringLiteral("郵便番号"), 0},
            {QStringLiteral("Address0"), 7, QStringLiteral("都道府県名"), 0},
            {QStringLiteral("Address1"), 8, QStringLiteral("市区町村名"), 0},
            {QStringLiteral("Address2"), 9, QStringLiteral("町域名"), 0}};
        for (PostalColumn &c : columns)
            if (const DbFieldDef *field = dictionary.field(c.column))
                c.size = field->size;
        CsvImportLine line;
        while (file.readLine(line)) {
            const int i = line.number - 1;
            if (fmProgBar)
                fmProgBar->Gauge1->setValue(i + 1);
            const QStringList &fields = line.fields;
            if (line.fault == CsvImportLine::TooManyFields)
                throw Exception(QStringLiteral("%1行目の項目数が多すぎます（%2項目まで）。")
                                    .arg(i + 1)
                                    .arg(CsvImportFile::MaxFields));
            if (line.fault == CsvImportLine::TooLong)
                throw Exception(
                    QStringLiteral("%1行目が長すぎます（%2文字まで）。").arg(i + 1).arg(CsvImportFile::MaxLineChars));
            if (fields.size() < 9)
                throw Exception(QStringLiteral("%1行目の項目数が足りません。").arg(i + 1));
            // Texts longer than their column are stored cut; the report
            // names the line and what was cut.
            QStringList cut;
            for (const PostalColumn &c : columns) {
                QString text = fields.at(c.field - 1);
                if (c.column == QLatin1String("Address2") && text == QStringLiteral("以下に掲載がない場合"))
                    text.clear();
                if (c.size > 0 && Codec::cp932Length(text) > c.size)
                    cut << QStringLiteral("%1（%2バイトまで）").arg(c.caption).arg(c.size);
                insert.paramByName(c.column).setValue(textOrNull(text));
            }
            try {
                insert.execSql();
                ++report.imported;
                if (!cut.isEmpty())
                    report.reject(i + 1, QStringLiteral("行目　切り詰め　") + cut.join(QStringLiteral("、")), true);
            } catch (const EEngineError &e) {
                if (e.errorCode() == EngineErrors::KeyViol)
                    report.reject(i + 1, QStringLiteral("行目　重複"), false);
                else
                    report.reject(i + 1, QStringLiteral("行目　その他"), true);
            }
        }
        // A file that gives no row (empty, or every line refused) would
        // leave an empty dictionary: the one there stays.
        if (report.imported == 0)
            throw Exception(QStringLiteral("ファイルに取り込める行がないため、郵便番号辞書は変更していません。"));
        db->commit(false);
    } catch (const std::exception &e) {
        if (db->inTransaction())
            db->rollback();
        noteFailure(e);
        ok = false;
    }
    if (ok) {
        showElapsed(seconds(QDateTime::currentMSecsSinceEpoch() - m_started));
        writeReport(report, false);
    }
    endRun();
    return ok;
}
