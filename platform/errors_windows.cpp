/*
 * Turns Windows error codes into FileErrors worded by WindowsErrorText.
 */
#include <windows.h>

#include "platform/errors.h"
#include "platform/windows_system.h"

namespace varnok {

void ThrowWindowsError(const std::string& action, const std::string& path, unsigned long code) {
    throw FileError(action, path, WindowsErrorText(code));
}

// Call it before anything else can change the thread's last error.
void ThrowLastWindowsError(const std::string& action, const std::string& path) {
    ThrowWindowsError(action, path, ::GetLastError());
}

}  // namespace varnok
