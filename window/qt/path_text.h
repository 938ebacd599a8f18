#pragma once
// The window's one boundary between the core's paths and Qt's: the core keeps paths as the file
// system's own bytes, and Qt takes them as QStrings.

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace varnok {

/// A path of the core as Qt shows and opens it.
QString PathToQt(std::string_view path);

/// A path from Qt as the core takes it.
std::string PathFromQt(const QString& path);

/// The path of the local file `url` names (a dropped file) as the system names it, byte for byte.
std::string PathOfLocalFileUrl(const QUrl& url);

}  // namespace varnok
