#pragma once
// The tasks handed to a window's thread, run when the test says so.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace varnok::testing {

/// Takes tasks from any thread and runs them on the test's thread, in the order they came, only
/// when the test asks.
class TaskQueue {
  public:
    void Push(std::function<void()> task) {
        {
            const std::lock_guard lock(guard_);
            tasks_.push_back(std::move(task));
        }
        arrived_.notify_all();
    }

    /// Hands tasks to this queue, as a window's "run on my thread" does.
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> task) { Push(std::move(task)); };
    }

    /// Runs what is queued, and what that queues, until nothing is left; returns how many ran.
    int RunPending() {
        int ran = 0;
        while (std::function<void()> task = Take(std::chrono::seconds(0))) {
            task();
            ++ran;
        }
        return ran;
    }

    /// Runs the next task once it comes; false when none came for `patience`, which only a fault
    /// makes happen.
    bool RunNext(std::chrono::seconds patience = std::chrono::seconds(60)) {
        std::function<void()> task = Take(patience);
        if (!task)
            return false;
        task();
        return true;
    }

    /// Runs tasks as they come until `done` holds; false when none came for `patience`, which
    /// only a fault makes happen.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::seconds patience = std::chrono::seconds(60)) {
        while (!done()) {
            std::function<void()> task = Take(patience);
            if (!task)
                return false;
            task();
        }
        return true;
    }

    /// Waits until `count` tasks wait to be run, without running any; false when they do not
    /// come within `patience`, which only a fault makes happen.
    bool WaitForQueued(std::size_t count,
                       std::chrono::seconds patience = std::chrono::seconds(60)) {
        std::unique_lock lock(guard_);
        return arrived_.wait_for(lock, patience, [&] { return tasks_.size() >= count; });
    }

  private:
    std::function<void()> Take(std::chrono::seconds patience) {
        std::unique_lock lock(guard_);
        if (!arrived_.wait_for(lock, patience, [this] { return !tasks_.empty(); }))
            return {};
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        return task;
    }

    std::mutex guard_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace varnok::testing
