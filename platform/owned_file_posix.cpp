#include <unistd.h>

#include <utility>

#include "platform/owned_file.h"

namespace varnok {

OwnedFile::OwnedFile() noexcept : file_(-1) {}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept : file_(std::exchange(other.file_, -1)) {}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
        Close();
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

bool OwnedFile::IsOpen() const noexcept {
    return file_ >= 0;
}

NativeFile OwnedFile::Release() noexcept {
    return std::exchange(file_, -1);
}

bool OwnedFile::Close() noexcept {
    // Linux frees the descriptor even when close fails, also after EINTR: it is never tried again.
    return !IsOpen() || ::close(Release()) == 0;
}

}  // namespace varnok
