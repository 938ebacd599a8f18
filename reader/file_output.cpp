#include "reader/file_output.h"

#include <utility>

#include "reader/errors.h"
#include "reader/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
        ThrowLastWindowsError(kCreate, path);
    }
    if (::GetFileType(target.Get()) != FILE_TYPE_DISK)
        throw FileError(kCreate, path, "Not a regular file");
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(target.Get(), &information))
        ThrowLastWindowsError(kCreate, path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw FileError(kCreate, path, "Is a symbolic link");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError(kCreate, path, "Is a directory");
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
            ThrowLastWindowsError(kCreate, path);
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
        ThrowWindowsError(kWrite, path, error);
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
        ThrowWindowsError(kWrite, path, error);
    }
}

// The wide API takes whole paths only; the folder is not held open.
OutputFolder::OutputFolder(std::string folder) : folder_(std::move(folder)) {}

OutputFolder::~OutputFolder() = default;

void OutputFolder::Write(const std::string& path, std::string_view bytes) const {
    WriteFileReplacing(path, bytes);
}

#else

namespace {

// The name of `path` in its folder; "." for a path that ends in a separator, which names the
// folder itself.
std::string NameIn(const std::string& path) {
    const std::size_t nameAt = NameStart(path);
    return nameAt == path.size() ? std::string(".") : path.substr(nameAt);
}

// A file this call created in `folder` for the new content of `target`, removed again unless it
// was put in place. Every error names `target`.
class NewFile {
  public:
    NewFile(int folder, const std::string& target)
        : folder_(folder), target_(target), targetName_(NameIn(target)) {}
    ~NewFile() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!name_.empty() && !placed_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /// The regular file at the target that may be replaced, or nothing when no entry has its
    /// name. Throws for anything else standing there.
    std::optional<struct stat> ReplaceableFile() const {
        struct stat status {};
        if (::fstatat(folder_, targetName_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return std::nullopt;
            ThrowFileError(kCreate, target_);
        }
        if (S_ISLNK(status.st_mode))
            throw FileError(kCreate, target_, "Is a symbolic link");
        if (S_ISDIR(status.st_mode))
            ThrowFileError(kCreate, target_, EISDIR);
        if (!S_ISREG(status.st_mode))
            throw FileError(kCreate, target_, "Not a regular file");
        // Root may write any file, but a file without a write bit is meant to stay as it is.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            ThrowFileError(kCreate, target_, EACCES);
        if (::faccessat(folder_, targetName_.c_str(), W_OK, AT_EACCESS) != 0)
            ThrowFileError(kCreate, target_);
        return status;
    }

    /// Creates a file without a name in the folder, so that no name ever shows a part of it;
    /// false where the file system has no such files.
    bool TryCreateUnnamed() {
        descriptor_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ >= 0)
            return true;
        if (errno == EOPNOTSUPP || errno == EISDIR)  // EISDIR: a kernel that predates them
            return false;
        ThrowFileError(kCreate, target_);
    }

    /// Creates a file of a new hidden name in the folder, to be renamed over the target.
    void CreateHidden() {
        // Twelve random letters next to never meet a leftover file; a few more tries cost nothing.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name = HiddenName();
            descriptor_ = ::openat(folder_, name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor_ >= 0) {
                name_ = name;
                return;
            }
            if (errno != EEXIST)
                ThrowFileError(kCreate, target_);
        }
        ThrowFileError(kCreate, target_, EEXIST);
    }

    /// Gives the file without a name the target's name; false when something has that name.
    bool TryNameAsTarget() {
        if (TryLink(targetName_))
            return true;
        if (errno != EEXIST)
            ThrowFileError(kCreate, target_);
        return false;
    }

    /// Gives the file without a name a new hidden name, to be renamed over the target.
    void NameHidden() {
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (TryLink(HiddenName()))
                return;
            if (errno != EEXIST)
                ThrowFileError(kCreate, target_);
        }
        ThrowFileError(kCreate, target_, EEXIST);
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
            ThrowFileError(kWrite, target_, EFBIG);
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

    /// Closes the file, which has its name by now, and renames it over the target unless that
    /// is its name already.
    void PutInPlace() {
        const int descriptor = std::exchange(descriptor_, -1);
        // A file system may only report a failed write when the file is closed.
        if (::close(descriptor) != 0)
            ThrowFileError(kWrite, target_);
        if (name_ != targetName_ &&
            ::renameat(folder_, name_.c_str(), folder_, targetName_.c_str()) != 0) {
            ThrowFileError(kWrite, target_);
        }
        placed_ = true;
    }

  private:
    static std::string HiddenName() {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937_64 random{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        std::string name = ".varnok-";
        for (int i = 0; i < 12; ++i)
            name += kLetters[letter(random)];
        return name + ".tmp";
    }

    // Links the file without a name as `name`, which fails when anything has that name; errno
    // tells why it failed.
    bool TryLink(const std::string& name) {
        // Linking the descriptor itself spares walking a path through /proc, the way that works
        // everywhere. Linux allows it since 6.10 to whoever made the file, before only with
        // CAP_DAC_READ_SEARCH; once refused (ENOENT), the /proc way is taken from then on.
        static std::atomic<bool> descriptorLinks{true};
        bool linked =
            descriptorLinks && ::linkat(descriptor_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0;
        if (!linked && (!descriptorLinks || errno == ENOENT)) {
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
            linked =
                ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (linked)
                descriptorLinks = false;
        }
        if (linked)
            name_ = name;
        return linked;
    }

    const int folder_;
    const std::string& target_;
    const std::string targetName_;
    std::string name_;  // the name this call gave the file, removed unless placed: none yet
    int descriptor_ = -1;
    bool placed_ = false;
};

}  // namespace

OutputFolder::OutputFolder(std::string folder)
    : folder_(std::move(folder)),
      // Only to name files relative to: O_PATH needs no permission to read the folder.
      descriptor_(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (descriptor_ < 0)
        openError_ = errno;
}

OutputFolder::~OutputFolder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void OutputFolder::Write(const std::string& path, std::string_view bytes) const {
    if (descriptor_ < 0)
        ThrowFileError(kCreate, path, openError_);
    NewFile file(descriptor_, path);
    // A file system without unnamed files (vfat) is asked once per folder, not for every file.
    makesUnnamedFiles_ = makesUnnamedFiles_ && file.TryCreateUnnamed();
    if (makesUnnamedFiles_) {
        file.Write(bytes);
        // Most exports are new: the complete file takes the name at once, which fails when
        // anything has it. Looking at the name first made exports on two threads a quarter
        // slower, each thread's look waiting for the other's hold on the folder.
        if (!file.TryNameAsTarget()) {
            if (const std::optional<struct stat> replaced = file.ReplaceableFile())
                file.KeepPermissionsOf(*replaced);
            file.NameHidden();
        }
    } else {
        const std::optional<struct stat> replaced = file.ReplaceableFile();
        file.CreateHidden();
        if (replaced)
            file.KeepPermissionsOf(*replaced);
        file.Write(bytes);
    }
    file.PutInPlace();
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    OutputFolder(FolderOf(path)).Write(path, bytes);
}

#endif

}  // namespace varnok
