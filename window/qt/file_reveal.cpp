#include "window/qt/file_reveal.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <utility>

#include "viewer/failure_text.h"
#include "window/qt/handler_errors.h"

namespace varnok {

namespace {

/// A file URI of `path`, encoded from its bytes: QUrl::fromLocalFile would need the name as
/// text, and a name that is not valid UTF-8 would not survive the conversion.
QByteArray FileUri(const std::filesystem::path& path) {
    return "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/");
}

FolderOpener& Opener() {
    static FolderOpener opener;
    return opener;
}

bool OpenFolder(const QUrl& folder) {
    return Opener() ? Opener()(folder) : QDesktopServices::openUrl(folder);
}

}  // namespace

void RevealInFileManager(QWidget* window, const std::string& filePath) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const std::filesystem::path file(filePath);  // a full path, as the search gives it
    call << QStringList{QString::fromLatin1(FileUri(file))} << QString();
    const QUrl folder = QUrl::fromEncoded(FileUri(file.parent_path()), QUrl::StrictMode);
    // Asked without waiting: a file manager that is slow to start must not freeze the window.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), window);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, window,
                     [window, folder, filePath](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         if (!answered->isError() || OpenFolder(folder))
                             return;
                         // Nothing showed the folder: the user learns where it is, and why it did
                         // not open.
                         const QDBusError error = answered->error();
                         const QString reason =
                             error.message().isEmpty() ? error.name() : error.message();
                         ReportError(window, FolderNotShown(filePath, reason.toStdString()));
                     });
}

FolderOpener SetFolderOpener(FolderOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

}  // namespace varnok
