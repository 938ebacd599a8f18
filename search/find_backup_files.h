#pragma once
// The backup file search: every file beneath a folder whose name ends in a suffix.

#include <cstddef>
#include <string>
#include <vector>

namespace varnok {

/// Told about each directory entry before the search looks at it, on the searching thread.
/// Keep it cheap: it runs once per entry.
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    /// Return false to stop the search at once; the list keeps what was found so far.
    virtual bool OnEntry() = 0;
};

/// Walks `folder` and every folder beneath it, depth first, in the order the system lists the
/// entries (never sorted), and appends to `list` the full path of every entry that is not a
/// directory and whose name's last four characters (the whole name when shorter) equal
/// `suffix` byte for byte. A subfolder's finds stand where the subfolder was met. Paths join
/// folder and name with exactly one separator, whether `folder` ends in one or not.
/// Directory links are followed, but no directory is entered twice in one search. A folder that
/// cannot be listed contributes nothing and stops nothing else; this never throws for one.
void FindBackupFiles(const std::string& folder, const std::string& suffix,
                     std::vector<std::string>& list, SearchProgress* progress = nullptr);

}  // namespace varnok
