#include "reader/file_output.h"

#include "reader/errors.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "reader/native_path.h"
#else
#include <cstdio>
#endif

namespace varnok {

#ifdef _WIN32

namespace {

// Refuses a target that is anything but a plain file or nothing: a link or junction (written
// through, it would change a file elsewhere), a folder, a device such as NUL or COM1.
void CheckTarget(const std::wstring& native, const std::string& path) {
    const FileHandle target(::CreateFileW(
        native.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsOpen()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return;
        ThrowLastWindowsError("cannot create", path);
    }
    if (::GetFileType(target.Get()) != FILE_TYPE_DISK)
        throw FileError("cannot create", path, "Not a regular file");
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(target.Get(), &information))
        ThrowLastWindowsError("cannot create", path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw FileError("cannot create", path, "Is a symbolic link");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError("cannot create", path, "Is a directory");
}

// Creates a file of a new, short name in the folder of `native` (a long target name plus a
// suffix could pass the limit of 255 characters a name), one no other program has open.
FileHandle CreateTemporaryBeside(const std::wstring& native, std::wstring& temporary,
                                 const std::string& path) {
    const std::wstring folder = native.substr(0, native.find_last_of(L'\\') + 1);
    for (unsigned attempt = 0;; ++attempt) {
        temporary = folder + L".varnok-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(::GetTickCount64() + attempt) + L".tmp";
        FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsOpen())
            return file;
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            ThrowLastWindowsError("cannot create", path);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    const std::wstring native = NativePath(path);
    CheckTarget(native, path);
    // Written beside the target and then renamed over it, so that the target is either the old
    // file or the whole new one, never a part.
    std::wstring temporary;
    FileHandle file = CreateTemporaryBeside(native, temporary, path);
    std::string_view rest = bytes;
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS && !rest.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 24));
        DWORD count = 0;
        if (!::WriteFile(file.Get(), rest.data(), wanted, &count, nullptr))
            error = ::GetLastError();
        else if (count == 0)
            error = ERROR_WRITE_FAULT;
        rest.remove_prefix(count);
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.Get()))
        error = ::GetLastError();
    if (!file.Close() && error == ERROR_SUCCESS)
        error = ::GetLastError();
    if (error != ERROR_SUCCESS) {
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(error);
        ThrowLastWindowsError("cannot write", path);
    }
    bool moved = false;
    for (int attempt = 0; !moved; ++attempt) {
        moved = ::MoveFileExW(temporary.c_str(), native.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved && !ShouldRetryHeldFile(attempt, true))
            break;
    }
    if (!moved) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(error);
        ThrowLastWindowsError("cannot write", path);
    }
}

#else

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        ThrowFileError("cannot create", path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what stdio still holds, so a full disk may only show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        ThrowFileError("cannot write", path);
}

#endif

}  // namespace varnok
