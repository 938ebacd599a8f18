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
/// threads: enough that a slow item rarely idles the others, few enough that a slow reader of
/// the output holds only a bounded number of results in memory (a few megabytes at the most).
constexpr std::size_t MaxItemsInFlight(std::size_t threads) {
    return 32 * threads;
}

/// Calls `work(state, i)` for every i below `count` on up to `threads` threads, the calling
/// thread among them, each with a `State` of its own, and `emit(outcome)` in the order of i,
/// each as soon as it and all before it are done: on whichever of the threads finished the item
/// that was awaited, one call at a time, each call seeing what the calls before it did. At most
/// MaxItemsInFlight(threads) items are taken and not yet emitted at any time, so the other
/// threads wait for a slow `emit`. When `work` throws, its outcome is `failed(i, exception)`
/// instead. `emit` and `failed` must not throw.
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
    // the items in flight apart. The thread that finishes the next item to go out emits it and
    // every finished item after it, while the others go on working: a thread of its own for
    // emitting would have to be woken for each item, or would leave the workers waiting for it
    // to wake, a third of the time on two cores.
    const std::size_t inFlight = MaxItemsInFlight(workers);
    std::vector<std::optional<FileOutcome>> slots(inFlight);
    std::mutex mutex;
    std::condition_variable emitted;  // an item was emitted, so one more may be taken
    std::size_t next = 0;             // the next item to take
    std::size_t emittedCount = 0;
    std::size_t workersWaiting = 0;
    bool emitting = false;  // a thread is emitting, and emits every slot filled meanwhile
    const auto workUntilDone = [&] {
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
            FileOutcome outcome = handle(state, i);
            std::unique_lock lock(mutex);
            slots[i % inFlight] = std::move(outcome);
            if (emitting)
                continue;
            emitting = true;
            for (;;) {
                std::optional<FileOutcome>& slot = slots[emittedCount % inFlight];
                if (emittedCount == count || !slot)
                    break;
                const FileOutcome ready = std::move(*slot);
                slot.reset();
                lock.unlock();
                emit(ready);
                lock.lock();
                ++emittedCount;
                if (workersWaiting > 0)
                    emitted.notify_one();
            }
            emitting = false;
        }
    };
    std::vector<std::jthread> pool;
    for (std::size_t w = 1; w < workers; ++w)
        pool.emplace_back(workUntilDone);
    workUntilDone();
}

}  // namespace varnok::cli
