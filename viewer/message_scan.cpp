#include "viewer/message_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "platform/errors.h"
#include "viewer/worker_threads.h"

namespace varnok {

namespace {

// As the folder search: long enough that the list is not rebuilt for every file, short enough to
// look continuous.
constexpr std::chrono::milliseconds kBatchInterval{50};
// Files a thread takes at a time: few enough that the threads go through the list nearly in its
// order, many enough that they rarely meet at the counter.
constexpr std::size_t kFilesATurn = 16;

}  // namespace

/// What the threads of one scan share.
struct ScanWork {
    std::shared_ptr<const std::vector<std::string>> found;
    std::vector<std::size_t> files;
    std::shared_ptr<MessageCache> cache;
    std::shared_ptr<const interop::SearchFieldQuery> query;
    std::function<void(const std::string& path)> readObserver;
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> threadsLeft{0};
};

class MessageScan::Worker {
  public:
    Worker(std::shared_ptr<Channel> channel, unsigned generation, std::shared_ptr<ScanWork> work)
        : channel_(std::move(channel)), generation_(generation), work_(std::move(work)) {}

    void Run() {
        while (channel_->Current(generation_)) {
            const std::size_t first = work_->next.fetch_add(kFilesATurn);
            if (first >= work_->files.size())
                break;
            const std::size_t end = std::min(first + kFilesATurn, work_->files.size());
            for (std::size_t position = first; position < end; ++position)
                batch_.push_back(Scan(position));
            if (Clock::now() >= nextBatch_)
                HandOver();
        }
        HandOver();
        if (--work_->threadsLeft == 0) {
            Channel::Post(channel_, generation_, [](MessageScan& owner) {
                owner.running_ = false;
                owner.finished_();
            });
        }
    }

  private:
    using Clock = std::chrono::steady_clock;

    ScannedFile Scan(std::size_t position) {
        const std::string& path = (*work_->found)[work_->files[position]];
        // Taken before the read, so that a change during the read shows at the next scan.
        const std::optional<FileStamp> stamp = StampOf(path);
        std::shared_ptr<const MessageCache::Entry> message =
            stamp ? work_->cache->Find(path, *stamp) : nullptr;
        if (!message) {
            if (work_->readObserver)
                work_->readObserver(path);
            message = std::make_shared<const MessageCache::Entry>(Read(path));
            // A file whose stamp cannot be had is read again by every scan.
            if (stamp)
                work_->cache->Keep(path, *stamp, message);
        }
        ScannedFile scanned{position, std::nullopt, false, message};
        if (message->facts) {
            scanned.timeMs = message->facts->TimeStampMs;
            scanned.matches =
                work_->query && work_->query->Matches(message->view, *message->facts, path);
        }
        return scanned;
    }

    /// The message of `path` as the cache keeps it.
    MessageCache::Entry Read(const std::string& path) {
        MessageCache::Entry entry;
        try {
            // The UTF-8 text is what the search field reads; it costs no more than the other.
            if (const RecordOutcome outcome =
                    reader_.ShowBackupRecord(path, view_, TraceMode::Skip, TextForms::Utf8)) {
                entry.facts = *outcome;
                // Copied: the reader reuses the view's buffers for the next file.
                entry.view.Sender = view_.Sender;
                entry.view.Recipient = view_.Recipient;
                entry.view.DateTime = view_.DateTime;
                entry.view.TextUtf8 = view_.TextUtf8;
                entry.view.FolderUtf8 = view_.FolderUtf8;
                entry.view.Kind = view_.Kind;
            }
        } catch (const std::exception&) {
            // The list shows the file; clicking it tells why it cannot be shown.
        }
        return entry;
    }

    void HandOver() {
        nextBatch_ = Clock::now() + kBatchInterval;
        if (batch_.empty())
            return;
        Channel::Post(
            channel_, generation_,
            [batch = std::move(batch_)](MessageScan& owner) mutable { owner.scanned_(batch); });
        batch_.clear();
    }

    const std::shared_ptr<Channel> channel_;
    const unsigned generation_;
    const std::shared_ptr<ScanWork> work_;
    BackupReader reader_;
    MessageView view_;
    std::vector<ScannedFile> batch_;
    Clock::time_point nextBatch_ = Clock::now() + kBatchInterval;
};

namespace {

std::size_t HeapBytes(const std::string& text) {
    // A short text lives inside the string itself.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

}  // namespace

std::shared_ptr<const MessageCache::Entry> MessageCache::Find(const std::string& path,
                                                              const FileStamp& stamp) const {
    const std::lock_guard lock(guard_);
    const auto kept = kept_.find(path);
    return kept != kept_.end() && kept->second.stamp == stamp ? kept->second.entry : nullptr;
}

void MessageCache::Keep(const std::string& path, const FileStamp& stamp,
                        std::shared_ptr<const Entry> entry) {
    const MessageView& view = entry->view;
    const std::size_t bytes = sizeof(Kept) + sizeof(Entry) + HeapBytes(path) +
                              HeapBytes(view.Sender) + HeapBytes(view.Recipient) +
                              HeapBytes(view.DateTime) + HeapBytes(view.TextUtf8) +
                              HeapBytes(view.FolderUtf8) + HeapBytes(view.Kind);
    const std::lock_guard lock(guard_);
    // What was kept of the file before goes, as it no longer serves.
    if (const auto earlier = kept_.find(path); earlier != kept_.end()) {
        bytes_ -= earlier->second.bytes;
        kept_.erase(earlier);
    }
    if (bytes_ + bytes > kMaxBytes)
        return;
    bytes_ += bytes;
    kept_.emplace(path, Kept{stamp, std::move(entry), bytes});
}

void MessageCache::Forget(const std::string& path) {
    const std::lock_guard lock(guard_);
    if (const auto kept = kept_.find(path); kept != kept_.end()) {
        bytes_ -= kept->second.bytes;
        kept_.erase(kept);
    }
}

MessageScan::MessageScan(RunOnOwnerThread runOnOwnerThread, Scanned scanned, Finished finished)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnOwnerThread))),
      scanned_(std::move(scanned)),
      finished_(std::move(finished)) {}

MessageScan::~MessageScan() {
    channel_->Close();
}

void MessageScan::Start(std::shared_ptr<const std::vector<std::string>> found,
                        std::vector<std::size_t> files, std::shared_ptr<MessageCache> cache,
                        std::shared_ptr<const interop::SearchFieldQuery> query, unsigned threads) {
    const unsigned generation = channel_->StartWork();
    auto work = std::make_shared<ScanWork>();
    work->found = std::move(found);
    work->files = std::move(files);
    work->cache = std::move(cache);
    work->query = std::move(query);
    work->readObserver = readObserver_;
    threads = std::max(1u, threads);
    work->threadsLeft = threads;
    running_ = true;
    for (unsigned started = 0; started < threads; ++started) {
        try {
            StartWorkerThread([channel = channel_, generation, work] {
                Worker(channel, generation, work).Run();
            });
        } catch (const std::system_error& error) {
            // The threads started do the whole work; the last of them to end tells so.
            const unsigned notStarted = threads - started;
            if (work->threadsLeft.fetch_sub(notStarted) != notStarted)
                return;
            running_ = false;
            if (started == 0)
                throw Error(std::string("cannot start a thread: ") + error.what());
            Channel::Post(channel_, generation, [](MessageScan& owner) {
                owner.running_ = false;
                owner.finished_();
            });
            return;
        }
    }
}

void MessageScan::Stop() {
    channel_->StartWork();
    running_ = false;
}

}  // namespace varnok
