#pragma once
// The one owner of the system's open files: a file descriptor on POSIX systems, a HANDLE on
// Windows. Every file, folder and search handle the program opens is held by one of these, so
// that none is left open on any path out of the code that opened it.

namespace varnok {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
#else
using NativeFile = int;  // a file descriptor
#endif

class OwnedFile {
  public:
    /// Holds no file.
    OwnedFile() noexcept;
    /// Takes `file`, as the system returned it: a failed open's -1 or INVALID_HANDLE_VALUE too.
    explicit OwnedFile(NativeFile file) noexcept : file_(file) {}
    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { Close(); }

    NativeFile Get() const noexcept { return file_; }
    bool IsOpen() const noexcept;
    /// Hands the file over to the caller, who closes it; this holds none afterwards.
    NativeFile Release() noexcept;
    /// Closes the file, if it holds one. False when closing failed, which may be where a write's
    /// failure shows; the file is gone either way.
    bool Close() noexcept;

  private:
    NativeFile file_;
};

}  // namespace varnok
