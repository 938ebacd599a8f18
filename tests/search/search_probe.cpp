// Prints, one a line, the backup files beneath the folder given as the only argument, and on
// standard error each folder it could not list as "FOLDER: REASON"; the search tests run it as
// another user.

#include <iostream>
#include <string>
#include <vector>

#include "search/find_backup_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: search_probe FOLDER\n";
        return 2;
    }
    class ToStandardError : public varnok::UnlistableFolderReport {
        void OnUnlistableFolder(const std::string& folder, const std::string& reason) override {
            std::cerr << folder << ": " << reason << '\n';
        }
    } report;
    std::vector<std::string> list;
    varnok::FindBackupFiles(argv[1], ".sms", list, nullptr, &report);
    for (const std::string& path : list)
        std::cout << path << '\n';
}
