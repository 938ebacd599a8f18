/*
 * Keeps removal callbacks by id, and counts the threads between Enter and Leave. RemoveAllAndStop
 * holds back new entries, waits for that count to reach 0, then runs the callbacks.
 */
#include "platform/temporary_files.h"

#include <utility>

namespace varnok {

TemporaryFiles& TemporaryFiles::Instance() {
    static TemporaryFiles files;
    return files;
}

void TemporaryFiles::Enter() {
    std::unique_lock lock(mutex_);
    while (stopping_)
        stopped_.wait(lock);
    ++inside_;
}

void TemporaryFiles::Leave() {
    const std::scoped_lock lock(mutex_);
    if (--inside_ == 0 && stopping_)
        idle_.notify_all();
}

TemporaryFiles::Id TemporaryFiles::Add(std::function<void()> remove) {
    const std::scoped_lock lock(mutex_);
    removals_.emplace(nextId_, std::move(remove));
    return nextId_++;
}

void TemporaryFiles::Forget(Id id) {
    const std::scoped_lock lock(mutex_);
    removals_.erase(id);
}

void TemporaryFiles::RemoveAllAndStop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // A thread calling this between its own Enter and Leave would wait for itself.
    idle_.wait(lock, [this] { return inside_ == 0; });
    // mutex_ stays held, so another thread's Add or Forget waits until the callbacks are done.
    for (const auto& [id, remove] : removals_)
        remove();
    removals_.clear();
}

}  // namespace varnok
