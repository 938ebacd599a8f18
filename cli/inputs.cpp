#include "cli/inputs.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "cli/translation.h"
#include "format/backup_reader.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"

namespace varnok::cli {

namespace {

namespace fs = std::filesystem;

// Hands each file the search finds, and each folder it cannot list, to `take` as the search meets
// it, and tells `foundSoFar` the entries before the search and the files it found.
class FolderEntries : public FoundFileReceiver, public UnlistableFolderReport {
  public:
    FolderEntries(const std::string& folder, std::size_t beneathAt, const TakeBackupFile& take,
                  const FoundSoFar& foundSoFar, std::size_t before)
        : folder_(folder),
          beneathAt_(beneathAt),
          take_(take),
          foundSoFar_(foundSoFar),
          before_(before) {}

    void OnFound(std::string path) override {
        take_({std::move(path), beneathAt_, {}});
        ++found_;
        if (foundSoFar_)
            foundSoFar_(before_ + found_);
    }
    void OnUnlistableFolder(const std::string& folder, const std::string& reason) override {
        take_({folder_, 0, Filled(Tr("cannot list folder %1: %2"), {Quoted(folder), reason})});
    }

  private:
    const std::string& folder_;
    std::size_t beneathAt_;
    const TakeBackupFile& take_;
    const FoundSoFar& foundSoFar_;
    std::size_t before_;
    std::size_t found_ = 0;
};

// Tells the files the arguments name twice: one file is one name in one folder, whatever links
// or "." and ".." lead to that folder. Two names of one file (a link to it, a second hard link)
// count as two files, as each has an export of its own beside it.
class SeenFiles {
  public:
    // False when `path` names a file seen before.
    bool Insert(const std::string& path) {
        const std::size_t nameAt = NameStart(path);
        if (path.compare(0, nameAt, lastFolder_) != 0 || nameAt != lastFolder_.size()) {
            lastFolder_.assign(path, 0, nameAt);
            std::error_code error;
            const fs::path canonical = fs::canonical(PathFromUtf8(lastFolder_), error);
            // A folder that cannot be resolved is taken as it is spelled.
            lastCanonical_ = error ? lastFolder_ : Utf8FromPath(canonical / "");
        }
        return seen_.insert(PathComparisonKey(lastCanonical_ + path.substr(nameAt))).second;
    }

  private:
    std::unordered_set<std::string> seen_;
    std::string lastFolder_;
    std::string lastCanonical_;
};

}  // namespace

void ForEachBackupFile(const std::vector<std::string>& arguments, Arguments kinds,
                       const TakeBackupFile& take, const FoundSoFar& foundSoFar) {
    const char* cannot =
        kinds == Arguments::FoldersOnly ? Tr("cannot search %1: %2") : Tr("cannot open %1: %2");
    // Of files and folders, every file named before is dropped; a single folder argument needs
    // no check, as the search lists no path twice.
    std::optional<SeenFiles> seen;
    if (kinds == Arguments::FilesAndFolders && arguments.size() > 1)
        seen.emplace();
    std::size_t entries = 0;  // taken or dropped
    const TakeBackupFile takeFirst = [&take, &seen, &entries](BackupFile file) {
        ++entries;
        if (!seen || !file.refusal.empty() || seen->Insert(file.path))
            take(std::move(file));
    };
    for (const std::string& argument : arguments) {
        std::string path;
        std::string reason;
        if (!MakeAbsolute(argument, path, reason)) {
            takeFirst({argument, 0, Filled(cannot, {Quoted(argument), reason})});
            continue;
        }
        switch (KindOfPath(path, reason)) {
            case PathKind::Folder: {
                FolderEntries found(path, FoundPathsBeneathAt(path), takeFirst, foundSoFar,
                                    entries);
                FindBackupFiles(path, kBackupFileSuffix, found, nullptr, &found);
                break;
            }
            case PathKind::Unreachable:
                takeFirst({path, 0, Filled(cannot, {Quoted(path), reason})});
                break;
            case PathKind::Other: {
                if (kinds == Arguments::FoldersOnly) {
                    takeFirst({path, 0, Filled(cannot, {Quoted(path), Tr("not a folder")})});
                    break;
                }
                const std::size_t nameAt = NameStart(path);
                takeFirst({std::move(path), nameAt, {}});
                break;
            }
        }
    }
}

}  // namespace varnok::cli
