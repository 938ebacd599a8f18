#pragma once
// What the benchmarks' makers of backup files share: their command line and writing each file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/backup_builder.h"

namespace varnok::bench {

/// FOLDER and COUNT from the command line; false, with the usage on standard error, when the
/// command line is not that.
inline bool ReadFolderAndCount(int argc, char** argv, std::filesystem::path& folder, long& count) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
        return false;
    }
    folder = argv[1];
    count = std::strtol(argv[2], nullptr, 10);
    return true;
}

/// Writes `bytes` as the file `path`; false, with the reason on standard error, when it cannot.
inline bool WriteBackupFile(const std::filesystem::path& path, const testing::Bytes& bytes) {
    const std::string name = path.string();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(name.c_str());
        return false;
    }
    return true;
}

}  // namespace varnok::bench
