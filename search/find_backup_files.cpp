/*
 * Supplies a four-parameter search function that returns at once, leaving the list unchanged.
 */
#include "search/find_backup_files.h"

namespace varnok {

void FindBackupFiles(const std::string&, const std::string&, std::vector<std::string>&,
                     SearchProgress*) {}

}  // namespace varnok
