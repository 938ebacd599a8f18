// The scratch file's writes and reads on Linux and other POSIX systems.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/scratch_file.h"

namespace varnok {

void ScratchFile::File::Append(std::string_view bytes) {
    const std::string action = "cannot write the temporary file in";
    // Past the limit the kernel raises SIGXFSZ, which ends the process unless every program
    // that writes ignores it; fail the way the write would fail then.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size_ + bytes.size() > limit.rlim_cur) {
        ThrowFileError(action, folder_, EFBIG);
    }
    while (!bytes.empty()) {
        const ssize_t count = ::write(file_.Get(), bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(action, folder_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
        size_ += static_cast<std::uint64_t>(count);
    }
}

void ScratchFile::File::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    const std::string action = "cannot read the temporary file in";
    while (size > 0) {
        const ssize_t count = ::pread(file_.Get(), into, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(action, folder_);
        }
        if (count == 0)  // shortened by someone else
            ThrowFileError(action, folder_, EIO);
        into += count;
        size -= static_cast<std::size_t>(count);
        offset += static_cast<std::uint64_t>(count);
    }
}

}  // namespace varnok
