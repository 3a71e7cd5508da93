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

} // namespace platform
