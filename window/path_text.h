#pragma once
// The window's one boundary between the core's paths and Qt's: the core keeps paths as UTF-8 on
// Windows and as the file system's own bytes elsewhere, and Qt takes them as QStrings.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace varnok {

/// A path of the core as Qt shows and opens it.
inline QString PathToQt(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    // Qt's own file name encoding carries bytes that are not UTF-8 through and back.
    return QFile::decodeName(bytes);
#endif
}

/// A path from Qt as the core takes it.
inline std::string PathFromQt(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace varnok
