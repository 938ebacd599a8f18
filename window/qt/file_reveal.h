#pragma once
// Opens the system's file manager with one file selected.

#include <functional>
#include <string>

class QUrl;
class QWidget;

namespace varnok {

/// Asks the file manager to show the folder of `filePath` with that file selected. The path is
/// handed over as data, never through a shell, so no file name can change what runs; it is
/// taken byte for byte as the system names the file, so a name that is not valid UTF-8 is
/// revealed too. Without a file manager that answers, the folder is opened as the desktop opens
/// folders; when nothing opens it either, a box over `window` says so with the folder's path
/// (FolderNotShown). Answers that arrive later are handled while `window` lives.
void RevealInFileManager(QWidget* window, const std::string& filePath);

/// Opens `folder` as the desktop opens folders; false when no program does.
using FolderOpener = std::function<bool(const QUrl& folder)>;

/// Replaces how the folder is opened (QDesktopServices::openUrl; an empty one brings it back) and
/// returns the opener it replaces. Lets tests stand in for a desktop where nothing opens folders.
FolderOpener SetFolderOpener(FolderOpener opener);

}  // namespace varnok
