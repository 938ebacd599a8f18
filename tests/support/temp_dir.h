#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/native_path.h"

namespace varnok::testing {

class TempDir {
  public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only when no other folder has it.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                    ("varnok-test-" + std::to_string(random()));
            // Kept with '/' as the tests join names with '/'; Windows takes either.
            if (std::filesystem::create_directory(candidate))
                path_ = candidate.generic_u8string();
        }
        if (path_.empty())
            throw std::runtime_error("cannot create a temporary folder");
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "varnok-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const {
        return path_;
    }

    /// Writes `bytes` to the file `name` (folders created as needed) and returns its full path.
    std::string Write(const std::string& name, std::span<const std::uint8_t> bytes) const {
        const std::filesystem::path file = path_ / PathFromUtf8(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return Utf8FromPath(file.generic_u8string());
    }

  private:
    std::filesystem::path path_;
};

}  // namespace varnok::testing
