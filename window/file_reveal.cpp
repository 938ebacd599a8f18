#include "window/file_reveal.h"

#include <QString>

#include "window/path_text.h"

#if defined(Q_OS_WIN)
#include <objbase.h>
#include <shlobj.h>
#include <QDir>
#elif defined(Q_OS_MACOS)
#include <QProcess>
#include <QStringList>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <filesystem>
#endif

namespace varnok {

#if defined(Q_OS_WIN)

void RevealInFileManager(QObject*, const std::string& filePath) {
    // Explorer's own command line would need the path quoted: a comma in it opens another folder.
    const std::wstring native = QDir::toNativeSeparators(PathToQt(filePath)).toStdWString();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(native.c_str())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

#elif defined(Q_OS_MACOS)

void RevealInFileManager(QObject*, const std::string& filePath) {
    QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-R"), PathToQt(filePath)});
}

#else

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

#endif

}  // namespace varnok
