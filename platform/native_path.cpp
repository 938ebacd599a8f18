#include "platform/native_path.h"

#include <cstdint>

#include <system_error>
#include <utility>

#include "platform/errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnok {

std::filesystem::path PathFromUtf8(std::string_view path) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

std::string JoinPath(std::string_view folder, std::string_view relative) {
#ifdef _WIN32
    constexpr std::string_view kSeparators = "\\/";
#else
    constexpr std::string_view kSeparators = "/";
#endif
    std::string path(folder);
    if (!path.empty() && kSeparators.find(path.back()) == std::string_view::npos)
        path += kSeparators.front();
    return path.append(relative);
}

namespace {

// Hands `take` each character of LetterCaseFolded(path) in turn.
template <typename Take>
void ForEachFolded(std::string_view path, Take take) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            take(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
        else if (byte >= 0xC0)  // the first byte of a sequence; the others are left out
            take('\x80');
    }
}

}  // namespace

std::string LetterCaseFolded(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    ForEachFolded(path, [&key](char c) { key += c; });
    return key;
}

std::size_t LetterCaseFoldedHash(std::string_view path) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    ForEachFolded(
        path, [&hash](char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u; });
    return static_cast<std::size_t>(hash);
}

#ifdef _WIN32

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

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
}

bool FileHandle::IsOpen() const {
    return handle_ != INVALID_HANDLE_VALUE;
}

bool FileHandle::Close() {
    const bool closed = !IsOpen() || ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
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
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return wide;  // the call that uses it reports the fault
    full.resize(length);
    if (full.starts_with(kDevicePrefix))
        return full;
    if (full.starts_with(L"\\\\"))
        return std::wstring(kLongUncPrefix) + full.substr(2);
    return std::wstring(kLongPrefix) + full;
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
        const FileHandle folder(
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

#else

PathKind KindOfPath(const std::string& path, std::string& reason) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    if (error) {
        reason = error.message();
        return PathKind::Unreachable;
    }
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::Other;
}

std::string PathComparisonKey(std::string_view path) {
    return std::string(path);
}

// These two are called for every file an export writes: no std::filesystem::path, which would
// split the whole path into its parts.
std::size_t NameStart(std::string_view path) {
    return path.rfind('/') + 1;  // npos + 1 is 0
}

std::string FolderOf(const std::string& path) {
    const std::size_t nameAt = NameStart(path);
    if (nameAt == 0)
        return ".";
    return nameAt == 1 ? "/" : path.substr(0, nameAt - 1);
}

void CreateFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(path), error);
    if (error)
        throw FileError("cannot create folder", path, error.message());
}

#endif

}  // namespace varnok
