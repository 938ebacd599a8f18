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

// Keeps each refusal with the number of files found before it, so that it stands among them
// where the search met the folder.
class RefusalsAmongFound : public UnlistableFolderReport {
  public:
    explicit RefusalsAmongFound(const std::vector<std::string>& found) : found_(found) {}
    void OnUnlistableFolder(const std::string& folder, const std::string& reason) override {
        refusals.emplace_back(found_.size(),
                              Filled(Tr("cannot list folder %1: %2"), {Quoted(folder), reason}));
    }
    std::vector<std::pair<std::size_t, std::string>> refusals;

  private:
    const std::vector<std::string>& found_;
};

// Tells `foundSoFar` the files found before the search and by it, each time there is one more.
class FoundCounter : public SearchProgress {
  public:
    FoundCounter(const FoundSoFar& foundSoFar, std::size_t before,
                 const std::vector<std::string>& found)
        : foundSoFar_(foundSoFar), before_(before), found_(found) {}
    bool OnEntry() override {
        TellWhenFound();
        return true;
    }
    // Once for each file found: at the entry after it, or when the search is over.
    void TellWhenFound() {
        if (found_.size() != told_) {
            told_ = found_.size();
            foundSoFar_(before_ + told_);
        }
    }

  private:
    const FoundSoFar& foundSoFar_;
    std::size_t before_;
    const std::vector<std::string>& found_;
    std::size_t told_ = 0;
};

void AppendFolder(const std::string& folder, std::vector<BackupFile>& files,
                  const FoundSoFar& foundSoFar) {
    std::vector<std::string> found;
    RefusalsAmongFound report(found);
    // Only a run that shows its progress pays for a call on every entry.
    std::optional<FoundCounter> counter;
    if (foundSoFar)
        counter.emplace(foundSoFar, files.size(), found);
    const std::size_t beneathAt =
        FindBackupFiles(folder, kBackupFileSuffix, found, counter ? &*counter : nullptr, &report);
    if (counter)
        counter->TellWhenFound();
    auto refusal = report.refusals.begin();
    for (std::size_t i = 0; i <= found.size(); ++i) {
        for (; refusal != report.refusals.end() && refusal->first == i; ++refusal)
            files.push_back({folder, 0, std::move(refusal->second)});
        if (i < found.size())
            files.push_back({std::move(found[i]), beneathAt, {}});
    }
}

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

// Drops every file named before; a single folder argument needs no check, as the search lists
// no path twice.
void DropRepeatedFiles(std::vector<BackupFile>& files) {
    SeenFiles seen;
    std::erase_if(files, [&seen](const BackupFile& file) {
        return file.refusal.empty() && !seen.Insert(file.path);
    });
}

}  // namespace

std::vector<BackupFile> CollectBackupFiles(const std::vector<std::string>& arguments,
                                           Arguments kinds, const FoundSoFar& foundSoFar) {
    const char* cannot =
        kinds == Arguments::FoldersOnly ? Tr("cannot search %1: %2") : Tr("cannot open %1: %2");
    std::vector<BackupFile> files;
    for (const std::string& argument : arguments) {
        std::string path;
        std::string reason;
        if (!MakeAbsolute(argument, path, reason)) {
            files.push_back({argument, 0, Filled(cannot, {Quoted(argument), reason})});
            continue;
        }
        switch (KindOfPath(path, reason)) {
            case PathKind::Folder:
                AppendFolder(path, files, foundSoFar);
                break;
            case PathKind::Unreachable:
                files.push_back({path, 0, Filled(cannot, {Quoted(path), reason})});
                break;
            case PathKind::Other: {
                if (kinds == Arguments::FoldersOnly) {
                    files.push_back({path, 0, Filled(cannot, {Quoted(path), Tr("not a folder")})});
                    break;
                }
                const std::size_t nameAt = NameStart(path);
                files.push_back({std::move(path), nameAt, {}});
                break;
            }
        }
    }
    if (kinds == Arguments::FilesAndFolders && arguments.size() > 1)
        DropRepeatedFiles(files);
    return files;
}

}  // namespace varnok::cli
