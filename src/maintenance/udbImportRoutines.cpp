// The four import routines of the import screen: each reads the whole file as
// code page 932 lines, splits every line as comma text, writes its records in
// one transaction and writes the report.

#include "maintenance/udbImport.h"

#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/PunchWages.h"
#include "core/SlotList.h"
#include "core/SmallRoutines.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>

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

QSet<QString> employeeCodes()
{
    QSet<QString> codes;
    DbQuery q(dm1->dbDatabase1);
    q.add(QStringLiteral("SELECT Code FROM Employee1"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        codes.insert(q.field(0)->asString());
    return codes;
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

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2);
}

} // namespace

QStringList TfmdbImport::readLines() const
{
    QFile file(Edit1->text());
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("ファイル %1 を開けません。").arg(Edit1->text()));
    QList<QByteArray> raw = file.readAll().split('\n');
    // A line break at the end closes the last line; it opens no new one.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    QStringList lines;
    lines.reserve(raw.size());
    for (QByteArray &line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(Codec::fromCp932(line));
    }
    return lines;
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
    QStringList text;
    text << QStringLiteral("%1 件中 %2件のデータを取り込みました。").arg(report.lines).arg(report.imported);
    if (CheckBox2->isChecked() && report.headingSkipped)
        text << QStringLiteral("1行目　見出し");
    for (const Rejection &r : report.rejected)
        if (r.alwaysListed || CheckBox2->isChecked())
            text << QString::number(r.line) + r.reason;
    if (!append)
        Memo1->clear();
    Memo1->appendPlainText(text.join(QLatin1Char('\n')));
}

bool TfmdbImport::importTimeCards(bool vendor)
{
    QStringList lines;
    try {
        lines = readLines();
    } catch (const std::exception &e) {
        // Nothing was written: the lock goes back as it came.
        CancelEditLock(*dm1->tbTables);
        ShowDatabaseError(e);
        return false;
    }
    beginRun(QStringLiteral("タイムカード取込中"), int(lines.size()));
    const QVector<int> map = ColumnMap();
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
    Report report;
    report.lines = int(lines.size());
    report.headingSkipped = firstDataLine() > 0 && !lines.isEmpty();

    const bool saved = SaveUnderEditLock(
        *dm1->tbTables,
        [&] {
            report.imported = 0;
            report.rejected.clear();
            const QSet<QString> codes = employeeCodes();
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
            for (int i = firstDataLine(); i < lines.size(); ++i) {
                if (fmProgBar)
                    fmProgBar->Gauge1->setValue(i + 1);
                const QStringList fields = commaTextItems(lines.at(i));
                const QString code = item(fields, map, codeItem);
                if (code.isEmpty() || !codes.contains(code)) {
                    report.rejected.append({i + 1, QStringLiteral("行目（従業員未登録）") + code, false});
                    continue;
                }
                const QDate date = importDate(item(fields, map, dateItem));
                if (!date.isValid()) {
                    report.rejected.append({i + 1, QStringLiteral("行目（日付不正）"), false});
                    continue;
                }
                for (DbQuery *q : {&update, &insert}) {
                    q->paramByName(QStringLiteral("Date")).setAsDate(date);
                    q->paramByName(QStringLiteral("Code")).setAsString(code);
                    q->paramByName(QStringLiteral("flgSpec")).setAsBoolean(true);
                    for (int p = 0; p < punchColumns.size(); ++p) {
                        const int at = punchItems.at(p);
                        q->paramByName(punchColumns.at(p))
                            .setValue(textOrNull(at < 0 ? QString() : item(fields, map, at)));
                    }
                }
                update.execSql();
                if (update.rowsAffected() == 0)
                    insert.execSql();
                ++report.imported;
            }
        },
        TSaveUnderLockOptions{{}, TLockOnFailure::Release, {}});
    if (!saved) {
        // Rolled back: nothing of the file was kept.
        report.imported = 0;
        report.rejected.clear();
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
    const QStringList lines = readLines();
    beginRun(QStringLiteral("従業員台帳"), int(lines.size()) - 1);
    const QVector<int> map = ColumnMap();
    Report report;
    report.lines = int(lines.size());
    report.headingSkipped = firstDataLine() > 0 && !lines.isEmpty();
    bool ok = true;
    qint64 applyStarted = 0;
    try {
        tbEmployee->setCachedUpdates(true);
        for (int i = firstDataLine(); i < lines.size(); ++i) {
            if (fmProgBar)
                fmProgBar->Gauge1->setValue(i);
            const QStringList fields = commaTextItems(lines.at(i));
            const QString code = item(fields, map, 0);
            // An empty code would be a key nobody can type.
            if (code.isEmpty() || !IsAlphaNumeric(code)) {
                report.rejected.append({i + 1, QStringLiteral("行目　コード（不正）"), false});
                continue;
            }
            const QString name = item(fields, map, 1);
            if (name.isEmpty()) {
                report.rejected.append({i + 1, QStringLiteral("行目　従業員名（必須）"), false});
                continue;
            }
            if (tbEmployee->locate(QStringLiteral("Code"), code))
                tbEmployee->edit();
            else
                tbEmployee->append();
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
                    else
                        field->clear();
                } else if (value.isEmpty()) {
                    field->clear();
                } else {
                    field->setAsString(value);
                }
            }
            tbEmployee->post();
            ++report.imported;
        }
        applyStarted = QDateTime::currentMSecsSinceEpoch();
        DbDatabase *db = dm1->dbDatabase1;
        db->startTransaction();
        try {
            tbEmployee->applyCachedUpdates();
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
        ShowDatabaseError(e);
        ok = false;
        report.imported = 0;
        report.rejected.clear();
    }
    try {
        tbEmployee->setCachedUpdates(false);
        tbEmployee->refresh();
        if (dm1->tbEmployee->isActive())
            dm1->tbEmployee->refresh();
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
    const QStringList lines = readLines();
    beginRun(QStringLiteral("郵便番号辞書"), int(lines.size()));
    if (fmProgBar)
        fmProgBar->Label3->clear();
    Report report;
    report.lines = int(lines.size());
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
        for (int i = 0; i < lines.size(); ++i) {
            if (fmProgBar)
                fmProgBar->Gauge1->setValue(i + 1);
            const QStringList fields = commaTextItems(lines.at(i));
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
                    report.rejected.append(
                        {i + 1, QStringLiteral("行目　切り詰め　") + cut.join(QStringLiteral("、")), true});
            } catch (const EEngineError &e) {
                if (e.errorCode() == EngineErrors::KeyViol)
                    report.rejected.append({i + 1, QStringLiteral("行目　重複"), false});
                else
                    report.rejected.append({i + 1, QStringLiteral("行目　その他"), true});
            }
        }
        db->commit(false);
    } catch (const std::exception &e) {
        if (db->inTransaction())
            db->rollback();
        ShowDatabaseError(e);
        ok = false;
    }
    if (ok) {
        showElapsed(seconds(QDateTime::currentMSecsSinceEpoch() - m_started));
        writeReport(report, false);
    }
    endRun();
    return ok;
}
