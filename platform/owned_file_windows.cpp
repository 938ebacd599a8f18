/*
 * Holds one Windows handle per object, with INVALID_HANDLE_VALUE standing for none. Moves and
 * Release leave that value behind, so the destructor of the emptied object closes nothing.
 */
#include <windows.h>

#include <utility>

#include "platform/owned_file.h"

namespace varnok {

OwnedFile::OwnedFile() noexcept : file_(INVALID_HANDLE_VALUE) {}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : file_(std::exchange(other.file_, INVALID_HANDLE_VALUE)) {}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    // Without this test a self-move would close the very handle it should keep.
    if (this != &other) {
        Close();
        file_ = std::exchange(other.file_, INVALID_HANDLE_VALUE);
    }
    return *this;
}

bool OwnedFile::IsOpen() const noexcept {
    // CreateFileW fails with INVALID_HANDLE_VALUE, FindFirstFileW too; no call here gives null.
    return file_ != INVALID_HANDLE_VALUE && file_ != nullptr;
}

NativeFile OwnedFile::Release() noexcept {
    return std::exchange(file_, INVALID_HANDLE_VALUE);
}

bool OwnedFile::Close() noexcept {
    // Release empties file_ before CloseHandle runs, so a failed close is not repeated by the
    // destructor.
    return !IsOpen() || ::CloseHandle(Release());
}

}  // namespace varnok
