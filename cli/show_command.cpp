#include <CLI/CLI.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/message_sinks.h"
#include "cli/option_values.h"
#include "cli/output_streams.h"
#include "cli/progress_line.h"
#include "cli/run_summary.h"
#include "cli/translation.h"
#include "platform/errors.h"

namespace varnok::cli {

namespace {

// The values of --format.
const OptionValue<Format> kFormats[] = {
    {"text", Format::Text,
     TrLater("the text export, LF line ends, each message after a line that names its file, "
             "\"==> PATH <==\", and an empty line between messages")},
    {"json", Format::Json, TrLater("one object a line")},
    {"csv", Format::Csv,
     TrLater("RFC 4180 with a header line and a UTF-8 byte-order mark, part_sizes as numbers "
             "separated by spaces (\"1200 640\")")},
    {"xml", Format::Xml, TrLater("one restore file for the Android app SMS Backup & Restore")},
    {"html", Format::Html, TrLater("one page of conversations, for a browser")},
};
const std::map<std::string, Format> kFormatsByName = ValuesByName(kFormats);

// Refuses an option that `format` has no use for, which would otherwise pass without a word.
void RefuseOptionsUnusedBy(Format format, const MessageOptions& options) {
    if (options.timeZone && format != Format::Xml)
        throw Error(
            Tr("--timezone is used only by --format xml, the one format that converts times"));
    if (options.keepDuplicates && format != Format::Xml && format != Format::Html) {
        throw Error(
            Tr("--keep-duplicates is used only by --format xml and html, the formats that leave "
               "duplicates out"));
    }
}

class ShowCommand : public FileCommand {
  public:
    ShowCommand(CLI::App& app, SharedOptions& shared)
        : FileCommand(*app.add_subcommand(
              "show", Tr("Decode backup files and print them in UTF-8 on standard output."))),
          shared_(shared) {
        Command()
            .add_option("--format", formatName_, HelpOfValues(kFormats))
            ->check(CLI::IsMember(kFormatsByName))
            ->capture_default_str();
        AddQuietFlag(Command(), shared.quiet);
        AddVerboseFlag(Command(), shared.verbose);
        AddFilterOptions(Command(), shared.messageOptions);
        AddOrderAndDocumentOptions(Command(), shared.messageOptions);
        Command().add_option("PATH", paths_, Tr("Backup files and folders"))->required();
    }

    void Prepare(Streams& streams) override {
        const MessageOptions& messageOptions = shared_.messageOptions;
        RefuseOptionsUnusedBy(kFormatsByName.at(formatName_), messageOptions);
        selection_.emplace(messageOptions);
        sink_.emplace(SinkFor(kFormatsByName.at(formatName_), *selection_,
                              streams.AreTerminals().out,
                              [&streams](const std::string& text) { streams.WriteText(text); }));
    }
    bool WritesOutputAsItGoes() const override { return true; }
    int Run(Streams& streams) override {
        const std::vector<BackupFile> files =
            CollectBackupFiles(paths_, Arguments::FilesAndFolders, FoundSoFarOn(streams));
        const Format format = kFormatsByName.at(formatName_);
        // The documents leave duplicates out by contact, and the page groups by contact.
        SettleRegion(*selection_, files, format == Format::Xml || format == Format::Html,
                     shared_.verbose, streams);
        std::size_t shown = 0;
        const auto showThrough = [this, &files, &streams, &shown](auto& chosen) {
            return ShowFiles(files, *selection_, chosen, streams, shown);
        };
        const int status = std::visit(showThrough, *sink_);
        streams.EndProgress([&files, shown](double seconds) {
            return Counted(shown, "showed %1 message", "showed %1 messages") + " " +
                   Counted(FilesAmong(files), "from %1 file", "from %1 files") + " " +
                   InSeconds(seconds);
        });
        return status;
    }

  private:
    SharedOptions& shared_;
    std::string formatName_ = "text";
    std::vector<std::string> paths_;
    std::optional<MessageSelection> selection_;
    std::optional<MessageSink> sink_;
};

}  // namespace

std::unique_ptr<FileCommand> AddShowCommand(CLI::App& app, SharedOptions& shared) {
    return std::make_unique<ShowCommand>(app, shared);
}

}  // namespace varnok::cli
