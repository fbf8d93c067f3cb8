// The text of a PDF as pdftotext gives it (pages separated by form feeds), for the tests of
// the reports.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

inline QString Pdf_Text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
