/*
 * Sorts the program's arguments into the viewer's own options, those handed on to Qt and one path,
 * then turns the outcome into a text to print or into leave to open the window. ReadCommandLine
 * makes a single pass and stops at the first help, version or unknown option, so the earliest of
 * these decides the answer. ReplyInsteadOfWindow takes that result and yields nothing when the
 * window is to open. Both it and Usage need the same toolkit the arguments were read with, or the
 * help would not fit the options accepted.
 */
#include "viewer/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace varnok {

namespace {

// QGuiApplication's and QApplication's options (and the X11 platform's), without their dash.
constexpr std::array<std::string_view, 12> kQtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet",
};
constexpr std::array<std::string_view, 6> kQtFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};
// The options whose value follows "=" in the same argument.
constexpr std::array<std::string_view, 5> kQtOptionsWithJoinedValue = {
    "style=", "stylesheet=", "qmljsdebugger=", "dialogs=", "fontengine=",
};

bool Holds(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Tells whether `name` begins with one of `prefixes`: "style=fusion" does, through "style=", while
// a bare "style" does not and has to be found by Holds.
bool HoldsPrefixOf(const auto& prefixes, std::string_view name) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

CommandLine ReadCommandLine(int argc, char* argv[], WindowToolkit toolkit) {
    CommandLine read;
    // With `argc` 0 there is no name to pass on, and `toolkitArguments` stays empty.
    if (argc > 0)
        read.toolkitArguments.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" and an empty argument count as paths, and so does a second "--". Further
        // paths are dropped, but the options after them are still read: "a.sms --version" asks for
        // the version.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // Only the first path is opened, as a file manager passes one.
            if (!read.path)
                read.path = std::string(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            read.request = CommandLine::Request::Help;
            return read;
        } else if (argument == "--version") {
            read.request = CommandLine::Request::Version;
            return read;
        } else {
            // Qt takes its options with one dash or two.
            std::string_view name = argument.substr(1);
            // Only one more dash is taken off, so "---style" leaves "-style", which matches no
            // name and is refused.
            if (name.starts_with('-'))
                name.remove_prefix(1);
            const bool qt = toolkit == WindowToolkit::Qt;
            if (qt && Holds(kQtOptionsWithValue, name)) {
                read.toolkitArguments.push_back(argv[i]);
                // The value is taken unseen, even if it looks like an option: in "-style --help",
                // "--help" goes to Qt and no help is printed. Without this step the value would be
                // read as the path. An option that comes last is passed on alone.
                if (i + 1 < argc)
                    read.toolkitArguments.push_back(argv[++i]);
            } else if (qt &&
                       (Holds(kQtFlags, name) || HoldsPrefixOf(kQtOptionsWithJoinedValue, name))) {
                read.toolkitArguments.push_back(argv[i]);
            } else {
                read.request = CommandLine::Request::Unknown;
                read.unknown = std::string(argument);
                return read;
            }
        }
    }
    return read;
}

std::string Usage(WindowToolkit toolkit) {
    std::string usage =
        "Usage: varnok [OPTION]... [--] [FILE_OR_FOLDER]\n"
        "Shows the messages that p2k phones keep in backup files (.sms). Opens FILE_OR_FOLDER\n"
        "when it is given, otherwise the folder chosen when the window was last closed, or\n"
        "the home folder.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "  --             end the options: what follows is a path, even one starting with \"-\"\n";
    if (toolkit == WindowToolkit::Qt)
        usage +=
            "\n"
            "Qt's own options, such as -platform NAME, -display DISPLAY and -style STYLE, are\n"
            "passed on to Qt.\n";
    return usage;
}

std::optional<ReplyWithoutWindow> ReplyInsteadOfWindow(const CommandLine& commandLine,
                                                       WindowToolkit toolkit) {
    switch (commandLine.request) {
        case CommandLine::Request::Help:
            return ReplyWithoutWindow{Usage(toolkit), false, 0};
        case CommandLine::Request::Version:
            return ReplyWithoutWindow{"varnok " VARNOK_VERSION "\n", false, 0};
        case CommandLine::Request::Unknown:
            return ReplyWithoutWindow{
                "varnok: unknown option \"" + commandLine.unknown + "\"\n" + Usage(toolkit), true,
                2};
        case CommandLine::Request::OpenWindow:
            break;
    }
    return std::nullopt;
}

}  // namespace varnok
