/*
 * Draws two printouts of employee records into a print preview: a ruled list at 40 records to a
 * page, and a one-page form for the data set's current record. Each draw opens a report document,
 * rules the frame, writes field texts at fixed positions inside it and closes the document. Pen
 * and font are state of the document's canvas, so a setPen or setFont call holds until the next
 * one. Text positions and frame lines are separate numbers that have to be changed together.
 */
#include "masters/uMtEmployeeReports.h"

#include "controls/PrevX.h"
#include "controls/ReportParts.h"
#include "controls/ReportProtocol.h"
#include "core/ColorUtils.h"
#include "platform/Clock.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// A fixed-pitch face in which a full-width character is as wide as two half-width ones. Alignment
// rests on this, because fit pads with spaces by byte width.
const QString reportFont = QStringLiteral("ＭＳ ゴシック");

QString fieldText(DbDataSet &ds, const QString &name)
{
    const DbField *f = ds.findField(name);
    return f && !f->isNull() ? f->asString() : QString();
}

// A text cut and padded to its CP932 byte width.
QString fit(const QString &pattern, const QString &text)
{
    return Delphi::format(pattern, {text});
}

void setPen(TReportDocument &doc, int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(doc.frameColor());
    pen.setWidth(width);
    pen.setStyle(style);
    doc.canvas().Pen = pen;
    doc.canvas().Brush = Qt::NoBrush;
}

void setFont(TReportDocument &doc, int size, const QColor &color, bool underline = false)
{
    QFont font(reportFont);
    font.setPointSize(size);
    font.setUnderline(underline);
    doc.canvas().Font = font;
    doc.canvas().FontColor = color;
}

void line(TPrevX &p, int x1, int y1, int x2, int y2)
{
    p.MoveTo(x1, y1);
    p.LineTo(x2, y2);
}

// The list takes the age as the data set's Age field delivers it, while the ledger works it out
// from Birthday with AgeOn.
QString ageText(DbDataSet &ds)
{
    const DbField *f = ds.findField(QStringLiteral("Age"));
    return f && !f->isNull() ? f->asString() : QString();
}

// Rules one list page and writes its headings, and is called again for each new page. The frame
// holds 41 bands of 62 units, one for the titles and 40 for employees: 160 + 62 * 41 = 2702, the
// bottom edge.
void drawListFrame(TReportDocument &doc, int page, int pages, const QString &storeName)
{
    TPrevX &p = doc.prev();
    const int f = doc.settings().penRate;
    setPen(doc, 3 * f);
    p.Rectangle(0, 160, 1860, 2702);
    line(p, 0, 222, 1860, 222);
    setPen(doc, 2 * f);
    for (int k = 2; k <= 40; ++k)
        line(p, 0, 160 + 62 * k, 1860, 160 + 62 * k);
    setPen(doc, 1);
    // These column edges return in the titles table below and, moved in by 10 units, as text
    // positions in DrawEmployeeList.
    for (int x : {200, 430, 660, 750, 840, 1090, 1295, 1500, 1705})
        line(p, x, 160, x, 2702);
    setFont(doc, 20, doc.frameColor());
    p.TextCenter(0, 1860, 0, QStringLiteral("従業員一覧表"));
    setFont(doc, 10, doc.frameColor());
    p.TextOut(0, 120, fit(QStringLiteral("%-30.30s"), storeName));
    setFont(doc, 10, doc.frameColor(), true);
    p.TextOut(1640, 80, Delphi::format(QStringLiteral("Page:%3d/%3d"), {page, pages}));
    setFont(doc, 10, doc.frameColor());
    p.TextOut(1290, 120, fit(QStringLiteral("%32.32s"), ReportParts::creationDayText()));
    static const struct
    {
        int x1, x2;
        const char *title;
    } titles[] = {{0, 200, "社員番号"}, {200, 430, "社員名"}, {430, 660, "フリガナ"}, {660, 750, "年齢"},
        {750, 840, "性別"}, {840, 1090, "電話番号"}, {1090, 1295, "社員区分"}, {1295, 1500, "部門"},
        {1500, 1705, "所属"}, {1705, 1860, "在籍"}};
    for (const auto &t : titles)
        p.TextCenter(t.x1, t.x2, 175, QString::fromUtf8(t.title));
}

} // namespace

int AgeOn(const QDate &birthday, const QDate &today)
{
    if (!birthday.isValid() || !today.isValid())
        return -1;
    // 7304 days give 19 and 7305 give 20. Truncation goes towards zero, so a birthday less than a
    // year ahead gives 0 and not -1.
    return int(std::trunc(double(birthday.daysTo(today)) / 365.25));
}

// Walks the data set itself, so its current record moves during the drawing and is put back at the
// end. A closed or empty data set gives one page with the frame and headings only.
bool DrawEmployeeList(DbDataSet &employees, const QString &storeName)
{
    TReportDocument doc(QStringLiteral("従業員一覧表"), 9, 1);
    doc.begin();
    const int count = employees.isActive() ? employees.recordCount() : 0;
    // Rounded up: 40 employees need one page, 41 need two, and an empty list still counts as one.
    const int pages = std::max(1, (count + 39) / 40);
    const int keep = employees.recNo();
    int page = 1;
    drawListFrame(doc, page, pages, storeName);
    if (count > 0) {
        int q = 0;
        for (employees.first(); !employees.eof(); employees.next()) {
            // Tested before a row is drawn and not after it, so a list of exactly 40 ends without
            // an empty second page.
            if (q == 40) {
                doc.newPage();
                drawListFrame(doc, ++page, pages, storeName);
                q = 0;
            }
            TPrevX &p = doc.prev();
            setFont(doc, 10, Qt::black);
            // The first employee's band starts at 222, under the titles, and the text sits 15
            // units below its upper line; the fortieth is at 237 + 62 * 39 = 2655.
            const int y = 237 + 62 * q;
            p.TextOut(15, y, fit(QStringLiteral("%-12.12s"), fieldText(employees, QStringLiteral("Code"))));
            p.TextOut(210, y, fit(QStringLiteral("%-12.12s"), fieldText(employees, QStringLiteral("Name"))));
            p.TextOut(440, y, fit(QStringLiteral("%-12.12s"), fieldText(employees, QStringLiteral("Furigana"))));
            p.TextOut(670, y, fit(QStringLiteral("%3s"), ageText(employees)));
            p.TextOut(760, y, fit(QStringLiteral("%3s"), fieldText(employees, QStringLiteral("Sex"))));
            p.TextOut(850, y, fit(QStringLiteral("%-14.14s"), fieldText(employees, QStringLiteral("Tel"))));
            p.TextOut(1100, y, fit(QStringLiteral("%-10.10s"), fieldText(employees, QStringLiteral("Employ"))));
            p.TextOut(1305, y, fit(QStringLiteral("%-10.10s"), fieldText(employees, QStringLiteral("SecName"))));
            p.TextOut(1510, y, fit(QStringLiteral("%-10.10s"), fieldText(employees, QStringLiteral("AffName"))));
            p.TextOut(1715, y, fit(QStringLiteral("%6s"), fieldText(employees, QStringLiteral("RetiCls"))));
            ++q;
        }
        if (keep > 0)
            employees.setRecNo(keep);
    }
    doc.end();
    return true;
}

// Lays the form out in bands of 70 units, with labels in the left column and values beside them.
// With a closed or empty data set the page is still drawn with its labels, and the texts read from
// fields stay empty.
bool DrawEmployeeLedger(DbDataSet &employees, const QString &storeName)
{
    TReportDocument doc(QStringLiteral("従業員台帳"), 9, 1, 50);
    doc.begin();
    TPrevX &p = doc.prev();
    const int f = doc.settings().penRate;
    setPen(doc, 3 * f);
    p.Rectangle(0, 80, 1860, 2670);
    setPen(doc, f);
    for (int y : {150, 220, 290, 360, 430, 500})
        line(p, 0, y, 1460, y);
    line(p, 0, 570, 1860, 570);
    line(p, 1260, 570, 1260, 780);
    line(p, 1460, 570, 1460, 780);
    for (int y : {780, 850, 920, 990, 1060})
        line(p, 0, y, 1860, y);
    line(p, 600, 80, 600, 570);
    line(p, 780, 80, 780, 570);
    line(p, 180, 640, 1860, 640);
    line(p, 180, 710, 1860, 710);
    line(p, 180, 80, 180, 2670);
    line(p, 1460, 80, 1460, 570);
    setPen(doc, 1);
    // Rules the note's rows: k = 15 gives 1130, the line under its first row, and k = 36 gives
    // 2600, which leaves the band down to 2670 for row 37, whose text rowY puts at 2620.
    for (int k = 15; k <= 36; ++k)
        line(p, 180, 80 + 70 * k, 1860, 80 + 70 * k);

    setFont(doc, 20, doc.frameColor());
    p.TextOut(0, 0, fit(QStringLiteral("%-30.30s"), QStringLiteral("従業員台帳")));
    setFont(doc, 10, doc.frameColor());
    p.TextOut(1150, 35, fit(QStringLiteral("%40.40s"), storeName));
    setFont(doc, 11, Qt::black);

    const bool has = employees.isActive() && !employees.isEmpty();
    const auto value
        = [&](const char *name) { return has ? fieldText(employees, QString::fromLatin1(name)) : QString(); };
    const auto rowY = [](int n) { return 30 + 70 * n; };
    static const struct
    {
        const char *label, *field, *pattern;
    } left[] = {{"社員番号", "Code", "%-12.12s"}, {"ﾌﾘｶﾞﾅ", "Furigana", "%-12.12s"}, {"氏名", "Name", "%-14.14s"},
        {"性別", "Sex", "%-2.2s"}, {"血液型", "Bloodtype", "%-10.10s"}, {"社員区分", "Employ", "%-10.10s"},
        {"所属", "AffName", "%-10.10s"}};
    for (int i = 0; i < 7; ++i) {
        p.TextOut(15, rowY(i + 1), QString::fromUtf8(left[i].label));
        p.TextOut(195, rowY(i + 1), fit(QString::fromLatin1(left[i].pattern), value(left[i].field)));
    }

    const QDate today = Clock::today();
    const auto dateOf = [&](const char *name) {
        const DbField *fd = has ? employees.findField(QString::fromLatin1(name)) : nullptr;
        return fd && !fd->isNull() ? fd->asDate() : QDate();
    };
    const auto dateText = [](const QDate &d) {
        return d.isValid() ? Delphi::formatDateTime(QStringLiteral("yyyy年m月d日"), d) : QString();
    };
    p.TextOut(615, rowY(1), QStringLiteral("生年月日"));
    const QDate birthday = dateOf("Birthday");
    p.TextOut(795, rowY(1), fit(QStringLiteral("%-26.26s"), dateText(birthday)));
    if (birthday.isValid())
        p.TextOut(1100, rowY(1), Delphi::format(QStringLiteral("（%2d 歳）"), {AgeOn(birthday, today)}));
    p.TextOut(615, rowY(2), QStringLiteral("入社日"));
    // Without an entry date today stands in, so the row shows today's date and 0 years.
    QDate entrance = dateOf("EntranceDay");
    if (!entrance.isValid())
        entrance = today;
    p.TextOut(795, rowY(2), fit(QStringLiteral("%-26.26s"), dateText(entrance)));
    p.TextOut(1100, rowY(2), Delphi::format(QStringLiteral("（%2d 年）"), {int(entrance.daysTo(today) / 365)}));
    p.TextOut(615, rowY(3), QStringLiteral("退職日"));
    // A leaving date still stored for someone whose RetiCls is another text is left off the page.
    if (value("RetiCls") == QStringLiteral("退職"))
        p.TextOut(795, rowY(3), fit(QStringLiteral("%-16.16s"), dateText(dateOf("LeavingDay"))));

    p.TextOut(15, rowY(8), QStringLiteral("住　所"));
    p.TextOut(195, rowY(8), fit(QStringLiteral("%-12.12s"), QStringLiteral("〒 ") + value("ZipCode")));
    p.TextOut(1290, rowY(8), QStringLiteral("電話番号"));
    p.TextOut(1480, rowY(8), fit(QStringLiteral("%-15.15s"), value("Tel")));
    p.TextOut(195, rowY(9), fit(QStringLiteral("%-54.54s"), value("Address0") + value("Address1")));
    p.TextOut(1290, rowY(9), QStringLiteral("FAX番号"));
    p.TextOut(1480, rowY(9), fit(QStringLiteral("%-15.15s"), value("Fax")));
    p.TextOut(195, rowY(10), fit(QStringLiteral("%-54.54s"), value("Address2")));
    p.TextOut(1290, rowY(10), QStringLiteral("携帯番号"));
    p.TextOut(1480, rowY(10), fit(QStringLiteral("%-15.15s"), value("Portable")));
    p.TextOut(15, rowY(11), QStringLiteral("ﾒｰﾙｱﾄﾞﾚｽ"));
    p.TextOut(195, rowY(11), fit(QStringLiteral("%-64.64s"), value("eMail")));
    p.TextOut(15, rowY(12), QStringLiteral("通勤手段"));
    p.TextOut(195, rowY(12), fit(QStringLiteral("%-80.80s"), value("ClsTraffic")));
    p.TextOut(15, rowY(13), QStringLiteral("通勤時間"));
    p.TextOut(195, rowY(13), fit(QStringLiteral("%-80.80s"), value("Commtime")));
    p.TextOut(15, rowY(14), QStringLiteral("通勤区間"));
    p.TextOut(195, rowY(14), fit(QStringLiteral("%-80.80s"), value("CommSection")));
    p.TextOut(15, rowY(15), QStringLiteral("備考"));
    // The note's lines stay inside the frame: 23 lines, the last on row 37.
    QString note = value("Note");
    // The pair is replaced before the single \r; the other way round each \r\n would become two
    // line breaks and put empty rows into the note.
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    note.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = note.isEmpty() ? QStringList() : note.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() && i < 23; ++i)
        p.TextOut(195, rowY(15 + i), fit(QStringLiteral("%-80.80s"), lines.at(i)));

    // The photo stays null for no record, a null field or bytes that Qt cannot read as an image,
    // and each of these leads to the dotted placeholder below.
    QImage photo;
    if (has) {
        const DbField *image = employees.findField(QStringLiteral("Image"));
        if (image && !image->isNull())
            photo.loadFromData(image->asBytes());
    }
    if (!photo.isNull()) {
        int l = 1490, t = 110, r = 1830, b = 540;
        if (FitImageRect(l, t, r, b, photo.width(), photo.height(), true)) {
            // The image goes straight to the painter, past TPrevX, so its corners are converted
            // from page units to device units here.
            const QRect target(
                QPoint(p.UnitToDeviceX(l), p.UnitToDeviceY(t)), QPoint(p.UnitToDeviceX(r), p.UnitToDeviceY(b)));
            doc.canvas().painter()->drawImage(target, photo);
        }
    } else {
        setPen(doc, 1, Qt::DotLine);
        p.Rectangle(1510, 130, 1810, 530);
    }
    doc.end();
    return true;
}
