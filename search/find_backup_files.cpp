// What the backup file search is on every platform: the list form of the walk, and how many
// threads it reads folders on.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/native_path.h"
#include "platform/processors.h"
#include "search/find_backup_files.h"

namespace varnok {

namespace {

// Measured on a 15-processor machine over trees of 200,000 and 1,000,000 entries, cold and warm:
// the search gains up to about this many threads and loses beyond, as the threads then mostly
// wait for each other in the kernel.
constexpr unsigned kMostHelpfulThreads = 8;

class AppendToList : public FoundFileReceiver {
  public:
    explicit AppendToList(std::vector<std::string>& list) : list_(list) {}
    void OnFound(std::string path) override { list_.push_back(std::move(path)); }

  private:
    std::vector<std::string>& list_;
};

}  // namespace

unsigned SearchThreads() {
    return std::min(UsableProcessors(), kMostHelpfulThreads);
}

std::size_t FoundPathsBeneathAt(const std::string& folder) {
    // Each path found begins with the folder joined to what lies beneath it.
    return JoinPath(folder, "").size();
}

std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            std::vector<std::string>& list, SearchProgress* progress,
                            UnlistableFolderReport* unlistable, const SearchSettings& settings) {
    AppendToList append(list);
    return FindBackupFiles(folder, suffix, append, progress, unlistable, settings);
}

}  // namespace varnok
