#pragma once
// The viewer's command line, read alike by both windows: its own options, the toolkit's, and the
// path to open; and what the viewer answers without opening its window.

#include <optional>
#include <string>
#include <vector>

namespace varnok {

/// The window that reads the command line: Qt's passes Qt's own options on to Qt; the native
/// Windows window takes no options but the viewer's.
enum class WindowToolkit { Qt, Win32 };

struct CommandLine {
    enum class Request {
        OpenWindow,  // show the window, at `path` when one is given
        Help,        // show the usage
        Version,     // show the version
        Unknown,     // an option neither the viewer's nor the toolkit's: `unknown`
    };
    Request request = Request::OpenWindow;
    /// The program's name followed by the toolkit's own options and their values, for
    /// QApplication; the program's name alone for the native window.
    std::vector<char*> toolkitArguments;
    /// The first argument that is not an option, or that follows "--".
    std::optional<std::string> path;
    std::string unknown;
};

/// Reads the command line without the toolkit, so that --help, --version and a mistaken option
/// are answered without a window or a display. Qt's options are known by name, with one dash or
/// two, and are passed on with their values; "--" ends the options, so that a path may start
/// with "-". The strings of `toolkitArguments` are those of `argv`.
CommandLine ReadCommandLine(int argc, char* argv[], WindowToolkit toolkit);

/// How to call the viewer, ending in a line break.
std::string Usage(WindowToolkit toolkit);

/// What the viewer answers instead of opening its window: the usage for --help and the version
/// for --version (exit code 0), the unknown option and the usage as an error (exit code 2).
struct ReplyWithoutWindow {
    std::string text;
    bool isError = false;
    int exitCode = 0;
};
std::optional<ReplyWithoutWindow> ReplyInsteadOfWindow(const CommandLine& commandLine,
                                                       WindowToolkit toolkit);

}  // namespace varnok
