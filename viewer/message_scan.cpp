#include "viewer/message_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "platform/errors.h"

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
    std::shared_ptr<const interop::SearchFieldQuery> query;
    std::atomic<std::size_t> next{0};
    std::atomic<unsigned> threadsLeft{0};
};

class MessageScan::Worker {
  public:
    Worker(std::shared_ptr<Channel> channel, unsigned generation, std::shared_ptr<ScanWork> work)
        : channel_(std::move(channel)), generation_(generation), work_(std::move(work)) {}

    void Run() {
        // Only a text or a contact asks for the texts; a date alone, or the order, asks for none.
        const TextForms forms = work_->query ? TextForms::Utf8 : TextForms::Windows1251;
        while (channel_->Current(generation_)) {
            const std::size_t first = work_->next.fetch_add(kFilesATurn);
            if (first >= work_->files.size())
                break;
            const std::size_t end = std::min(first + kFilesATurn, work_->files.size());
            for (std::size_t position = first; position < end; ++position)
                batch_.push_back(Scan(position, forms));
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

    ScannedFile Scan(std::size_t position, TextForms forms) {
        ScannedFile scanned{position, std::nullopt, false};
        try {
            const RecordOutcome outcome = reader_.ShowBackupRecord(
                (*work_->found)[work_->files[position]], view_, TraceMode::Skip, forms);
            if (outcome) {
                scanned.timeMs = outcome->TimeStampMs;
                scanned.matches = work_->query && work_->query->Matches(view_, *outcome);
            }
        } catch (const std::exception&) {
            // The list shows the file; clicking it tells why it cannot be shown.
        }
        return scanned;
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

MessageScan::MessageScan(RunOnOwnerThread runOnOwnerThread, Scanned scanned, Finished finished)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnOwnerThread))),
      scanned_(std::move(scanned)),
      finished_(std::move(finished)) {}

MessageScan::~MessageScan() {
    channel_->Close();
}

void MessageScan::Start(std::shared_ptr<const std::vector<std::string>> found,
                        std::vector<std::size_t> files,
                        std::shared_ptr<const interop::SearchFieldQuery> query, unsigned threads) {
    const unsigned generation = channel_->StartWork();
    auto work = std::make_shared<ScanWork>();
    work->found = std::move(found);
    work->files = std::move(files);
    work->query = std::move(query);
    threads = std::max(1u, threads);
    work->threadsLeft = threads;
    running_ = true;
    for (unsigned started = 0; started < threads; ++started) {
        try {
            std::thread([channel = channel_, generation, work] {
                Worker(channel, generation, work).Run();
            }).detach();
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

unsigned ScanThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace varnok
