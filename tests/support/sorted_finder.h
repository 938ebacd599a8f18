#pragma once
// A stand-in for the viewer's file system walk whose rows are known in advance.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "format/backup_reader.h"
#include "search/find_backup_files.h"

namespace varnok::testing {

/// The backup files beneath `folder` in the order of their paths, handed over in one batch when
/// the walk ends, so that the rows they fill are known.
inline void SortedFinder(const std::string& folder, std::vector<std::string>& found,
                         SearchProgress*) {
    std::vector<std::string> all;
    FindBackupFiles(folder, kBackupFileSuffix, all);
    std::sort(all.begin(), all.end());
    found = std::move(all);
}

}  // namespace varnok::testing
