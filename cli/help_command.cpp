#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/translation.h"
#include "cli/usage_messages.h"

namespace varnok::cli {

HelpCommand::HelpCommand(CLI::App& app)
    : app_(app),
      command_(
          app.add_subcommand("help", Tr("Print this help, or with COMMAND that command's help."))) {
    command_->add_option("COMMAND", topic_, Listed(CommandNamesOf(app), Tr("or")));
}

bool HelpCommand::Parsed() const {
    return command_->parsed();
}

int HelpCommand::Run(Streams& streams) const {
    if (topic_.empty()) {
        streams.WriteUsage(HelpOf(app_, app_), "");
        return kAllHandled;
    }
    for (const CLI::App* command : app_.get_subcommands({})) {
        if (command->get_name() == topic_) {
            streams.WriteUsage(HelpOf(app_, *command), "");
            return kAllHandled;
        }
    }
    streams.Note(UnknownCommandMessage(app_, topic_));
    streams.WriteUsage("", HelpHint(nullptr));
    return kUsageError;
}

}  // namespace varnok::cli
