#include "platform/file_input.h"

#include <algorithm>
#include <string_view>

#include "platform/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace varnok {

namespace {

constexpr char kNotRegular[] = "Not a regular file";

}  // namespace

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    return ReadFileStart(path, buffer, capacity, {});
}

#ifdef _WIN32

namespace {

// Whether the "\\.\" form `native` names a device or a pipe ("\\.\NUL", "\\.\COM1",
// "\\.\pipe\x") rather than a file on a drive or a share ("\\.\C:\a.sms",
// "\\.\UNC\server\share\a.sms"). NativePath gives this form to every path the system resolves
// to a device.
bool NamesDevice(std::wstring_view native) {
    constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
    if (!native.starts_with(kDevicePrefix))
        return false;
    const std::wstring_view rest = native.substr(kDevicePrefix.size());
    const auto isLetter = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    };
    const bool onDrive =
        rest.size() >= 3 && isLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
    const bool onShare = rest.size() >= 4 && (rest[0] == L'U' || rest[0] == L'u') &&
                         (rest[1] == L'N' || rest[1] == L'n') &&
                         (rest[2] == L'C' || rest[2] == L'c') && rest[3] == L'\\';
    return !onDrive && !onShare;
}

}  // namespace

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity,
                          const std::function<void()>& betweenCheckAndOpen) {
    const std::wstring native = NativePath(path);
    // Devices (NUL, CON, COM1) and pipes could block for ever or never end, and opening a pipe
    // connects to the program that serves it: they are refused before anything is opened.
    if (NamesDevice(native))
        throw FileError("cannot read", path, kNotRegular);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        ThrowLastWindowsError("cannot open", path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError("cannot read", path, "Is a directory");
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        throw FileError("cannot read", path, kNotRegular);
    if (betweenCheckAndOpen)
        betweenCheckAndOpen();

    // No sharing: the open fails while another program holds the file, and nobody changes it
    // while it is read. What takes the file's place after the look is refused all the same: a
    // folder cannot be opened this way, and the type of what was opened is checked below. (No
    // identity is compared: the look above opens nothing that has one to compare.)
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
        const DWORD now = ::GetFileAttributesW(native.c_str());
        if (error == ERROR_ACCESS_DENIED && now != INVALID_FILE_ATTRIBUTES &&
            (now & FILE_ATTRIBUTE_DIRECTORY)) {
            throw FileError("cannot read", path, "Is a directory");
        }
        ThrowWindowsError("cannot open", path, error);
    }
    const FileHandle file(handle);
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        throw FileError("cannot read", path, kNotRegular);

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

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity,
                          const std::function<void()>& betweenCheckAndOpen) {
    // What the path names is looked at first, through links as the open goes: only a regular
    // file is opened. Opening a pipe, even without waiting, would wake a writer blocked in its
    // own open, and opening a device may do anything its driver does.
    struct stat checked {};
    if (::stat(path.c_str(), &checked) != 0)
        ThrowFileError("cannot open", path);
    if (S_ISDIR(checked.st_mode))
        ThrowFileError("cannot read", path, EISDIR);
    if (!S_ISREG(checked.st_mode))
        throw FileError("cannot read", path, kNotRegular);
    if (betweenCheckAndOpen)
        betweenCheckAndOpen();

    // Non-blocking all the same: a pipe put at the path since the look must not hold the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        ThrowFileError("cannot open", path);
    const FileDescriptor file(descriptor);

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        ThrowFileError("cannot read", path);
    // The file opened must be the one looked at, not anything put in its place since.
    if (status.st_dev != checked.st_dev || status.st_ino != checked.st_ino ||
        !S_ISREG(status.st_mode)) {
        throw FileError("cannot read", path, "Replaced while it was being opened");
    }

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
