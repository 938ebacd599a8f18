#pragma once
// The process's current folder. The build picks the POSIX or the Windows implementation.

#include <string>

namespace varnok {

/// Makes `folder` the process's current folder. Throws FileError "cannot enter" naming `folder`
/// and the system's reason in its own words.
void EnterFolder(const std::string& folder);

}  // namespace varnok
