// Prints, one a line, the backup files beneath the folder given as the only argument; the search
// tests run it as another user.

#include <iostream>
#include <string>
#include <vector>

#include "search/find_backup_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: search_probe FOLDER\n";
        return 2;
    }
    std::vector<std::string> list;
    varnok::FindBackupFiles(argv[1], ".sms", list);
    for (const std::string& path : list)
        std::cout << path << '\n';
}
