#include "platform/errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace varnok {

FileError::FileError(const std::string& action, std::string path, const std::string& reason)
    : Error(action + " \"" + path + "\": " + reason), path_(std::move(path)) {}

void ThrowFileError(const std::string& action, const std::string& path, int code) {
    throw FileError(action, path, std::generic_category().message(code));
}

void ThrowFileError(const std::string& action, const std::string& path) {
    ThrowFileError(action, path, errno);
}

}  // namespace varnok
