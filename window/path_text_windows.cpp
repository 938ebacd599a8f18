/*
 * Converts paths as plain UTF-8; a URL first becomes Qt's local path.
 */
#include "window/path_text.h"

#include <QByteArray>
#include <QUrl>

namespace varnok {

QString PathToQt(std::string_view path) {
    // The size is passed since a string_view need not end in a null.
    return QString::fromUtf8(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) {
    return path.toUtf8().toStdString();
}

std::string PathOfLocalFileUrl(const QUrl& url) {
    return PathFromQt(url.toLocalFile());
}

}  // namespace varnok
