#pragma once
// varnok-cli: find, show and export the message backup files of p2k phones.

#include <ostream>

namespace varnok::cli {

/// Exit statuses.
constexpr int kAllHandled = 0;  // every file was handled; skipped files count as handled
constexpr int kSomeFailed = 1;  // a file or folder could not be read, decoded or written
constexpr int kUsageError = 2;  // the command line was wrong

/// Runs varnok-cli with the arguments of main(), writing to `out` and `err` instead of the
/// standard streams, and returns the exit status.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace varnok::cli
