#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/output_streams.h"
#include "cli/progress_line.h"
#include "cli/run_summary.h"
#include "cli/translation.h"

namespace varnok::cli {

namespace {

// The sink of find with a filter: the path of each file whose message the filter accepts.
class FoundPaths {
  public:
    using Rendered = std::string;

    FoundPaths(Streams& streams, bool nullAfterEach)
        : streams_(streams), nullAfterEach_(nullAfterEach) {}

    Rendered Render(const std::string& path, const MessageView&, const RecordFacts&) const {
        return path;
    }
    void Add(const Rendered& path) { streams_.WritePath(path, nullAfterEach_); }
    void Finish() {}

  private:
    Streams& streams_;
    bool nullAfterEach_;
};

// Lists the backup files beneath `folders`; with a selection, only those whose message it
// accepts, which means reading each of them; `verbose` as SettleRegion takes it. Without one,
// each path goes out as the search finds it: the first at once, and none of them held.
int Find(const std::vector<std::string>& folders, std::optional<MessageSelection>& selection,
         bool nullAfterEach, bool verbose, Streams& streams) {
    if (selection) {
        // Found before they are read, as the progress line counts them.
        BackupFileList files(BackupFileList::Passed::Kept);
        CollectBackupFiles(files, folders, Arguments::FoldersOnly, streams);
        SettleRegion(*selection, files, false, verbose, streams);
        FoundPaths found(streams, nullAfterEach);
        std::size_t listed = 0;
        const int status = ShowFiles(files, *selection, found, streams, listed);
        streams.EndProgress([listed, &files](double seconds) {
            return Filled(Tr("found %1 %2"), {OfFiles(listed, files.Files()), InSeconds(seconds)});
        });
        return status;
    }
    int status = kAllHandled;
    std::size_t found = 0;
    ForEachBackupFile(
        folders, Arguments::FoldersOnly,
        [&](const BackupFile& file) {
            if (!IsFile(file)) {
                streams.Note(file.refusal);
                status = kSomeFailed;
            } else {
                streams.WritePath(file.path, nullAfterEach);
                ++found;
            }
        },
        FoundSoFarOn(streams));
    streams.EndProgress([found](double seconds) {
        return Filled(Tr("found %1 %2"),
                      {Counted(found, "%1 file", "%1 files"), InSeconds(seconds)});
    });
    return status;
}

class FindCommand : public FileCommand {
  public:
    FindCommand(CLI::App& app, SharedOptions& shared)
        : FileCommand(*app.add_subcommand(
              "find",
              Tr("List the backup files beneath each folder, one full path a line, in search "
                 "order. Given a filter, read each file and list only those whose message "
                 "matches."))),
          shared_(shared) {
        Command().add_option("FOLDER", folders_, Tr("Folders to search"))->required();
        Command().add_flag("--null", nullAfterEach_,
                           Tr("End each path with a NUL character instead of a line end, every "
                              "byte as it is, for xargs -0 and other scripts"));
        AddQuietFlag(Command(), shared.quiet);
        AddVerboseFlag(Command(), shared.verbose);
        AddFilterOptions(Command(), shared.messageOptions);
    }

    void Prepare(Streams&) override {
        if (shared_.messageOptions.ChoosesMessages())
            selection_.emplace(shared_.messageOptions);
    }
    bool WritesOutputAsItGoes() const override { return true; }
    int Run(Streams& streams) override {
        return Find(folders_, selection_, nullAfterEach_, shared_.verbose, streams);
    }

  private:
    SharedOptions& shared_;
    std::vector<std::string> folders_;
    bool nullAfterEach_ = false;
    std::optional<MessageSelection> selection_;
};

}  // namespace

std::unique_ptr<FileCommand> AddFindCommand(CLI::App& app, SharedOptions& shared) {
    return std::make_unique<FindCommand>(app, shared);
}

}  // namespace varnok::cli
