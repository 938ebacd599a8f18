#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/help_layout.h"
#include "cli/output_streams.h"
#include "cli/translation.h"
#include "cli/usage_messages.h"
#include "platform/errors.h"

namespace varnok::cli {

namespace {

// The command line's work; RunCli reports what it throws.
int Run(int argc, const char* const* argv, std::ostream& out, Streams& streams,
        const Clock& clock) {
    CLI::App app(Tr("Finds, shows and exports the message backup files (.sms) of p2k phones."),
                 kProgram);
    LayOutHelp(
        app);  // before the commands, which take the layout and the help flag as they are added
    app.option_defaults()->group(Tr("Options"));
    app.set_help_flag("-h,--help", Tr("Print this help message and exit"));
    app.set_version_flag("--version", std::string(kProgram) + " " + VARNOK_VERSION,
                         Tr("Display program version information and exit"));
    app.require_subcommand(1);
    // "/x/y.sms" is a path, never an option, on Windows too.
    app.allow_windows_style_options(false);
    app.footer(
        Tr("A folder stands for every backup file beneath it, in search order.\n"
           "Files of 100 bytes or less are skipped with a note on standard error.\n"
           "Put '--' before paths that begin with '-'.\n"
           "On a terminal, a run that takes a second or longer shows its progress on standard "
           "error (show only when its output goes elsewhere), then a summary; -q turns both off.\n"
           "Exit status: 0 when every file was handled, 1 when a file or folder failed, 2 for "
           "wrong usage."));

    SharedOptions shared;
    const std::unique_ptr<FileCommand> fileCommands[] = {
        AddFindCommand(app, shared), AddShowCommand(app, shared), AddExportCommand(app, shared)};
    const HelpCommand help(app);
    for (CLI::App* command : app.get_subcommands({})) {
        command->group(Tr("Commands"));
        // CLI11 gives a command its help flag before the group its options go in.
        command->get_option("--help")->group(Tr("Options"));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return AnswerParseError(app, error, streams);
    }
    if (help.Parsed())
        return help.Run(streams);

    FileCommand& chosen = **std::ranges::find_if(
        fileCommands,
        [](const std::unique_ptr<FileCommand>& command) { return command->Parsed(); });
    try {
        chosen.Prepare(streams);
    } catch (const Error& error) {
        streams.Note(error.what());
        streams.WriteUsage("", HelpHint(ChosenCommand(app)));
        return kUsageError;
    }

    // A line that comes and goes would tear output that goes to the terminal as it is written:
    // the paths of find, the messages of show. export writes nothing there.
    const Terminals terminals = streams.AreTerminals();
    if (terminals.err && !shared.quiet && (!chosen.WritesOutputAsItGoes() || !terminals.out))
        streams.StartProgress(clock);

    const int status = chosen.Run(streams);
    out.flush();
    if (!out) {
        streams.Note(Tr("cannot write to standard output"));
        return kSomeFailed;
    }
    return status;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           Terminals terminals, const Clock& clock) {
    Streams streams(out, err, terminals);
    try {
        return Run(
            argc, argv, out, streams,
            clock ? clock : [] { return std::chrono::steady_clock::now(); });
    } catch (...) {
        // What ends the whole run: a temporary file that cannot be written, a thread that cannot
        // be started, no memory left, output that throws. Every thread has been joined. The
        // progress line goes without a summary.
        streams.EndProgress({});
        streams.Note(MessageOf(std::current_exception()));
        return kSomeFailed;
    }
}

}  // namespace varnok::cli
