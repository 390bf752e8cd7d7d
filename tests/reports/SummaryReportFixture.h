#pragma once

#include "SmTableFixture.h"

#include "controls/PrevX.h"
#include "controls/ReportDispatch.h"
#include "controls/uPrevBox.h"
#include "core/udm1.h"
#include "support/DrawnPages.h"
#include "support/PdfText.h"
#include "support/PrintTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

// The summary screen's printouts, recorded on the preview's page recorder
// with only the PDF printer offered. The shop of SmTableFixture, with its
// store number and name, and a long first allowance name.
class SummaryReportFixture : public SmTableFixture
{
protected:
    void buildReportShop(const std::function<void(DbDatabase &)> &more = {})
    {
        buildShop([&](DbDatabase &db) {
            run(db,
                QStringLiteral("UPDATE BasicInf SET StoreNo = '0012', StoreName = 'ベロ食堂', "
                               "Allo1 = '日中勤務時', Allo2 = '残業', SubAllo1 = '9:00～17:00'"));
            if (more)
                more(db);
        });
    }

    TPrevX &prev() const { return *fmPrevBox->PrevX1; }

    // The recorded pages printed into a PDF file ("" when none was written).
    QString printedPdf()
    {
        const QString file = folder(QStringLiteral("report%1.pdf").arg(++m_files));
        m_responder->answerFile(file);
        if (!prev().PrintPages())
            return {};
        return QFileInfo::exists(file) ? file : QString();
    }

    // The texts whose top lies in [y - 2, y + 28), left to right: runs that
    // touch (split by the font fallback) joined, blanks around each dropped.
    static QStringList line(const DrawnPage &page, double y)
    {
        QList<DrawnItem> row;
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.pos.y() >= y - 12 && i.pos.y() < y + 28)
                row.append(i);
        std::stable_sort(
            row.begin(), row.end(), [](const DrawnItem &a, const DrawnItem &b) { return a.pos.x() < b.pos.x(); });
        QStringList out;
        double right = -1e9;
        for (const DrawnItem &i : row) {
            if (!out.isEmpty() && i.pos.x() <= right + 1 && !out.last().endsWith(u' ') && !i.text.startsWith(u' '))
                out.last() += i.text;
            else
                out.append(i.text);
            right = i.rect.right();
        }
        for (QString &t : out)
            t = t.trimmed();
        out.removeAll(QString());
        return out;
    }
    // Whether a line at y reads text (after joining).
    static bool lineHas(const DrawnPage &page, double y, const QString &text) { return line(page, y).contains(text); }
    // The first run equal to text but for blanks around it.
    static const DrawnItem *trimmed(const DrawnPage &page, const QString &text)
    {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.trimmed() == text)
                return &i;
        return nullptr;
    }
    // The first run that starts with text.
    static const DrawnItem *startingWith(const DrawnPage &page, const QString &text)
    {
        for (const DrawnItem &i : page.items)
            if (i.kind == DrawnItem::Text && i.text.startsWith(text))
                return &i;
        return nullptr;
    }
    // Whether a line from (x1,y1) to (x2,y2) of the given width was drawn.
    static bool hasRule(const DrawnPage &page, double x1, double y1, double x2, double y2, double width)
    {
        for (const DrawnItem &i : page.ofKind(DrawnItem::Line)) {
            const QLineF &l = i.line;
            auto near = [](double a, double b) { return std::abs(a - b) < 1.5; };
            const bool ends = (near(l.x1(), x1) && near(l.y1(), y1) && near(l.x2(), x2) && near(l.y2(), y2))
                || (near(l.x2(), x1) && near(l.y2(), y1) && near(l.x1(), x2) && near(l.y1(), y2));
            if (ends && std::abs(i.penWidth - width) < 0.3)
                return true;
        }
        return false;
    }
    // Pen width in page units of n printer pixels (600 dpi).
    static double px(int n) { return n * 254.0 / 600; }

    PdfPrinterScope m_printer;
    int m_files = 0;
};
