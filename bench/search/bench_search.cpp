// Prints the backup files beneath a folder, one a line, as `find FOLDER -name '*.sms' ! -type d`
// does, so that the two can be timed against each other on the same tree doing the same work.
// With a third argument it prints only the count and the peak resident memory instead. With
// --threads=N first, the search reads folders on N threads rather than as many as it chooses,
// which is how that choice is measured.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "search/find_backup_files.h"

// The process's own high-water mark; getrusage's would include the parent's from before exec.
std::string PeakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return line.substr(line.find_first_not_of(" \t", 6));
    }
    return "unknown";
}

int main(int argc, char** argv) {
    varnok::SearchSettings settings;
    constexpr char kThreads[] = "--threads=";
    if (argc > 1 && std::strncmp(argv[1], kThreads, sizeof kThreads - 1) == 0) {
        settings.threads = static_cast<unsigned>(std::atoi(argv[1] + sizeof kThreads - 1));
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: bench_search [--threads=N] FOLDER [SUFFIX [--summary]]\n");
        return 2;
    }
    std::vector<std::string> list;
    varnok::FindBackupFiles(argv[1], argc > 2 ? argv[2] : ".sms", list, nullptr, nullptr, settings);
    if (argc == 4) {
        std::printf("found %zu, peak resident %s\n", list.size(), PeakResident().c_str());
        return 0;
    }
    for (const std::string& path : list) {
        std::fwrite(path.data(), 1, path.size(), stdout);
        std::fputc('\n', stdout);
    }
}
