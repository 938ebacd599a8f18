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
            if (batch_.size() >= kMostFilesAScanBatch || Clock::now() >= nextBatch_)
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
            if (work_->query) {
                message->CopyTo(view_);
                scanned.matches = work_->query->Matches(view_, *message->facts, path);
            }
        }
        return scanned;
    }

    /// The message of `path` as the cache keeps it.
    MessageCache::Entry Read(const std::string& path) {
        try {
            // The UTF-8 text is what the search field reads; it costs no more than the other.
            if (const RecordOutcome outcome =
                    reader_.ShowBackupRecord(path, view_, TraceMode::Skip, TextForms::Utf8)) {
                // Copied: the reader reuses the view's buffers for the next file.
                return MessageCache::Entry(view_, *outcome);
            }
        } catch (const std::exception&) {
            // The list shows the file; clicking it tells why it cannot be shown.
        }
        return {};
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

std::size_t StringHeapBytes(const std::string& text) {
    // A short text lives inside the string itself.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

/// What a kept file takes in the map beside its key and value: the node's link and hash, and
/// its bucket.
constexpr std::size_t kMapNodeBytes = 3 * sizeof(void*);
/// What std::make_shared adds to an entry: the table of its control block and its two counts.
constexpr std::size_t kSharedBytes = sizeof(void*) + 2 * sizeof(int);

}  // namespace

MessageCache::Entry::Entry(const MessageView& view, const RecordFacts& facts) : facts(facts) {
    const std::string_view fields[] = {view.Sender,   view.Recipient,  view.DateTime,
                                       view.TextUtf8, view.FolderUtf8, view.Kind};
    std::size_t size = 0;
    for (const std::string_view field : fields)
        size += field.size();
    fields_.reserve(size);
    for (std::size_t field = 0; field < ends_.size(); ++field) {
        fields_ += fields[field];
        ends_[field] = static_cast<std::uint32_t>(fields_.size());
    }
}

std::string_view MessageCache::Entry::Field(FieldIndex field) const {
    const std::uint32_t begin = field == kSender ? 0 : ends_[field - 1];
    return std::string_view(fields_).substr(begin, ends_[field] - begin);
}

void MessageCache::Entry::CopyTo(MessageView& view) const {
    view.Sender = Sender();
    view.Recipient = Recipient();
    view.DateTime = DateTime();
    view.TextUtf8 = TextUtf8();
    view.FolderUtf8 = FolderUtf8();
    view.Kind = Kind();
}

std::size_t MessageCache::Entry::HeapBytes() const {
    return StringHeapBytes(fields_);
}

MessageCache::Part& MessageCache::PartOf(const std::string& path) {
    return parts_[std::hash<std::string>{}(path) % kParts];
}

const MessageCache::Part& MessageCache::PartOf(const std::string& path) const {
    return parts_[std::hash<std::string>{}(path) % kParts];
}

std::shared_ptr<const MessageCache::Entry> MessageCache::Find(const std::string& path,
                                                              const FileStamp& stamp) const {
    const Part& part = PartOf(path);
    const std::lock_guard lock(part.guard);
    const auto kept = part.kept.find(path);
    return kept != part.kept.end() && kept->second.stamp == stamp ? kept->second.entry : nullptr;
}

void MessageCache::Keep(const std::string& path, const FileStamp& stamp,
                        std::shared_ptr<const Entry> entry) {
    const std::size_t bytes = kMapNodeBytes + sizeof(std::string) + sizeof(Kept) +
                              StringHeapBytes(path) + kSharedBytes + sizeof(Entry) +
                              entry->HeapBytes();
    Part& part = PartOf(path);
    const std::lock_guard lock(part.guard);
    // What was kept of the file before goes, as it no longer serves.
    if (const auto earlier = part.kept.find(path); earlier != part.kept.end()) {
        bytes_ -= earlier->second.bytes;
        part.kept.erase(earlier);
    }
    if (bytes_.fetch_add(bytes) + bytes > kMaxBytes) {
        bytes_ -= bytes;
        return;
    }
    part.kept.emplace(path, Kept{stamp, std::move(entry), bytes});
}

void MessageCache::Forget(const std::string& path) {
    Part& part = PartOf(path);
    const std::lock_guard lock(part.guard);
    if (const auto kept = part.kept.find(path); kept != part.kept.end()) {
        bytes_ -= kept->second.bytes;
        part.kept.erase(kept);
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
