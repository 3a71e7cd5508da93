/*
 * Both events keep one flag under a mutex and wait on a condition variable with that flag as
 * predicate, so a Set made before the Wait is not lost and a spurious wakeup does not end it.
 */
#include "platform/events.h"

namespace platform {

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                      [&] { return signalled_; }))
        return false;
    // Cleared under the same lock, so one Set releases one Wait; two Sets before it count once.
    signalled_ = false;
    return true;
}

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool ManualResetEvent::IsSet() {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool ManualResetEvent::Wait(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                        [&] { return signalled_; });
}

} // namespace platform
