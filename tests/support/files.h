#pragma once
// Reading back what a test or the program wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/native_path.h"
#ifdef _WIN32
#include "platform/windows_system.h"
#endif

namespace varnok::testing {

/// The whole content of the file at the UTF-8 path `path`; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
#ifdef _WIN32
    // Through the long form, which reaches paths of 260 characters and more.
    std::ifstream file(std::filesystem::path(NativePath(path)), std::ios::binary);
#else
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
#endif
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

/// The whole content of the file at `path`.
inline std::string ReadFile(const std::filesystem::path& path) {
    return ReadFile(Utf8FromPath(path));
}

}  // namespace varnok::testing
