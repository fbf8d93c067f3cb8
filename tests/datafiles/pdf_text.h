// The text of a PDF as pdftotext gives it (pages separated by form feeds), for the tests of
// the reports. Some fonts shape "fi" and "fl" as one glyph, which pdftotext gives back as a
// ligature character; the tests compare plain letters, so ligatures are spelled out.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

inline QString Pdf_Text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    static const struct {
        char16_t ligature;
        const char* letters;
    } spelled[] = {{u'\uFB00', "ff"},
                   {u'\uFB01', "fi"},
                   {u'\uFB02', "fl"},
                   {u'\uFB03', "ffi"},
                   {u'\uFB04', "ffl"}};
    for (const auto& s : spelled)
        text.replace(QChar(s.ligature), QLatin1String(s.letters));
    return text;
}

#include <QRegularExpression>
#include <QVector>

// A word of a PDF page and its box, in points from the page's top-left corner, as
// pdftotext -bbox-layout places it.
struct Pdf_Word {
    int page = 0; // 0-based
    QString text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

inline QVector<Pdf_Word> Pdf_Words(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox-layout"), path, QStringLiteral("-")});
    QVector<Pdf_Word> words;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return words;
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    int page = -1;
    for (auto it = item.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}
