/*
 * Waits by calling the caller's hook one slice at a time and checking after each slice whether to
 * go on. Time runs against a clock deadline or a sum of the slices asked for, and held time is
 * kept out of both. SleepUnless is the same loop with a hook that only sleeps.
 */
#include "platform/slicedwait.h"

#include <algorithm>
#include <thread>

namespace platform {

WaitEnd WaitSliced(const std::function<bool(int ms)>& waitSlice, const SliceBounds& bounds) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    auto deadline = Clock::now() + bounds.limit;
    milliseconds counted{0};
    // A slice of 0 would add nothing to the counted time, so a counted wait would never reach its
    // limit.
    const auto slice = std::max(bounds.slice, milliseconds(1));
    const auto left = [&] {
        return bounds.countSlices ? bounds.limit - counted
                                  : std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    };
    for (;;) {
        auto ms = std::clamp(left(), milliseconds(0), slice);
        // A held wait may not run into its deadline: its slices stay whole.
        if (ms < slice && bounds.held && bounds.held())
            ms = slice;
        const auto sliceStart = Clock::now();
        if (waitSlice(static_cast<int>(ms.count())))
            return WaitEnd::Done;
        // Pushing the deadline back forgives held time in clock mode; leaving the slice uncounted
        // does so in the other.
        if (bounds.held && bounds.held())
            deadline += Clock::now() - sliceStart;
        else
            counted += ms;
        if (bounds.stop && bounds.stop())
            return WaitEnd::Stopped;
        if (bounds.lost && bounds.lost())
            return WaitEnd::MachineLost;
        // With a counted limit of 250 ms and slices of 100, the waits are 100, 100 and 50, and the
        // third ends here.
        if (bounds.countSlices ? counted >= bounds.limit : Clock::now() >= deadline)
            return WaitEnd::TimedOut;
        if (bounds.between) {
            const auto start = Clock::now();
            bounds.between();
            deadline += Clock::now() - start;
        }
    }
}

bool SleepUnless(int totalMs, int sliceMs, const std::function<bool()>& stop) {
    if (stop())
        return true;
    const auto sleep = [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    };
    // The sleep hook never reports success and no lost check is set, so the wait ends as Stopped
    // or TimedOut.
    return WaitSliced(sleep, {.limit = std::chrono::milliseconds(std::max(totalMs, 0)),
                              .slice = std::chrono::milliseconds(sliceMs),
                              .stop = stop}) == WaitEnd::Stopped;
}

const char* WaitEndText(WaitEnd end) {
    switch (end) {
    case WaitEnd::Done:
        return "done";
    case WaitEnd::Stopped:
        return "stopped";
    case WaitEnd::MachineLost:
        return "machine lost";
    case WaitEnd::TimedOut:
        return "timed out";
    }
    return "";
}

} // namespace platform
