// The two kinds of 8-bit strings the program holds, and how each crosses to and from Qt.
//
// The system's own texts (messages, titles, notes, labels, numbers) are 8-bit text held as
// std::string bytes; To_Q and To_S convert them byte for byte (Latin-1), so that a string
// survives the round trip.
//
// A path, and every name that becomes part of one (a folder, a file name, a series' base
// name, a sequence's file name), holds the file system's bytes instead: Path_Of makes them
// from what the user typed or chose, and Path_Text shows them again as the name was typed
// (a caption, a label, a log line or a message made of the program's own ASCII words and
// such a name goes through Path_Text whole). Latin-1 bytes are never joined to a path's
// bytes: a name typed with "ö" would name a file nobody can open.
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline QString To_Q(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string To_S(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A path or name typed or chosen by the user, as the file system's bytes.
inline std::string Path_Of(const QString& chosen) {
    const QByteArray bytes = QFile::encodeName(chosen);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A path or name (or a text made of the program's ASCII words and one) as text to show.
inline QString Path_Text(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
