// Prints, one a line, the backup files beneath the folder given as the last argument, and on
// standard error each folder it could not list as "FOLDER: REASON"; the search tests run it as
// another user. With --threads=N first, the search reads folders on N threads.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "search/find_backup_files.h"

int main(int argc, char** argv) {
    varnok::SearchSettings settings;
    constexpr char kThreads[] = "--threads=";
    if (argc == 3 && std::strncmp(argv[1], kThreads, sizeof kThreads - 1) == 0)
        settings.threads = static_cast<unsigned>(std::atoi(argv[1] + sizeof kThreads - 1));
    else if (argc != 2) {
        std::cerr << "usage: search_probe [--threads=N] FOLDER\n";
        return 2;
    }
    class ToStandardError : public varnok::UnlistableFolderReport {
        void OnUnlistableFolder(const std::string& folder, const std::string& reason) override {
            std::cerr << folder << ": " << reason << '\n';
        }
    } report;
    std::vector<std::string> list;
    varnok::FindBackupFiles(argv[argc - 1], ".sms", list, nullptr, &report, settings);
    for (const std::string& path : list)
        std::cout << path << '\n';
}
