#pragma once
// The one way the program writes a file: exports and the viewer's remembered state alike.

#include <string>
#include <string_view>

namespace varnok {

/// Makes `bytes` the whole content of the regular file at `path`, new or replaced; when anything
/// fails, whatever stood at `path` stays as it was and no file of this call is left behind.
///
/// Who opens `path` finds the old file or the new one, never a part of it. The bytes are first
/// written in full to a file without a name in the same folder (Linux's O_TMPFILE), which then
/// takes the name when nothing has it, in a step that fails when anything has. When something
/// has the name and may be replaced, the new file is given a unique hidden name beside it (same
/// folder, ending in ".tmp") and renamed over `path` in one step; where the file system makes no
/// unnamed files, it is written under that hidden name from the start. A new file gets the
/// permissions a new file normally gets (0666 less the umask); a replaced file keeps its
/// permission bits, so an export the user made private stays private.
///
/// What stands at `path` is looked at, never opened, and refused when it is
/// - a symbolic link (to anything, or dangling): "Is a symbolic link"; the link and what it
///   points at stay as they are;
/// - a folder: "Is a directory"; a pipe, device or socket: "Not a regular file", without ever
///   waiting on it;
/// - a regular file the caller may not write, also by its permission bits alone, so that a
///   read-only file is kept even for root: "Permission denied".
/// A regular file with other hard links is replaced under this name only; its other names keep
/// the old content.
///
/// More bytes than the file size limit (RLIMIT_FSIZE) allows fail with "File too large", as
/// does any other write error (a full disk), and never raise SIGXFSZ. The data is not flushed to
/// the disk before the rename (no fsync), as with `cp`: writing thousands of exports must stay
/// as fast as copying them.
///
/// Throws FileError naming `path` and the reason, with the action "cannot create" for what
/// stands at `path` and for making the new file (`cannot create "/home/a/1.txt": Not a regular
/// file`), "cannot write" for writing and renaming it (`cannot write "/home/a/1.txt": File too
/// large`). On Windows the same holds but for the permission bits, and the new file is flushed
/// to the disk before it is renamed.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

/// A folder opened once for writing many files into it, each as WriteFileReplacing writes it.
/// On Linux the folder is held open, and each file is looked at, made and named relative to it:
/// the system need not walk the folder's path again for each file, and the files go into the
/// folder that was opened even when its path is renamed or a link takes its place meanwhile. On
/// Windows, whose wide API takes whole paths, it only keeps the folder's path.
class OutputFolder {
  public:
    /// Opens the folder `folder`. When it cannot be opened, every Write fails with the reason,
    /// naming the file it was to write.
    explicit OutputFolder(std::string folder);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    /// The folder as given.
    const std::string& Path() const { return folder_; }

    /// WriteFileReplacing(path, bytes) for a `path` in this folder, one whose FolderOf is Path().
    void Write(const std::string& path, std::string_view bytes) const;

  private:
    std::string folder_;
#ifndef _WIN32
    int descriptor_;
    int openError_ = 0;  // errno of opening the folder, when that failed
    mutable bool makesUnnamedFiles_ = true;
#endif
};

}  // namespace varnok
