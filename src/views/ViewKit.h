#pragma once

#include "core/WinColors.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class DbField;
class DbQuery;
class QPainter;
class QWidget;
class TStrGridEx;

// What the month and week views share: their settings, the main window's
// gauge and status panels, and the painting of their header and name cells.
namespace ViewKit {

// [Display] "BorderColor" (default 12632256).
TColor borderColor();
bool displayBool(const char *key, bool fallback = false);
// Writes a status panel of the main window (none in tests without it).
void setPanel(int index, const QString &text);

// The hourglass and the main window's gauge at 0 of 100 for the scope's life.
class GaugeScope
{
public:
    GaugeScope();
    ~GaugeScope();
    GaugeScope(const GaugeScope &) = delete;
    GaugeScope &operator=(const GaugeScope &) = delete;
    static void setMax(int max);
    static void setPosition(int position);
};

// A show of a view: while its freshness flag is clear it is prepared (the
// form and the print action disabled meanwhile) and, when that worked, built
// (the form enabled by the result); the flag is then set, also after a failed
// preparation. Status panel 1 shows the view's
// period, and the print action is enabled.
void showView(QWidget &form, int viewIndex, int periodIndex, const std::function<bool()> &prepare,
    const std::function<bool()> &build);

// The planned rows from start to end with their pattern's colours (as
// colorPrefix + "Color1" and "Color2"), of the section's employees unless it
// is "<全部門>", into the query; returns the row count. Errors are reported
// and give 0.
int OpenPeriodShifts(
    DbQuery &query, const QString &section, const QDate &start, const QDate &end, const QString &colorPrefix);

// A field's hours as HoursTextToPaddedTime shows the field's text, each
// figure worked out once per object: a build shows the same few times on
// many days.
class PaddedTimes
{
public:
    explicit PaddedTimes(bool wrap) : m_wrap(wrap) { }
    QString of(const DbField &field);

private:
    bool m_wrap;
    QHash<quint64, QString> m_byFigure;
    QHash<QString, QString> m_byText;
};

// A colour cell text (decimal Windows colour value); fallback when it is no
// number.
TColor colorText(const QString &text, TColor fallback);

// The light border colour of a grid: 150/255 of the way from white toward
// its FixBorderColor.
TColor lightBorder(const TStrGridEx *grid);
// Fills the rectangle and draws the text in the colour with the flags.
void paintText(QPainter &p, const QRect &rect, TColor back, TColor fore, const QString &text, int flags);
// A header cell: the gradient in the colour with the text over it.
void paintGradient(QPainter &p, const QRect &rect, TColor gradient, TColor fore, const QString &text);
// The weekday cell of a day column: the day's short weekday name in its day
// colour, centred; empty (black) without a date.
void paintWeekdayCell(QPainter &p, const QRect &rect, TColor back, const QDate &day);
// The employee name cell: colours by the staff order from the row's hidden
// colour cells (section, belong, work post), or by sex when "SexColor" is on.
// firstColor is the hidden cell of the section's text colour; sexCell that
// of the sex.
void paintNameCell(QPainter &p, const TStrGridEx *grid, int row, const QRect &rect, int staffSort, int firstColor,
    int sexCell, const QRect &textRect);

// The item delegate of an employee list: item sizes as the standard delegate
// gives them, each worked out once per text, font and style. A list widget
// asks again for the sizes of both items whenever the current item changes,
// and each asking lays out the text anew.
class ListSizeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Key
    {
        QString text;
        QFont font;
        quintptr style = 0;
        int features = 0;
        QSize decoration;
        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(
                seed, key.text, key.font, key.style, key.features, key.decoration.width(), key.decoration.height());
        }
    };
    mutable QHash<Key, QSize> m_sizes;
};

} // namespace ViewKit

class TPrevX;

// What the views' printouts share.
namespace ViewPrint {

// An INI text with its default.
QString setting(const char *section, const char *key, const QString &fallback);
// The settings row as stored now (the current one when it cannot be read).
struct TStoredBasics
{
    QString storeName;
    QString shiftNoName;
    TColor shNoFontColor = 0;
    int staffSort = 0;
    int printarea = 1;
    int starttime = 8;
};
TStoredBasics storedBasics();
// The no-shift colour as printed: black instead of white.
TColor printedNoShiftColor(TColor color);
// The vertical form of the report font in the size and colour.
void useVerticalFont(TPrevX &prev, int points, const QColor &color);
// Frame pens: solid in the colour, width rate × multiple.
void framePen(TPrevX &prev, const QColor &color, int width);

} // namespace ViewPrint
