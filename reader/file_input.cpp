#include "reader/file_input.h"

#include <algorithm>

#include "reader/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "reader/native_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace varnok {

#ifdef _WIN32

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    const std::wstring native = NativePath(path);
    // No sharing: the open fails while another program holds the file, and nobody changes it
    // while it is read.
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0;; ++attempt) {
        handle = ::CreateFileW(native.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || !ShouldRetryHeldFile(attempt))
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file; say so in the words used everywhere else.
        const DWORD attributes = ::GetFileAttributesW(native.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            throw FileError("cannot read", path, "Is a directory");
        }
        ThrowWindowsError("cannot open", path, error);
    }
    const FileHandle file(handle);
    // Devices (NUL, CON, COM1) and pipes could block for ever or never end.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        throw FileError("cannot read", path, "Not a regular file");

    std::size_t length = 0;
    while (length < capacity) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity - length, 1 << 20));
        DWORD count = 0;
        if (!::ReadFile(file.Get(), buffer + length, wanted, &count, nullptr))
            ThrowLastWindowsError("cannot read", path);
        length += count;
        // A disk file gives less than asked for only at its end: no second call to learn that.
        if (count < wanted)
            break;
    }
    return length;
}

#else

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { ::close(descriptor_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    // Non-blocking, so that a pipe's open does not wait for a writer; it is refused below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        ThrowFileError("cannot open", path);
    const FileDescriptor file(descriptor);

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        ThrowFileError("cannot read", path);
    if (S_ISDIR(status.st_mode)) {
        ThrowFileError("cannot read", path, EISDIR);
    }
    if (!S_ISREG(status.st_mode))
        throw FileError("cannot read", path, "Not a regular file");

    // Reading stops at the size the file had when it was opened, which spares asking again only
    // to learn that it ends there; a file that shrinks meanwhile ends where its data ends. Some
    // file systems give no size (0) for files that have data: those are read to their end.
    const std::size_t wanted = status.st_size > 0
                                   ? std::min(capacity, static_cast<std::size_t>(status.st_size))
                                   : capacity;
    std::size_t length = 0;
    while (length < wanted) {
        const ssize_t count = ::read(file.Get(), buffer + length, wanted - length);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("cannot read", path);
        }
        length += static_cast<std::size_t>(count);
    }
    return length;
}

#endif

}  // namespace varnok
