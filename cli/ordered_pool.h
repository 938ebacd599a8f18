#pragma once
// Works through a list on several threads while the results still come out in list order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnok::cli {

/// What handling one backup file produced.
struct FileOutcome {
    std::string out;  // for standard output
    std::string err;  // for standard error
    bool failed = false;
    // For output that is not in list order (--sort time, --format xml|html).
    std::int64_t timeStampMs = 0;  // the message's stored time
    std::string conversation;      // the other party, for --format html
};

/// Calls `work(state, i)` for every i below `count` on up to `threads` threads, each with a
/// `State` of its own, and `emit(outcome)` on the calling thread in the order of i, each as soon
/// as it and all before it are done. `work` must not throw.
template <typename State, typename Work, typename Emit>
void RunInOrder(std::size_t count, unsigned threads, Work work, Emit emit) {
    const std::size_t workers = std::min<std::size_t>(threads, count);
    if (workers <= 1) {
        State state;
        for (std::size_t i = 0; i < count; ++i)
            emit(work(state, i));
        return;
    }

    std::vector<std::optional<FileOutcome>> outcomes(count);
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> pool;
    for (std::size_t w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            State state;
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                FileOutcome outcome = work(state, i);
                {
                    const std::lock_guard lock(mutex);
                    outcomes[i] = std::move(outcome);
                }
                done.notify_one();
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return outcomes[i].has_value(); });
        FileOutcome outcome = std::move(*outcomes[i]);
        outcomes[i].reset();
        lock.unlock();
        emit(outcome);
    }
}

}  // namespace varnok::cli
