#include "platform/errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#endif

namespace varnok {

FileError::FileError(const std::string& action, std::string path, const std::string& reason)
    : Error(action + " \"" + path + "\": " + reason), path_(std::move(path)) {}

void ThrowFileError(const std::string& action, const std::string& path, int code) {
    throw FileError(action, path, std::generic_category().message(code));
}

void ThrowFileError(const std::string& action, const std::string& path) {
    ThrowFileError(action, path, errno);
}

#ifdef _WIN32
void ThrowWindowsError(const std::string& action, const std::string& path, unsigned long code) {
    throw FileError(action, path, WindowsErrorText(code));
}

void ThrowLastWindowsError(const std::string& action, const std::string& path) {
    ThrowWindowsError(action, path, ::GetLastError());
}
#endif

}  // namespace varnok
