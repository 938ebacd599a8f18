/*
 * Builds the errors for failed file operations, pairing the action and path with the system's own
 * reason.
 */
#include "reader/errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "reader/native_path.h"
#endif

namespace varnok {

// The base is built before path_, so the message still sees path before it is moved from.
FileError::FileError(const std::string& action, std::string path, const std::string& reason)
    : Error(action + " \"" + path + "\": " + reason), path_(std::move(path)) {}

void ThrowFileError(const std::string& action, const std::string& path) {
    // Read first, since building the strings below may change errno.
    const int code = errno;
    throw FileError(action, path, std::generic_category().message(code));
}

#ifdef _WIN32
void ThrowLastWindowsError(const std::string& action, const std::string& path) {
    const DWORD code = ::GetLastError();
    throw FileError(action, path, WindowsErrorText(code));
}
#endif

}  // namespace varnok
