#pragma once
// The threads the viewer's searches, listings, scans and sorts run on. The window's thread never
// waits for one while it runs (a slow network folder would freeze the window), but the process
// waits for them before it ends: a thread still running while the process destroys its statics
// and its heap runs on freed memory, and on Windows dies there with an access violation.

#include <chrono>
#include <functional>

namespace varnok {

/// Runs `work` on a thread of its own, counted until `work` and everything it holds are gone.
/// Throws std::system_error when no thread can be started, as std::thread does.
void StartWorkerThread(std::function<void()> work);

/// Waits until every worker thread has ended, for at most `bound`, and returns whether they all
/// have. The threads that ended are joined, so that none of them still runs once this returns
/// true.
bool WaitForWorkerThreads(std::chrono::milliseconds bound);

/// For main, once the window and its session have gone: waits for the worker threads, which stop
/// at their next file, and returns `status` for main to return. When a thread is still held up
/// after two seconds (by a network folder that does not answer, say), ends the process at once
/// with `status` instead, rather than keep a closed window's process running.
int StatusOnceWorkerThreadsEnd(int status);

}  // namespace varnok
