#include "platform/current_folder.h"

#include <windows.h>

#include "platform/windows_system.h"

namespace varnok {

void EnterFolder(const std::string& folder) {
    // Without the "\\?\" form: the system keeps no longer current folder than it allows anyway.
    if (!SetCurrentDirectoryW(WideFromUtf8(folder).c_str()))
        ThrowLastWindowsError("cannot enter", folder);
}

}  // namespace varnok
