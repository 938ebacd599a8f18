#pragma once
// Works through a list on several threads while the results still come out in list order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnok::cli {

/// How many bytes the items being worked on and the finished results that wait for `emit` may
/// take together (see RunInOrder): enough that a slow item rarely idles the other threads, few
/// enough that a slow reader of the output, or many threads each on a message of millions of
/// characters, hold only a bounded part of it in memory, however large each item is.
constexpr std::size_t kMaxBytesHeld = std::size_t{64} << 20;

/// How many items may lie between the one `emit` awaits and the last one taken: the results
/// wait in a ring of this many places, which each thread fills without a lock.
constexpr std::size_t kMaxItemsAhead = 4096;

/// What an item being worked on may ask of RunInOrder: room for the memory it is about to take.
class ItemRoom {
  public:
    /// Waits until `bytes` more fit in the bound beside what the other items hold, or until every
    /// item before this one is through `emit`: then it takes its room whatever the others hold,
    /// so that the run always goes on. The room is held until the item is finished; a later call
    /// adds to it. Returns at once when the run is stopping.
    void Take(std::size_t bytes) { take_(bytes); }

    explicit ItemRoom(std::function<void(std::size_t)> take) : take_(std::move(take)) {}

  private:
    std::function<void(std::size_t)> take_;
};

/// Starts a thread of RunInOrder; tests put one in its place that fails.
struct StartJThread {
    template <typename Function>
    std::jthread operator()(Function&& function) const {
        return std::jthread(std::forward<Function>(function));
    }
};

/// Called by RunInOrder when a thread has seen that the item `emit` awaits is finished, before it
/// takes its turn to emit: a test pauses a thread there, as the system may.
struct NoPauseBeforeTurnToEmit {
    void operator()() const {}
};

/// Where the items that one thread of RunInOrder takes together, from item `begin` on, end: a run
/// of items no other thread works on meanwhile (export gives the files of one folder, so that
/// the threads do not name files in one folder at once). Empty: runs of a size the pool picks.
using ItemsTogether = std::function<std::size_t(std::size_t begin)>;

/// How many items a RunInOrder works through, when they are told to it while it runs: a search
/// adds each file as it finds it, from a thread of its own, and the run works on the first while
/// the rest are still looked for. Every call may come from any thread.
class ItemCount {
  public:
    ItemCount() = default;
    /// A count known from the start.
    explicit ItemCount(std::size_t count) : known_(count), ended_(true) {}
    ItemCount(const ItemCount&) = delete;
    ItemCount& operator=(const ItemCount&) = delete;

    /// `more` items follow those told before; none once the count has ended.
    void Add(std::size_t more) {
        if (more == 0)
            return;
        known_.fetch_add(more);
        // Looked at after the count grew, as a waiter counts itself before it looks at the count:
        // one of the two sees the other.
        if (waiters_.load() != 0) {
            const std::lock_guard lock(mutex_);
            grown_.notify_all();
        }
    }
    /// No item follows those told: the run ends after them.
    void End() { EndWith(nullptr); }
    /// No item follows those told, and the run fails with `failure` (as when `emit` throws: no
    /// further item is taken or emitted, and RunInOrder throws it).
    void Fail(std::exception_ptr failure) { EndWith(std::move(failure)); }
    /// Whether the run that takes the items has stopped (on a failure): nothing added is worked
    /// on any more, so whoever adds them may stop too.
    bool Stopped() const { return stopped_.load(); }

    // What RunInOrder asks.
    std::size_t Known() const { return known_.load(); }
    /// Whether Known() is the whole count. Asked before Known(), as Known() then is final.
    bool Ended() const { return ended_.load(); }
    /// Whether the count has ended with a failure.
    bool Failed() const { return failed_.load(); }
    /// What the count failed with, once it has ended; null when it did not fail.
    std::exception_ptr Failure() const {
        const std::lock_guard lock(mutex_);
        return failure_;
    }
    /// Waits until more than `items` are known, the count has ended or the run has stopped.
    void WaitBeyond(std::size_t items) {
        std::unique_lock lock(mutex_);
        ++waiters_;
        grown_.wait(lock,
                    [&] { return known_.load() > items || ended_.load() || stopped_.load(); });
        --waiters_;
    }
    /// The run has stopped: wakes whoever waits for items.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        grown_.notify_all();
    }

  private:
    void EndWith(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        failed_ = failure != nullptr;
        failure_ = std::move(failure);
        ended_ = true;
        grown_.notify_all();
    }

    std::atomic<std::size_t> known_ = 0;
    std::atomic<bool> ended_ = false;
    std::atomic<bool> stopped_ = false;
    std::atomic<bool> failed_ = false;
    mutable std::mutex mutex_;
    std::condition_variable grown_;
    std::atomic<std::size_t> waiters_ = 0;
    std::exception_ptr failure_;
};

/// Calls `work(state, i, room)` for every i below the count `items` comes to on up to `threads`
/// threads, the calling thread among them, each with a `State` of its own, and `emit(result)` in
/// the order of i, each as soon as it and all before it are done: on whichever of the threads
/// finished the item that was awaited, one call at a time, each call seeing what the calls before
/// it did. When `work` throws, its result is `failed(i, exception)` instead. A thread takes a run
/// of items at a time (see ItemsTogether), at most kMaxItemsAhead past the one awaited, and of
/// the items known when it takes them: an item is worked on once it is told to `items`, while
/// more are still to come, and threads with no item known wait for one.
///
/// Memory: what the items take is bounded by `maxBytesHeld`. An item being worked on holds the
/// bytes it asked for through its ItemRoom, until it is finished; a finished item holds
/// `bytesOf(result)` bytes until it is through `emit`. A thread starts an item only while the
/// two together take fewer than `maxBytesHeld`, and an item's ItemRoom::Take waits until its
/// bytes fit beside them, so the threads wait for a slow `emit` and for each other's large items.
/// A thread that waits for a slow `emit` is woken only once the bytes held fall below half the
/// bound (the low-water mark), and then fills it again: waking it for every result that goes out
/// made the threads a convoy on one lock. The next item once every item before it is through
/// `emit` is started, and given its room, whatever the others hold, so an item larger than the
/// bound passes too and no thread waits for ever: together the items hold at most
/// `maxBytesHeld` and that one item, beside what each item takes before it asks, and what a
/// result takes beyond what its item asked for.
///
/// When `emit`, `failed` or `bytesOf` throws, `items` fails (ItemCount::Fail), or a thread cannot
/// be started (`startThread` throws; a std::system_error becomes "cannot start a thread:
/// REASON"), no further item is taken or emitted, `items` is told the run stopped, every thread
/// started is joined, and the exception is thrown again on the calling thread.
template <typename State, typename Work, typename Emit, typename Failed, typename BytesOf,
          typename StartThread = StartJThread, typename BeforeTurnToEmit = NoPauseBeforeTurnToEmit>
void RunInOrder(ItemCount& items, unsigned threads, std::size_t maxBytesHeld, Work work, Emit emit,
                Failed failed, BytesOf bytesOf, StartThread startThread = {},
                const ItemsTogether& together = {}, BeforeTurnToEmit beforeTurnToEmit = {}) {
    using Result = std::invoke_result_t<Work&, State&, std::size_t, ItemRoom&>;
    const auto handle = [&](State& state, std::size_t i, ItemRoom& room) -> Result {
        try {
            return work(state, i, room);
        } catch (...) {
            return failed(i, std::current_exception());
        }
    };
    // Fewer items than threads, known from the start, need only as many threads.
    const std::size_t workers =
        items.Ended() ? std::min<std::size_t>(threads, items.Known()) : std::size_t{threads};
    if (workers <= 1) {
        // Every item is the one awaited: its room is always there.
        State state;
        ItemRoom room([](std::size_t) {});
        try {
            for (std::size_t i = 0;; ++i) {
                while (i >= items.Known() && !items.Ended())
                    items.WaitBeyond(i);
                if (items.Failed())
                    std::rethrow_exception(items.Failure());
                if (i >= items.Known())
                    return;
                emit(handle(state, i, room));
            }
        } catch (...) {
            items.Stop();
            throw;
        }
    }

    // Item i waits for `emit` in slots[i % window] from when it is finished, marked ready. The
    // thread that finishes the next item to go out emits it and every finished item after it,
    // while the others go on working: a thread of its own for emitting would have to be woken
    // for each item, or would leave the workers waiting for it to wake, a third of the time on
    // two cores. Only taking a run of items and sleeping take the lock.
    struct Slot {
        std::optional<Result> result;
        std::size_t bytes = 0;
        std::atomic<bool> ready = false;
    };
    const std::size_t window =
        items.Ended() ? std::min(items.Known(), kMaxItemsAhead) : kMaxItemsAhead;
    const std::unique_ptr<Slot[]> slots(new Slot[window]);
    const std::size_t lowWater = maxBytesHeld / 2;
    // Each on a cache line of its own, as every thread changes them.
    alignas(64) std::atomic<std::size_t> front = 0;  // the item `emit` awaits, or is given
    alignas(64) std::atomic<std::size_t> held = 0;   // bytes of items in work and finished ones
    alignas(64) std::atomic<bool> emitting = false;  // a thread emits the finished items in order
    alignas(64) std::atomic<bool> stopping = false;
    std::atomic<std::size_t> sleepers = 0;      // threads that wait, or are about to, on `wake`
    std::atomic<std::size_t> roomSleepers = 0;  // of them, those in ItemRoom::Take
    std::atomic<bool> woken = true;             // `wake` was notified since the last went to sleep
    std::atomic<std::size_t> lowestFree = 0;    // the lowest item no thread has taken
    std::mutex mutex;
    std::condition_variable wake;
    std::size_t next = 0;  // the items from here on were never taken
    // Runs of items given back by a thread that could not start them, in order; below `next`.
    std::vector<std::pair<std::size_t, std::size_t>> givenBack;
    std::exception_ptr error;  // the first failure
    const auto stop = [&](std::exception_ptr failure) {
        const std::lock_guard lock(mutex);
        if (!error)
            error = std::move(failure);
        stopping = true;
        wake.notify_all();
        items.Stop();
    };
    // Wakes the sleepers once after what they wait for may have come, when `may` says it may.
    const auto wakeSleepers = [&](bool may) {
        if (sleepers.load() == 0 || !may || woken.exchange(true))
            return;
        const std::lock_guard lock(mutex);
        wake.notify_all();
    };
    // Sleeps, holding `lock`, until `ready` (called with the lock held) says to go on.
    const auto sleepUntil = [&](std::unique_lock<std::mutex>& lock, auto ready) {
        sleepers.fetch_add(1);
        for (;;) {
            // Cleared before looking, so that a change after the look wakes this sleep.
            woken.store(false);
            if (ready())
                break;
            wake.wait(lock);
        }
        sleepers.fetch_sub(1);
    };
    const auto mayStart = [&](std::size_t i) {
        const std::size_t awaited = front.load();
        return i == awaited || (held.load() < maxBytesHeld && i - awaited < window);
    };
    // A run of the items known from `begin` on.
    const auto runFrom = [&](std::size_t begin) {
        const std::size_t known = items.Known();
        if (together)
            return std::min(std::max(together(begin), begin + 1), known);
        const std::size_t batch = std::clamp<std::size_t>((known - begin) / (workers * 8), 1, 64);
        return begin + batch;
    };
    // The next run of items to work on, given the lock; empty when none is left or the run stops.
    const auto takeRun = [&]() -> std::pair<std::size_t, std::size_t> {
        std::unique_lock lock(mutex);
        const auto lowest = [&] { return givenBack.empty() ? next : givenBack.front().first; };
        for (;;) {
            if (!stopping && items.Failed()) {
                lock.unlock();
                stop(items.Failure());
                return {0, 0};
            }
            if (stopping)
                return {0, 0};
            // Asked first, as the items known are then all there are.
            const bool ended = items.Ended();
            if (const std::size_t i = lowest(); i >= items.Known()) {
                if (ended)
                    return {0, 0};
                lock.unlock();
                items.WaitBeyond(i);
                lock.lock();
                continue;
            }
            if (mayStart(lowest()))
                break;
            sleepUntil(lock, [&] {
                const std::size_t i = lowest();
                const std::size_t awaited = front.load();
                return stopping || i >= items.Known() || i == awaited ||
                       (held.load() < lowWater && i - awaited < window / 2);
            });
            if (!stopping && lowest() < items.Known())
                break;
        }
        if (stopping)
            return {0, 0};
        std::pair<std::size_t, std::size_t> run;
        if (!givenBack.empty()) {
            run = givenBack.front();
            givenBack.erase(givenBack.begin());
        } else {
            run = {next, runFrom(next)};
            next = run.second;
        }
        lowestFree.store(lowest());
        return run;
    };
    const auto giveBack = [&](std::size_t begin, std::size_t end) {
        const std::lock_guard lock(mutex);
        givenBack.insert(
            std::lower_bound(givenBack.begin(), givenBack.end(), std::pair{begin, end}),
            {begin, end});
        lowestFree.store(givenBack.front().first);
    };
    // Emits the finished items from the awaited one on, unless another thread does.
    const auto emitReady = [&] {
        while (!stopping.load() && !items.Failed()) {
            // Past the last item, its slot is one emitted already, not ready.
            if (!slots[front.load() % window].ready.load())
                return;
            beforeTurnToEmit();
            if (emitting.exchange(true))
                return;
            // Looked at again once this thread has its turn: another may have emitted on past the
            // item seen above, and a later item, a ring's length on, filled its slot meanwhile.
            std::size_t awaited = front.load();
            while (!stopping.load() && !items.Failed()) {
                Slot& slot = slots[awaited % window];
                if (!slot.ready.load())
                    break;
                // Counted until `emit` is done with it, as it is held until then.
                const std::size_t bytes = slot.bytes;
                const Result ready = std::move(*slot.result);
                slot.result.reset();
                slot.ready.store(false);
                emit(ready);
                front.store(++awaited);
                const std::size_t stillHeld = held.fetch_sub(bytes) - bytes;
                const std::size_t free = lowestFree.load();
                wakeSleepers((stillHeld < lowWater && free - awaited < window / 2) ||
                             free == awaited || roomSleepers.load() != 0);
            }
            // An item finished after the look above is emitted by the next round.
            emitting.store(false);
        }
    };
    const auto workUntilDone = [&]() noexcept {
        try {
            State state;
            for (;;) {
                const auto [begin, end] = takeRun();
                if (begin == end)
                    return;
                for (std::size_t i = begin; i < end; ++i) {
                    if (items.Failed())
                        stop(items.Failure());
                    if (stopping.load())
                        return;
                    if (!mayStart(i)) {
                        giveBack(i, end);
                        break;
                    }
                    std::size_t taken = 0;  // the room the item holds while in work
                    ItemRoom itemRoom([&](std::size_t bytes) {
                        const auto fits = [&] {
                            std::size_t now = held.load();
                            while (i == front.load() || now + bytes <= maxBytesHeld) {
                                if (held.compare_exchange_weak(now, now + bytes))
                                    return true;
                            }
                            return false;
                        };
                        if (!fits()) {
                            std::unique_lock lock(mutex);
                            roomSleepers.fetch_add(1);
                            sleepUntil(lock, [&] { return stopping.load() || fits(); });
                            roomSleepers.fetch_sub(1);
                            if (stopping.load())
                                return;
                        }
                        taken += bytes;
                    });
                    Result result = handle(state, i, itemRoom);
                    const std::size_t bytes = bytesOf(result);
                    Slot& slot = slots[i % window];
                    slot.result.emplace(std::move(result));
                    slot.bytes = bytes;
                    held.fetch_add(bytes);
                    const std::size_t stillHeld = held.fetch_sub(taken) - taken;
                    // Room the item gave back may let another item take it.
                    wakeSleepers(taken > bytes && (stillHeld < lowWater || roomSleepers.load()));
                    slot.ready.store(true);
                    emitReady();
                }
            }
        } catch (...) {
            stop(std::current_exception());
        }
    };

    std::vector<std::jthread> pool;
    try {
        pool.reserve(workers - 1);
        for (std::size_t w = 1; w < workers; ++w)
            pool.push_back(startThread(workUntilDone));
    } catch (const std::system_error& failure) {
        stop(nullptr);
        pool.clear();  // joins
        throw std::system_error(failure.code(), "cannot start a thread");
    } catch (...) {
        stop(nullptr);
        pool.clear();
        throw;
    }
    workUntilDone();
    pool.clear();
    if (error)
        std::rethrow_exception(error);
}

/// The same over `count` items, known from the start.
template <typename State, typename Work, typename Emit, typename Failed, typename BytesOf,
          typename StartThread = StartJThread, typename BeforeTurnToEmit = NoPauseBeforeTurnToEmit>
void RunInOrder(std::size_t count, unsigned threads, std::size_t maxBytesHeld, Work work, Emit emit,
                Failed failed, BytesOf bytesOf, StartThread startThread = {},
                const ItemsTogether& together = {}, BeforeTurnToEmit beforeTurnToEmit = {}) {
    ItemCount items(count);
    RunInOrder<State>(items, threads, maxBytesHeld, std::move(work), std::move(emit),
                      std::move(failed), std::move(bytesOf), std::move(startThread), together,
                      std::move(beforeTurnToEmit));
}

}  // namespace varnok::cli
