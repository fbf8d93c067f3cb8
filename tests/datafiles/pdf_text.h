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
    static const struct { char16_t ligature; const char* letters; } spelled[] = {
        {u'\uFB00', "ff"}, {u'\uFB01', "fi"}, {u'\uFB02', "fl"}, {u'\uFB03', "ffi"}, {u'\uFB04', "ffl"}};
    for (const auto& s : spelled) text.replace(QChar(s.ligature), QLatin1String(s.letters));
    return text;
}
