/*
 * Compares text only: "/" and an empty path fail, "/home" passes.
 */
#include "platform/drive_root.h"

namespace varnok {

bool LiesBelowDriveRoot(std::string_view folder) {
    return !folder.empty() && folder != "/";
}

}  // namespace varnok
