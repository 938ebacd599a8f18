#include "reader/file_output.h"

#include "reader/errors.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "reader/native_path.h"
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

namespace {

// What stands at the name and making the new file "cannot create"; writing, closing and renaming
// it "cannot write".
const std::string kCreate = "cannot create";
const std::string kWrite = "cannot write";

}  // namespace

#ifdef _WIN32

namespace {

// Refuses a target that is anything but a plain file or nothing: a link or junction (written
// through, it would change a file elsewhere), a folder, a device such as NUL or COM1.
void CheckTarget(const std::wstring& native, const std::string& path) {
    const FileHandle target(::CreateFileW(
        native.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsOpen()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return;
        ThrowLastWindowsError("cannot create", path);
    }
    if (::GetFileType(target.Get()) != FILE_TYPE_DISK)
        throw FileError("cannot create", path, "Not a regular file");
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(target.Get(), &information))
        ThrowLastWindowsError("cannot create", path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw FileError("cannot create", path, "Is a symbolic link");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError("cannot create", path, "Is a directory");
}

// Creates a file of a new, short name in the folder of `native` (a long target name plus a
// suffix could pass the limit of 255 characters a name), one no other program has open.
FileHandle CreateTemporaryBeside(const std::wstring& native, std::wstring& temporary,
                                 const std::string& path) {
    const std::wstring folder = native.substr(0, native.find_last_of(L'\\') + 1);
    for (unsigned attempt = 0;; ++attempt) {
        temporary = folder + L".varnok-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(::GetTickCount64() + attempt) + L".tmp";
        FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsOpen())
            return file;
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            ThrowLastWindowsError("cannot create", path);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    const std::wstring native = NativePath(path);
    CheckTarget(native, path);
    // Written beside the target and then renamed over it, so that the target is either the old
    // file or the whole new one, never a part.
    std::wstring temporary;
    FileHandle file = CreateTemporaryBeside(native, temporary, path);
    std::string_view rest = bytes;
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS && !rest.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 24));
        DWORD count = 0;
        if (!::WriteFile(file.Get(), rest.data(), wanted, &count, nullptr))
            error = ::GetLastError();
        else if (count == 0)
            error = ERROR_WRITE_FAULT;
        rest.remove_prefix(count);
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.Get()))
        error = ::GetLastError();
    if (!file.Close() && error == ERROR_SUCCESS)
        error = ::GetLastError();
    if (error != ERROR_SUCCESS) {
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(error);
        ThrowLastWindowsError("cannot write", path);
    }
    bool moved = false;
    for (int attempt = 0; !moved; ++attempt) {
        moved = ::MoveFileExW(temporary.c_str(), native.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved && !ShouldRetryHeldFile(attempt, true))
            break;
    }
    if (!moved) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(error);
        ThrowLastWindowsError("cannot write", path);
    }
}

#else

namespace {

[[noreturn]] void Fail(const std::string& action, const std::string& path, int code) {
    errno = code;
    ThrowFileError(action, path);
}

// The regular file at `path` that may be replaced, or nothing when no entry has that name.
// Throws for anything else standing there.
std::optional<struct stat> ReplaceableFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        ThrowFileError(kCreate, path);
    }
    if (S_ISLNK(status.st_mode))
        throw FileError(kCreate, path, "Is a symbolic link");
    if (S_ISDIR(status.st_mode))
        Fail(kCreate, path, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw FileError(kCreate, path, "Not a regular file");
    // Root may write any file, but a file without a write bit is meant to stay as it is.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        Fail(kCreate, path, EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowFileError(kCreate, path);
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

    /// Creates a file without a name in the target's folder, which PutInPlace names once it is
    /// complete, so that the name never shows a part of it; false where the file system has no
    /// such files.
    bool TryCreateUnnamed() {
        const std::size_t separator = target_.rfind('/');
        const std::string folder = separator == std::string::npos ? std::string(".")
                                   : separator == 0               ? std::string("/")
                                                                  : target_.substr(0, separator);
        descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0)
            return true;
        if (errno == EOPNOTSUPP || errno == EISDIR)  // EISDIR: a kernel that predates them
            return false;
        ThrowFileError(kCreate, target_);
    }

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
            ThrowFileError(kCreate, target_);
        return false;
    }

    void CreateBesideTarget() {
        // Twelve random letters next to never meet a leftover file; a few more tries cost nothing.
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (TryCreate(NameBeside(target_)))
                return;
        }
        Fail(kCreate, target_, EEXIST);
    }

    void KeepPermissionsOf(const struct stat& replaced) {
        if (::fchmod(descriptor_, replaced.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0)
            ThrowFileError(kCreate, target_);
    }

    void Write(std::string_view bytes) {
        // Past the limit the kernel raises SIGXFSZ, which ends the process unless every program
        // that writes ignores it; fail the way the write would fail then.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            bytes.size() > limit.rlim_cur) {
            Fail(kWrite, target_, EFBIG);
        }
        while (!bytes.empty()) {
            const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                ThrowFileError(kWrite, target_);
            }
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
    }

    void PutInPlace() {
        if (path_.empty()) {
            // The unnamed file takes the name, which fails when anything has taken it meanwhile.
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) !=
                0) {
                ThrowFileError(kCreate, target_);
            }
            path_ = target_;
        }
        const int descriptor = descriptor_;
        descriptor_ = -1;
        // A file system may only report a failed write when the file is closed.
        if (::close(descriptor) != 0)
            ThrowFileError(kWrite, target_);
        if (path_ != target_ && ::rename(path_.c_str(), target_.c_str()) != 0)
            ThrowFileError(kWrite, target_);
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
    const std::optional<struct stat> replaced = ReplaceableFile(path);
    // A new name is given to a file without one once it is complete: no temporary name shows,
    // and no rename is paid for, which would cost new exports more than anything else they do.
    if (replaced || !file.TryCreateUnnamed()) {
        file.CreateBesideTarget();
        if (replaced)
            file.KeepPermissionsOf(*replaced);
    }
    file.Write(bytes);
    file.PutInPlace();
}

#endif

}  // namespace varnok
