#pragma once
// The boundary between the program's paths and the platform's. Inside, a path is a UTF-8
// std::string; std::filesystem is given paths made here, and on Windows every call into the
// system gets the UTF-16 form made here, so that no name is read through an ANSI code page and
// paths longer than 260 characters reach the system intact.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

/// The std::filesystem path of the UTF-8 path `path`, read as UTF-8 on every platform.
std::filesystem::path PathFromUtf8(std::string_view path);

/// `path` as UTF-8.
std::string Utf8FromPath(const std::filesystem::path& path);

/// How MakeAbsolute treats the "." and ".." steps of a path: Kept as they are, for the system to
/// walk (on POSIX systems ".." after a link leads to the parent of the link's target, not of the
/// link), or Resolved by name, a separator at the end taken out too, for a path to show. On
/// Windows a relative path has them resolved either way, as the system itself does.
enum class DotSteps { Kept, Resolved };

/// `path` as an absolute path, in `absolute`; false, with the system's reason in `reason`, for an
/// empty path or when the current folder cannot be named. On POSIX systems a relative path is
/// joined to the current folder. On Windows either separator is taken. A path with the "\\?\" or
/// "\\.\" prefix is kept as it is, and so is one from a drive's root ("C:\a") or on a share
/// ("\\server\share\a") unless the steps are Resolved, which give a path of the "\\?\" form
/// without its prefix where the system reads it so unchanged; a path from the root ("\a") goes on
/// the current folder's drive or share, one on a drive without a separator ("D:a") beneath that
/// drive's current folder, and any other beneath the current folder. All but those kept get "\"
/// between their names, and every name is kept whole, also one that ends in dots or spaces,
/// which the system's own GetFullPathNameW would take off.
bool MakeAbsolute(const std::string& path, std::string& absolute, std::string& reason,
                  DotSteps steps = DotSteps::Kept);

/// What a path names, through links.
enum class PathKind {
    Folder,
    Other,        // a file, a device: anything but a folder
    Unreachable,  // nothing, or what the system will not let be looked at
};

/// What `path` names; for Unreachable, `reason` gets the system's reason.
PathKind KindOfPath(const std::string& path, std::string& reason);

/// A key under which the spellings of one path that the system takes for the same compare equal:
/// on Windows, whose names ignore letter case and take either separator, the path in upper case
/// with backslashes; elsewhere the path itself.
std::string PathComparisonKey(std::string_view path);

/// A key that is equal for two paths whenever some file system could take them for one file,
/// whatever rule of letter case it has: the ASCII letters in lower case, and every other character
/// (a UTF-8 sequence) as one placeholder. Paths that differ otherwise never share it.
std::string LetterCaseFolded(std::string_view path);

/// A hash of LetterCaseFolded(path), without making it.
std::size_t LetterCaseFoldedHash(std::string_view path);

/// Where the name that ends `path` begins in it: after the last separator ("/", on Windows also
/// "\" or a drive's ":"); 0 when it has none, the size of `path` when it ends in one.
std::size_t NameStart(std::string_view path);

/// The folder `path` is in: all before its last separator ("/", on Windows also "\"), the root
/// for a name in the root ("/", "C:\"), "." for a bare name.
std::string FolderOf(const std::string& path);

/// The characters that separate the folders of a path: "/", on Windows also "\". The first is
/// the one a joined path gets.
extern const std::string_view kPathSeparators;

/// `relative` (a path beneath a folder) beneath the folder `folder`: the two joined by one
/// separator ("/", on Windows "\"), none added when `folder` ends in one.
std::string JoinPath(std::string_view folder, std::string_view relative);

/// Creates the folder `path` and the missing folders above it; nothing when it exists. Throws
/// FileError "cannot create folder" naming `path` and the system's reason.
void CreateFolders(const std::string& path);

}  // namespace varnok
