#pragma once
// How a window words a failure for its user, in the user's language: one rule for every window.

#include <functional>
#include <string>

#include "viewer/interface_texts.h"
#include "viewer/viewer_window.h"

namespace varnok {

/// An entry of the text table in the window's language, as UTF-8.
using TextTranslation = std::function<std::string(const InterfaceText& text)>;

/// `failure` as the window reports it, in UTF-8: `Не удалось открыть "/a/1.sms": No such file or
/// directory` in Russian, `Cannot open "/a/1.sms": …` in English. The core's actions and its own
/// fixed reasons are put through `translated` (of a reason such as "time stamp out of range: 1e19"
/// the part before ": "); the system's reasons and the path stay as they are, and an action the
/// text table does not know is shown in the core's words, begun with a capital.
std::string TranslatedFailure(const Failure& failure, const TextTranslation& translated);

/// What a window reports when no file manager showed `filePath` in its folder: the folder, which
/// the user can then open by hand, and why, with the system's `reason` ("The name
/// org.freedesktop.FileManager1 was not provided by any .service files") after the window's own.
Failure FolderNotShown(const std::string& filePath, const std::string& reason);

}  // namespace varnok
