#pragma once
// Opens Explorer with one file selected.

#include <string>

namespace varnok::win32 {

/// Asks Explorer to show the folder of `filePath` with that file selected. The path is handed
/// over as an item, never on a command line, so no file name can change what runs.
void RevealFile(const std::string& filePath);

}  // namespace varnok::win32
