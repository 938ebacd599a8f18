#pragma once
// What the paths on varnok-cli's command line stand for.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "interop/outputs/text_export_files.h"

namespace varnok::cli {

using interop::Quoted;

/// A backup file to handle, or a note that stands in its place.
struct BackupFile {
    std::string path;  // absolute, as the argument or the search spells it
    /// Where the part beneath the folder argument begins in `path`; for a file argument, where
    /// its name begins. An export into another folder puts the file at that part.
    std::size_t beneathAt = 0;
    /// When not empty, this entry failed before anything was read, and this note says why.
    std::string refusal;
};

/// What the arguments on the command line may be.
enum class Arguments {
    FilesAndFolders,  // show and export
    FoldersOnly,      // find: a file argument is refused, "cannot search PATH: not a folder"
};

/// Told the number of backup files found so far, each time the search finds one more.
using FoundSoFar = std::function<void(std::size_t found)>;

/// Told each entry of the list the arguments make, in order, as soon as it is final.
using TakeBackupFile = std::function<void(BackupFile file)>;

/// Every backup file the arguments name, in order: a file argument as itself, a folder argument
/// as every backup file beneath it in search order. An argument that does not exist and a folder
/// that cannot be listed become refusals where they stand. Of files and folders, a file named
/// more than once, in whatever spelling or through a folder argument, is kept where it is first
/// named; folders only are listed as each search finds them, as often as they are named.
///
/// Each entry goes to `take` as soon as it is final, while the search goes on: the first file
/// found beneath a folder before the rest of it is read. What `take` throws leaves the search.
void ForEachBackupFile(const std::vector<std::string>& arguments, Arguments kinds,
                       const TakeBackupFile& take, const FoundSoFar& foundSoFar = {});

}  // namespace varnok::cli
