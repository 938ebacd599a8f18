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

#include "cli/backup_file_list.h"
#include "cli/commands.h"
#include "cli/file_handling.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/output_streams.h"
#include "cli/run_summary.h"
#include "cli/translation.h"
#include "format/backup_reader.h"
#include "format/text_export.h"
#include "interop/outputs/text_export_files.h"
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

interop::TextExportSource SourceOf(const BackupFile& file) {
    return {file.path, file.beneathAt};
}

// The files of one folder that one thread exports at a time. Threads that name files in one
// folder at once queue for the folder's lock in the kernel; but a folder of many files shared
// by no thread at all would be written by one alone: 20,000 files of one folder took 0.8 s so
// against 0.4 s in runs of 256 shared by 8 threads, while 100,000 files 100 to a folder took as
// long either way with less kernel time.
constexpr std::size_t kFilesOfAFolderTogether = 256;

// Writes the export of `file` at `exportPath`, making its folder beneath the output folder when
// there is one.
void WriteExport(Worker& worker, ExportRun& run, const BackupFile& file,
                 const std::string& exportPath, std::string_view bytes) {
    const std::size_t lock = LetterCaseFoldedHash(exportPath) % run.sameNameLocks.size();
    const std::scoped_lock locked(run.sameNameLocks[lock]);
    interop::WriteTextExport(worker.exportFolder, run.outputRoot ? &*run.outputRoot : nullptr,
                             SourceOf(file), exportPath, bytes, run.options);
}

// The refusals in the user's language; "exists" says how to replace the file.
interop::TextExportRefusals Refusals() {
    return {
        .nameWithoutSuffix = Tr("cannot export %1: name does not end in \"%2\""),
        .oneExportOfTwo = Tr("cannot export %1: %2 would be exported to the same file %3"),
        .notMessageBackup =
            Tr("cannot export %1: not a message backup, its kind is neither SMS nor MMS"),
        .exportExists = Tr("cannot export %1: %2 exists; --overwrite replaces it"),
        .writtenEarlier = Tr("cannot export %1: %2 is the file this run wrote as %3; names that "
                             "differ only in letter case are one file there"),
    };
}

// For each file, the end of the run of files from it on in its folder, at most `most` of them.
std::vector<std::size_t> FolderRunEnds(const BackupFileList& files, std::size_t most) {
    const std::size_t count = files.Count().Known();
    std::vector<std::size_t> ends(count);
    std::string nextFolder;  // of the file after the one looked at
    for (std::size_t i = count; i-- > 0;) {
        std::string folder = FolderOf(std::string(files[i].path));
        const bool sameFolder = i + 1 < count && folder == nextFolder && ends[i + 1] - i <= most;
        ends[i] = sameFolder ? ends[i + 1] : i + 1;
        nextFolder = std::move(folder);
    }
    return ends;
}

// Where the export of each entry of `files` goes (interop::TextExportTargetsRefusingUnsafe).
std::vector<interop::TextExportTarget> TargetsOf(const BackupFileList& files,
                                                 const std::optional<std::string>& outputDir) {
    std::vector<std::optional<interop::TextExportSource>> sources(files.Count().Known());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const BackupFileEntry entry = files[i];
        if (entry.IsFile())
            sources[i] = interop::TextExportSource{entry.path, entry.beneathAt};
    }
    return interop::TextExportTargetsRefusingUnsafe(sources, outputDir, Refusals());
}

FileOutcome<> ExportFile(Worker& worker, ExportRun& run, const BackupFile& file,
                         const interop::TextExportTarget& target, const MessageSelection& selection,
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
        outcome.note = interop::NotMessageBackupRefusal(file.path, Refusals());
        outcome.failed = true;
        return outcome;
    }
    if (!selection.Accepts(worker.view, *facts))
        return outcome;
    try {
        WriteExport(worker, run, file, exportPath, ComposeTextExport(worker.view));
        run.exported.fetch_add(1, std::memory_order_relaxed);
    } catch (const TargetExists&) {
        outcome.note = interop::ExportExistsRefusal(file.path, exportPath, Refusals());
        outcome.failed = true;
    } catch (const WrittenEarlierThisRun& error) {
        outcome.note =
            interop::WrittenEarlierRefusal(file.path, exportPath, error.Earlier(), Refusals());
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
              Tr("Write the text export (Windows-1251, CR LF) of each backup file, beside it as "
                 "NAME.txt for NAME.sms. A NAME.txt that exists is kept and reported, unless "
                 "--overwrite is given; a file whose kind is neither SMS nor MMS is not "
                 "exported."))),
          shared_(shared) {
        Command().add_flag("--overwrite", overwrite_,
                           Tr("Replace an existing NAME.txt (a regular file) with the new "
                              "export, keeping its owner, group, permissions and extended "
                              "attributes"));
        Command()
            .add_option("--output-dir", outputDir_,
                        Tr("Write into DIR instead, as DIR/NAME.txt for a file argument, and "
                           "mirroring the folders beneath each folder argument; folders are "
                           "created as needed"))
            ->type_name("DIR")
            ->check(
                [](const std::string& dir) {
                    return dir.empty()
                               ? std::string(Tr("DIR is empty; write . for the current folder"))
                               : std::string();
                },
                "", "NOT_EMPTY");
        AddQuietFlag(Command(), shared.quiet);
        AddVerboseFlag(Command(), shared.verbose);
        Command().add_option("PATH", paths_, Tr("Backup files (NAME.sms) and folders"))->required();
        AddFilterOptions(Command(), shared.messageOptions);
    }

    void Prepare(Streams&) override { selection_.emplace(shared_.messageOptions); }
    bool WritesOutputAsItGoes() const override { return false; }
    int Run(Streams& streams) override {
        std::string absolute;
        std::string ignored;  // a folder that cannot be made absolute fails when it is written
        if (outputDir_ && MakeAbsolute(*outputDir_, absolute, ignored))
            outputDir_ = absolute;
        // Every file is found before any is exported: a file found last may share its export with
        // one found first, and then neither is written.
        BackupFileList files(BackupFileList::Passed::Kept);
        CollectBackupFiles(files, paths_, Arguments::FilesAndFolders, streams);
        SettleRegion(*selection_, files, false, shared_.verbose, streams);
        const std::vector<interop::TextExportTarget> exportTo = TargetsOf(files, outputDir_);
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
            [&](Worker& worker, const BackupFile& file, std::size_t i, ItemRoom& room) {
                return ExportFile(worker, run, file, exportTo[i], *selection_, room);
            },
            [](const FileOutcome<>&) {},  // an export writes its file, nothing on standard output
            streams, [&runEnds](std::size_t begin) { return runEnds[begin]; });
        streams.EndProgress([&files, &run](double seconds) {
            return Filled(Tr("exported %1 %2"),
                          {OfFiles(run.exported, files.Files()), InSeconds(seconds)});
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
