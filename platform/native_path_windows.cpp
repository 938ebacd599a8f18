// Paths on Windows: UTF-16 at the system's calls, with the "\\?\" prefix that lifts the length
// limit; letter case ignored and either separator taken, as the system does.

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "platform/windows_system.h"

namespace varnok {

const std::string_view kPathSeparators = "\\/";

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// The "\\?\" form's folder part: everything before the last separator, or empty at a root.
std::wstring_view ParentOf(std::wstring_view native) {
    const std::size_t separator = native.find_last_of(L'\\');
    if (separator == std::wstring_view::npos || separator < kLongPrefix.size())
        return {};
    return native.substr(0, separator);
}

// Creates the folder, or finds one there (made perhaps by another thread a moment ago).
bool CreateFolder(const std::wstring& folder, DWORD& error) {
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return true;
    error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
        return false;
    // A drive's root answers "access denied"; either way only a folder will do.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    if (error == ERROR_ALREADY_EXISTS)
        error = ERROR_DIRECTORY;
    return false;
}

bool CreateFoldersNative(std::wstring_view native, DWORD& error) {
    const std::wstring folder(native);
    if (CreateFolder(folder, error))
        return true;
    if (error != ERROR_PATH_NOT_FOUND)
        return false;
    const std::wstring_view parent = ParentOf(native);
    return !parent.empty() && CreateFoldersNative(parent, error) && CreateFolder(folder, error);
}

// Where the root of the absolute path `path` ("\" its only separator) ends: after "X:" or
// "\\server\share", whose names follow it, each after a separator.
std::size_t RootLength(std::wstring_view path) {
    if (!path.starts_with(L"\\\\"))
        return 2;
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring_view::npos)
        return path.size();
    return std::min(path.find(L'\\', server + 1), path.size());
}

// `path`, absolute, with each "." step left out and each ".." taking out the name before it (none
// above the root), runs of separators made one; and without a separator at the end unless
// `endSeparator` and a name ends it.
std::wstring WithoutDotSteps(std::wstring_view path, bool endSeparator) {
    const std::size_t rootLength = RootLength(path);
    std::wstring result(path.substr(0, rootLength));
    std::vector<std::wstring_view> names;
    for (std::wstring_view rest = path.substr(rootLength); !rest.empty();) {
        const std::size_t end = std::min(rest.find(L'\\'), rest.size());
        const std::wstring_view name = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (name == L"..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != L".") {
            names.push_back(name);
        }
    }
    for (const std::wstring_view name : names)
        result.append(1, L'\\').append(name);
    if (names.empty() ? !result.starts_with(L"\\\\") : endSeparator)
        result += L'\\';  // a drive's root is "X:\"
    return result;
}

// The current folder, as the system keeps it; empty, with the error in GetLastError, when it
// cannot be named.
std::wstring CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

// `path` as GetFullPathNameW makes it absolute; empty, with the error in GetLastError, when it
// cannot.
std::wstring SystemFullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    return full;
}

// The current folder of the drive `drive` ("D:"), which the system keeps for every drive; on the
// current folder's drive the current folder.
std::wstring CurrentFolderOfDrive(std::wstring_view drive) {
    std::wstring current = CurrentFolder();
    if (current.size() >= 2 &&
        ::CompareStringOrdinal(current.data(), 2, drive.data(), 2, TRUE) == CSTR_EQUAL) {
        return current;
    }
    // A drive's name alone: no name of the path is there for the system to cut.
    return SystemFullPath(std::wstring(drive));
}

// The path `native` of the "\\?\" form without the prefix ("\\?\UNC\" becomes "\\\\") where the
// system reads that as it stands; `native` itself where it would change it (a name that ends in
// dots or spaces), where it is too long to be read without, and for a path of any other form.
std::wstring UsualForm(const std::wstring& native) {
    if (!native.starts_with(kLongPrefix))
        return native;
    const std::wstring plain = native.starts_with(kLongUncPrefix)
                                   ? L"\\\\" + native.substr(kLongUncPrefix.size())
                                   : native.substr(kLongPrefix.size());
    return plain.size() < MAX_PATH && SystemFullPath(plain) == plain ? plain : native;
}

// `path` (not empty, without a "\\?\" or "\\.\" prefix) as an absolute path: see MakeAbsolute.
// Empty, with the error in GetLastError, when the folder it is relative to cannot be named.
std::wstring FullPath(std::wstring path, bool endSeparator) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const bool onDrive = path.size() >= 2 && path[1] == L':';
    if ((onDrive && path.size() >= 3 && path[2] == L'\\') || path.starts_with(L"\\\\"))
        return WithoutDotSteps(path, endSeparator);  // on a drive's root, or on a share
    std::wstring_view rest = path;
    std::wstring base;
    if (onDrive) {
        base = CurrentFolderOfDrive(rest.substr(0, 2));
        rest.remove_prefix(2);
    } else {
        base = CurrentFolder();
        if (path.starts_with(L'\\'))  // from the root of the current folder's drive or share
            base.resize(base.empty() ? 0 : RootLength(base));
    }
    if (base.empty())
        return {};
    return WithoutDotSteps(base + L'\\' + std::wstring(rest), endSeparator);
}

}  // namespace

bool MakeAbsolute(const std::string& path, std::string& absolute, std::string& reason,
                  DotSteps steps) {
    if (path.empty()) {
        reason = std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    const std::wstring wide = WideFromUtf8(path);
    const auto separator = [&wide](std::size_t at) {
        return at < wide.size() && (wide[at] == L'\\' || wide[at] == L'/');
    };
    const bool fromRoot =
        (wide.size() >= 2 && wide[1] == L':' && separator(2)) || (separator(0) && separator(1));
    if (wide.starts_with(kLongPrefix) && steps == DotSteps::Resolved) {
        absolute = Utf8FromWide(UsualForm(wide));
        return true;
    }
    if (wide.starts_with(kLongPrefix) || wide.starts_with(kDevicePrefix) ||
        (fromRoot && steps == DotSteps::Kept)) {
        absolute = path;
        return true;
    }
    const bool endSeparator =
        steps == DotSteps::Kept && (wide.back() == L'\\' || wide.back() == L'/');
    const std::wstring full = FullPath(wide, endSeparator);
    if (full.empty()) {
        reason = WindowsErrorText(::GetLastError());
        return false;
    }
    absolute = Utf8FromWide(full);
    return true;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring NativePath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    if (wide.starts_with(kLongPrefix) || wide.starts_with(kDevicePrefix) || wide.empty())
        return wide;
    // A device's name ("NUL", "COM1") names the device in every folder: the system tells them.
    wchar_t device[16];
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 16, device, nullptr);
    if (length < 16 && std::wstring_view(device, length).starts_with(kDevicePrefix))
        return std::wstring(device, length);
    const std::wstring full = FullPath(wide, false);
    if (full.empty())
        return wide;  // the call that uses it reports the fault
    if (full.starts_with(kLongPrefix))
        return full;  // beneath a current folder of that form
    if (full.starts_with(L"\\\\"))
        return std::wstring(kLongUncPrefix) + full.substr(2);
    return std::wstring(kLongPrefix) + full;
}

std::wstring CurrentFolderForm(const std::string& path) {
    return UsualForm(NativePath(path));
}

bool ShouldRetryHeldFile(int attempt, bool renaming) {
    // A read of the start of a file, or a rename, holds it for well under a millisecond.
    constexpr int kRetries = 20;
    const DWORD error = ::GetLastError();
    const bool held =
        error == ERROR_SHARING_VIOLATION || (renaming && error == ERROR_ACCESS_DENIED);
    if (!held || attempt >= kRetries)
        return false;
    ::Sleep(1);
    ::SetLastError(error);
    return true;
}

std::string WindowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.remove_suffix(1);
    }
    std::string utf8 = text.empty() ? "Windows error " + std::to_string(code) : Utf8FromWide(text);
    ::LocalFree(buffer);
    return utf8;
}

PathKind KindOfPath(const std::string& path, std::string& reason) {
    const std::wstring native = NativePath(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = WindowsErrorText(::GetLastError());
        return PathKind::Unreachable;
    }
    // A link or junction to a folder carries the folder attribute itself; one whose target is
    // gone is no folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const OwnedFile folder(
            ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.IsOpen()) {
            reason = WindowsErrorText(::GetLastError());
            return PathKind::Unreachable;
        }
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::Other;
}

std::size_t NameStart(std::string_view path) {
    return path.size() - Utf8FromPath(PathFromUtf8(path).filename()).size();
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    return folder.empty() ? std::string(".") : Utf8FromPath(folder);
}

void CreateFolders(const std::string& path) {
    const std::wstring native = NativePath(path);
    DWORD error = ERROR_PATH_NOT_FOUND;
    if (native.empty() || !CreateFoldersNative(native, error))
        throw FileError("cannot create folder", path, WindowsErrorText(error));
}

std::string PathComparisonKey(std::string_view path) {
    std::wstring wide = WideFromUtf8(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    // The invariant upper case is the one the file system compares names in.
    if (!wide.empty()) {
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                        static_cast<int>(wide.size()), wide.data(), static_cast<int>(wide.size()),
                        nullptr, nullptr, 0);
    }
    return Utf8FromWide(wide);
}

}  // namespace varnok
