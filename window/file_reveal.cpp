#include "window/file_reveal.h"

#include <QString>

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
#include <QFileInfo>
#include <QUrl>
#endif

namespace varnok {

#if defined(Q_OS_WIN)

void RevealInFileManager(QObject*, const QString& filePath) {
    // Explorer's own command line would need the path quoted: a comma in it opens another folder.
    const std::wstring native = QDir::toNativeSeparators(filePath).toStdWString();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(native.c_str())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

#elif defined(Q_OS_MACOS)

void RevealInFileManager(QObject*, const QString& filePath) {
    QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-R"), filePath});
}

#else

void RevealInFileManager(QObject* context, const QString& filePath) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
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
