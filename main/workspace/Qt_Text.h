// The program's strings are 8-bit text held as std::string bytes; these convert them at the
// boundary with Qt, byte for byte (Latin-1), so that a string survives the round trip.
#pragma once

#include <QString>
#include <string>

inline QString To_Q(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string To_S(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
