#pragma once

// The one wait of the program's threads: in slices, and between slices it looks at its deadline, its
// stop flag and whether what it waits on is still there, so that no wait outlives a cancel, a closing
// window or a lost peer, and none lasts for ever when nothing answers. The machine's waits add the
// machine state on top (machine/slicedwait.h).

#include <chrono>
#include <functional>

namespace platform {

enum class WaitEnd {
    Done,        // what was waited for came
    Stopped,     // the stop flag was raised
    MachineLost, // what the wait needs went away (the machine fell to disconnected or connecting)
    TimedOut,    // the deadline passed
};

// A limit for waits that only a stop or what they wait for ends.
inline constexpr std::chrono::milliseconds kNoWaitLimit = std::chrono::hours(24 * 365);

struct SliceBounds {
    // From the start of the wait; the last slice is cut to end at it.
    std::chrono::milliseconds limit{std::chrono::seconds(20)};
    std::chrono::milliseconds slice{100};
    // True ends the wait as Stopped; empty: no stop flag.
    std::function<bool()> stop{};
    // True ends the wait as MachineLost; empty: nothing to lose.
    std::function<bool()> lost{};
    // A slice after which this holds does not count against the limit; empty: every slice counts.
    std::function<bool()> held{};
    // Runs after every slice that did not end the wait; the time it takes does not count.
    std::function<void()> between{};
    // The limit counts the slices asked for instead of the clock: for waits whose slice is a hook that
    // tests shorten or answer at once.
    bool countSlices = false;
};

// `waitSlice(ms)` waits at most `ms` milliseconds for what the caller waits for and says whether it came.
// What came counts before the stop flag and the lost check are looked at.
WaitEnd WaitSliced(const std::function<bool(int ms)>& waitSlice, const SliceBounds& bounds);

// Sleeps in slices of at most `sliceMs` until `totalMs` have passed or `stop()` holds (looked at before
// the first slice too); true when it was stopped.
bool SleepUnless(int totalMs, int sliceMs, const std::function<bool()>& stop);

const char* WaitEndText(WaitEnd end);

} // namespace platform
