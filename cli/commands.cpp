/*
 * Binds the switches shared by the file commands to the caller's variables, and tells whether a
 * file command was given.
 */
#include "cli/commands.h"
#include "cli/translation.h"

#include <CLI/CLI.hpp>

namespace varnok::cli {

void AddQuietFlag(CLI::App& command, bool& quiet) {
    // CLI11 writes to `quiet` while parsing, so the variable must outlive the parse.
    command.add_flag("-q,--quiet", quiet,
                     Tr("No progress line and no summary on standard error; both are shown only "
                        "when it is a terminal and the run takes a second or longer"));
}

void AddVerboseFlag(CLI::App& command, bool& verbose) {
    command.add_flag("-v,--verbose", verbose,
                     Tr("Say on standard error which country the numbers written without a "
                        "country code are read as numbers of, and why (see --region)"));
}

bool FileCommand::Parsed() const {
    return command_.parsed();
}

}  // namespace varnok::cli
