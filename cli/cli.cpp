#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/ordered_pool.h"
#include "cli/records.h"
#include "reader/backup_reader.h"
#include "reader/errors.h"
#include "reader/text_export.h"
#include "search/find_backup_files.h"

namespace varnok::cli {

namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "varnok-cli";
constexpr char kBackupSuffix[] = ".sms";

std::string Quoted(const std::string& path) {
    return '"' + path + '"';
}

std::string Note(const std::string& text) {
    return std::string(kProgram) + ": " + text + '\n';
}

enum class Format { Text, Json, Csv };

// A backup file to handle, with the folder argument it was found beneath (empty for a file
// argument), from which an export into another folder mirrors the folders in between.
struct BackupFile {
    std::string path;
    std::string foundBeneath;
};

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

std::vector<BackupFile> BackupFilesOf(const std::vector<std::string>& arguments) {
    std::vector<BackupFile> files;
    std::vector<std::string> found;
    for (const std::string& argument : arguments) {
        if (!IsFolder(argument)) {
            files.push_back({argument, {}});
            continue;
        }
        found.clear();
        FindBackupFiles(argument, kBackupSuffix, found);
        for (std::string& path : found)
            files.push_back({std::move(path), argument});
    }
    return files;
}

// What one thread needs to decode files; a reader serves one thread only.
struct Worker {
    BackupReader reader;
    MessageView view;
    fs::path lastFolderMade;  // saves asking the file system again for each file of a folder
};

// Decodes `path` into the worker's view. A skip or a failure is written into `outcome`, and
// then nothing is returned.
std::optional<RecordFacts> Decode(Worker& worker, const std::string& path, FileOutcome& outcome) {
    try {
        const auto facts = worker.reader.ShowBackupRecord(path, worker.view, TraceMode::Skip);
        if (!facts) {
            // The reader also passes over paths this short, without opening them.
            const std::string reason =
                path.size() <= 3 ? "path of 3 characters or fewer"
                                 : std::to_string(BackupReader::IgnoredFileSize) + " bytes or less";
            outcome.err = Note("skipped " + Quoted(path) + ": " + reason);
        }
        return facts;
    } catch (const FileError& error) {
        outcome.err = Note(error.what());
    } catch (const std::exception& error) {
        outcome.err = Note("cannot decode " + Quoted(path) + ": " + error.what());
    }
    outcome.failed = true;
    return std::nullopt;
}

FileOutcome ShowFile(Worker& worker, const BackupFile& file, Format format) {
    FileOutcome outcome;
    const auto facts = Decode(worker, file.path, outcome);
    if (!facts)
        return outcome;
    switch (format) {
        case Format::Text:
            outcome.out = TextRecord(worker.view);
            break;
        case Format::Json:
            outcome.out = JsonRecord(file.path, worker.view, *facts);
            break;
        case Format::Csv:
            outcome.out = CsvRecord(file.path, worker.view, *facts);
            break;
    }
    return outcome;
}

std::string ExportPathOf(const BackupFile& file, const std::optional<std::string>& outputDir) {
    if (!outputDir)
        return TextExportPath(file.path);
    if (file.foundBeneath.empty()) {
        return TextExportPath((fs::path(*outputDir) / fs::path(file.path).filename()).string());
    }
    // The search joins the folder and what lies beneath it with exactly one separator.
    std::string_view beneath(file.path);
    beneath.remove_prefix(file.foundBeneath.size());
    if (!beneath.empty() &&
        (beneath.front() == '/' || beneath.front() == fs::path::preferred_separator)) {
        beneath.remove_prefix(1);
    }
    return TextExportPath((fs::path(*outputDir) / beneath).string());
}

void MakeFolderOf(Worker& worker, const std::string& exportPath) {
    const fs::path folder = fs::path(exportPath).parent_path();
    if (folder.empty() || folder == worker.lastFolderMade)
        return;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw FileError("cannot create folder", folder.string(), error.message());
    worker.lastFolderMade = folder;
}

FileOutcome ExportFile(Worker& worker, const BackupFile& file,
                       const std::optional<std::string>& outputDir) {
    FileOutcome outcome;
    // The export's name replaces the last three characters; for any other name that could be
    // the backup file itself, or another file the user keeps.
    if (!file.path.ends_with(kBackupSuffix)) {
        outcome.err = Note("cannot export " + Quoted(file.path) + ": name does not end in \"" +
                           kBackupSuffix + "\"");
        outcome.failed = true;
        return outcome;
    }
    if (!Decode(worker, file.path, outcome))
        return outcome;
    try {
        const std::string exportPath = ExportPathOf(file, outputDir);
        if (outputDir)
            MakeFolderOf(worker, exportPath);
        WriteFileReplacing(exportPath, ComposeTextExport(worker.view));
    } catch (const std::exception& error) {
        outcome.err = Note(error.what());
        outcome.failed = true;
    }
    return outcome;
}

// Handles every file on all cores, writing the outcomes in the order of `files`, with
// `separator` between two outputs.
template <typename Handle>
int HandleFiles(const std::vector<BackupFile>& files, Handle handle, std::string_view separator,
                std::ostream& out, std::ostream& err) {
    int status = kAllHandled;
    bool written = false;
    RunInOrder<Worker>(
        files.size(), std::max(1u, std::thread::hardware_concurrency()),
        [&](Worker& worker, std::size_t i) { return handle(worker, files[i]); },
        [&](const FileOutcome& outcome) {
            if (!outcome.out.empty()) {
                if (written)
                    out << separator;
                out << outcome.out;
                written = true;
            }
            err << outcome.err;
            if (outcome.failed)
                status = kSomeFailed;
        });
    return status;
}

int Find(const std::vector<std::string>& folders, std::ostream& out, std::ostream& err) {
    int status = kAllHandled;
    std::vector<std::string> found;
    for (const std::string& folder : folders) {
        std::error_code error;
        const fs::file_status folderStatus = fs::status(folder, error);
        if (error || !fs::is_directory(folderStatus)) {
            err << Note("cannot search " + Quoted(folder) + ": " +
                        (error ? error.message() : "not a folder"));
            status = kSomeFailed;
            continue;
        }
        found.clear();
        FindBackupFiles(folder, kBackupSuffix, found);
        for (const std::string& path : found)
            out << path << '\n';
    }
    return status;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Finds, shows and exports the message backup files (.sms) of p2k phones.",
                 kProgram);
    app.set_version_flag("--version", std::string(kProgram) + " " + VARNOK_VERSION);
    app.require_subcommand(1);
    app.footer(
        "A PATH that is a folder stands for every backup file beneath it, in search order.\n"
        "Files of 100 bytes or less are skipped with a note on standard error.\n"
        "Exit status: 0 when every file was handled, 1 when a file or folder failed,\n"
        "2 for wrong usage.");

    std::vector<std::string> folders;
    CLI::App* find = app.add_subcommand(
        "find",
        "List the backup files beneath each folder, one full path a line, in search order.");
    find->add_option("FOLDER", folders, "Folders to search")->required();

    std::string formatName = "text";
    std::vector<std::string> showPaths;
    CLI::App* show = app.add_subcommand(
        "show", "Decode backup files and print them in UTF-8 on standard output.");
    show->add_option("--format", formatName,
                     "text: the text export, LF line ends, an empty line between messages;\n"
                     "json: one object a line;\n"
                     "csv: RFC 4180 with a header line and a UTF-8 byte-order mark,\n"
                     "part_sizes as numbers separated by spaces (\"1200 640\")")
        ->check(CLI::IsMember({"text", "json", "csv"}))
        ->capture_default_str();
    show->add_option("PATH", showPaths, "Backup files and folders")->required();

    std::optional<std::string> outputDir;
    std::vector<std::string> exportPaths;
    CLI::App* exportCommand = app.add_subcommand(
        "export",
        "Write the text export (Windows-1251, CR LF) of each backup file, beside it as\n"
        "NAME.txt for NAME.sms, replacing any file of that name.");
    exportCommand
        ->add_option("--output-dir", outputDir,
                     "Write into DIR instead, as DIR/NAME.txt for a file argument, and\n"
                     "mirroring the folders beneath each folder argument; folders are\n"
                     "created as needed")
        ->type_name("DIR");
    exportCommand->add_option("PATH", exportPaths, "Backup files (NAME.sms) and folders")
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? kAllHandled : kUsageError;
    }

    int status = kAllHandled;
    if (find->parsed()) {
        status = Find(folders, out, err);
    } else if (show->parsed()) {
        const Format format = formatName == "json"  ? Format::Json
                              : formatName == "csv" ? Format::Csv
                                                    : Format::Text;
        if (format == Format::Csv)
            out << CsvHeader();
        status = HandleFiles(
            BackupFilesOf(showPaths),
            [format](Worker& worker, const BackupFile& file) {
                return ShowFile(worker, file, format);
            },
            format == Format::Text ? "\n" : "", out, err);
    } else {
        status = HandleFiles(
            BackupFilesOf(exportPaths),
            [&outputDir](Worker& worker, const BackupFile& file) {
                return ExportFile(worker, file, outputDir);
            },
            "", out, err);
    }
    out.flush();
    if (!out) {
        err << Note("cannot write to standard output");
        return kSomeFailed;
    }
    return status;
}

}  // namespace varnok::cli
