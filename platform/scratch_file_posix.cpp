// The scratch file on Linux and other POSIX systems: where it is made, its writes and reads.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/owned_file.h"
#include "platform/posix_system.h"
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

// A file for the program's own scratch data in the first of TemporaryFolders where one can be
// made; sets `folder` to that folder.
OwnedFile CreateScratchFile(std::string& folder) {
    int error = 0;
    for (const std::string& candidate : TemporaryFolders()) {
        folder = candidate;
        OwnedFile file = CreateIn(candidate);
        if (file.IsOpen())
            return file;
        error = errno;
    }
    ThrowFileError("cannot create a temporary file in", folder, error);
}

}  // namespace

ScratchFile::File::File() : file_(CreateScratchFile(folder_)) {}

void ScratchFile::File::Append(std::string_view bytes) {
    WriteAll(file_.Get(), bytes, size_ + bytes.size(), "cannot write the temporary file in",
             folder_);
    size_ += bytes.size();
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
