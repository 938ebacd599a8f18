#pragma once
// The work on each backup file of a run: decoding it on one of the ordered pool's threads, and
// handing what came of it, file by file in the order of the paths, to the command's output.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/backup_file_list.h"
#include "cli/file_outcome.h"
#include "cli/inputs.h"
#include "cli/message_selection.h"
#include "cli/ordered_pool.h"
#include "cli/output_streams.h"
#include "cli/translation.h"
#include "format/backup_reader.h"
#include "format/message_view.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/processors.h"

namespace varnok::cli {
/// What one thread needs to decode files; a reader serves one thread only.
struct Worker {
    BackupReader reader;
    MessageView view;
    // The folder of the last export written, held open: the files of one folder come one after
    // another, and writing each relative to its folder spares the system walking its path.
    std::optional<OutputFolder> exportFolder;
};

/// Whether an entry of the list that the arguments make is a file. An argument that names none
/// (a path that does not exist, a folder that cannot be listed, a file given to find, which
/// searches folders) stands in the list as its refusal, which is not one. A file counts whether
/// it is then skipped, refused or failed.
inline bool IsFile(const BackupFile& entry) {
    return entry.refusal.empty();
}

/// Gives back the room of the view's texts when they were a message of millions of characters,
/// which would otherwise stay with the thread for the next file.
void GiveBackLargeTexts(MessageView& view);

/// Decodes `path` into the worker's view, with the forms of the texts that `forms` names, once
/// `room` has room for them. A skip or a failure is written into `report`, and then nothing is
/// returned. A file cut short (one still being copied) is decoded as far as it goes, and failed
/// with a note, as what is shown or exported of it is not all of its message.
std::optional<RecordFacts> Decode(Worker& worker, const std::string& path, TextForms forms,
                                  FileReport& report, ItemRoom& room);

/// Decodes `file` and, when the selection accepts its message, has `sink` render it.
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
        outcome.note = Filled(Tr("cannot convert %1: %2"), {Quoted(file.path), error.what()});
        outcome.failed = true;
    }
    return outcome;
}

/// An outcome that failed with `note`.
template <typename Outcome>
Outcome FailedWith(std::string note) {
    Outcome outcome;
    outcome.note = std::move(note);
    outcome.failed = true;
    return outcome;
}

/// What `error` says, for a note.
std::string MessageOf(const std::exception_ptr& error);

/// Handles every file of `files` on FileThreads threads, `handle(worker, file, i, room)` the
/// i-th, as soon as the list holds it (while a search still adds to it), handing the outcomes to
/// `take` in the order of `files`, each before its note goes out; the progress line counts the
/// files among them, and the files found so far while the search goes on. `together` says which
/// files one thread takes at a time (see ItemsTogether). Throws what `take` throws, or what the
/// search that fills `files` failed with, once every thread is done.
template <typename Handle, typename Take>
int HandleFiles(BackupFileList& files, Handle handle, Take take, Streams& streams,
                const ItemsTogether& together = {}) {
    using Outcome =
        std::invoke_result_t<Handle&, Worker&, const BackupFile&, std::size_t, ItemRoom&>;
    int status = kAllHandled;
    ProgressLine* progress = streams.Progress();
    // Asked before Files(), which is then the total.
    bool totalTold = files.Count().Ended();
    if (progress) {
        if (totalTold)
            progress->Handling(files.Files());
        else
            progress->HandlingAsFound();
    }
    std::size_t taken = 0;  // outcomes, in the order of `files`
    std::size_t done = 0;   // files
    RunInOrder<Worker>(
        files.Count(), FileThreads(), kMaxBytesHeld,
        [&](Worker& worker, std::size_t i, ItemRoom& room) {
            const BackupFileEntry entry = files[i];
            if (!entry.IsFile())
                return FailedWith<Outcome>(std::string(entry.refusal));
            const BackupFile file{std::string(entry.path), entry.beneathAt, {}};
            Outcome outcome = handle(worker, file, i, room);
            GiveBackLargeTexts(worker.view);
            return outcome;
        },
        [&](const Outcome& outcome) {
            take(outcome);
            if (!outcome.note.empty())
                streams.Note(outcome.note);
            if (outcome.failed)
                status = kSomeFailed;
            const bool isFile = files[taken].IsFile();
            files.PassedBefore(++taken);
            if (!isFile || !progress)
                return;
            if (!totalTold && files.Count().Ended()) {
                totalTold = true;
                progress->Handling(files.Files());
            }
            if (totalTold)
                progress->Handled(++done);
            else
                progress->Handled(++done, files.Files());
        },
        [&](std::size_t i, const std::exception_ptr& error) {
            return FailedWith<Outcome>(
                Filled(Tr("cannot handle %1: %2"), {Quoted(files[i].path), MessageOf(error)}));
        },
        [](const Outcome& outcome) { return BytesHeld(outcome); }, StartJThread{}, together);
    return status;
}

/// Shows every file through `sink`, which writes what it held once the last file is through;
/// counts the messages it took into `shown`.
template <typename Sink>
int ShowFiles(BackupFileList& files, const MessageSelection& selection, Sink& sink,
              Streams& streams, std::size_t& shown) {
    shown = 0;
    const int status = HandleFiles(
        files,
        [&selection, &sink](Worker& worker, const BackupFile& file, std::size_t, ItemRoom& room) {
            return ShowFile(worker, file, selection, sink, room);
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
            streams.Note(
                Filled(TrPlural("%1 duplicate message left out; --keep-duplicates keeps them",
                                "%1 duplicate messages left out; --keep-duplicates keeps "
                                "them",
                                count),
                       {std::to_string(count)}));
            shown -= count;
        }
    }
    return status;
}

/// Settles the country whose numbers the numbers of `files` written without a country code are
/// (interop::ChooseRegion). Without --region, when the run compares contacts
/// (`comparesContacts`, or the selection's --contact) or `verbose` asks for it, a first pass
/// reads each file's addresses for the country codes they carry, before any message is
/// accepted, so that the run groups and matches contacts the same way on every system; a file
/// that cannot be read is passed over there and reported by the pass that follows. With
/// `verbose` the country and where it came from go to standard error. `files` is whole and kept
/// (BackupFileList::Passed::Kept) when SettleRegionReadsFiles says the pass reads them.
void SettleRegion(MessageSelection& selection, const BackupFileList& files, bool comparesContacts,
                  bool verbose, Streams& streams);

/// Whether SettleRegion, given the same, reads every file before the run goes on.
bool SettleRegionReadsFiles(const MessageSelection& selection, bool comparesContacts, bool verbose);

/// Tells the progress line, while the run shows one, how many files the search found so far.
FoundSoFar FoundSoFarOn(Streams& streams);

/// Fills `files`, a list that keeps its entries (BackupFileList::Passed::Kept), with the entries
/// `arguments` make on the calling thread, telling the progress line as FoundSoFarOn does;
/// throws what the search throws.
void CollectBackupFiles(BackupFileList& files, const std::vector<std::string>& arguments,
                        Arguments kinds, Streams& streams);

}  // namespace varnok::cli
