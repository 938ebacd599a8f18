/*
 * Enters the folder in the form CurrentFolderForm gives, while a failure names the caller's
 * spelling.
 */
#include "platform/current_folder.h"

#include <windows.h>

#include "platform/windows_system.h"

namespace varnok {

void EnterFolder(const std::string& folder) {
    if (!SetCurrentDirectoryW(CurrentFolderForm(folder).c_str()))
        ThrowLastWindowsError("cannot enter", folder);
}

}  // namespace varnok
