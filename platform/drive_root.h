#pragma once
// Where the folders a user works in begin: below a drive root. The build picks the POSIX or the
// Windows implementation.

#include <string_view>

namespace varnok {

/// Whether the full path `folder` names a folder below a drive root. On Windows that is a folder
/// below a root named by drive letter ("C:\Phone"), with backslashes; a drive root itself, a
/// network share and a path of another form are not. Elsewhere the root folder stands in for a
/// drive root: any folder but the root is below it.
bool LiesBelowDriveRoot(std::string_view folder);

}  // namespace varnok
