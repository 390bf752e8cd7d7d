/*
 * Gives schedule views their common loading, progress display, cell painting and print settings.
 * showView checks a view's ViewFresh flag and runs the caller's prepare and build steps when it is
 * clear; OpenPeriodShifts fills a query with shift rows, and PaddedTimes turns hour fields into
 * cell texts. The painters take their colours from arguments, from hidden grid cells or from the
 * settings. IniSettings and fmAMain may be null, in which case defaults apply and panel and gauge
 * calls do nothing, but dm1 must exist before OpenPeriodShifts is called.
 */
#include "views/ViewKit.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/StaffQueries.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/DelphiFormat.h"
#include "platform/IniFile.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

#include <cstring>

namespace ViewKit {

TColor borderColor()
{
    return IniSettings
        ? TColor(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256))
        : TColor(12632256);
}

bool displayBool(const char *key, bool fallback)
{
    return IniSettings ? IniSettings->readBool(QStringLiteral("Display"), QString::fromLatin1(key), fallback)
                       : fallback;
}

void setPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

GaugeScope::GaugeScope()
{
    // Qt keeps override cursors on a stack, so this push needs exactly one restoreOverrideCursor,
    // which the destructor supplies on early returns and exceptions too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (fmAMain) {
        fmAMain->Gauge1->setMaximum(100);
        fmAMain->Gauge1->setValue(0);
        fmAMain->GaugePanel->show();
    }
}

GaugeScope::~GaugeScope()
{
    QApplication::restoreOverrideCursor();
    if (fmAMain)
        fmAMain->GaugePanel->hide();
}

void GaugeScope::setMax(int max)
{
    if (fmAMain) {
        // At least 1, because a QProgressBar whose range is 0 to 0 shows a busy indicator instead
        // of a position; an empty job therefore still gives an ordinary bar.
        fmAMain->Gauge1->setMaximum(qMax(max, 1));
        fmAMain->Gauge1->setValue(0);
    }
}

void GaugeScope::setPosition(int position)
{
    // QProgressBar ignores a value above its maximum, so position 120 of 100 is capped to show a
    // full bar rather than leave the old position standing.
    if (fmAMain)
        fmAMain->Gauge1->setValue(qMin(position, fmAMain->Gauge1->maximum()));
}

void showView(QWidget &form, int viewIndex, int periodIndex, const std::function<bool()> &prepare,
    const std::function<bool()> &build)
{
    // A fresh view skips both callbacks and keeps the enabled state its last build gave the form.
    if (!ViewFresh[size_t(viewIndex)]) {
        form.setEnabled(false);
        if (fmAMain)
            fmAMain->ePrint->setEnabled(false);
        // build runs only after prepare returned true; otherwise the form stays disabled.
        if (prepare())
            form.setEnabled(build());
        // Set whatever the callbacks returned, so a failure is not retried until the flag is
        // cleared elsewhere. An exception from either callback skips this line, leaving the flag
        // clear and the form disabled.
        ViewFresh[size_t(viewIndex)] = true;
    }
    setPanel(1, PeriodTexts[size_t(periodIndex)]);
    if (fmAMain)
        fmAMain->ePrint->setEnabled(true);
}

int OpenPeriodShifts(
    DbQuery &query, const QString &section, const QDate &start, const QDate &end, const QString &colorPrefix)
{
    try {
        query.close();
        query.unprepare();
        query.clearSql();
        query.setRequestLive(false);
        if (query.database() != dm1->dbDatabase1)
            query.setDatabase(dm1->dbDatabase1);
        query.add(QStringLiteral("SELECT S.Date, S.Code, S.Shift, S.StartTime, S.EndTime, S.TotalTime,"));
        query.add(QStringLiteral(" S.StTime1, S.EdTime1, S.StTime2, S.EdTime2,"));
        // The single arg fills both %1 places: prefix "X" gives XColor1 and XColor2. It becomes
        // part of the SQL text, so it must be valid at the start of a column name.
        query.add(QStringLiteral(" P.Color1 AS %1Color1, P.Color2 AS %1Color2").arg(colorPrefix));
        query.add(QStringLiteral("FROM scheSpec S"));
        // The outer join keeps shifts whose name has no pattern; their two colours come back null.
        query.add(QStringLiteral("LEFT OUTER JOIN clsPattern P ON (S.Shift=P.Name)"));
        const bool oneSection = section != AllSections;
        query.add(QStringLiteral("LEFT OUTER JOIN Employee1 E ON (S.Code=E.Code)"));
        // Both end dates are included. There is no ORDER BY, so callers must place rows by Date
        // and Code, not by the order they arrive in.
        query.add(QStringLiteral("WHERE (S.Date BETWEEN :SDate AND :EDate)"));
        query.add(QStringLiteral("  AND ") + EmployedOnDay(QStringLiteral("E"), QStringLiteral("S.Date")));
        if (oneSection)
            query.add(QStringLiteral("  AND E.SecName=:SecName"));
        query.setProgressHandler(MainWindowQueryProgress());
        query.prepare();
        query.paramByName(QStringLiteral("SDate")).setAsDate(start);
        query.paramByName(QStringLiteral("EDate")).setAsDate(end);
        // SecName exists in the SQL only under the same condition, so the clause and its binding
        // must change together.
        if (oneSection)
            query.paramByName(QStringLiteral("SecName")).setAsString(section);
        query.open();
        return query.recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        // The same result as a period without rows; the caller cannot tell them apart by the
        // count.
        return 0;
    }
}

QSize ListSizeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Items with anything but a text (an icon, a check box, a size of their
    // own) are measured each time.
    const QVariant text = index.data(Qt::DisplayRole);
    // An item's own font would not show in the key, which holds the view's option.font, so such
    // items must bypass the cache.
    if (text.typeId() != QMetaType::QString || index.data(Qt::DecorationRole).isValid()
        || index.data(Qt::CheckStateRole).isValid() || index.data(Qt::SizeHintRole).isValid()
        || index.data(Qt::FontRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QWidget *widget = option.widget;
    // Everything here that can alter the measured size is part of the key, so a changed font or
    // style leads to a new entry instead of a stale size.
    const Key key {text.toString(), option.font, quintptr(widget ? widget->style() : nullptr), int(option.features),
        option.decorationSize};
    auto found = m_sizes.constFind(key);
    if (found == m_sizes.constEnd())
        found = m_sizes.insert(key, QStyledItemDelegate::sizeHint(option, index));
    return *found;
}

QString PaddedTimes::of(const DbField &field)
{
    const DbFieldType type = field.def().type;
    if (type == DbFieldType::Float || type == DbFieldType::Money || type == DbFieldType::Time) {
        // The text of such a field is the figure's 15-digit form.
        const QVariant value = field.value();
        if (value.isValid()) {
            const double hours = value.toDouble();
            quint64 bits = 0;
            // The bit pattern serves as an exact integer key, so only identical doubles share an
            // entry. m_wrap needs no place in the key, being fixed for the object's life.
            std::memcpy(&bits, &hours, sizeof bits);
            auto found = m_byFigure.constFind(bits);
            // Fifteen digits drop binary rounding noise: 0.1 + 0.2 becomes "0.3", not
            // "0.30000000000000004".
            if (found == m_byFigure.constEnd())
                found = m_byFigure.insert(bits, HoursTextToPaddedTime(QString::number(hours, 'g', 15), m_wrap));
            return *found;
        }
    }
    // Reached by other field types and by numeric fields without a valid value.
    const QString text = field.asString();
    auto found = m_byText.constFind(text);
    if (found == m_byText.constEnd())
        found = m_byText.insert(text, HoursTextToPaddedTime(text, m_wrap));
    return *found;
}

TColor colorText(const QString &text, TColor fallback)
{
    bool ok = false;
    // Base 10 only: " 255 " gives 255, while an empty text or "0xFF" gives the fallback.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? TColor(value) : fallback;
}

TColor lightBorder(const TStrGridEx *grid)
{
    return BlendColor(150, clWhite, grid->FixBorderColor());
}

void paintText(QPainter &p, const QRect &rect, TColor back, TColor fore, const QString &text, int flags)
{
    p.fillRect(rect, toQColor(back));
    p.setPen(toQColor(fore));
    p.drawText(rect, flags | Qt::TextSingleLine, text);
}

void paintGradient(QPainter &p, const QRect &rect, TColor gradient, TColor fore, const QString &text)
{
    DrawGradientCell(p, rect, gradient);
    p.setPen(toQColor(fore));
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void paintWeekdayCell(QPainter &p, const QRect &rect, TColor back, const QDate &day)
{
    paintText(p, rect, back, day.isValid() ? GetDayColor(day) : clBlack,
        day.isValid() ? Delphi::formatDateTime(QStringLiteral("ddd"), day) : QString(), Qt::AlignCenter);
}

void paintNameCell(QPainter &p, const TStrGridEx *grid, int row, const QRect &rect, int staffSort, int firstColor,
    int sexCell, const QRect &textRect)
{
    const TColor light = lightBorder(grid);
    const QString name = grid->Cells(0, row);
    TColor fore = clBlack;
    TColor back = light;
    if (!name.isEmpty()) {
        if (staffSort >= 0 && staffSort <= 2) {
            // Each staff order owns two neighbouring columns, text colour then background: with
            // firstColor 10 and staffSort 1, columns 12 and 13 are read.
            const int c = firstColor + staffSort * 2;
            fore = colorText(grid->Cells(c, row), clBlack);
            back = colorText(grid->Cells(c + 1, row), light);
        } else if (displayBool("SexColor")) {
            fore = grid->Cells(sexCell, row) == QStringLiteral("男") ? clBlue : clRed;
        }
    }
    // The fill covers the whole cell while the name is placed by textRect, so the caller can
    // indent the text without leaving a gap.
    p.fillRect(rect, toQColor(back));
    p.setPen(toQColor(fore));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, name);
}

} // namespace ViewKit

#include "controls/PrevX.h"
#include "controls/ShiftPaper.h"
#include "core/DatabaseChecks.h"
#include "core/Globals.h"
#include "platform/DelphiFormat.h"

namespace ViewPrint {

QString setting(const char *section, const char *key, const QString &fallback)
{
    if (!IniSettings)
        return fallback;
    return IniSettings->readString(QString::fromLatin1(section), QString::fromLatin1(key), fallback);
}

TStoredBasics storedBasics()
{
    TBasicInf b;
    // On failure the whole record is replaced, so partly loaded values never mix with the current
    // ones.
    if (!LoadBasicInf(b))
        b = CurrentBasicInf;
    TStoredBasics s;
    s.storeName = b.StoreName;
    s.shiftNoName = b.ShiftNoName;
    s.shNoFontColor = b.ShNoFontColor;
    s.staffSort = b.StaffSort;
    s.printarea = b.Printarea;
    s.starttime = b.Starttime;
    return s;
}

TColor printedNoShiftColor(TColor color)
{
    // White text would not show on white paper.
    return color == clWhite ? clBlack : color;
}

void useVerticalFont(TPrevX &prev, int points, const QColor &color)
{
    ShiftPaper::useFont(prev, points, color);
    // On Windows a leading "@" selects a font's vertical variant, with East Asian glyphs turned.
    // It follows useFont so that this family is the one that stays.
    prev.GetPageCanvas()->Font.setFamily(QLatin1Char('@') + ShiftPaper::fontName());
}

void framePen(TPrevX &prev, const QColor &color, int width)
{
    ShiftPaper::usePen(prev, color, width);
}

} // namespace ViewPrint
