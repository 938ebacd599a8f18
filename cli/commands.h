#pragma once
// The commands of varnok-cli, a file each: find_command.cpp, show_command.cpp,
// export_command.cpp and help_command.cpp. Each adds itself and its options to the program's
// CLI::App, and, once the command line is parsed, runs if it is the command given.

#include <memory>
#include <string>

#include "cli/message_selection.h"
#include "cli/output_streams.h"

namespace CLI {
class App;
}

namespace varnok::cli {

/// The options that find, show and export share, bound once for the three of them, as only one
/// is given.
struct SharedOptions {
    MessageOptions messageOptions;
    bool quiet = false;
    bool verbose = false;
};

/// Registers -q, --quiet on `command`.
void AddQuietFlag(CLI::App& command, bool& quiet);
/// Registers -v, --verbose on `command`.
void AddVerboseFlag(CLI::App& command, bool& verbose);

/// A command that handles backup files: find, show or export.
class FileCommand {
  public:
    /// The command that `command`, a subcommand of the program's, stands for.
    explicit FileCommand(CLI::App& command) : command_(command) {}
    virtual ~FileCommand() = default;
    FileCommand(const FileCommand&) = delete;
    FileCommand& operator=(const FileCommand&) = delete;

    /// Whether the command line gave this command.
    bool Parsed() const;

    /// Makes what the options ask for before any file is read. Throws Error naming an option
    /// value that cannot be used.
    virtual void Prepare(Streams& streams) = 0;
    /// Whether the command writes to standard output as it goes (the paths of find, the messages
    /// of show); export writes nothing there.
    virtual bool WritesOutputAsItGoes() const = 0;
    /// Handles the files; returns the exit status.
    virtual int Run(Streams& streams) = 0;

  protected:
    /// The command's own part of the command line, which its options are added to.
    CLI::App& Command() const { return command_; }

  private:
    CLI::App& command_;
};

/// find FOLDER...: lists the backup files beneath each folder.
std::unique_ptr<FileCommand> AddFindCommand(CLI::App& app, SharedOptions& shared);
/// show PATH...: prints backup files in one of the formats.
std::unique_ptr<FileCommand> AddShowCommand(CLI::App& app, SharedOptions& shared);
/// export PATH...: writes the text export of each backup file.
std::unique_ptr<FileCommand> AddExportCommand(CLI::App& app, SharedOptions& shared);

/// help [COMMAND]: prints the program's help or a command's.
class HelpCommand {
  public:
    /// Registers the command on `app` after the others, whose names its help lists.
    explicit HelpCommand(CLI::App& app);
    HelpCommand(const HelpCommand&) = delete;
    HelpCommand& operator=(const HelpCommand&) = delete;

    /// Whether the command line gave this command.
    bool Parsed() const;
    /// Prints the help asked for; returns the exit status.
    int Run(Streams& streams) const;

  private:
    CLI::App& app_;
    CLI::App* command_;
    std::string topic_;
};

}  // namespace varnok::cli
