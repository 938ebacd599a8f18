// Reading the start of a file on Windows.

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/errors.h"
#include "platform/file_input.h"
#include "platform/owned_file.h"
#include "platform/windows_system.h"

namespace varnok {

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
        throw FileError("cannot read", path, kNotRegularFile);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        ThrowLastWindowsError("cannot open", path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError("cannot read", path, "Is a directory");
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        throw FileError("cannot read", path, kNotRegularFile);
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
    const OwnedFile file(handle);
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        throw FileError("cannot read", path, kNotRegularFile);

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

}  // namespace varnok
