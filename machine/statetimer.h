#pragma once

// How long the printing text has been shown: a 200 ms tick that adds 0.2 s to PrintingSeconds while the
// state text is 198 and sets it back to 0 on the first tick with another text.

#include "machine/statussink.h"

#include <atomic>
#include <functional>

namespace machine {

class MachineGate;

// Seconds in steps of 0.2, read by the preview view.
inline std::atomic<double> PrintingSeconds{0.0};

class StateDurationTimer {
public:
    static constexpr int kTickMs = 200;

    // Starts the tick. `findMainWindow` gives the gate whose shown text is watched, or null when there
    // is none (the tick then does nothing).
    StateDurationTimer(TimerService& timers, std::function<const MachineGate*()> findMainWindow);
    // Stops the tick; called on the timers' thread.
    ~StateDurationTimer();
    StateDurationTimer(const StateDurationTimer&) = delete;
    StateDurationTimer& operator=(const StateDurationTimer&) = delete;

    // One tick, then the next one is started (one tick at a time).
    void OnTick();

private:
    TimerService& timers_;
    std::function<const MachineGate*()> findMainWindow_;
    TimerService::TimerId timer_ = 0;
};

} // namespace machine
