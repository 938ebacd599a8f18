#pragma once
// The one way the program writes a file: exports and the viewer's remembered state alike.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/errors.h"

#include "platform/owned_file.h"

namespace varnok {

/// What a write does with a regular file that already has the target's name.
enum class Existing {
    /// Replaces it whole; the new file keeps its owner, group, permission bits and extended
    /// attributes (access control lists among them), and a replacement that cannot keep them is
    /// refused with the reason.
    Replace,
    /// Keeps it as it is: the write fails with TargetExists.
    Keep,
};

/// The target holds a regular file, and the write was told to keep it ("File exists").
class TargetExists : public FileError {
  public:
    explicit TargetExists(const std::string& path);
};

/// The target is a file that the same run of writes made under another name: on a file system
/// that does not tell letter case apart, "A.txt" and then "a.txt". Never replaced.
class WrittenEarlierThisRun : public FileError {
  public:
    WrittenEarlierThisRun(const std::string& path, std::string earlier);
    /// The name the earlier write gave the file.
    const std::string& Earlier() const noexcept { return earlier_; }

  private:
    std::string earlier_;
};

/// The files one run has written, so that a later write of the run that finds one of them at its
/// target, by whatever spelling, is refused with WrittenEarlierThisRun. A file is known by the
/// system's identity of it (device and inode; volume and file index on Windows), and where a file
/// system does not keep that steady across spellings (FUSE), by a name a file system that ignores
/// letter case takes for its own together with its content. Shared by the threads of a run.
class WrittenFiles {
  public:
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        bool operator==(const Identity&) const = default;
    };
    struct File {
        std::string path;
        std::size_t size = 0;
        std::size_t contentHash = 0;
    };

    /// The file `identity` now stands at `path` with `content`. Two writes of the run whose names
    /// could be one file must not run at once: the second would not find the first yet.
    void Add(Identity identity, const std::string& path, std::string_view content);
    /// The name under which the file `identity` was written, when this run wrote it.
    std::optional<std::string> Find(Identity identity) const;
    /// A file this run wrote under a name that LetterCaseFolded takes for `path`.
    std::optional<File> FindSpelledAlike(const std::string& path) const;
    static std::size_t ContentHash(std::string_view content);

  private:
    struct Hash {
        std::size_t operator()(const Identity& identity) const noexcept {
            return std::hash<std::uint64_t>()(identity.file * 31 + identity.device);
        }
    };
    struct Written {
        File file;
        Identity identity;
    };
    /// Takes the files added since the last look into the indexes. Most runs never look (no
    /// target of theirs is taken), and a file is only kept until then: adding one costs no
    /// hashing, and the indexes are built at the first look. Called with mutex_ held.
    void IndexTheNewFiles() const;

    mutable std::mutex mutex_;
    std::deque<Written> files_;        // in the order added; a deque, so no file moves as it grows
    mutable std::size_t indexed_ = 0;  // files_ before this are in the indexes
    mutable std::unordered_map<Identity, std::size_t, Hash> byIdentity_;    // index into files_
    mutable std::unordered_multimap<std::size_t, std::size_t> bySpelling_;  // LetterCaseFoldedHash
};

/// How a write treats what it finds at its target.
struct WriteOptions {
    Existing existing = Existing::Replace;
    /// When given, every file written is added to it, and a target found among its files is
    /// refused.
    WrittenFiles* written = nullptr;
    /// Called when the new file is complete and about to be renamed over its target: a seam for
    /// the tests that interrupt a write at the moment a temporary file stands beside the target.
    std::function<void()> beforeRename;
};

/// How a new file is made and given its name on Linux. Automatic takes the fastest way the
/// system allows, falling back to the next when one is refused: a file without a name (O_TMPFILE)
/// linked by its descriptor (Linux 6.10 and later, or with CAP_DAC_READ_SEARCH), else linked by
/// its /proc/self/fd path, else a file of a hidden name renamed to the target; a file system
/// without unnamed files (vfat, exFAT) takes the hidden name at once. The others start further
/// down that chain, so that tests run every way on any machine. Windows always takes the hidden
/// name.
enum class WriteRoute {
    Automatic,
    LinkedThroughProc,
    /// As on a system without /proc: the unnamed file cannot be linked, and the write falls back.
    LinkRefused,
    HiddenName,
};

/// Makes `bytes` the whole content of the regular file at `path`, new or replaced; when anything
/// fails, whatever stood at `path` stays as it was and no file of this call is left behind.
///
/// Who opens `path` finds the old file or the new one, never a part of it: the bytes are written
/// in full beside the target first (see WriteRoute), and the complete file takes the name when
/// nothing has it, in a step that fails when anything has. When a regular file has the name and
/// may be replaced, the new file is given a unique hidden name beside it (same folder, ".varnok-",
/// on Linux the process's id and "-", random letters, ".tmp") and renamed over `path` in one
/// step. On Linux the file is locked while it has that name, and before a folder's first file of
/// a hidden name is made, the files of such names whose process is gone and that no process
/// holds locked (left by a write that was killed) are removed from it. A new file gets the
/// permissions a new file normally gets (0666 less the umask).
///
/// What stands at `path` is looked at, never opened for writing, and refused when it is
/// - a symbolic link (to anything, or dangling): "Is a symbolic link"; the link and what it
///   points at stay as they are;
/// - a folder: "Is a directory"; a pipe, device or socket: "Not a regular file", without ever
///   waiting on it;
/// - a regular file the caller may not write, also by its permission bits alone, so that a
///   read-only file is kept even for root: "Permission denied";
/// - a regular file, when `options` say to keep it (TargetExists), or one `options.written`
///   holds (WrittenEarlierThisRun).
/// A regular file with other hard links is replaced under this name only; its other names keep
/// the old content.
///
/// A name the file system does not allow (exFAT takes no ":", "?" or "\"") fails with "The file
/// system does not allow this name". More bytes than the file size limit (RLIMIT_FSIZE) allows
/// fail with "File too large", as does any other write error (a full disk), and never raise
/// SIGXFSZ. The data is not flushed to the disk before the rename (no fsync), as with `cp`:
/// writing thousands of exports must stay as fast as copying them.
///
/// Throws FileError naming `path` and the reason, with the action "cannot create" for what
/// stands at `path` and for making the new file (`cannot create "/home/a/1.txt": Not a regular
/// file`), "cannot write" for writing and renaming it (`cannot write "/home/a/1.txt": File too
/// large`). On Windows the same holds but for the permission bits, owner and attributes, and for
/// a refused name, given in the system's words; the new file is flushed to the disk before it is
/// renamed.
void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const WriteOptions& options = {});

/// A folder opened once for writing many files into it, each as WriteFileReplacing writes it.
/// On Linux the folder is held open, and each file is looked at, made and named relative to it:
/// the system need not walk the folder's path again for each file, and the files go into the
/// folder that was opened even when its path is renamed or a link takes its place meanwhile. On
/// Windows, whose wide API takes whole paths, it only keeps the folder's path. Writes through one
/// OutputFolder come one at a time: it remembers what the last found in the folder.
class OutputFolder {
  public:
    /// Opens the folder `folder`, following a link there. When it cannot be opened, every Write
    /// fails with the reason, naming the file it was to write.
    explicit OutputFolder(std::string folder, WriteRoute route = WriteRoute::Automatic);
    /// Opens the folder `relative` beneath `root` (folders separated by "/", or on Windows also
    /// "\"), making each folder of it that is missing; on Linux each is made and opened relative
    /// to the one above it, never through a link, so the folder is beneath the one `root` opened
    /// whatever is renamed or replaced meanwhile. Throws FileError ("cannot create folder") naming
    /// the folder that cannot be made or opened.
    OutputFolder(const OutputFolder& root, std::string_view relative);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    /// The folder as given.
    const std::string& Path() const { return folder_; }

    /// WriteFileReplacing(path, bytes, options) for a `path` in this folder, one whose FolderOf
    /// is Path().
    void Write(const std::string& path, std::string_view bytes,
               const WriteOptions& options = {}) const;

  private:
    std::string folder_;
    WriteRoute route_;
    /// The folder held open, for files to be made relative to it whatever is renamed meanwhile;
    /// none on Windows, where files are made by path.
    OwnedFile opened_;
    int openError_ = 0;  // the system's error of opening the folder, when that failed
    /// Whether files without a name can be made in the folder (Linux), until one is refused.
    mutable bool makesUnnamedFiles_ = false;
    /// Whether the last write into the folder found its target taken (Linux): the next one
    /// looks at its target before it makes anything.
    mutable bool lastTargetTaken_ = false;
    /// Whether the hidden files that earlier writes left in the folder have been looked for
    /// (Linux): once, before the first file of a hidden name is made there.
    mutable std::atomic<bool> leftoversRemoved_ = false;
    void RemoveLeftoversOnce() const;
    /// Writes the file as one without a name at first (Linux); false, with nothing written, where
    /// the folder's file system has no such files or they cannot be linked.
    bool TryWriteUnnamed(const std::string& path, std::string_view bytes,
                         const WriteOptions& options) const;
};

/// Creates a file for the program's own scratch data, readable and writable by this process only,
/// that no other program opens and that the system removes when it is closed or the process
/// ends, however it ends: on Linux a file without a name where the file system has them (else
/// one whose name is removed as soon as it is made), in the folder $TMPDIR names, else /var/tmp
/// (which, unlike /tmp, is seldom kept in memory), else /tmp; on Windows in the user's temporary
/// folder. Never replaces anything. Sets `folder` to the folder it is in. Throws FileError
/// "cannot create a temporary file in" naming the folder and the system's reason. Made here, as
/// every file the program makes is: ScratchFile writes and reads it.
OwnedFile CreateScratchFile(std::string& folder);

}  // namespace varnok
