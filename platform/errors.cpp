/*
 * Builds a FileError's message and parts; errno values get their wording from the generic
 * category.
 */
#include "platform/errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace varnok {

// The base is initialized first, so the message copies the strings before the members move them
// away.
FileError::FileError(std::string action, std::string path, std::string reason)
    : Error(action + " \"" + path + "\": " + reason),
      action_(std::move(action)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

void ThrowFileError(const std::string& action, const std::string& path, int code) {
    throw FileError(action, path, std::generic_category().message(code));
}

void ThrowFileError(const std::string& action, const std::string& path) {
    ThrowFileError(action, path, errno);
}

}  // namespace varnok
