#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "platform/posix_system.h"
#include "platform/temporary_files.h"

namespace varnok {

namespace {

// What stands at the name and making the new file "cannot create"; writing, closing and renaming
// it "cannot write"; keeping what a replaced file had "cannot replace".
const std::string kCreate = "cannot create";
const std::string kWrite = "cannot write";
const std::string kReplace = "cannot replace";
const std::string kCreateFolder = "cannot create folder";
const std::string kNameRefused = "The file system does not allow this name";

// The name of `path` in its folder; "." for a path that ends in a separator, which names the
// folder itself.
std::string NameIn(const std::string& path) {
    const std::size_t nameAt = NameStart(path);
    return nameAt == path.size() ? std::string(".") : path.substr(nameAt);
}

std::string SystemText(int code) {
    return std::generic_category().message(code);
}

// The extended attributes of the file open as `descriptor`, or of the file `path` names when
// that is not empty (a descriptor opened only as a place, O_PATH, reads none of its own).
// Throws the system's errno as a std::system_error.
std::vector<std::pair<std::string, std::string>> ExtendedAttributes(int descriptor,
                                                                    const std::string& path) {
    const auto list = [&](char* names, std::size_t size) {
        return path.empty() ? ::flistxattr(descriptor, names, size)
                            : ::listxattr(path.c_str(), names, size);
    };
    const auto get = [&](const char* name, void* value, std::size_t size) {
        return path.empty() ? ::fgetxattr(descriptor, name, value, size)
                            : ::getxattr(path.c_str(), name, value, size);
    };
    const auto fail = [] { throw std::system_error(errno, std::generic_category()); };
    // Asked into room first, as most files have no attribute or a few short ones: then no
    // second call is needed for the size. When the room is short, or the list grew meanwhile,
    // the size is asked for and the list asked again.
    const auto read = [&fail](std::string& into, const auto& ask) {
        into.resize(256);
        for (;;) {
            const ssize_t got = ask(into.data(), into.size());
            if (got >= 0) {
                into.resize(static_cast<std::size_t>(got));
                return;
            }
            if (errno != ERANGE)
                fail();
            const ssize_t size = ask(nullptr, 0);
            if (size < 0)
                fail();
            into.resize(static_cast<std::size_t>(size) + 1);
        }
    };
    std::string names;
    read(names, list);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        std::string value;
        read(value, [&](void* into, std::size_t size) { return get(name.c_str(), into, size); });
        attributes.emplace_back(name, std::move(value));
    }
    return attributes;
}

// The hidden names of the files written beside their targets: ".varnok-", the writing process's
// id, "-", twelve random letters and ".tmp"; the process's id tells whether the file is in use.
constexpr std::string_view kHiddenStart = ".varnok-";
constexpr std::string_view kHiddenEnd = ".tmp";
constexpr int kHiddenLetters = 12;

// This process's id, for the hidden names: asked of the system once, and again in a child after
// a fork, so that a child's files carry its own id.
pid_t OwnProcessId() {
    static std::atomic<pid_t> known = 0;
    static const bool forgottenOnFork = [] {
        return ::pthread_atfork(nullptr, nullptr, [] { known = 0; }) == 0;
    }();
    pid_t id = known.load(std::memory_order_relaxed);
    if (id == 0 || !forgottenOnFork) {
        id = ::getpid();
        known.store(id, std::memory_order_relaxed);
    }
    return id;
}

// The id of the process that wrote the hidden file `name`; nothing for any other name.
std::optional<pid_t> HiddenFileWriter(std::string_view name) {
    if (!name.starts_with(kHiddenStart) || !name.ends_with(kHiddenEnd))
        return std::nullopt;
    name.remove_prefix(kHiddenStart.size());
    name.remove_suffix(kHiddenEnd.size());
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), writer);
    const std::string_view letters(end, static_cast<std::size_t>(name.data() + name.size() - end));
    if (error != std::errc() || writer <= 0 || !letters.starts_with('-') ||
        letters.size() != 1 + kHiddenLetters ||
        letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", 1) !=
            std::string_view::npos) {
        return std::nullopt;
    }
    return writer;
}

// Removes from the folder `folder` the hidden files that earlier writes left behind when they
// were ended before they could (killed, or the machine stopped; on a file system without unnamed
// files every write has one): only files of the hidden names above whose process is gone and
// that no process holds locked, as each write holds its own. Nothing else is touched, and a
// folder that cannot be listed is left as it is.
void RemoveLeftovers(int folder) {
    OwnedFile listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* const entries = listing.IsOpen() ? ::fdopendir(listing.Get()) : nullptr;
    if (!entries)
        return;
    listing.Release();  // closed with the listing
    while (const dirent* entry = ::readdir(entries)) {
        const std::optional<pid_t> writer = HiddenFileWriter(entry->d_name);
        // A process of that id that this one may not signal is running too.
        if (!writer || ::kill(*writer, 0) == 0 || errno != ESRCH)
            continue;
        const OwnedFile file(::openat(folder, entry->d_name,
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // Held by a process this one cannot see (one in another container).
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

// What a link of an unnamed file to a name came to.
enum class Linked { Yes, NameTaken, Refused };

// Once linking an unnamed file by its descriptor is refused (before Linux 6.10, without
// CAP_DAC_READ_SEARCH), the /proc way is taken from then on; once that is refused too (no /proc),
// files are written under a hidden name from the start.
std::atomic<bool> descriptorLinks{true};
std::atomic<bool> unnamedFilesLink{true};

// A file this call created in `folder` for the new content of `target`, removed again unless it
// was put in place. Every error names `target`.
class NewFile {
  public:
    NewFile(int folder, const std::string& target, const WriteOptions& options, WriteRoute route)
        : folder_(folder),
          target_(target),
          targetName_(NameIn(target)),
          options_(options),
          route_(route) {}
    ~NewFile() {
        file_.Close();
        if (!name_.empty() && !placed_) {
            TemporaryFiles& temporary = TemporaryFiles::Instance();
            temporary.Enter();
            ::unlinkat(folder_, name_.c_str(), 0);
            temporary.Forget(temporaryId_);
            temporary.Leave();
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /// The regular file at the target that may be replaced, or nothing when no entry has its
    /// name. Throws for anything else standing there, for a file the options keep, and for a
    /// file the run wrote before.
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
            throw FileError(kCreate, target_, kNotRegularFile);
        if (options_.written) {
            if (std::optional<std::string> earlier = options_.written->Find(IdentityOf(status)))
                throw WrittenEarlierThisRun(target_, std::move(*earlier));
            const std::optional<WrittenFiles::File> alike =
                options_.written->FindSpelledAlike(target_);
            if (alike && static_cast<std::size_t>(status.st_size) == alike->size &&
                ContentHashOf(status) == alike->contentHash) {
                throw WrittenEarlierThisRun(target_, alike->path);
            }
        }
        if (options_.existing == Existing::Keep)
            throw TargetExists(target_);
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
        file_ = OwnedFile(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file_.IsOpen())
            return true;
        if (errno == EOPNOTSUPP || errno == EISDIR)  // EISDIR: a kernel that predates them
            return false;
        ThrowFileError(kCreate, target_);
    }

    /// Creates a file of a new hidden name in the folder, to be renamed to the target.
    void CreateHidden() {
        // Twelve random letters next to never meet a leftover file; a few more tries cost nothing.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name = HiddenName();
            const bool created = WhileStanding(name, [&] {
                file_ =
                    OwnedFile(::openat(folder_, name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                return file_.IsOpen();
            });
            if (created)
                return;
            if (errno != EEXIST)
                ThrowFileError(kCreate, target_);
        }
        ThrowFileError(kCreate, target_, EEXIST);
    }

    /// Gives the file without a name the target's name, unless anything has it.
    Linked TryNameAsTarget() { return TryLink(targetName_); }

    /// Gives the file without a name a new hidden name, to be renamed over the target; Refused,
    /// with errno set, when the file cannot be linked.
    Linked NameHidden() {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name = HiddenName();
            Linked linked = Linked::Refused;
            WhileStanding(name, [&] { return (linked = TryLink(name)) == Linked::Yes; });
            if (linked != Linked::NameTaken)
                return linked;
        }
        ThrowFileError(kCreate, target_, EEXIST);
    }

    /// Takes what the run's record of written files will know of the file once it is in place.
    void Record(std::string_view bytes) {
        if (!options_.written)
            return;
        identity_ = IdentityOf(Status());
        content_ = bytes;
    }

    /// Gives the new file the owner, group, extended attributes and permission bits of the file it
    /// replaces, or refuses the replacement when that is not allowed.
    void KeepWhatItHad(const struct stat& replaced) {
        struct stat& mine = Status();
        if (mine.st_uid != replaced.st_uid || mine.st_gid != replaced.st_gid) {
            const uid_t owner = mine.st_uid != replaced.st_uid ? replaced.st_uid : uid_t(-1);
            const gid_t group = mine.st_gid != replaced.st_gid ? replaced.st_gid : gid_t(-1);
            if (::fchown(file_.Get(), owner, group) != 0)
                throw FileError(kReplace, target_,
                                "its owner and group cannot be kept: " + SystemText(errno));
            mine.st_uid = replaced.st_uid;
            mine.st_gid = replaced.st_gid;
        }
        constexpr mode_t kPermissions = S_IRWXU | S_IRWXG | S_IRWXO;
        // After the attributes: an access control list sets the group bits, which must end up as
        // the old file's. A file that kept its bits through all this (a new export in place of
        // an earlier one, made with the same umask) needs no call to set them.
        if (KeepExtendedAttributes(replaced) ||
            (mine.st_mode & kPermissions) != (replaced.st_mode & kPermissions)) {
            if (::fchmod(file_.Get(), replaced.st_mode & kPermissions) != 0)
                ThrowFileError(kCreate, target_);
            mine.st_mode = (mine.st_mode & ~kPermissions) | (replaced.st_mode & kPermissions);
        }
    }

    void Write(std::string_view bytes) { WriteAll(file_.Get(), bytes, kWrite, target_); }

    /// Closes the file, which has a hidden name by now, and renames it to the target: over
    /// `replaced`, the file found there before, or else only when nothing has the name.
    void PutInPlace(std::optional<struct stat> replaced) {
        Close();  // before the rename, since a file system may report a failed write only here
        if (options_.beforeRename)
            options_.beforeRename();
        TemporaryFiles& temporary = TemporaryFiles::Instance();
        temporary.Enter();
        int renamed = -1;
        if (!replaced) {
            renamed =
                ::renameat2(folder_, name_.c_str(), folder_, targetName_.c_str(), RENAME_NOREPLACE);
        }
        // A file system that cannot refuse to replace (EINVAL) has been looked at already.
        if (replaced || (renamed != 0 && errno == EINVAL))
            renamed = ::renameat(folder_, name_.c_str(), folder_, targetName_.c_str());
        const int error = errno;
        if (renamed == 0)
            temporary.Forget(temporaryId_);
        temporary.Leave();
        if (renamed == 0) {
            Placed();
            return;
        }
        struct stat standing {};
        // exFAT through FUSE answers "No such file or directory" for a name it does not allow
        // (":", "?", "\"" and others), though the folder and the file to rename are there.
        if (error == ENOENT &&
            ::fstatat(folder_, name_.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
            throw FileError(kWrite, target_, kNameRefused);
        if (error != EEXIST)
            ThrowFileError(kWrite, target_, error);
        // Something took the name since it was looked at: look again.
        replaced = ReplaceableFile();
        if (replaced) {
            // Owner, attributes and permissions are set through any descriptor of the file.
            file_ = OwnedFile(::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            status_.reset();
            if (!file_.IsOpen())
                ThrowFileError(kWrite, target_);
            KeepWhatItHad(*replaced);
        }
        PutInPlace(replaced);
    }

    /// Keeps the file without a name under the target's name, which it has now.
    void KeepName() {
        Close();
        Placed();
    }

  private:
    void Placed() {
        placed_ = true;
        if (options_.written)
            options_.written->Add(identity_, target_, content_);
    }

    // The hash of the content of the regular file `status` at the target; 0 when it cannot be
    // read (then it is not a file this process wrote).
    std::size_t ContentHashOf(const struct stat& status) const {
        OwnedFile file(::openat(folder_, targetName_.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || opened.st_ino != status.st_ino ||
            opened.st_dev != status.st_dev) {
            return 0;
        }
        std::string content(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t length = 0;
        while (length < content.size()) {
            const ssize_t count =
                ::read(file.Get(), content.data() + length, content.size() - length);
            if (count <= 0)
                return 0;
            length += static_cast<std::size_t>(count);
        }
        return WrittenFiles::ContentHash(content);
    }

    void Close() {
        if (!file_.Close())
            ThrowFileError(kWrite, target_);
    }

    // The new file's status, asked for once: the run's record and a replacement both need it.
    struct stat& Status() {
        if (!status_) {
            status_.emplace();
            if (::fstat(file_.Get(), &*status_) != 0) {
                status_.reset();
                ThrowFileError(kCreate, target_);
            }
        }
        return *status_;
    }

    static WrittenFiles::Identity IdentityOf(const struct stat& status) {
        return {static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
    }

    static std::string HiddenName() {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937_64 random{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        std::string name = std::string(kHiddenStart) + std::to_string(OwnProcessId()) + "-";
        for (int i = 0; i < kHiddenLetters; ++i)
            name += kLetters[letter(random)];
        return name.append(kHiddenEnd);
    }

    // Runs `make`, which makes a file of the hidden name `name` and says whether it did, so that
    // an interruption finds the file; errno stays as `make` left it.
    template <typename Make>
    bool WhileStanding(const std::string& name, Make make) {
        TemporaryFiles& temporary = TemporaryFiles::Instance();
        temporary.Enter();
        const int folder = folder_;
        const TemporaryFiles::Id id =
            temporary.Add([folder, name] { ::unlinkat(folder, name.c_str(), 0); });
        const bool made = make();
        const int error = errno;
        if (made) {
            // Tells RemoveLeftovers of another process that the file is in use; where the file
            // system has no locks, the process's id in the name tells it.
            ::flock(file_.Get(), LOCK_EX | LOCK_NB);
            name_ = name;
            temporaryId_ = id;
        } else {
            temporary.Forget(id);
        }
        temporary.Leave();
        errno = error;
        return made;
    }

    // Links the file without a name as `name`, which fails when anything has that name.
    Linked TryLink(const std::string& name) {
        bool linked = false;
        if (route_ == WriteRoute::Automatic && descriptorLinks) {
            linked = ::linkat(file_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0;
            if (!linked && errno == ENOENT)
                descriptorLinks = false;
            else if (!linked)
                return errno == EEXIST ? Linked::NameTaken : Linked::Refused;
        }
        if (!linked && route_ != WriteRoute::LinkRefused) {
            const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
            linked =
                ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!linked && errno == EEXIST)
                return Linked::NameTaken;
        } else if (!linked) {
            errno = ENOENT;
        }
        if (!linked) {
            if (errno == ENOENT && route_ == WriteRoute::Automatic)
                unnamedFilesLink = false;
            return Linked::Refused;
        }
        name_ = name;
        return Linked::Yes;
    }

    // Whether it set or removed any attribute of the new file.
    bool KeepExtendedAttributes(const struct stat& replaced) {
        const auto refuse = [this](const std::string& what, int code) {
            throw FileError(kReplace, target_, what + ": " + SystemText(code));
        };
        std::vector<std::pair<std::string, std::string>> old;
        try {
            old = ReadOldAttributes(replaced);
        } catch (const std::system_error& error) {
            if (error.code().value() != ENOTSUP)
                refuse("its extended attributes cannot be read", error.code().value());
        }
        std::vector<std::pair<std::string, std::string>> mine;
        try {
            mine = ExtendedAttributes(file_.Get(), {});
        } catch (const std::system_error& error) {
            if (error.code().value() != ENOTSUP)
                refuse("its extended attributes cannot be kept", error.code().value());
        }
        bool changed = false;
        for (const auto& [name, value] : old) {
            bool same = false;
            for (const auto& [myName, myValue] : mine)
                same = same || (myName == name && myValue == value);
            if (same)
                continue;
            if (::fsetxattr(file_.Get(), name.c_str(), value.data(), value.size(), 0) != 0)
                refuse("its extended attribute \"" + name + "\" cannot be kept", errno);
            changed = true;
        }
        // What the new file got from its folder alone (a default access control list) goes.
        for (const auto& [myName, myValue] : mine) {
            bool kept = false;
            for (const auto& [name, value] : old)
                kept = kept || name == myName;
            if (kept)
                continue;
            if (::fremovexattr(file_.Get(), myName.c_str()) != 0)
                refuse("the extended attribute \"" + myName + "\" cannot be left out", errno);
            changed = true;
        }
        return changed;
    }

    // The extended attributes of the file at the target, checked to be the file `replaced`.
    std::vector<std::pair<std::string, std::string>> ReadOldAttributes(
        const struct stat& replaced) const {
        // Opened for reading only where that is allowed; a file one may write but not read is
        // opened as a place and read through /proc.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        OwnedFile old(::openat(folder_, targetName_.c_str(), O_RDONLY | flags));
        const bool asPlace = old.Get() < 0 && errno == EACCES;
        if (asPlace)
            old = OwnedFile(::openat(folder_, targetName_.c_str(), O_PATH | flags));
        struct stat status {};
        if (old.Get() < 0 || ::fstat(old.Get(), &status) != 0)
            throw std::system_error(errno, std::generic_category());
        if (status.st_dev != replaced.st_dev || status.st_ino != replaced.st_ino)
            throw std::system_error(EAGAIN, std::generic_category());  // replaced meanwhile
        return ExtendedAttributes(
            old.Get(), asPlace ? "/proc/self/fd/" + std::to_string(old.Get()) : std::string());
    }

    const int folder_;
    const std::string& target_;
    const std::string targetName_;
    const WriteOptions& options_;
    const WriteRoute route_;
    std::string name_;  // the name this call gave the file, removed unless placed: none yet
    TemporaryFiles::Id temporaryId_ = 0;
    WrittenFiles::Identity identity_;  // for the run's record of written files
    std::string_view content_;
    OwnedFile file_;
    std::optional<struct stat> status_;  // of file_, once asked for
    bool placed_ = false;
};

}  // namespace

namespace {

void IgnoreSignal(int) {}

// Past the file size limit the kernel raises SIGXFSZ, which ends the process, beside failing the
// write with "File too large". Caught by a handler that does nothing, it only fails the write,
// and the limit need not be asked for before each write. A handler, unlike ignoring the signal,
// is not passed on to the programs this one starts; one that the process set is kept.
void CatchFileSizeSignal() {
    static const bool caught = [] {
        struct sigaction action {};
        if (::sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
            !(action.sa_flags & SA_SIGINFO)) {
            action.sa_handler = IgnoreSignal;
            ::sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(SIGXFSZ, &action, nullptr);
        }
        return true;
    }();
    (void)caught;
}

}  // namespace

void WriteAll(int descriptor, std::string_view bytes, const std::string& action,
              const std::string& path) {
    CatchFileSizeSignal();
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(action, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

OutputFolder::OutputFolder(std::string folder, WriteRoute route)
    : folder_(std::move(folder)),
      route_(route),
      // Only to name files relative to: O_PATH needs no permission to read the folder.
      opened_(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      makesUnnamedFiles_(route != WriteRoute::HiddenName) {
    if (!opened_.IsOpen())
        openError_ = errno;
}

OutputFolder::OutputFolder(const OutputFolder& root, std::string_view relative)
    : folder_(relative.empty() ? root.folder_ : JoinPath(root.folder_, relative)),
      route_(root.route_),
      makesUnnamedFiles_(root.makesUnnamedFiles_) {
    if (!root.opened_.IsOpen())
        ThrowFileError(kCreateFolder, root.folder_, root.openError_);
    OwnedFile current(::openat(root.opened_.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0)
        ThrowFileError(kCreateFolder, root.folder_);
    std::string reached = root.folder_;
    while (!relative.empty()) {
        const std::size_t end = std::min(relative.find('/'), relative.size());
        const std::string name(relative.substr(0, end));
        relative.remove_prefix(std::min(end + 1, relative.size()));
        if (name.empty() || name == ".")
            continue;
        reached = JoinPath(reached, name);
        if (name == "..")  // would climb out of the root
            throw FileError(kCreateFolder, reached, "Leads out of the output folder");
        const auto open = [&] {
            return OwnedFile(::openat(current.Get(), name.c_str(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        };
        // Most folders are there already, made by an earlier export: opened at once, and made
        // only when missing.
        OwnedFile next = open();
        if (next.Get() < 0 && errno == ENOENT) {
            if (::mkdirat(current.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
                ThrowFileError(kCreateFolder, reached);
            next = open();
        }
        if (next.Get() < 0) {
            struct stat status {};
            if (errno == ENOTDIR &&
                ::fstatat(current.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode)) {
                throw FileError(kCreateFolder, reached, "Is a symbolic link");
            }
            ThrowFileError(kCreateFolder, reached);
        }
        current = std::move(next);
    }
    opened_ = std::move(current);
}

OutputFolder::~OutputFolder() = default;

void OutputFolder::RemoveLeftoversOnce() const {
    if (!leftoversRemoved_.exchange(true))
        RemoveLeftovers(opened_.Get());
}

bool OutputFolder::TryWriteUnnamed(const std::string& path, std::string_view bytes,
                                   const WriteOptions& options) const {
    NewFile file(opened_.Get(), path, options, route_);
    // Most exports are new: the complete file takes the name at once, which fails when anything
    // has it. Looking at the name first made exports on two threads a quarter slower, each
    // thread's look waiting for the other's hold on the folder. But in a folder whose last target
    // was taken (an export made again) the next one most likely is too: looked at first, a file
    // to keep is refused before anything is made, and a file to replace spares the link that
    // would fail.
    std::optional<struct stat> replaced;
    if (lastTargetTaken_) {
        replaced = file.ReplaceableFile();  // what it refuses keeps the next write looking first
        lastTargetTaken_ = replaced.has_value();
    }
    // A file system without unnamed files (vfat) is asked once per folder, not for every file.
    makesUnnamedFiles_ = file.TryCreateUnnamed();
    if (!makesUnnamedFiles_)
        return false;
    // No way to link the file (no /proc): it is written again under a hidden name.
    const auto linkRefused = [&path] {
        if (errno != ENOENT)
            ThrowFileError(kCreate, path);
        return false;
    };
    file.Write(bytes);
    file.Record(bytes);
    if (!replaced) {
        switch (file.TryNameAsTarget()) {
            case Linked::Yes:
                file.KeepName();
                return true;
            case Linked::NameTaken:
                // Not looked at, or taken since the look.
                lastTargetTaken_ = true;
                replaced = file.ReplaceableFile();
                break;
            case Linked::Refused:
                return linkRefused();
        }
    }
    if (replaced)
        file.KeepWhatItHad(*replaced);
    RemoveLeftoversOnce();
    if (file.NameHidden() == Linked::Refused)
        return linkRefused();
    file.PutInPlace(replaced);
    return true;
}

void OutputFolder::Write(const std::string& path, std::string_view bytes,
                         const WriteOptions& options) const {
    if (!opened_.IsOpen())
        ThrowFileError(kCreate, path, openError_);
    if (makesUnnamedFiles_ && (route_ != WriteRoute::Automatic || unnamedFilesLink) &&
        TryWriteUnnamed(path, bytes, options)) {
        return;
    }
    NewFile file(opened_.Get(), path, options, route_);
    const std::optional<struct stat> replaced = file.ReplaceableFile();
    RemoveLeftoversOnce();
    file.CreateHidden();
    file.Write(bytes);
    file.Record(bytes);
    if (replaced)
        file.KeepWhatItHad(*replaced);
    file.PutInPlace(replaced);
}

void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const WriteOptions& options) {
    OutputFolder(FolderOf(path)).Write(path, bytes, options);
}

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

}  // namespace varnok
