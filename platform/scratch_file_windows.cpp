// The scratch file on Windows: where it is made, its writes and reads; the file is one the system
// deletes when its handle is closed, also when the process is ended.

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "platform/scratch_file.h"
#include "platform/windows_system.h"

namespace varnok {

namespace {

// `offset` as the position of an OVERLAPPED, which a handle opened without
// FILE_FLAG_OVERLAPPED reads or writes at, waiting until it is done.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// A file for the program's own scratch data in the user's temporary folder; sets `folder` to
// that folder.
OwnedFile CreateScratchFile(std::string& folder) {
    const std::string action = "cannot create a temporary file in";
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH)
        ThrowLastWindowsError(action, "%TEMP%");
    folder = Utf8FromWide(std::wstring_view(temporary, length));
    if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name =
            JoinPath(folder, "varnok-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64()) + "-" +
                                 std::to_string(attempt) + ".tmp");
        // No sharing: no other program opens it; deleted when closed, however the process ends.
        OwnedFile file(::CreateFileW(
            NativePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file.IsOpen())
            return file;
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            ThrowLastWindowsError(action, folder);
    }
}

}  // namespace

ScratchFile::File::File() : file_(CreateScratchFile(folder_)) {}

void ScratchFile::File::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 24));
        OVERLAPPED at = At(size_);
        DWORD count = 0;
        if (!::WriteFile(file_.Get(), bytes.data(), wanted, &count, &at))
            ThrowLastWindowsError("cannot write the temporary file in", folder_);
        if (count == 0)
            ThrowWindowsError("cannot write the temporary file in", folder_, ERROR_WRITE_FAULT);
        bytes.remove_prefix(count);
        size_ += count;
    }
}

void ScratchFile::File::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    while (size > 0) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 24));
        OVERLAPPED at = At(offset);
        DWORD count = 0;
        if (!::ReadFile(file_.Get(), into, wanted, &count, &at))
            ThrowLastWindowsError("cannot read the temporary file in", folder_);
        if (count == 0)  // shortened by someone else
            ThrowWindowsError("cannot read the temporary file in", folder_, ERROR_HANDLE_EOF);
        into += count;
        size -= count;
        offset += count;
    }
}

}  // namespace varnok
