#pragma once
// How worker threads hand their results to the object that started them, on its thread, without
// ever reaching it once it has gone or has started newer work.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace varnok {

/// Shared by an owner and the workers it starts; the workers hold it, never the owner itself.
template <typename Owner>
class OwnerChannel {
  public:
    /// Hands a task to the owner's thread, which runs it later.
    using RunOnOwnerThread = std::function<void(std::function<void()> task)>;

    OwnerChannel(Owner& owner, RunOnOwnerThread run) : owner_(&owner), run_(std::move(run)) {}

    /// Starts new work: what the workers of older work post is not delivered any more. Returns
    /// the new work's number. On the owner's thread.
    unsigned StartWork() { return ++generation_; }
    /// Whether `work` is still the latest; workers ask it to stop early.
    bool Current(unsigned work) const {
        return generation_.load(std::memory_order_relaxed) == work;
    }
    /// The owner goes: nothing is delivered from now on. On the owner's thread.
    void Close() {
        ++generation_;
        const std::lock_guard lock(ownerGuard_);
        owner_ = nullptr;
    }

    /// Runs `deliver(owner)` on the owner's thread if the owner still exists then and `work` is
    /// still the latest. From any thread.
    template <typename Deliver>
    static void Post(const std::shared_ptr<OwnerChannel>& channel, unsigned work, Deliver deliver) {
        const std::lock_guard lock(channel->ownerGuard_);
        if (!channel->owner_)
            return;
        // Handed over under the lock: the owner cannot go, nor the window that runs the task,
        // in between.
        channel->run_([channel, work, deliver = std::move(deliver)]() mutable {
            Owner* owner = nullptr;
            {
                const std::lock_guard lock(channel->ownerGuard_);
                owner = channel->owner_;
            }
            // On the owner's thread, where the owner goes and new work starts: neither can
            // happen before `deliver` is done.
            if (owner && channel->Current(work))
                deliver(*owner);
        });
    }

  private:
    std::atomic<unsigned> generation_{0};
    /// Guards `owner_`, which is null once the owner is gone, and the calls of `run_`, which may
    /// reach the owner's window only while the owner exists.
    std::mutex ownerGuard_;
    Owner* owner_;
    const RunOnOwnerThread run_;
};

}  // namespace varnok
