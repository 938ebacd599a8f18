#include "window/qt/path_text.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

namespace varnok {

QString PathToQt(std::string_view path) {
    // Qt's own file name encoding carries bytes that are not UTF-8 through and back.
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string PathOfLocalFileUrl(const QUrl& url) {
    // From the URL's own bytes: a name that is not valid UTF-8 would not survive toLocalFile.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace varnok
