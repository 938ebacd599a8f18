/*
 * Keeps a mutex-guarded list of the threads it starts, so that the process can wait for them
 * before it ends. A thread marks its own entry done as its last step and wakes whoever waits; the
 * next start or wait then joins and erases that entry.
 */
#include "viewer/worker_threads.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/process_end.h"

namespace varnok {
namespace {

struct Worker {
    std::thread thread;
    bool done = false;
};

class WorkerThreads {
  public:
    void Start(std::function<void()> work) {
        const std::lock_guard lock(mutex_);
        JoinDone();
        // A list, because the thread keeps this iterator while other entries come and go.
        const auto worker = workers_.emplace(workers_.end());
        try {
            // The new thread cannot mark itself done before Start releases the mutex, so `thread`
            // is assigned by the time JoinDone may join it.
            worker->thread = std::thread([this, worker, work = std::move(work)]() mutable {
                work();
                // What the work holds goes while it is still counted.
                work = nullptr;
                const std::lock_guard lock(mutex_);
                worker->done = true;
                changed_.notify_all();
            });
        } catch (...) {
            // Left in the list, an entry without a thread would never be done, and each Wait would
            // run out its bound.
            workers_.erase(worker);
            throw;
        }
    }

    bool Wait(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        // With no workers listed this holds at once, without waiting.
        const bool allDone = changed_.wait_for(lock, bound, [this] {
            for (const Worker& worker : workers_)
                if (!worker.done)
                    return false;
            return true;
        });
        JoinDone();
        return allDone;
    }

  private:
    // A thread marked done has only its own return left: joining it does not wait.
    void JoinDone() {
        // The caller holds the mutex, so a worker seen as done has already released it and the
        // join cannot deadlock.
        for (auto worker = workers_.begin(); worker != workers_.end();) {
            if (worker->done) {
                worker->thread.join();
                worker = workers_.erase(worker);
            } else {
                ++worker;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Worker> workers_;
};

// Never destroyed: a worker still running while the process ends reaches it.
WorkerThreads& Threads() {
    static auto* const threads = new WorkerThreads;
    return *threads;
}

}  // namespace

void StartWorkerThread(std::function<void()> work) {
    Threads().Start(std::move(work));
}

bool WaitForWorkerThreads(std::chrono::milliseconds bound) {
    return Threads().Wait(bound);
}

int StatusOnceWorkerThreadsEnd(int status) {
    if (!WaitForWorkerThreads(std::chrono::seconds(2)))
        EndProcessAtOnce(status);
    return status;
}

}  // namespace varnok
