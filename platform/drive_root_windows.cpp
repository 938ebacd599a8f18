#include "platform/drive_root.h"

namespace varnok {

bool LiesBelowDriveRoot(std::string_view folder) {
    // "C:\" and one character more at least; the drive letter and colon are single bytes.
    return folder.size() > 3 && folder[2] == '\\';
}

}  // namespace varnok
