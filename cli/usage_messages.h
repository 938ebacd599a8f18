#pragma once
// What varnok-cli says of a wrong command line, and where its help is found.

#include <string>
#include <vector>

#include "cli/output_streams.h"

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace varnok::cli {

/// The names of the commands of `app`, in the order they were added.
std::vector<std::string> CommandNamesOf(const CLI::App& app);

/// "find, show, export and help", with `lastJoinedBy` "and".
std::string Listed(const std::vector<std::string>& names, const std::string& lastJoinedBy);

/// "unknown command 'NAME'", with the command most likely meant, or else the commands there are.
std::string UnknownCommandMessage(const CLI::App& app, const std::string& name);

/// Where the help of `command` is found; without one, the program's.
std::string HelpHint(const CLI::App* command);

/// The command that was given, when there was one.
const CLI::App* ChosenCommand(const CLI::App& app);

/// The help of `command` as --help prints it, `app` standing for the program itself.
std::string HelpOf(const CLI::App& app, const CLI::App& command);

/// Answers what the parse of the command line of `app` threw: prints --help's or --version's
/// text, or names what was wrong with the hint to the help. Returns the exit status.
int AnswerParseError(const CLI::App& app, const CLI::ParseError& error, Streams& streams);

}  // namespace varnok::cli
