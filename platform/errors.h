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
    FileError(std::string action, std::string path, std::string reason);
    /// What could not be done, in the core's words: "cannot open", "cannot read", ...
    const std::string& Action() const noexcept { return action_; }
    const std::string& Path() const noexcept { return path_; }
    /// Why, in the system's words or the core's.
    const std::string& Reason() const noexcept { return reason_; }

  private:
    std::string action_;
    std::string path_;
    std::string reason_;
};

/// The reason given when a path names a pipe, a device or a socket where a file is wanted.
inline constexpr char kNotRegularFile[] = "Not a regular file";

/// A FileError for the system error `code` (an errno value), in the system's words.
[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path, int code);

/// A FileError for the calling thread's current errno.
[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path);

}  // namespace varnok
