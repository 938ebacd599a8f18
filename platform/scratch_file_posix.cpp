// The scratch file on Linux and other POSIX systems: a file without a name where the file
// system has them (O_TMPFILE), else one whose name is removed as soon as it is made.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/scratch_file.h"

namespace varnok {

namespace {

// Where the file may go, in the order tried: the folder the user chose, or else /var/tmp,
// which, unlike /tmp, is seldom kept in memory, and then /tmp.
std::vector<std::string> TemporaryFolders() {
    const char* chosen = std::getenv("TMPDIR");
    if (chosen && *chosen)
        return {chosen};
    return {"/var/tmp", "/tmp"};
}

// A file in `folder` that no other process can open, readable and writable; none, with errno
// set, when it cannot be made there.
OwnedFile CreateIn(const std::string& folder) {
#ifdef O_TMPFILE
    // O_EXCL: the file can never be given a name.
    OwnedFile unnamed(::open(folder.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    // EISDIR: a kernel that predates files without a name.
    if (unnamed.IsOpen() || (errno != EOPNOTSUPP && errno != EISDIR))
        return unnamed;
#endif
    std::string name = folder + "/varnok-XXXXXX";
    OwnedFile named(::mkstemp(name.data()));
    if (!named.IsOpen())
        return named;
    ::fcntl(named.Get(), F_SETFD, FD_CLOEXEC);
    if (::unlink(name.c_str()) != 0) {
        const int error = errno;
        named.Close();
        errno = error;
    }
    return named;
}

}  // namespace

ScratchFile::File::File() {
    int error = 0;
    for (const std::string& folder : TemporaryFolders()) {
        folder_ = folder;
        file_ = CreateIn(folder);
        if (file_.IsOpen())
            return;
        error = errno;
    }
    ThrowFileError("cannot create a temporary file in", folder_, error);
}

ScratchFile::File::~File() = default;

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
