// The scratch file on Linux and other POSIX systems: its writes and reads.

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/owned_file.h"
#include "platform/posix_system.h"
#include "platform/scratch_file.h"

namespace varnok {

void ScratchFile::File::Append(std::string_view bytes) {
    try {
        WriteAll(file_.Get(), bytes, "cannot write the temporary file in", folder_);
    } catch (const FileError&) {
        // What a failed write put in goes, so that the next piece starts where this one did.
        if (::ftruncate(file_.Get(), static_cast<off_t>(size_)) == 0)
            ::lseek(file_.Get(), static_cast<off_t>(size_), SEEK_SET);
        throw;
    }
    size_ += bytes.size();
}

void ScratchFile::File::ReadAt(std::uint64_t offset, char* into, std::size_t size) const {
    const std::string action = "cannot read the temporary file in";
    // pread may return fewer bytes than asked: with 10 wanted and 6 read, the next turn asks for 4
    // at offset + 6.
    while (size > 0) {
        const ssize_t count = ::pread(file_.Get(), into, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(action, folder_);
        }
        // End of file sets no errno, hence the explicit EIO; without the throw the loop would not
        // end.
        if (count == 0)  // shortened by someone else
            ThrowFileError(action, folder_, EIO);
        into += count;
        size -= static_cast<std::size_t>(count);
        offset += static_cast<std::uint64_t>(count);
    }
}

}  // namespace varnok
