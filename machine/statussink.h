#pragma once

// How the machine's state and prompt texts reach the status panel, and the one-shot timers behind the
// prompt's time-out and the printing-time tick. The main window implements both on its own thread;
// tests replace them by recorders and a clock they drive.

#include <cstdint>
#include <functional>
#include <string>

namespace machine {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // The state text with its string id. Called from any thread, under the state-text lock: the
    // implementation hands the text over and returns, it never waits for the window.
    virtual void ShowStateText(std::uint16_t id, const std::string& text) = 0;
    // The transient prompt line, and its clearing when its time is up.
    virtual void ShowPromptText(const std::string& text) = 0;
    virtual void ClearPromptText() = 0;
};

class TimerService {
public:
    using TimerId = std::uint64_t;
    virtual ~TimerService() = default;
    // Runs `onTimeout` once, `ms` from now, on the service's own thread. Never returns 0.
    virtual TimerId StartTimer(int ms, std::function<void()> onTimeout) = 0;
    // After this returns the timer's callback does not run (unless it is the one running now).
    virtual void StopTimer(TimerId id) = 0;
};

} // namespace machine
