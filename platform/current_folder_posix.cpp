/*
 * Enters a folder with chdir; a failure becomes a FileError worded from errno.
 */
#include "platform/current_folder.h"

#include <unistd.h>

#include "platform/errors.h"

namespace varnok {

void EnterFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0)
        ThrowFileError("cannot enter", folder);
}

}  // namespace varnok
