#pragma once

// The machine's waits: the sliced wait of platform/slicedwait.h, with the machine state as what a wait
// can lose, so that no wait outlives a machine that went away.

#include "platform/slicedwait.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace machine {

class MachineGate;

using platform::WaitEnd;
using platform::WaitEndText;

struct WaitBounds {
    // From the start of the wait; the last slice is cut to end at it.
    std::chrono::milliseconds limit{std::chrono::seconds(20)};
    std::chrono::milliseconds slice{100};
    // True ends the wait as Stopped; empty: no stop flag.
    std::function<bool()> stop{};
    // State 0 or 1 ends the wait as MachineLost; null: no machine to lose.
    const MachineGate* gate = nullptr;
    // A slice after which this holds does not count against the limit (the boards are busy on their own
    // account, the operator holds the job); empty: every slice counts.
    std::function<bool()> held{};
    // Runs after every slice that did not end the wait (a window's messages, an operator's pause); the
    // time it takes does not count against the limit.
    std::function<void()> between{};
    // The limit counts the slices asked for instead of the clock (a slice hook that tests shorten).
    bool countSlices = false;
};

// `waitSlice(ms)` waits at most `ms` milliseconds for what the caller waits for and says whether it came.
// What came counts before the stop flag and the machine state are looked at.
WaitEnd WaitSliced(const std::function<bool(int ms)>& waitSlice, const WaitBounds& bounds);

// Until `done()` holds, looked at after each slice's sleep.
WaitEnd WaitUntil(const std::function<bool()>& done, const WaitBounds& bounds);

// Until `event` is signalled (the signal is taken).
template <typename Event> WaitEnd WaitForEvent(Event& event, const WaitBounds& bounds) {
    return WaitSliced([&event](int ms) { return event.Wait(ms); }, bounds);
}

// True when the gate's machine state is disconnected or connecting.
bool MachineGone(const MachineGate& gate);

} // namespace machine
