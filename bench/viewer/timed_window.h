#pragma once
// The stand-in window of the viewer's benchmarks: it times each task it runs on the window's
// thread, for the longest of them, which is how long the window stops answering.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "tests/viewer/fake_window.h"

namespace varnok::bench {

inline double Milliseconds(std::chrono::nanoseconds time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

inline std::chrono::nanoseconds ThreadProcessorTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

class TimedWindow : public varnok::testing::FakeWindow {
  public:
    std::chrono::nanoseconds longestTask{0};
    /// The most processor time the thread spent in one task, which other processes on a busy
    /// machine do not lengthen as they lengthen a task's time.
    std::chrono::nanoseconds mostProcessorTime{0};

    /// Runs `task` as a task of the window's thread, timed.
    template <typename Task>
    void Timed(Task&& task) {
        using Clock = std::chrono::steady_clock;
        const std::chrono::nanoseconds startProcessor = ThreadProcessorTime();
        const Clock::time_point start = Clock::now();
        task();
        longestTask = std::max<std::chrono::nanoseconds>(longestTask, Clock::now() - start);
        mostProcessorTime = std::max(mostProcessorTime, ThreadProcessorTime() - startProcessor);
    }

    void RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) override {
        FakeWindow::RunOnWindowThread([this, task = std::move(task)] { Timed(task); }, delay);
    }
};

}  // namespace varnok::bench
