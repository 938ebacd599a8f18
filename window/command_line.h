#pragma once
// The viewer's command line: its own options, Qt's, and the path to open.

#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct CommandLine {
    enum class Request {
        OpenWindow,  // show the window, at `path` when one is given
        Help,        // print the usage to standard output
        Version,     // print the version to standard output
        Unknown,     // an option neither the viewer's nor Qt's: `unknown`
    };
    Request request = Request::OpenWindow;
    /// The program's name followed by Qt's own options and their values, for QApplication.
    std::vector<char*> qtArguments;
    /// The first argument that is not an option, or that follows "--".
    std::optional<std::string> path;
    std::string unknown;
};

/// Reads the command line without Qt, so that --help, --version and a mistaken option are
/// answered without a display. Qt's options are known by name, with one dash or two, and are
/// passed on with their values; "--" ends the options, so that a path may start with "-". The
/// strings of `qtArguments` are those of `argv`.
CommandLine ReadCommandLine(int argc, char* argv[]);

/// How to call the viewer, ending in a line break.
std::string Usage();

}  // namespace varnok
