#pragma once
// Works through a list on several threads while the results still come out in list order.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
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

/// Calls `work(state, i, room)` for every i below `count` on up to `threads` threads, the calling
/// thread among them, each with a `State` of its own, and `emit(result)` in the order of i, each
/// as soon as it and all before it are done: on whichever of the threads finished the item that
/// was awaited, one call at a time, each call seeing what the calls before it did. When `work`
/// throws, its result is `failed(i, exception)` instead.
///
/// Memory: what the items take is bounded by `maxBytesHeld`. An item being worked on holds the
/// bytes it asked for through its ItemRoom, until it is finished; a finished item holds
/// `bytesOf(result)` bytes until it is through `emit`. A thread takes a new item only while the
/// two together take fewer than `maxBytesHeld`, and an item's ItemRoom::Take waits until its
/// bytes fit beside them, so the threads wait for a slow `emit` and for each other's large items.
/// The next item once every item before it is through `emit` is taken, and given its room,
/// whatever the others hold, so an item larger than the bound passes too and no thread waits for
/// ever: together the items hold at most `maxBytesHeld` and that one item, beside what each item
/// takes before it asks, and what a result takes beyond what its item asked for.
///
/// When `emit`, `failed` or `bytesOf` throws, or a thread cannot be started (`startThread`
/// throws; a std::system_error becomes "cannot start a thread: REASON"), no further item is
/// taken or emitted, every thread started is joined, and the exception is thrown again on the
/// calling thread.
template <typename State, typename Work, typename Emit, typename Failed, typename BytesOf,
          typename StartThread = StartJThread>
void RunInOrder(std::size_t count, unsigned threads, std::size_t maxBytesHeld, Work work, Emit emit,
                Failed failed, BytesOf bytesOf, StartThread startThread = {}) {
    using Result = std::invoke_result_t<Work&, State&, std::size_t, ItemRoom&>;
    const auto handle = [&](State& state, std::size_t i, ItemRoom& room) -> Result {
        try {
            return work(state, i, room);
        } catch (...) {
            return failed(i, std::current_exception());
        }
    };
    const std::size_t workers = std::min<std::size_t>(threads, count);
    if (workers <= 1) {
        // Every item is the one awaited: its room is always there.
        State state;
        ItemRoom room([](std::size_t) {});
        for (std::size_t i = 0; i < count; ++i)
            emit(handle(state, i, room));
        return;
    }

    // Item first + k waits in waiting[k] from when it is taken until it is emitted. The
    // thread that finishes the next item to go out emits it and every finished item after it,
    // while the others go on working: a thread of its own for emitting would have to be woken
    // for each item, or would leave the workers waiting for it to wake, a third of the time on
    // two cores.
    struct Slot {
        std::optional<Result> result;  // empty until the item is finished
        std::size_t bytes = 0;
    };
    std::deque<Slot> waiting;
    std::mutex mutex;
    std::condition_variable room;  // bytes went out, or the run stops
    std::size_t next = 0;          // the next item to take
    std::size_t first = 0;         // the item `emit` awaits, or is given
    std::size_t emitted = 0;       // the items through `emit`, their bytes given back
    std::size_t bytesHeld = 0;     // of the items in work and the finished ones not yet emitted
    bool emitting = false;         // a thread is emitting, and emits every item finished meanwhile
    bool stopping = false;
    std::exception_ptr error;  // the first failure
    const auto stop = [&](std::exception_ptr failure) {
        const std::lock_guard lock(mutex);
        if (!error)
            error = std::move(failure);
        stopping = true;
        room.notify_all();
    };
    const auto workUntilDone = [&]() noexcept {
        try {
            State state;
            for (;;) {
                std::size_t i;
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] {
                        return stopping || next == count || bytesHeld < maxBytesHeld ||
                               next == emitted;
                    });
                    if (stopping || next == count)
                        return;
                    waiting.emplace_back();
                    i = next++;
                }
                std::size_t taken = 0;  // the room the item holds while in work
                ItemRoom itemRoom([&](std::size_t bytes) {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] {
                        return stopping || i == emitted || bytesHeld + bytes <= maxBytesHeld;
                    });
                    if (stopping)
                        return;
                    taken += bytes;
                    bytesHeld += bytes;
                });
                Result result = handle(state, i, itemRoom);
                const std::size_t bytes = bytesOf(result);
                std::unique_lock lock(mutex);
                bytesHeld -= taken;
                if (stopping)
                    return;
                Slot& slot = waiting[i - first];
                slot.result.emplace(std::move(result));
                slot.bytes = bytes;
                bytesHeld += bytes;
                // Room the item gave back may let another item take it.
                if (taken > bytes)
                    room.notify_all();
                if (emitting)
                    continue;
                emitting = true;
                while (!stopping && !waiting.empty() && waiting.front().result) {
                    // Counted until `emit` is done with it, as it is held until then.
                    const std::size_t readyBytes = waiting.front().bytes;
                    const Result ready = std::move(*waiting.front().result);
                    waiting.pop_front();
                    ++first;
                    lock.unlock();
                    emit(ready);
                    lock.lock();
                    bytesHeld -= readyBytes;
                    ++emitted;
                    room.notify_all();
                }
                emitting = false;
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

}  // namespace varnok::cli
