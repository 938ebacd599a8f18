#pragma once
// The temporary files that writes have beside their targets at any moment, and their removal when
// the program is interrupted: the writer says which files stand, and a program's main has them
// removed on an interrupt (RemoveTemporaryFilesOnInterrupt).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace varnok {

/// Every temporary file that stands beside a target, with the way to remove it. A writer brackets
/// each step that makes, renames or removes such a file with Enter and Leave, and says which
/// files stand (Add, Forget) inside the bracket; RemoveAllAndStop waits until no thread is inside
/// one, removes what stands and lets no thread enter again, so no file is made after it looked.
class TemporaryFiles {
  public:
    using Id = std::uint64_t;

    static TemporaryFiles& Instance();

    /// Waits for ever once RemoveAllAndStop has begun: the process is about to end.
    void Enter();
    void Leave();
    /// Inside Enter and Leave: the file that `remove` removes stands, or is about to.
    Id Add(std::function<void()> remove);
    /// Inside Enter and Leave: the file no longer stands (renamed, removed, never made).
    void Forget(Id id);

    /// Removes every file that stands, after waiting for the steps under way; no step starts
    /// after it. Called once, when the process is interrupted.
    void RemoveAllAndStop();

  private:
    std::mutex mutex_;
    std::condition_variable idle_;     // no thread is inside a step
    std::condition_variable stopped_;  // never signalled: who waits on it waits for the end
    std::map<Id, std::function<void()>> removals_;
    Id nextId_ = 1;  // 0 stands for none
    unsigned inside_ = 0;
    bool stopping_ = false;
};

/// Makes SIGINT, SIGTERM and SIGHUP (on Windows, Ctrl-C and the console closing) remove every
/// temporary file a write has beside its target at that moment, and then end the process as the
/// signal would have, with its exit status (130, 143 and 129 in a shell). A signal the process
/// was started with ignored stays ignored. Call it once, first thing in main, before any thread
/// starts: the signals are then taken by a thread of their own.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace varnok
