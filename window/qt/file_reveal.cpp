#include "window/qt/file_reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <filesystem>

namespace varnok {

namespace {

/// A file URI of `path`, encoded from its bytes: QUrl::fromLocalFile would need the name as
/// text, and a name that is not valid UTF-8 would not survive the conversion.
QByteArray FileUri(const std::filesystem::path& path) {
    return "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/");
}

}  // namespace

void RevealInFileManager(QObject* context, const std::string& filePath) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const std::filesystem::path file(filePath);  // a full path, as the search gives it
    call << QStringList{QString::fromLatin1(FileUri(file))} << QString();
    const QUrl folder = QUrl::fromEncoded(FileUri(file.parent_path()), QUrl::StrictMode);
    // Asked without waiting: a file manager that is slow to start must not freeze the window.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [folder](QDBusPendingCallWatcher* answered) {
                         if (answered->isError())
                             QDesktopServices::openUrl(folder);
                         answered->deleteLater();
                     });
}

}  // namespace varnok
