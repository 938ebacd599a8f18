#pragma once
// The core's failures. Every message is complete and meant to be shown to the user as it stands.

#include <stdexcept>
#include <string>

namespace varnok {

/// A failure of the core: a time stamp out of range, a file that cannot be read or written.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A file that cannot be opened, read or written. The message names the full path and the
/// system's reason, e.g. `cannot open "/home/a/1.sms": No such file or directory`.
class FileError : public Error {
  public:
    FileError(const std::string& action, std::string path, const std::string& reason);
    const std::string& Path() const noexcept { return path_; }

  private:
    std::string path_;
};

/// The reason given when a path names a pipe, a device or a socket where a file is wanted.
inline constexpr char kNotRegularFile[] = "Not a regular file";

/// A FileError for the system error `code` (an errno value), in the system's words.
[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path, int code);

/// A FileError for the calling thread's current errno.
[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path);

}  // namespace varnok
