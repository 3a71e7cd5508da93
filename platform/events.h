#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// An event that wakes one waiter and then resets itself, created unsignalled.
class AutoResetEvent {
public:
    void Set();
    void Reset();
    // True when the event was signalled within `timeoutMs` (0 polls); the signal is consumed.
    bool Wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// An event that stays signalled until it is reset, created unsignalled unless asked otherwise.
class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : signalled_(initiallySet) {}
    void Set();
    void Reset();
    bool IsSet();
    // True when the event is or becomes signalled within `timeoutMs` (0 polls).
    bool Wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_;
};

// Sleeps in slices of at most `sliceMs` until `totalMs` have passed or `stop()` returns true; returns
// true when it was stopped. Waits that the machine makes "until" something run through this.
template <typename Stop> bool SleepUnless(int totalMs, int sliceMs, Stop stop) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    for (;;) {
        if (stop())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(sliceMs)));
    }
}

} // namespace platform
