#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <iomanip>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "cli/file_outcome.h"
#include "cli/help_layout.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/message_sinks.h"
#include "cli/nearest_name.h"
#include "cli/ordered_pool.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "format/backup_reader.h"
#include "format/text_export.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "platform/processors.h"
#include "search/find_backup_files.h"

namespace varnok::cli {

namespace {

constexpr char kProgram[] = "varnok-cli";

// The names of show's formats.
const std::map<std::string, Format> kFormats = {{"text", Format::Text},
                                                {"json", Format::Json},
                                                {"csv", Format::Csv},
                                                {"xml", Format::Xml},
                                                {"html", Format::Html}};

// The output streams, each written as its kind (terminal or not) asks, and the progress line on
// standard error while a run shows one.
class Streams {
  public:
    Streams(std::ostream& out, std::ostream& err, Terminals terminals)
        : out_(out), err_(err), terminals_(terminals) {}

    std::ostream& Out() { return out_; }
    Terminals AreTerminals() const { return terminals_; }

    // Output that holds message text: on a terminal, line breaks and tabs pass.
    void WriteText(const std::string& text) { Write(out_, text, terminals_.out, LineBreaks::Keep); }

    // One path and a line end, or with `nullAfterEach` the path byte for byte and a NUL.
    void WritePath(const std::string& path, bool nullAfterEach) {
        if (nullAfterEach) {
            out_ << path << '\0';
            return;
        }
        Write(out_, path, terminals_.out, LineBreaks::Show);
        out_ << '\n';
    }

    // One line on standard error, naming the program; the progress line, when it is shown, makes
    // way for it.
    void Note(const std::string& note) {
        if (progress_)
            progress_->Erase();
        err_ << kProgram << ": ";
        Write(err_, note, terminals_.err, LineBreaks::Show);
        err_ << '\n';
        if (progress_)
            progress_->Restore();
    }

    // Usage and help texts, which span lines.
    void WriteUsage(const std::string& outText, const std::string& errText) {
        Write(out_, outText, terminals_.out, LineBreaks::Keep);
        Write(err_, errText, terminals_.err, LineBreaks::Keep);
    }

    // From now on the run shows its progress, timed by `clock`.
    void StartProgress(const Clock& clock) {
        progress_.emplace(err_, clock, terminals_.errColumns);
    }
    // The progress line, while the run shows one.
    ProgressLine* Progress() { return progress_ ? &*progress_ : nullptr; }
    // Ends the progress line; when the run was long enough to show it, `summary` of the seconds
    // it took stands in its place.
    void EndProgress(const std::function<std::string(double seconds)>& summary) {
        if (!progress_)
            return;
        const std::optional<double> seconds = progress_->End();
        progress_.reset();
        if (seconds && summary)
            Note(summary(*seconds));
    }

  private:
    static void Write(std::ostream& stream, const std::string& text, bool terminal,
                      LineBreaks breaks) {
        if (terminal)
            stream << ShownOnTerminal(text, breaks);
        else
            stream << text;
    }

    std::ostream& out_;
    std::ostream& err_;
    Terminals terminals_;
    std::optional<ProgressLine> progress_;
};

// "in 5.1 s".
std::string InSeconds(double seconds) {
    std::ostringstream text;
    text << "in " << std::fixed << std::setprecision(1) << seconds << " s";
    return text.str();
}

// "12 of 100,000 files", or "100,000 files" when they are all.
std::string OfFiles(std::size_t some, std::size_t total) {
    return some == total ? Counted(total, "file")
                         : WithThousands(some) + " of " + Counted(total, "file");
}

// What one thread needs to decode files; a reader serves one thread only.
struct Worker {
    BackupReader reader;
    MessageView view;
    // The folder of the last export written, held open: the files of one folder come one after
    // another, and writing each relative to its folder spares the system walking its path.
    std::optional<OutputFolder> exportFolder;
};

std::string PassedOverReason(PassedOver reason) {
    return reason == PassedOver::ShortPath
               ? "path of 3 characters or fewer"
               : std::to_string(BackupReader::IgnoredFileSize) + " bytes or less";
}

// What handling a file takes in memory for each byte its message's texts may take: the texts,
// the copy of them an output's record makes, and the output.
constexpr std::size_t kBytesHeldPerTextByte = 3;

// Texts of more bytes than this are not kept for the next file: they were a message of millions
// of characters, whose room in the pool ends with its file.
constexpr std::size_t kTextBytesKept = std::size_t{1} << 20;

void GiveBackLargeTexts(MessageView& view) {
    for (std::string* text : {&view.Text, &view.TextUtf8}) {
        if (text->capacity() > kTextBytesKept)
            std::string().swap(*text);
    }
}

// Decodes `path` into the worker's view, with the forms of the texts that `forms` names, once
// `room` has room for them. A skip or a failure is written into `report`, and then nothing is
// returned. A file cut short (one still being copied) is decoded as far as it goes, and failed
// with a note, as what is shown or exported of it is not all of its message.
std::optional<RecordFacts> Decode(Worker& worker, const std::string& path, TextForms forms,
                                  FileReport& report, ItemRoom& room) {
    try {
        const RecordOutcome read = worker.reader.ShowBackupRecord(
            path, worker.view, TraceMode::Skip, forms,
            [&room](std::size_t bytes) { room.Take(kBytesHeldPerTextByte * bytes); });
        if (!read) {
            report.note = "skipped " + Quoted(path) + ": " + PassedOverReason(read.Reason());
            return std::nullopt;
        }
        if (read->CutShort) {
            report.note = "cut short " + Quoted(path) +
                          ": the file ends before what its lengths point to; only what there is "
                          "was read (is it still being copied?)";
            report.failed = true;
        }
        return *read;
    } catch (const FileError& error) {
        report.note = error.what();
    } catch (const std::exception& error) {
        report.note = "cannot decode " + Quoted(path) + ": " + error.what();
    }
    report.failed = true;
    return std::nullopt;
}

// Decodes `file` and, when the selection accepts its message, has `sink` render it.
template <typename Sink>
FileOutcome<typename Sink::Rendered> ShowFile(Worker& worker, const BackupFile& file,
                                              const MessageSelection& selection, const Sink& sink,
                                              ItemRoom& room) {
    FileOutcome<typename Sink::Rendered> outcome;
    // Every output of show carries the texts with each stored character kept.
    const auto facts = Decode(worker, file.path, TextForms::Utf8, outcome, room);
    if (!facts || !selection.Accepts(worker.view, *facts))
        return outcome;
    // A message whose time a document cannot convert (xml) is left out of it with a note, and
    // the others still go in.
    try {
        outcome.rendered.emplace(sink.Render(file.path, worker.view, *facts));
    } catch (const Error& error) {
        outcome.note = "cannot convert " + Quoted(file.path) + ": " + error.what();
        outcome.failed = true;
    }
    return outcome;
}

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

// Works out every file's export path before anything is written, and refuses every export that
// would replace a file it must not: a file whose name does not end in ".sms" (the export's name
// replaces the last three characters, which could make it the backup file itself, or another
// file the user keeps), and two files whose exports would be one file, of which neither is
// written, since either would lose the other. Returns the export paths, in the order of `files`.
std::vector<std::string> ExportPathsRefusingUnsafe(std::vector<BackupFile>& files,
                                                   const std::optional<std::string>& outputDir) {
    std::vector<std::string> exportPaths(files.size());
    std::unordered_map<std::string, std::size_t> firstWithExport;
    for (std::size_t i = 0; i < files.size(); ++i) {
        BackupFile& file = files[i];
        if (!file.refusal.empty())
            continue;
        if (!file.path.ends_with(kBackupFileSuffix)) {
            file.refusal = "cannot export " + Quoted(file.path) + ": name does not end in \"" +
                           kBackupFileSuffix + "\"";
            continue;
        }
        const std::string& exportPath = exportPaths[i] = ExportPathOf(file, outputDir);
        const auto [first, isFirst] = firstWithExport.try_emplace(PathComparisonKey(exportPath), i);
        if (isFirst)
            continue;
        BackupFile& other = files[first->second];
        const auto sharedWith = [&exportPath](const BackupFile& with) {
            return ": " + Quoted(with.path) + " would be exported to the same file " +
                   Quoted(exportPath);
        };
        if (other.refusal.empty())
            other.refusal = "cannot export " + Quoted(other.path) + sharedWith(file);
        file.refusal = "cannot export " + Quoted(file.path) + sharedWith(other);
    }
    return exportPaths;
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

FileOutcome<> ExportFile(Worker& worker, ExportRun& run, const BackupFile& file,
                         const std::string& exportPath, const MessageSelection& selection,
                         ItemRoom& room) {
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

template <typename Outcome>
Outcome FailedWith(std::string note) {
    Outcome outcome;
    outcome.note = std::move(note);
    outcome.failed = true;
    return outcome;
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Handles every file on all cores, `handle(worker, i)` the i-th, handing the outcomes to
// `take` in the order of `files`, each before its note goes out. Throws what `take` throws, once
// every thread is done.
template <typename Handle, typename Take>
int HandleFiles(const std::vector<BackupFile>& files, Handle handle, Take take, Streams& streams) {
    using Outcome = std::invoke_result_t<Handle&, Worker&, std::size_t, ItemRoom&>;
    int status = kAllHandled;
    ProgressLine* progress = streams.Progress();
    if (progress)
        progress->Handling(files.size());
    std::size_t done = 0;
    RunInOrder<Worker>(
        files.size(), UsableProcessors(), kMaxBytesHeld,
        [&](Worker& worker, std::size_t i, ItemRoom& room) {
            if (!files[i].refusal.empty())
                return FailedWith<Outcome>(files[i].refusal);
            Outcome outcome = handle(worker, i, room);
            GiveBackLargeTexts(worker.view);
            return outcome;
        },
        [&](const Outcome& outcome) {
            take(outcome);
            if (!outcome.note.empty())
                streams.Note(outcome.note);
            if (outcome.failed)
                status = kSomeFailed;
            ++done;
            if (progress)
                progress->Handled(done);
        },
        [&](std::size_t i, const std::exception_ptr& error) {
            return FailedWith<Outcome>("cannot handle " + Quoted(files[i].path) + ": " +
                                       MessageOf(error));
        },
        [](const Outcome& outcome) { return BytesHeld(outcome); });
    return status;
}

// Shows every file through `sink`, which writes what it held once the last file is through;
// counts the messages it took into `shown`.
template <typename Sink>
int ShowFiles(const std::vector<BackupFile>& files, const MessageSelection& selection, Sink& sink,
              Streams& streams, std::size_t& shown) {
    shown = 0;
    const int status = HandleFiles(
        files,
        [&files, &selection, &sink](Worker& worker, std::size_t i, ItemRoom& room) {
            return ShowFile(worker, files[i], selection, sink, room);
        },
        [&sink, &shown](const FileOutcome<typename Sink::Rendered>& outcome) {
            if (outcome.rendered) {
                sink.Add(*outcome.rendered);
                ++shown;
            }
        },
        streams);
    sink.Finish();
    if constexpr (requires { sink.DuplicatesLeftOut(); }) {
        if (const std::size_t count = sink.DuplicatesLeftOut()) {
            streams.Note(std::to_string(count) + " duplicate message" + (count == 1 ? "" : "s") +
                         " left out; --keep-duplicates keeps them");
            shown -= count;
        }
    }
    return status;
}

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

// Refuses an option that `format` has no use for, which would otherwise pass without a word.
void RefuseOptionsUnusedBy(Format format, const MessageOptions& options) {
    if (options.timeZone && format != Format::Xml)
        throw Error("--timezone is used only by --format xml, the one format that converts times");
    if (options.keepDuplicates && format != Format::Xml && format != Format::Html) {
        throw Error(
            "--keep-duplicates is used only by --format xml and html, the formats that leave "
            "duplicates out");
    }
}

// Tells the progress line, while the run shows one, how many files the search found so far.
FoundSoFar FoundSoFarOn(Streams& streams) {
    ProgressLine* progress = streams.Progress();
    if (!progress)
        return {};
    return [progress](std::size_t found) { progress->Found(found); };
}

// Lists the backup files beneath `folders`; with a selection, only those whose message it
// accepts, which means reading each of them.
int Find(const std::vector<std::string>& folders, const std::optional<MessageSelection>& selection,
         bool nullAfterEach, Streams& streams) {
    const std::vector<BackupFile> files =
        CollectBackupFiles(folders, Arguments::FoldersOnly, FoundSoFarOn(streams));
    // The files found, for the summary, which only a long run on a terminal writes.
    const auto searched = [&files] {
        return static_cast<std::size_t>(std::ranges::count_if(
            files, [](const BackupFile& file) { return file.refusal.empty(); }));
    };
    if (selection) {
        FoundPaths found(streams, nullAfterEach);
        std::size_t listed = 0;
        const int status = ShowFiles(files, *selection, found, streams, listed);
        streams.EndProgress([listed, &searched](double seconds) {
            return "found " + OfFiles(listed, searched()) + " " + InSeconds(seconds);
        });
        return status;
    }
    int status = kAllHandled;
    for (const BackupFile& file : files) {
        if (!file.refusal.empty()) {
            streams.Note(file.refusal);
            status = kSomeFailed;
        } else {
            streams.WritePath(file.path, nullAfterEach);
        }
    }
    streams.EndProgress([&searched](double seconds) {
        return "found " + Counted(searched(), "file") + " " + InSeconds(seconds);
    });
    return status;
}

// The first argument that no command or option took, when there is one, and the command (or the
// program) it was given to.
struct Unexpected {
    const CLI::App* command;
    std::string argument;
};
std::optional<Unexpected> FirstUnexpected(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands({})) {
        if (const auto left = command->remaining(); !left.empty())
            return Unexpected{command, left.front()};
    }
    if (const auto left = app.remaining(); !left.empty())
        return Unexpected{&app, left.front()};
    return std::nullopt;
}

// Every spelling of the options of `command`: "--format", "-h".
std::vector<std::string> OptionNamesOf(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::vector<std::string> CommandNamesOf(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({}))
        names.push_back(command->get_name());
    return names;
}

// "find, show, export and help", with `lastJoinedBy` "and".
std::string Listed(const std::vector<std::string>& names, const std::string& lastJoinedBy) {
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i)
        listed += (i == 0                  ? ""
                   : i + 1 == names.size() ? " " + lastJoinedBy + " "
                                           : ", ") +
                  names[i];
    return listed;
}

std::string UnknownCommandMessage(const CLI::App& app, const std::string& name) {
    const std::vector<std::string> commands = CommandNamesOf(app);
    if (const std::optional<std::string> meant = NearestName(name, commands))
        return "unknown command '" + name + "'; did you mean '" + *meant + "'?";
    return "unknown command '" + name + "'; the commands are " + Listed(commands, "and");
}

// What was wrong, where CLI11 would name only the consequence ("A subcommand is required" for
// "varnok-cli bogus", "PATH is required" for "show -x.sms"), and what was most likely meant.
std::string UnexpectedArgumentMessage(const CLI::App& app, const Unexpected& unexpected) {
    const std::string& argument = unexpected.argument;
    if (argument.starts_with('-')) {
        // "--fromat=json" names the option "--fromat".
        const std::string option = argument.substr(0, argument.find('='));
        if (const auto meant = NearestName(option, OptionNamesOf(*unexpected.command)))
            return "unknown option '" + option + "'; did you mean '" + *meant + "'?";
        // "-x.sms" and "-old/1.sms" are more likely paths than options.
        if (argument.find_first_of("./\\") != std::string::npos)
            return "unknown option '" + argument + "'; a path that begins with '-' goes after '--'";
        return "unknown option '" + argument + "'";
    }
    if (app.get_subcommands().empty())
        return UnknownCommandMessage(app, argument);
    return "unexpected argument '" + argument + "'";
}

// Where the help of `command` is found; without one, the program's.
std::string HelpHint(const CLI::App* command) {
    const std::string name = command ? " " + command->get_name() : "";
    return std::string("Run '") + kProgram + name + " --help' for more information.\n";
}

// The command that was given, when there was one.
const CLI::App* ChosenCommand(const CLI::App& app) {
    const std::vector<const CLI::App*> chosen =
        app.get_subcommands([](const CLI::App* command) { return command->parsed(); });
    return chosen.empty() ? nullptr : chosen.front();
}

// The help of `command` as --help prints it, `app` standing for the program itself.
std::string HelpOf(const CLI::App& app, const CLI::App& command) {
    const std::string name =
        &command == &app ? std::string(kProgram) : std::string(kProgram) + " " + command.get_name();
    return command.get_formatter()->make_help(&command, name, CLI::AppFormatMode::Normal);
}

// Registers -q, --quiet on `command`.
void AddQuietFlag(CLI::App& command, bool& quiet) {
    command.add_flag("-q,--quiet", quiet,
                     "No progress line and no summary on standard error; both are shown only "
                     "when it is a terminal and the run takes a second or longer");
}

// The command line's work; RunCli reports what it throws.
int Run(int argc, const char* const* argv, std::ostream& out, Streams& streams,
        const Clock& clock) {
    CLI::App app("Finds, shows and exports the message backup files (.sms) of p2k phones.",
                 kProgram);
    LayOutHelp(app);  // before the commands, which take the layout as they are added
    app.set_version_flag("--version", std::string(kProgram) + " " + VARNOK_VERSION);
    app.require_subcommand(1);
    // "/x/y.sms" is a path, never an option, on Windows too.
    app.allow_windows_style_options(false);
    app.footer(
        "A folder stands for every backup file beneath it, in search order.\n"
        "Files of 100 bytes or less are skipped with a note on standard error.\n"
        "Put '--' before paths that begin with '-'.\n"
        "On a terminal, a run that takes a second or longer shows its progress on standard "
        "error (show only when its output goes elsewhere), then a summary; -q turns both off.\n"
        "Exit status: 0 when every file was handled, 1 when a file or folder failed, 2 for "
        "wrong usage.");

    MessageOptions messageOptions;
    bool quiet = false;

    std::vector<std::string> folders;
    CLI::App* find = app.add_subcommand(
        "find",
        "List the backup files beneath each folder, one full path a line, in search order. "
        "Given a filter, read each file and list only those whose message matches.");
    find->add_option("FOLDER", folders, "Folders to search")->required();
    bool nullAfterEach = false;
    find->add_flag("--null", nullAfterEach,
                   "End each path with a NUL character instead of a line end, every byte as it "
                   "is, for xargs -0 and other scripts");
    AddQuietFlag(*find, quiet);
    AddFilterOptions(*find, messageOptions);

    std::string formatName = "text";
    std::vector<std::string> showPaths;
    CLI::App* show = app.add_subcommand(
        "show", "Decode backup files and print them in UTF-8 on standard output.");
    show->add_option("--format", formatName,
                     "text: the text export, LF line ends, each message after a line that names "
                     "its file, \"==> PATH <==\", and an empty line between messages;\n"
                     "json: one object a line;\n"
                     "csv: RFC 4180 with a header line and a UTF-8 byte-order mark, part_sizes "
                     "as numbers separated by spaces (\"1200 640\");\n"
                     "xml: one restore file for the Android app SMS Backup & Restore;\n"
                     "html: one page of conversations, for a browser")
        ->check(CLI::IsMember(kFormats))
        ->capture_default_str();
    AddQuietFlag(*show, quiet);
    AddFilterOptions(*show, messageOptions);
    AddOrderAndDocumentOptions(*show, messageOptions);
    show->add_option("PATH", showPaths, "Backup files and folders")->required();

    std::optional<std::string> outputDir;
    std::vector<std::string> exportPaths;
    bool overwrite = false;
    CLI::App* exportCommand = app.add_subcommand(
        "export",
        "Write the text export (Windows-1251, CR LF) of each backup file, beside it as NAME.txt "
        "for NAME.sms. A NAME.txt that exists is kept and reported, unless --overwrite is "
        "given; a file whose kind is neither SMS nor MMS is not exported.");
    exportCommand->add_flag("--overwrite", overwrite,
                            "Replace an existing NAME.txt (a regular file) with the new export, "
                            "keeping its owner, group, permissions and extended attributes");
    exportCommand
        ->add_option("--output-dir", outputDir,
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
    AddQuietFlag(*exportCommand, quiet);
    exportCommand->add_option("PATH", exportPaths, "Backup files (NAME.sms) and folders")
        ->required();
    AddFilterOptions(*exportCommand, messageOptions);

    std::string helpTopic;
    CLI::App* help =
        app.add_subcommand("help", "Print this help, or with COMMAND that command's help.");
    help->add_option("COMMAND", helpTopic, Listed(CommandNamesOf(app), "or"));
    for (CLI::App* command : app.get_subcommands({}))
        command->group("Commands");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {  // --help, --version
            std::ostringstream usageOut;
            std::ostringstream usageErr;
            app.exit(error, usageOut, usageErr);
            streams.WriteUsage(usageOut.str(), usageErr.str());
            return kAllHandled;
        }
        const std::optional<Unexpected> unexpected = FirstUnexpected(app);
        const CLI::App* chosen = ChosenCommand(app);
        if (unexpected)
            streams.Note(UnexpectedArgumentMessage(app, *unexpected));
        else if (!chosen)
            streams.Note("no command given; the commands are " +
                         Listed(CommandNamesOf(app), "and"));
        else
            streams.Note(error.what());
        // The help of the command that was wrong, or the program's for what none of them took.
        const CLI::App* wrong = unexpected ? unexpected->command : chosen;
        streams.WriteUsage("", HelpHint(wrong == &app ? nullptr : wrong));
        return kUsageError;
    }

    if (help->parsed()) {
        if (helpTopic.empty()) {
            streams.WriteUsage(HelpOf(app, app), "");
            return kAllHandled;
        }
        for (const CLI::App* command : app.get_subcommands({})) {
            if (command->get_name() == helpTopic) {
                streams.WriteUsage(HelpOf(app, *command), "");
                return kAllHandled;
            }
        }
        streams.Note(UnknownCommandMessage(app, helpTopic));
        streams.WriteUsage("", HelpHint(nullptr));
        return kUsageError;
    }

    std::optional<MessageSelection> selection;
    std::optional<MessageSink> sink;
    if (!find->parsed() || messageOptions.ChoosesMessages()) {
        try {
            if (show->parsed())
                RefuseOptionsUnusedBy(kFormats.at(formatName), messageOptions);
            selection.emplace(messageOptions);
            if (show->parsed()) {
                sink.emplace(
                    SinkFor(kFormats.at(formatName), *selection, streams.AreTerminals().out,
                            [&streams](const std::string& text) { streams.WriteText(text); }));
            }
        } catch (const Error& error) {
            streams.Note(error.what());
            streams.WriteUsage("", HelpHint(ChosenCommand(app)));
            return kUsageError;
        }
    }

    // A line that comes and goes would tear output that goes to the terminal as it is written:
    // the paths of find, the messages of show. export writes nothing there.
    const Terminals terminals = streams.AreTerminals();
    if (terminals.err && !quiet && (exportCommand->parsed() || !terminals.out))
        streams.StartProgress(clock);

    int status = kAllHandled;
    if (find->parsed()) {
        status = Find(folders, selection, nullAfterEach, streams);
    } else if (show->parsed()) {
        const std::vector<BackupFile> files =
            CollectBackupFiles(showPaths, Arguments::FilesAndFolders, FoundSoFarOn(streams));
        std::size_t shown = 0;
        const auto showThrough = [&files, &selection, &streams, &shown](auto& chosen) {
            return ShowFiles(files, *selection, chosen, streams, shown);
        };
        status = std::visit(showThrough, *sink);
        streams.EndProgress([&files, shown](double seconds) {
            return "showed " + Counted(shown, "message") + " from " +
                   Counted(files.size(), "file") + " " + InSeconds(seconds);
        });
    } else {
        std::string absolute;
        std::string ignored;  // a folder that cannot be made absolute fails when it is written
        if (outputDir && MakeAbsolute(*outputDir, absolute, ignored))
            outputDir = absolute;
        std::vector<BackupFile> files =
            CollectBackupFiles(exportPaths, Arguments::FilesAndFolders, FoundSoFarOn(streams));
        const std::vector<std::string> exportTo = ExportPathsRefusingUnsafe(files, outputDir);
        ExportRun run;
        run.options.existing = overwrite ? Existing::Replace : Existing::Keep;
        run.options.written = &run.written;
        if (outputDir) {
            CreateFolders(*outputDir);  // what cannot be made ends the run, as RunCli reports
            run.outputRoot.emplace(*outputDir);
        }
        status = HandleFiles(
            files,
            [&](Worker& worker, std::size_t i, ItemRoom& room) {
                return ExportFile(worker, run, files[i], exportTo[i], *selection, room);
            },
            [](const FileOutcome<>&) {},  // an export writes its file, nothing on standard output
            streams);
        streams.EndProgress([&files, &run](double seconds) {
            return "exported " + OfFiles(run.exported, files.size()) + " " + InSeconds(seconds);
        });
    }
    out.flush();
    if (!out) {
        streams.Note("cannot write to standard output");
        return kSomeFailed;
    }
    return status;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           Terminals terminals, const Clock& clock) {
    Streams streams(out, err, terminals);
    try {
        return Run(
            argc, argv, out, streams,
            clock ? clock : [] { return std::chrono::steady_clock::now(); });
    } catch (...) {
        // What ends the whole run: a temporary file that cannot be written, a thread that cannot
        // be started, no memory left, output that throws. Every thread has been joined. The
        // progress line goes without a summary.
        streams.EndProgress({});
        streams.Note(MessageOf(std::current_exception()));
        return kSomeFailed;
    }
}

}  // namespace varnok::cli
