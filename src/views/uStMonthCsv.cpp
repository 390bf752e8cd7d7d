// The month view's CSV export: the table as the user sees it, header rows
// included, one line per grid row, every field quoted and followed by a comma.

#include "views/uStMonth.h"

#include "controls/PeriodPicker.h"
#include "controls/StrGridEx.h"
#include "core/BasicInfRecord.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "platform/CsvWriter.h"
#include "platform/DelphiFormat.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "views/ViewKit.h"

// Turns the month grid into CSV records and saves them under a name the user picks. csvRecords
// copies the text of the header rows and the three left columns, except that weekdays are
// formatted from the column's date, and builds the day fields from their TObjMonth records.
// eCSVClick turns away two-shift data first, collects the records before the file dialog opens,
// and writes them once a name has been chosen.
QList<QStringList> TfmStMonth::csvRecords(bool lineBreaks) const
{
    const TStrGridEx *g = StrGridEx1;
    const QString inner = lineBreaks ? QStringLiteral("\r\n") : QStringLiteral(",");
    QList<QStringList> records;
    for (int r = 0; r < g->RowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < g->ColCount(); ++c) {
            if (r < FirstStaffRow || c < FirstDayCol) {
                if (r == 1 && c >= FirstDayCol) {
                    const QDate d = columnDate(c);
                    fields << (d.isValid() ? Delphi::formatDateTime(QStringLiteral("ddd"), d) : QString());
                } else {
                    fields << g->Cells(c, r);
                }
                continue;
            }
            const TObjMonth *o = cell(c, r);
            // A day cell without a record (a build without staff) adds no field.
            if (!o)
                continue;
            // Pattern, start and end share one field, so a day stays one column: A, 9:00 and 17:00
            // become "A,9:00,17:00", or three lines in one field when lineBreaks is set. A day
            // without a shift adds an empty field, which keeps the following days in their
            // columns.
            fields << (o->HasShift ? o->Shift + inner + o->StartTime + inner + o->EndTime : QString());
        }
        records << fields;
    }
    return records;
}

void TfmStMonth::eCSVClick()
{
    TBasicInf stored;
    // The stored setting decides; the copy in memory is used when loading fails.
    const bool twoShift = LoadBasicInf(stored) ? stored.NikinFlg : CurrentBasicInf.NikinFlg;
    if (twoShift) {
        Dialogs::messageDlg(
            QStringLiteral("二勤務制データの出力には対応しておりません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    const bool lineBreaks = ViewKit::displayBool("MonthCRLF");
    const QList<QStringList> records = csvRecords(lineBreaks);
    Dialogs::SaveOptions options;
    options.defaultSuffix = QStringLiteral("csv");
    options.replaceSuffix = true;
    options.confirmOverwrite = true;
    const QString proposed
        = Delphi::formatDateTime(QStringLiteral("yyyymm"), DspWeekMonth->date()) + QStringLiteral("月間シフト.csv");
    const QString file = Dialogs::getSaveFileName(
        QStringLiteral("名前を付けて保存"), proposed, QStringLiteral("CSVファイル (*.csv)"), options);
    if (file.isEmpty())
        return;
    try {
        CsvWriter writer(file, CsvWriter::LineEnd::TrailingComma);
        for (const QStringList &fields : records)
            writer.writeRecord(fields);
        writer.close();
    } catch (const Exception &e) {
        Dialogs::messageDlg(e.message(), Dialogs::MsgType::Error, Dialogs::mbOK);
    }
}
