#pragma once
// The one way the program writes a file: exports and the viewer's remembered state alike.

#include <string>
#include <string_view>

namespace varnok {

/// Makes `bytes` the whole content of the file at `path`, replacing a regular file of that name.
/// Throws FileError naming the path and the system's reason when the file cannot be created or
/// written in full.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace varnok
