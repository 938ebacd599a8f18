// The scratch file on Windows: its writes and reads.

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/errors.h"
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

}  // namespace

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
