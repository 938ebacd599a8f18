#pragma once
// Runs varnok-cli in-process, as the tests do, catching what it writes.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace varnok::testing {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// varnok-cli with `arguments` (the program's name is put in front), its output streams taken
/// for terminals as `terminals` says, timed by `clock` (without one, the steady clock).
inline CliRun RunCli(const std::vector<std::string>& arguments, cli::Terminals terminals = {},
                     const cli::Clock& clock = {}) {
    std::vector<const char*> argv = {"varnok-cli"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status =
        cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err, terminals, clock);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace varnok::testing
