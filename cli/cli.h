#pragma once
// varnok-cli: find, show and export the message backup files of p2k phones.

#include <ostream>

#include "cli/progress_line.h"

namespace varnok::cli {

/// Exit statuses.
constexpr int kAllHandled = 0;  // every file was handled; skipped files count as handled
constexpr int kSomeFailed = 1;  // a file or folder could not be read, decoded or written
constexpr int kUsageError = 2;  // the command line was wrong

/// Which of the two output streams is a terminal. There control characters in messages and paths
/// are shown rather than sent (see terminal_text.h); elsewhere every byte goes out as it is.
struct Terminals {
    bool out = false;
    bool err = false;
    /// The width of standard error's terminal, which the progress line keeps within.
    TerminalColumns errColumns = {};
};

/// Runs varnok-cli with the arguments of main(), writing to `out` and `err` instead of the
/// standard streams, and returns the exit status. `clock` times the progress line, which is shown
/// only where `terminals` says standard error is a terminal; without one, the steady clock.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           Terminals terminals = {}, const Clock& clock = {});

}  // namespace varnok::cli
