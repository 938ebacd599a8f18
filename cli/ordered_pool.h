#pragma once
// Works through a list on several threads while the results still come out in list order.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnok::cli {

/// What handling one backup file produced.
struct FileOutcome {
    std::string out;   // for standard output
    std::string note;  // for standard error, without the program's name and the line end
    bool failed = false;
    // For output that is not in list order (--sort time, --format xml|html).
    std::int64_t timeStampMs = 0;  // the message's stored time
    std::string conversation;      // the other party, for --format html
};

/// How many items the workers may have taken but not yet handed to `emit`, for `threads`
/// threads: enough that a slow item rarely idles the others and that the threads seldom wait for
/// each other (with a window of a few items per thread, waking one another for every file cost
/// a third of the time), few enough that a slow reader of the output holds only a bounded number
/// of results in memory (a few megabytes at the most).
constexpr std::size_t MaxItemsInFlight(std::size_t threads) {
    return 32 * threads;
}

/// Calls `work(state, i)` for every i below `count` on up to `threads` threads, each with a
/// `State` of its own, and `emit(outcome)` on the calling thread in the order of i, each as soon
/// as it and all before it are done. At most MaxItemsInFlight(threads) items are taken and not
/// yet emitted at any time, so the workers wait for a slow `emit`. When `work` throws, its
/// outcome is `failed(i, exception)` instead. `emit` and `failed` must not throw.
template <typename State, typename Work, typename Emit, typename Failed>
void RunInOrder(std::size_t count, unsigned threads, Work work, Emit emit, Failed failed) {
    const auto handle = [&](State& state, std::size_t i) {
        try {
            return work(state, i);
        } catch (...) {
            return failed(i, std::current_exception());
        }
    };
    const std::size_t workers = std::min<std::size_t>(threads, count);
    if (workers <= 1) {
        State state;
        for (std::size_t i = 0; i < count; ++i)
            emit(handle(state, i));
        return;
    }

    // Item i waits in slot i % slots.size() until it is emitted; the bound keeps the slots of
    // the items in flight apart. A thread is woken only when it waits for what just happened,
    // and the emitting thread, when it has to wait, waits for every item that may be taken to be
    // handled, then emits them all: waking it for each item would cost system calls per file.
    const std::size_t inFlight = MaxItemsInFlight(workers);
    std::vector<std::optional<FileOutcome>> slots(inFlight);
    std::mutex mutex;
    std::condition_variable handledUpTo;  // the items the emitting thread waits for are handled
    std::condition_variable emitted;      // an item was emitted, so one more may be taken
    std::size_t next = 0;                 // the next item to take
    std::size_t handledCount = 0;
    std::size_t emittedCount = 0;
    std::size_t workersWaiting = 0;
    std::optional<std::size_t> awaitedCount;  // the handled count the emitting thread waits for
    std::vector<std::jthread> pool;
    for (std::size_t w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            State state;
            for (;;) {
                std::size_t i;
                {
                    std::unique_lock lock(mutex);
                    while (next < count && next >= emittedCount + inFlight) {
                        ++workersWaiting;
                        emitted.wait(lock);
                        --workersWaiting;
                    }
                    if (next >= count)
                        return;
                    i = next++;
                }
                if (i + 1 == count)
                    emitted.notify_all();  // nothing is left to take: the waiting workers end
                FileOutcome outcome = handle(state, i);
                bool awaitedNow = false;
                {
                    const std::lock_guard lock(mutex);
                    slots[i % inFlight] = std::move(outcome);
                    ++handledCount;
                    awaitedNow = awaitedCount == handledCount;
                }
                if (awaitedNow)
                    handledUpTo.notify_one();
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        std::optional<FileOutcome>& slot = slots[i % inFlight];
        if (!slot) {
            // Items are taken in order, so when this many are handled, item i is among them.
            awaitedCount = std::min(emittedCount + inFlight, count);
            handledUpTo.wait(lock, [&] { return handledCount >= *awaitedCount; });
            awaitedCount.reset();
        }
        FileOutcome outcome = std::move(*slot);
        slot.reset();
        lock.unlock();
        emit(outcome);
        lock.lock();
        ++emittedCount;
        const bool workerWaits = workersWaiting > 0;
        lock.unlock();
        if (workerWaits)
            emitted.notify_one();
    }
}

}  // namespace varnok::cli
