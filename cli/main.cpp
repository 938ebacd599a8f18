#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // Nothing here mixes stdio and iostreams; unsynchronised streams write in large blocks.
    std::ios::sync_with_stdio(false);
    return varnok::cli::RunCli(argc, argv, std::cout, std::cerr,
                               {isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0});
}
