/*
 * Decodes the chosen backup files and prints their messages on standard output in one of five
 * formats. The constructor binds the command line to members and to the shared options; Prepare
 * turns those into a message selection and a sink; Run gathers the files, settles the region and
 * sends the messages through the sink. Run dereferences what Prepare fills in, so Prepare has to
 * come first, and with the same streams, which the sink's writer keeps by reference.
 */
#include <CLI/CLI.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/backup_file_list.h"
#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/option_values.h"
#include "cli/output_streams.h"
#include "cli/progress_line.h"
#include "cli/run_summary.h"
#include "cli/terminal_text.h"
#include "cli/translation.h"
#include "interop/outputs/message_sinks.h"
#include "interop/outputs/records.h"
#include "platform/errors.h"

namespace varnok::cli {

namespace {

using interop::OutputFormat;

// The values of --format.
const OptionValue<OutputFormat> kFormats[] = {
    {"text", OutputFormat::Text,
     TrLater("the text export, LF line ends, each message after a line that names its file, "
             "\"==> PATH <==\", and an empty line between messages")},
    {"json", OutputFormat::Json, TrLater("one object a line")},
    {"csv", OutputFormat::Csv,
     TrLater("RFC 4180 with a header line and a UTF-8 byte-order mark, part_sizes as numbers "
             "separated by spaces (\"1200 640\")")},
    {"xml", OutputFormat::Xml,
     TrLater("one restore file for the Android app SMS Backup & Restore")},
    {"html", OutputFormat::Html, TrLater("one page of conversations, for a browser")},
};
// Looked up with at(), which throws on an unknown name; the check on --format lets only these
// names through.
const std::map<std::string, OutputFormat> kFormatsByName = ValuesByName(kFormats);

// On a terminal the line that names the file shows the path's line breaks and tabs too, as every
// path on a terminal is shown, so that a name cannot split it; the message's own lines pass.
std::string TextRecordOnTerminalOf(const std::string& path, const MessageView& view,
                                   const RecordFacts&, const interop::MessageNames& names) {
    // The RecordFacts parameter goes unused, but gives this function the type of
    // interop::TextRecordOf, so that Prepare can choose between the two with one conditional
    // expression.
    return interop::TextRecord(ShownOnTerminal(path, LineBreaks::Show), view, names);
}

// Refuses an option that `format` has no use for, which would otherwise pass without a word.
void RefuseOptionsUnusedBy(OutputFormat format, const MessageOptions& options) {
    // With --format html, --timezone is refused but --keep-duplicates passes. When both options
    // are useless, as with csv, only this first one is reported.
    if (options.timeZone && format != OutputFormat::Xml)
        throw Error(
            Tr("--timezone is used only by --format xml, the one format that converts times"));
    if (options.keepDuplicates && format != OutputFormat::Xml && format != OutputFormat::Html) {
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
        // The parser writes into formatName_ and paths_ by reference, so this object must stay
        // where it is until parsing is over. The default shown in the help is the value
        // formatName_ holds here, set by its initializer before this body runs.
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
        // Comes first, so that a useless option fails before the selection is built or any note is
        // written.
        RefuseOptionsUnusedBy(kFormatsByName.at(formatName_), messageOptions);
        selection_.emplace(messageOptions);
        for (const std::string& note : selection_->AddressBookNotes())
            streams.Note(note);
        // The zone function below keeps a reference to the object inside selection_, not to this
        // local name, so it stays good after Prepare returns, as long as selection_ is not filled
        // anew.
        const MessageSelection& selection = *selection_;
        const interop::SinkSettings settings{
            .folderTypes = selection.FolderTypes(),
            .contacts = selection.Contacts(),
            .names = selection.Names(),
            .keepDuplicates = selection.KeepsDuplicates(),
            .sortByTime = selection.SortsByTime(),
            .zone = [&selection] { return selection.Zone(); },
            .textRecord =
                streams.AreTerminals().out ? TextRecordOnTerminalOf : interop::TextRecordOf,
        };
        sink_.emplace(
            interop::SinkFor(kFormatsByName.at(formatName_), settings,
                             [&streams](const std::string& text) { streams.WriteText(text); }));
        // Times that may be an hour off are said before anything is written.
        if (kFormatsByName.at(formatName_) == interop::OutputFormat::Xml) {
            const interop::LocalTimeZone zone = selection_->Zone();
            if (!zone.Note().empty())
                streams.Note(zone.Note());
        }
    }
    bool WritesOutputAsItGoes() const override { return true; }
    int Run(Streams& streams) override {
        const OutputFormat format = kFormatsByName.at(formatName_);
        // The documents leave duplicates out by contact, and the page groups by contact.
        const bool comparesContacts = format == OutputFormat::Xml || format == OutputFormat::Html;
        // Has to be known before the list is made, as it decides both whether the search may run
        // beside the decoding and whether the list keeps the files it has passed.
        const bool readsFirst =
            SettleRegionReadsFiles(*selection_, comparesContacts, shared_.verbose);
        // The messages go out while the search goes on, unless every file is read first; a
        // list of file arguments alone needs no search.
        const bool searchesBesideTheRun = !readsFirst && AnyFolderAmong(paths_);
        BackupFileList files(searchesBesideTheRun ? BackupFileList::Passed::Forgotten
                                                  : BackupFileList::Passed::Kept);
        // Stays empty when no thread is needed: for file arguments alone, or when the region needs
        // every file read first, the list is complete before the next step. Declared after
        // `files`, it is destroyed before the list it was given.
        std::optional<SearchOnItsOwnThread> search;
        if (searchesBesideTheRun)
            search.emplace(files, paths_, Arguments::FilesAndFolders);
        else
            CollectBackupFiles(files, paths_, Arguments::FilesAndFolders, streams);
        SettleRegion(*selection_, files, comparesContacts, shared_.verbose, streams);
        std::size_t shown = 0;
        // Generic, as the sink is a variant and ShowFiles is called with whichever kind it holds;
        // `shown` is taken by reference so that the count comes back for the summary.
        const auto showThrough = [this, &files, &streams, &shown](auto& chosen) {
            return ShowFiles(files, *selection_, chosen, streams, shown);
        };
        const int status = std::visit(showThrough, *sink_);
        // Follows the visit, so that both counts are final. Twelve messages from three files in
        // 5.1 seconds read "showed 12 messages from 3 files in 5.1 s".
        streams.EndProgress([&files, shown](double seconds) {
            return Counted(shown, "showed %1 message", "showed %1 messages") + " " +
                   Counted(files.Files(), "from %1 file", "from %1 files") + " " +
                   InSeconds(seconds);
        });
        return status;
    }

  private:
    SharedOptions& shared_;
    std::string formatName_ = "text";
    std::vector<std::string> paths_;
    // Empty until Prepare.
    std::optional<MessageSelection> selection_;
    // Declared after selection_ and so destroyed before it, as its zone function refers to the
    // selection.
    std::optional<interop::MessageSink> sink_;
};

}  // namespace

// The subcommand registered in `app` writes into the returned object, which therefore has to live
// until the command line is parsed.
std::unique_ptr<FileCommand> AddShowCommand(CLI::App& app, SharedOptions& shared) {
    return std::make_unique<ShowCommand>(app, shared);
}

}  // namespace varnok::cli
