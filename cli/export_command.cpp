#include <CLI/CLI.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/output_streams.h"
#include "cli/run_summary.h"
#include "format/backup_reader.h"
#include "format/text_export.h"
#include "platform/file_output.h"
#include "platform/native_path.h"

namespace varnok::cli {

namespace {

// What every export of one run shares.
struct ExportRun {
    /// --output-dir as opened once at the start, so that every export goes beneath that folder
    /// whatever is renamed or replaced meanwhile.
    std::optional<OutputFolder> outputRoot;
    WriteOptions options;
    WrittenFiles written;
    /// Two exports whose names a file system could take for one file are written one after the
    /// other, so that the second finds the first in `written` instead of both replacing the same
    /// earlier file at once. Locked by LetterCaseFoldedHash.
    std::array<std::mutex, 64> sameNameLocks;
    /// The exports written, for the summary.
    std::atomic<std::size_t> exported = 0;
};

// The part of a backup file's path beneath its folder argument, or its name for a file argument.
std::string_view BeneathArgument(const BackupFile& file) {
    return std::string_view(file.path).substr(file.beneathAt);
}

std::string ExportPathOf(const BackupFile& file, const std::optional<std::string>& outputDir) {
    if (!outputDir)
        return TextExportPath(file.path);
    return TextExportPath(JoinPath(*outputDir, BeneathArgument(file)));
}

// The files of one folder that one thread exports at a time. Threads that name files in one
// folder at once queue for the folder's lock in the kernel; but a folder of many files shared
// by no thread at all would be written by one alone: 20,000 files of one folder took 0.8 s so
// against 0.4 s in runs of 256 shared by 8 threads, while 100,000 files 100 to a folder took as
// long either way with less kernel time.
constexpr std::size_t kFilesOfAFolderTogether = 256;

// Where the export of a file goes, unless it is refused.
struct ExportTarget {
    std::string path;
    /// When not empty, the export is refused before the file is read, and this note says why.
    std::string refusal;
};

// Works out every file's export path before anything is written, and refuses every export that
// would replace a file it must not: a file whose name does not end in ".sms" (the export's name
// replaces the last three characters, which could make it the backup file itself, or another
// file the user keeps), and two files whose exports would be one file, of which neither is
// written, since either would lose the other. Returns the targets, in the order of `files`.
std::vector<ExportTarget> ExportTargetsRefusingUnsafe(const std::vector<BackupFile>& files,
                                                      const std::optional<std::string>& outputDir) {
    std::vector<ExportTarget> targets(files.size());
    std::unordered_map<std::string, std::size_t> firstWithExport;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const BackupFile& file = files[i];
        if (!IsFile(file))
            continue;
        ExportTarget& target = targets[i];
        if (!file.path.ends_with(kBackupFileSuffix)) {
            target.refusal = "cannot export " + Quoted(file.path) + ": name does not end in \"" +
                             kBackupFileSuffix + "\"";
            continue;
        }
        const std::string& exportPath = target.path = ExportPathOf(file, outputDir);
        const auto [first, isFirst] = firstWithExport.try_emplace(PathComparisonKey(exportPath), i);
        if (isFirst)
            continue;
        const BackupFile& other = files[first->second];
        ExportTarget& otherTarget = targets[first->second];
        const auto sharedWith = [&exportPath](const BackupFile& with) {
            return ": " + Quoted(with.path) + " would be exported to the same file " +
                   Quoted(exportPath);
        };
        if (otherTarget.refusal.empty())
            otherTarget.refusal = "cannot export " + Quoted(other.path) + sharedWith(file);
        target.refusal = "cannot export " + Quoted(file.path) + sharedWith(other);
    }
    return targets;
}

// Writes the export of `file` at `exportPath`, making its folder beneath the output folder when
// there is one.
void WriteExport(Worker& worker, ExportRun& run, const BackupFile& file,
                 const std::string& exportPath, std::string_view bytes) {
    if (!worker.exportFolder || worker.exportFolder->Path() != FolderOf(exportPath)) {
        worker.exportFolder.reset();
        if (run.outputRoot) {
            // The folders beneath the folder argument, without the separator before the name.
            const std::string_view beneath = BeneathArgument(file);
            const std::size_t nameAt = NameStart(beneath);
            worker.exportFolder.emplace(*run.outputRoot,
                                        beneath.substr(0, nameAt ? nameAt - 1 : 0));
        } else {
            worker.exportFolder.emplace(FolderOf(exportPath));
        }
    }
    const std::size_t lock = LetterCaseFoldedHash(exportPath) % run.sameNameLocks.size();
    const std::scoped_lock locked(run.sameNameLocks[lock]);
    worker.exportFolder->Write(exportPath, bytes, run.options);
}

// For each file, the end of the run of files from it on in its folder, at most `most` of them.
std::vector<std::size_t> FolderRunEnds(const std::vector<BackupFile>& files, std::size_t most) {
    std::vector<std::size_t> ends(files.size());
    for (std::size_t i = files.size(); i-- > 0;) {
        const bool sameFolder = i + 1 < files.size() &&
                                FolderOf(files[i].path) == FolderOf(files[i + 1].path) &&
                                ends[i + 1] - i <= most;
        ends[i] = sameFolder ? ends[i + 1] : i + 1;
    }
    return ends;
}

FileOutcome<> ExportFile(Worker& worker, ExportRun& run, const BackupFile& file,
                         const ExportTarget& target, const MessageSelection& selection,
                         ItemRoom& room) {
    if (!target.refusal.empty())
        return FailedWith<FileOutcome<>>(target.refusal);
    const std::string& exportPath = target.path;
    FileOutcome<> outcome;
    // The export is in Windows-1251; the filter may compare the texts with every character kept.
    const auto facts = Decode(worker, file.path,
                              selection.ReadsUtf8Texts() ? TextForms::Both : TextForms::Windows1251,
                              outcome, room);
    if (!facts)
        return outcome;
    if (!facts->IsMessageBackup()) {
        outcome.note = "cannot export " + Quoted(file.path) +
                       ": not a message backup, its kind is neither SMS nor MMS";
        outcome.failed = true;
        return outcome;
    }
    if (!selection.Accepts(worker.view, *facts))
        return outcome;
    try {
        WriteExport(worker, run, file, exportPath, ComposeTextExport(worker.view));
        run.exported.fetch_add(1, std::memory_order_relaxed);
    } catch (const TargetExists&) {
        outcome.note = "cannot export " + Quoted(file.path) + ": " + Quoted(exportPath) +
                       " exists; --overwrite replaces it";
        outcome.failed = true;
    } catch (const WrittenEarlierThisRun& error) {
        outcome.note = "cannot export " + Quoted(file.path) + ": " + Quoted(exportPath) +
                       " is the file this run wrote as " + Quoted(error.Earlier()) +
                       "; names that differ only in letter case are one file there";
        outcome.failed = true;
    } catch (const std::exception& error) {
        outcome.note = error.what();
        outcome.failed = true;
    }
    return outcome;
}

class ExportCommand : public FileCommand {
  public:
    ExportCommand(CLI::App& app, SharedOptions& shared)
        : FileCommand(*app.add_subcommand(
              "export",
              "Write the text export (Windows-1251, CR LF) of each backup file, beside it as "
              "NAME.txt for NAME.sms. A NAME.txt that exists is kept and reported, unless "
              "--overwrite is given; a file whose kind is neither SMS nor MMS is not exported.")),
          shared_(shared) {
        Command().add_flag("--overwrite", overwrite_,
                           "Replace an existing NAME.txt (a regular file) with the new export, "
                           "keeping its owner, group, permissions and extended attributes");
        Command()
            .add_option("--output-dir", outputDir_,
                        "Write into DIR instead, as DIR/NAME.txt for a file argument, and "
                        "mirroring the folders beneath each folder argument; folders are "
                        "created as needed")
            ->type_name("DIR")
            ->check(
                [](const std::string& dir) {
                    return dir.empty() ? std::string("DIR is empty; write . for the current folder")
                                       : std::string();
                },
                "", "NOT_EMPTY");
        AddQuietFlag(Command(), shared.quiet);
        Command().add_option("PATH", paths_, "Backup files (NAME.sms) and folders")->required();
        AddFilterOptions(Command(), shared.messageOptions);
    }

    void Prepare(Streams&) override { selection_.emplace(shared_.messageOptions); }
    bool WritesOutputAsItGoes() const override { return false; }
    int Run(Streams& streams) override {
        std::string absolute;
        std::string ignored;  // a folder that cannot be made absolute fails when it is written
        if (outputDir_ && MakeAbsolute(*outputDir_, absolute, ignored))
            outputDir_ = absolute;
        const std::vector<BackupFile> files =
            CollectBackupFiles(paths_, Arguments::FilesAndFolders, FoundSoFarOn(streams));
        const std::vector<ExportTarget> exportTo = ExportTargetsRefusingUnsafe(files, outputDir_);
        ExportRun run;
        run.options.existing = overwrite_ ? Existing::Replace : Existing::Keep;
        run.options.written = &run.written;
        if (outputDir_) {
            CreateFolders(*outputDir_);  // what cannot be made ends the run, as RunCli reports
            run.outputRoot.emplace(*outputDir_);
        }
        const std::vector<std::size_t> runEnds = FolderRunEnds(files, kFilesOfAFolderTogether);
        const int status = HandleFiles(
            files,
            [&](Worker& worker, std::size_t i, ItemRoom& room) {
                return ExportFile(worker, run, files[i], exportTo[i], *selection_, room);
            },
            [](const FileOutcome<>&) {},  // an export writes its file, nothing on standard output
            streams, [&runEnds](std::size_t begin) { return runEnds[begin]; });
        streams.EndProgress([&files, &run](double seconds) {
            return "exported " + OfFiles(run.exported, FilesAmong(files)) + " " +
                   InSeconds(seconds);
        });
        return status;
    }

  private:
    SharedOptions& shared_;
    std::optional<std::string> outputDir_;
    std::vector<std::string> paths_;
    bool overwrite_ = false;
    std::optional<MessageSelection> selection_;
};

}  // namespace

std::unique_ptr<FileCommand> AddExportCommand(CLI::App& app, SharedOptions& shared) {
    return std::make_unique<ExportCommand>(app, shared);
}

}  // namespace varnok::cli
