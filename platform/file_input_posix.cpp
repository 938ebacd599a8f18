// Reading the start of a file on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file_input.h"
#include "platform/owned_file.h"

namespace varnok {

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity,
                          const std::function<void()>& betweenCheckAndOpen) {
    // What the path names is looked at first, through links as the open goes: only a regular
    // file is opened. Opening a pipe, even without waiting, would wake a writer blocked in its
    // own open, and opening a device may do anything its driver does.
    struct stat checked {};
    if (::stat(path.c_str(), &checked) != 0)
        ThrowFileError("cannot open", path);
    if (S_ISDIR(checked.st_mode))
        ThrowFileError("cannot read", path, EISDIR);
    if (!S_ISREG(checked.st_mode))
        throw FileError("cannot read", path, kNotRegularFile);
    if (betweenCheckAndOpen)
        betweenCheckAndOpen();

    // Non-blocking all the same: a pipe put at the path since the look must not hold the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        ThrowFileError("cannot open", path);
    const OwnedFile file(descriptor);

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        ThrowFileError("cannot read", path);
    // The file opened must be the one looked at, not anything put in its place since.
    if (status.st_dev != checked.st_dev || status.st_ino != checked.st_ino ||
        !S_ISREG(status.st_mode)) {
        throw FileError("cannot read", path, "Replaced while it was being opened");
    }

    // Reading stops at the size the file had when it was opened, which spares asking again only
    // to learn that it ends there; a file that shrinks meanwhile ends where its data ends. Some
    // file systems give no size (0) for files that have data: those are read to their end.
    const std::size_t wanted = status.st_size > 0
                                   ? std::min(capacity, static_cast<std::size_t>(status.st_size))
                                   : capacity;
    std::size_t length = 0;
    while (length < wanted) {
        const ssize_t count = ::read(file.Get(), buffer + length, wanted - length);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("cannot read", path);
        }
        length += static_cast<std::size_t>(count);
    }
    return length;
}

}  // namespace varnok
