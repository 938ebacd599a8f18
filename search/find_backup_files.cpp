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

// Measured on a 15-processor machine over trees of 200,000 and 1,000,000 entries. Cold, the search
// gains up to about this many threads, as each waits for the disk (8 threads take 1.4 times the
// time of 16, 32 no less than 16); warm, it takes as long on 8 as on 15, the threads past them
// adding only kernel time.
constexpr unsigned kMostHelpfulThreads = 16;
// On two processors the threads that read ahead keep meeting the walk on the folder it needs
// next, and the search takes 1.2 times as long as on the searching thread alone.
constexpr unsigned kFewestProcessorsForThreads = 3;
// Measured cold (the caches dropped) over 1,000,000 entries, where each folder's listing is a read
// from the disk: on 15 processors 16 threads took 1.35-1.39 s, 32 threads 1.14-1.27 s and 64
// 1.11-1.23 s, each read waiting the longer the more are waiting; on 2 processors the searching
// thread alone took 9.7-12.8 s, 16 threads 1.8-1.9 s, 32 threads 1.8-2.8 s and 64 threads
// 2.3-3.4 s.
constexpr unsigned kThreadsWhileReadsWaitForTheDisk = 32;

class AppendToList : public FoundFileReceiver {
  public:
    explicit AppendToList(std::vector<std::string>& list) : list_(list) {}
    void OnFound(std::string path) override { list_.push_back(std::move(path)); }

  private:
    std::vector<std::string>& list_;
};

}  // namespace

unsigned SearchThreads() {
    const unsigned usable = UsableProcessors();
    return usable < kFewestProcessorsForThreads ? 1 : std::min(usable, kMostHelpfulThreads);
}

unsigned SearchThreadsWhileReadsWaitForTheDisk() {
    return std::max(SearchThreads(), kThreadsWhileReadsWaitForTheDisk);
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
