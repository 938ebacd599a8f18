#include "cli/usage_messages.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <sstream>

#include "cli/nearest_name.h"
#include "cli/translation.h"

namespace varnok::cli {

namespace {

// The first argument that no command or option took, when there is one, and the command (or the
// program) it was given to.
struct Unexpected {
    const CLI::App* command;
    std::string argument;
};
std::optional<Unexpected> FirstUnexpected(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands({})) {
        if (const auto left = command->remaining(); !left.empty())
            return Unexpected{command, left.front()};
    }
    if (const auto left = app.remaining(); !left.empty())
        return Unexpected{&app, left.front()};
    return std::nullopt;
}

// Every spelling of the options of `command`: "--format", "-h".
std::vector<std::string> OptionNamesOf(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// What was wrong, where CLI11 would name only the consequence ("A subcommand is required" for
// "varnok-cli bogus", "PATH is required" for "show -x.sms"), and what was most likely meant.
std::string UnexpectedArgumentMessage(const CLI::App& app, const Unexpected& unexpected) {
    const std::string& argument = unexpected.argument;
    if (argument.starts_with('-')) {
        // "--fromat=json" names the option "--fromat".
        const std::string option = argument.substr(0, argument.find('='));
        if (const auto meant = NearestName(option, OptionNamesOf(*unexpected.command)))
            return Filled(Tr("unknown option '%1'; did you mean '%2'?"), {option, *meant});
        // "-x.sms" and "-old/1.sms" are more likely paths than options.
        if (argument.find_first_of("./\\") != std::string::npos)
            return Filled(Tr("unknown option '%1'; a path that begins with '-' goes after '--'"),
                          {argument});
        return Filled(Tr("unknown option '%1'"), {argument});
    }
    if (app.get_subcommands().empty())
        return UnknownCommandMessage(app, argument);
    return Filled(Tr("unexpected argument '%1'"), {argument});
}

// What CLI11 says of the parse, in the chosen language where it is one of the texts translated:
// its "PATH is required" for an argument the command needs.
std::string ParseErrorMessage(const CLI::App& command, const CLI::ParseError& error) {
    for (const CLI::Option* option : command.get_options()) {
        const std::string name = option->get_name();
        if (option->get_required() && option->count() == 0 && error.what() == name + " is required")
            return Filled(Tr("%1 is required"), {name});
    }
    return error.what();
}

}  // namespace

std::vector<std::string> CommandNamesOf(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({}))
        names.push_back(command->get_name());
    return names;
}

std::string Listed(const std::vector<std::string>& names, const std::string& lastJoinedBy) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i)
        listed += (i == 0                  ? ""
                   : i + 1 == names.size() ? " " + lastJoinedBy + " "
                                           : ", ") +
                  names[i];
    return listed;
}

std::string UnknownCommandMessage(const CLI::App& app, const std::string& name) {
    const std::vector<std::string> commands = CommandNamesOf(app);
    if (const std::optional<std::string> meant = NearestName(name, commands))
        return Filled(Tr("unknown command '%1'; did you mean '%2'?"), {name, *meant});
    return Filled(Tr("unknown command '%1'; the commands are %2"),
                  {name, Listed(commands, Tr("and"))});
}

std::string HelpHint(const CLI::App* command) {
    const std::string name = command ? " " + command->get_name() : "";
    return Filled(Tr("Run '%1 --help' for more information.\n"), {kProgram + name});
}

const CLI::App* ChosenCommand(const CLI::App& app) {
    const std::vector<const CLI::App*> chosen =
        app.get_subcommands([](const CLI::App* command) { return command->parsed(); });
    return chosen.empty() ? nullptr : chosen.front();
}

std::string HelpOf(const CLI::App& app, const CLI::App& command) {
    const std::string name =
        &command == &app ? std::string(kProgram) : std::string(kProgram) + " " + command.get_name();
    return command.get_formatter()->make_help(&command, name, CLI::AppFormatMode::Normal);
}

int AnswerParseError(const CLI::App& app, const CLI::ParseError& error, Streams& streams) {
    if (error.get_exit_code() == 0) {  // --help, --version
        std::ostringstream usageOut;
        std::ostringstream usageErr;
        app.exit(error, usageOut, usageErr);
        streams.WriteUsage(usageOut.str(), usageErr.str());
        return kAllHandled;
    }
    const std::optional<Unexpected> unexpected = FirstUnexpected(app);
    const CLI::App* chosen = ChosenCommand(app);
    if (unexpected)
        streams.Note(UnexpectedArgumentMessage(app, *unexpected));
    else if (!chosen)
        streams.Note(Filled(Tr("no command given; the commands are %1"),
                            {Listed(CommandNamesOf(app), Tr("and"))}));
    else
        streams.Note(ParseErrorMessage(*chosen, error));
    // The help of the command that was wrong, or the program's for what none of them took.
    const CLI::App* wrong = unexpected ? unexpected->command : chosen;
    streams.WriteUsage("", HelpHint(wrong == &app ? nullptr : wrong));
    return kUsageError;
}

}  // namespace varnok::cli
