#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Reading what a PDF written by a test holds, through poppler's tools.

// Runs a program and returns its standard output (empty when it fails or
// takes more than a minute).
inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF page with its box in points; page counts from 1.
struct PdfWord
{
    double xMin, yMin, xMax, yMax;
    QString text;
    int page;
};

// The words of a PDF with their boxes in points, from pdftotext -bbox.
inline QList<PdfWord> pdfWords(const QString &file)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QList<PdfWord> words;
    int page = 0;
    static const QRegularExpression re(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble(), m.captured(5), page});
    }
    return words;
}

// What pdfinfo says of a PDF.
inline QString pdfInfo(const QString &file)
{
    return runTool(QStringLiteral("pdfinfo"), {file});
}

// The text of a PDF laid out as on its pages, from pdftotext -layout.
inline QString pdfText(const QString &file)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The page count of pdfinfo's answer; -1 when it gives none.
inline int pdfPages(const QString &info)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page size of pdfinfo's answer as "<width>x<height>" in points; empty
// when it gives none.
inline QString pdfPaper(const QString &info)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('x') + m.captured(2) : QString();
}

// Whether pdfinfo gives a page wider than high.
inline bool pdfLandscape(const QString &info)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

// The document title of pdfinfo's answer.
inline QString pdfTitle(const QString &info)
{
    const auto m = QRegularExpression(QStringLiteral("Title:\\s+(.*)")).match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
