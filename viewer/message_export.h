#pragma once
// An export from the window: the listed messages, or those selected, written in one of the
// formats varnok-cli writes, by the same code (interop/outputs), on a thread of its own. The
// window hears of its progress and of its end on the window's thread; a cancelled export leaves
// no file of its own half-written, and a document (every format but the text files) is written
// whole or not at all.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interop/contacts/address_book.h"
#include "interop/matching/contact_identity.h"
#include "viewer/owner_channel.h"
#include "viewer/viewer_window.h"

namespace varnok {

enum class ExportFormat : std::uint8_t {
    AndroidRestore,    // one restore file for SMS Backup & Restore (varnok-cli show --format xml)
    ConversationPage,  // one page of conversations (--format html)
    Csv,
    Json,
    TextFiles,  // NAME.txt for each NAME.sms, into a folder that mirrors the folders searched
};

/// What the user chose in the save dialog.
struct ExportRequest {
    ExportFormat format = ExportFormat::AndroidRestore;
    /// The file to write, or for the text files the folder to write them into.
    std::string target{};
    /// The user agreed in the save dialog to replace the file at `target`. The text files never
    /// replace a file.
    bool replaceExisting = false;
    /// The zone the phone's clock was set to, for the Android restore file: an IANA name, UTC or
    /// an offset, as varnok-cli's --timezone takes it; nullopt for the system's.
    std::optional<std::string> zone{};
};

struct ExportProgress {
    std::size_t done = 0;
    std::size_t total = 0;

    bool operator==(const ExportProgress&) const = default;
};

/// How an export ended.
struct ExportSummary {
    ExportFormat format = ExportFormat::AndroidRestore;
    std::string target{};
    /// The messages written (in a document, or as text files).
    std::size_t written = 0;
    /// The copies of a message that several backups hold, left out of a document.
    std::size_t duplicatesLeftOut = 0;
    /// The user cancelled it: no document was written, and no text file after the cancel.
    bool cancelled = false;
    /// Why each file left out was, in varnok-cli's words.
    std::vector<std::string> refusals{};
    /// Why the document could not be written at all, when it could not.
    std::optional<Failure> failure{};
};

/// The files to export: the listed ones, or the selected ones, in the list's order, and the
/// folder searched, beneath which the text files' folders are mirrored.
struct ExportSources {
    std::vector<std::string> paths{};
    std::string searchedFolder{};
    /// How the window tells contacts apart, and the names of its address book, so that the
    /// documents group and name the contacts as the window shows them.
    interop::ContactIdentity contacts{interop::ChooseRegion(std::nullopt, {}).region};
    interop::MessageNames names{};
};

/// One export at a time, run on a thread of its own.
class MessageExport {
  public:
    /// What the window hears of an export, on the window's thread.
    struct Listener {
        /// How far the export is: when it starts, then at most kProgressSteps times more.
        std::function<void(const ExportProgress&)> progress;
        /// The export ended.
        std::function<void(const ExportSummary&)> finished;
    };
    /// How many times at most the window hears of the progress of one export.
    static constexpr std::size_t kProgressSteps = 200;

    /// Hands the export's news to the window's thread through `runOnWindowThread`.
    explicit MessageExport(std::function<void(std::function<void()>)> runOnWindowThread);
    /// Cancels an export that runs; its thread ends at its next file, unheard, and is not
    /// waited for (the process waits for it, see viewer/worker_threads.h).
    ~MessageExport();
    MessageExport(const MessageExport&) = delete;
    MessageExport& operator=(const MessageExport&) = delete;

    /// Starts exporting `sources` as `request` says, telling `listener` how it goes. Only while
    /// none runs.
    void Start(ExportSources sources, ExportRequest request, Listener listener);
    /// Stops the export that runs; it ends with a summary that says it was cancelled.
    void Cancel();
    bool Running() const { return running_; }
    /// Tells `observe` on the export's thread each time a message is done, before the next (a
    /// seam for the window tests, which hold an export there to cancel it).
    void SetProgressObserver(std::function<void(std::size_t done)> observe) {
        observe_ = std::move(observe);
    }

  private:
    using Channel = OwnerChannel<MessageExport>;

    std::shared_ptr<Channel> channel_;
    Listener listener_;
    std::function<void(std::size_t done)> observe_;
    /// Set by Cancel; the export's thread looks at it before each file.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool running_ = false;
};

/// Writes `sources` as `request` says, on the calling thread: the work of MessageExport's thread.
/// Tells `progress` each time another message is done, and stops at the next file once `cancelled`
/// is set. A seam for the tests and the benchmark.
ExportSummary RunExport(const ExportSources& sources, const ExportRequest& request,
                        const std::atomic<bool>& cancelled,
                        const std::function<void(std::size_t done)>& progress);

}  // namespace varnok
