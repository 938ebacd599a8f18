// Linked into each test program whose tests start the viewer's worker threads: a test ends only
// once the threads its session started have ended (they stop at their next file once the
// session has gone), so that none still reads while the next test or the program's end removes
// what it reads. A thread still held up after a minute ends the program as a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "viewer/worker_threads.h"

namespace {

class WorkerThreadsEndWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (varnok::WaitForWorkerThreads(std::chrono::minutes(1)))
            return;
        std::fprintf(stderr, "%s.%s: a worker thread was still running a minute after the test\n",
                     test.test_suite_name(), test.name());
        std::abort();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkerThreadsEndWithTheirTest);
    return true;
}();

}  // namespace
