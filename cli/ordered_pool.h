#pragma once
// Works through a list on several threads while the results still come out in list order.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnok::cli {

/// How many bytes of results may wait, finished, for `emit` (see RunInOrder): enough that a slow
/// item rarely idles the other threads, few enough that a slow reader of the output holds only
/// a bounded part of it in memory, however large each result is.
constexpr std::size_t kMaxBytesWaiting = std::size_t{32} << 20;

/// Starts a thread of RunInOrder; tests put one in its place that fails.
struct StartJThread {
    template <typename Function>
    std::jthread operator()(Function&& function) const {
        return std::jthread(std::forward<Function>(function));
    }
};

/// Calls `work(state, i)` for every i below `count` on up to `threads` threads, the calling
/// thread among them, each with a `State` of its own, and `emit(result)` in the order of i, each
/// as soon as it and all before it are done: on whichever of the threads finished the item that
/// was awaited, one call at a time, each call seeing what the calls before it did. When `work`
/// throws, its result is `failed(i, exception)` instead.
///
/// Memory: a thread takes a new item only while the results that are finished and not yet
/// through `emit` take fewer than `maxBytesWaiting` bytes, as `bytesOf(result)` counts them, so
/// the threads wait for a slow `emit`. The item `emit` awaits is taken whatever waits, so a
/// result larger than the bound passes too and no thread waits for ever; at most `threads` items
/// are being worked on beside those that wait.
///
/// When `emit`, `failed` or `bytesOf` throws, or a thread cannot be started (`startThread`
/// throws; a std::system_error becomes "cannot start a thread: REASON"), no further item is
/// taken or emitted, every thread started is joined, and the exception is thrown again on the
/// calling thread.
template <typename State, typename Work, typename Emit, typename Failed, typename BytesOf,
          typename StartThread = StartJThread>
void RunInOrder(std::size_t count, unsigned threads, std::size_t maxBytesWaiting, Work work,
                Emit emit, Failed failed, BytesOf bytesOf, StartThread startThread = {}) {
    using Result = std::invoke_result_t<Work&, State&, std::size_t>;
    const auto handle = [&](State& state, std::size_t i) -> Result {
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
    std::size_t bytesWaiting = 0;  // of the finished items not yet through `emit`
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
                        return stopping || next == count || bytesWaiting < maxBytesWaiting ||
                               next == first;
                    });
                    if (stopping || next == count)
                        return;
                    waiting.emplace_back();
                    i = next++;
                }
                Result result = handle(state, i);
                const std::size_t bytes = bytesOf(result);
                std::unique_lock lock(mutex);
                if (stopping)
                    return;
                Slot& slot = waiting[i - first];
                slot.result.emplace(std::move(result));
                slot.bytes = bytes;
                bytesWaiting += bytes;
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
                    bytesWaiting -= readyBytes;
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
