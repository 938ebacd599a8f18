#include "reader/file_output.h"

#include "reader/errors.h"

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#endif

namespace varnok {

#ifdef _WIN32

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        ThrowFileError("cannot create", path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what stdio still holds, so a full disk may only show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        ThrowFileError("cannot write", path);
}

#else

namespace {

const std::string kAction = "cannot write";

[[noreturn]] void Fail(const std::string& path, int code) {
    errno = code;
    ThrowFileError(kAction, path);
}

// The regular file at `path` that may be replaced, or nothing when no entry has that name.
// Throws for anything else standing there.
std::optional<struct stat> ReplaceableFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowFileError(kAction, path);
    }
    if (S_ISLNK(status.st_mode))
        throw FileError(kAction, path, "Is a symbolic link");
    if (S_ISDIR(status.st_mode))
        Fail(path, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw FileError(kAction, path, "Not a regular file");
    // Root may write any file, but a file without a write bit is meant to stay as it is.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        Fail(path, EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowFileError(kAction, path);
    return status;
}

// A hidden name of its own in the folder of `path`.
std::string NameBeside(const std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    std::string name = path.substr(0, path.rfind('/') + 1) + ".varnok-";
    for (int i = 0; i < 12; ++i)
        name += kLetters[letter(random)];
    return name + ".tmp";
}

// A file this call created for the new content of `target`, removed again unless it was put in
// place. Every error names `target`.
class NewFile {
  public:
    explicit NewFile(const std::string& target) : target_(target) {}
    ~NewFile() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!path_.empty() && !placed_)
            ::unlink(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /// Creates the file `path`, which must not exist in any form, not even as a link; false when
    /// something of that name does.
    bool TryCreate(const std::string& path) {
        descriptor_ =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            path_ = path;
            return true;
        }
        if (errno != EEXIST)
            ThrowFileError(kAction, target_);
        return false;
    }

    void CreateBesideTarget() {
        // Twelve random letters next to never meet a leftover file; a few more tries cost nothing.
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (TryCreate(NameBeside(target_)))
                return;
        }
        Fail(target_, EEXIST);
    }

    void KeepPermissionsOf(const struct stat& replaced) {
        if (::fchmod(descriptor_, replaced.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0)
            ThrowFileError(kAction, target_);
    }

    void Write(std::string_view bytes) {
        // Past the limit the kernel raises SIGXFSZ, which ends the process unless every program
        // that writes ignores it; fail the way the write would fail then.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            bytes.size() > limit.rlim_cur) {
            Fail(target_, EFBIG);
        }
        while (!bytes.empty()) {
            const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                ThrowFileError(kAction, target_);
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
    }

    void PutInPlace() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        // A file system may only report a failed write when the file is closed.
        if (::close(descriptor) != 0)
            ThrowFileError(kAction, target_);
        if (path_ != target_ && ::rename(path_.c_str(), target_.c_str()) != 0)
            ThrowFileError(kAction, target_);
        placed_ = true;
    }

  private:
    const std::string& target_;
    std::string path_;
    int descriptor_ = -1;
    bool placed_ = false;
};

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    NewFile file(path);
    // A name nobody has taken is taken at once, with nothing there to keep or to follow; this
    // spares a rename, which would cost new exports more time than anything else they do.
    if (!file.TryCreate(path)) {
        const std::optional<struct stat> replaced = ReplaceableFile(path);
        file.CreateBesideTarget();
        if (replaced)
            file.KeepPermissionsOf(*replaced);
    }
    file.Write(bytes);
    file.PutInPlace();
}

#endif

}  // namespace varnok
