#include "machine/slicedwait.h"

#include "machine/machinestate.h"

#include <algorithm>
#include <thread>

namespace machine {

WaitEnd WaitSliced(const std::function<bool(int ms)>& waitSlice, const WaitBounds& bounds) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + bounds.limit;
    const auto slice = std::max(bounds.slice, std::chrono::milliseconds(1));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto ms = std::clamp(left, std::chrono::milliseconds(0), slice);
        // A held wait may not run into its deadline: its slices stay whole.
        if (ms < slice && bounds.held && bounds.held())
            ms = slice;
        const auto sliceStart = Clock::now();
        if (waitSlice(static_cast<int>(ms.count())))
            return WaitEnd::Done;
        if (bounds.held && bounds.held())
            deadline += Clock::now() - sliceStart;
        if (bounds.stop && bounds.stop())
            return WaitEnd::Stopped;
        if (bounds.gate && bounds.gate->MachineState() <= state::kConnecting)
            return WaitEnd::MachineLost;
        if (Clock::now() >= deadline)
            return WaitEnd::TimedOut;
        if (bounds.between) {
            const auto start = Clock::now();
            bounds.between();
            deadline += Clock::now() - start;
        }
    }
}

WaitEnd WaitUntil(const std::function<bool()>& done, const WaitBounds& bounds) {
    return WaitSliced(
        [&done](int ms) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return done();
        },
        bounds);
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

} // namespace machine
