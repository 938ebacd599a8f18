/*
 * Starts a worker that blocks on a gate, and checks that WaitForWorkerThreads gives false while it
 * runs and true once it has ended and the object its closure owned is destroyed.
 */
#include "viewer/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace varnok {
namespace {

TEST(WorkerThreads, TheWaitEndsOnlyOnceEveryThreadAndWhatItHeldHaveGone) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> released = false;
    // The deleter raises the flag, which makes the moment of destruction visible.
    std::shared_ptr<int> held(new int(0), [&released](const int* value) {
        delete value;
        released = true;
    });
    // Moving the pointer in leaves the closure as its sole owner.
    StartWorkerThread([held = std::move(held), opened] { opened.wait(); });

    // The gate is still shut, so the thread cannot have ended.
    EXPECT_FALSE(WaitForWorkerThreads(std::chrono::milliseconds(0)));
    EXPECT_FALSE(released);
    gate.set_value();
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::minutes(1)));
    EXPECT_TRUE(released);
}

}  // namespace
}  // namespace varnok
