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

/// What std::make_shared adds to an entry: the table of its control block and its two counts.
constexpr std::size_t kSharedBytes = sizeof(void*) + 2 * sizeof(int);
/// The fewest places of a part's index.
constexpr std::size_t kFewestSlots = 64;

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

std::uint64_t MessageCache::PathHash(const std::string& path) {
    return std::hash<std::string_view>{}(path);
}

std::size_t MessageCache::PartIndexOf(std::uint64_t pathHash) {
    // Upper bits: the lower ones place the file within its part.
    return (pathHash >> 40) % kParts;
}

std::size_t MessageCache::BytesOf(const Kept& kept) {
    // A file's share of its part's index: two places at least, as it is at most three quarters
    // full and grows by doubling.
    return sizeof(Kept) + 2 * sizeof(Slot) + kSharedBytes + sizeof(Entry) + kept.entry->HeapBytes();
}

std::size_t MessageCache::Part::PlaceOf(std::uint64_t pathHash) const {
    const std::size_t mask = places.size() - 1;
    const auto hashTag = static_cast<std::uint32_t>(pathHash >> 32);
    for (std::size_t place = pathHash & mask;; place = (place + 1) & mask) {
        const Slot& slot = places[place];
        if (slot.kept == 0 || (slot.hashTag == hashTag && kept[slot.kept - 1].pathHash == pathHash))
            return place;
    }
}

void MessageCache::Part::Grow() {
    if ((kept.size() + 1) * 4 <= places.size() * 3)
        return;
    places.assign(std::max(kFewestSlots, places.size() * 2), Slot{});
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const std::uint64_t pathHash = kept[index].pathHash;
        places[PlaceOf(pathHash)] = {static_cast<std::uint32_t>(pathHash >> 32),
                                     static_cast<std::uint32_t>(index + 1)};
    }
}

void MessageCache::Part::Erase(std::size_t place) {
    const std::size_t index = places[place].kept - 1;
    // The files after it that would not be found past the place freed move into it.
    const std::size_t mask = places.size() - 1;
    std::size_t freed = place;
    for (std::size_t next = (freed + 1) & mask; places[next].kept != 0; next = (next + 1) & mask) {
        const std::size_t home = kept[places[next].kept - 1].pathHash & mask;
        if (((next - home) & mask) >= ((next - freed) & mask)) {
            places[freed] = places[next];
            freed = next;
        }
    }
    places[freed] = Slot{};
    // The last file takes the erased one's record.
    const std::size_t last = kept.size() - 1;
    if (index != last) {
        places[PlaceOf(kept[last].pathHash)].kept = static_cast<std::uint32_t>(index + 1);
        kept[index] = std::move(kept[last]);
    }
    kept.pop_back();
}

std::shared_ptr<const MessageCache::Entry> MessageCache::Find(const std::string& path,
                                                              const FileStamp& stamp) const {
    const std::uint64_t pathHash = PathHash(path);
    const Part& part = parts_[PartIndexOf(pathHash)];
    const std::lock_guard lock(part.guard);
    if (part.places.empty())
        return nullptr;
    const Slot& slot = part.places[part.PlaceOf(pathHash)];
    if (slot.kept == 0)
        return nullptr;
    const Kept& kept = part.kept[slot.kept - 1];
    return kept.stamp == stamp ? kept.entry : nullptr;
}

void MessageCache::Keep(const std::string& path, const FileStamp& stamp,
                        std::shared_ptr<const Entry> entry) {
    Kept kept{PathHash(path), stamp, std::move(entry)};
    const std::size_t bytes = BytesOf(kept);
    Part& part = parts_[PartIndexOf(kept.pathHash)];
    const std::lock_guard lock(part.guard);
    // What was kept of the file before goes, as it no longer serves.
    if (!part.places.empty()) {
        if (const std::size_t place = part.PlaceOf(kept.pathHash); part.places[place].kept != 0) {
            bytes_ -= BytesOf(part.kept[part.places[place].kept - 1]);
            part.Erase(place);
        }
    }
    if (bytes_.fetch_add(bytes) + bytes > kMaxBytes) {
        bytes_ -= bytes;
        return;
    }
    part.Grow();
    const std::size_t place = part.PlaceOf(kept.pathHash);
    part.kept.push_back(std::move(kept));
    part.places[place] = {static_cast<std::uint32_t>(part.kept.back().pathHash >> 32),
                          static_cast<std::uint32_t>(part.kept.size())};
}

void MessageCache::Forget(const std::string& path) {
    const std::uint64_t pathHash = PathHash(path);
    Part& part = parts_[PartIndexOf(pathHash)];
    const std::lock_guard lock(part.guard);
    if (part.places.empty())
        return;
    if (const std::size_t place = part.PlaceOf(pathHash); part.places[place].kept != 0) {
        bytes_ -= BytesOf(part.kept[part.places[place].kept - 1]);
        part.Erase(place);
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
