#include "reader/file_input.h"

#include "reader/errors.h"

#ifdef _WIN32
#include <cstdio>
#include <memory>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace varnok {

#ifdef _WIN32

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        ThrowFileError("cannot open", path);
    const std::size_t length = std::fread(buffer, 1, capacity, file.get());
    if (std::ferror(file.get()))
        ThrowFileError("cannot read", path);
    return length;
}

#else

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { ::close(descriptor_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    // Non-blocking, so that a pipe's open does not wait for a writer; it is refused below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        ThrowFileError("cannot open", path);
    const FileDescriptor file(descriptor);

    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        ThrowFileError("cannot read", path);
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        ThrowFileError("cannot read", path);
    }
    if (!S_ISREG(status.st_mode))
        throw FileError("cannot read", path, "Not a regular file");

    std::size_t length = 0;
    while (length < capacity) {
        const ssize_t count = ::read(file.Get(), buffer + length, capacity - length);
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

#endif

}  // namespace varnok
