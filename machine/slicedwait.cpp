/*
 * Translates the machine's wait bounds into the platform's and leaves the waiting to it; WaitUntil
 * only supplies a slice that polls.
 */
#include "machine/slicedwait.h"

#include "machine/machinestate.h"

#include <thread>

namespace machine {

bool MachineGone(const MachineGate& gate) {
    // Relies on disconnected and connecting being the two lowest state numbers.
    return gate.MachineState() <= state::kConnecting;
}

WaitEnd WaitSliced(const std::function<bool(int ms)>& waitSlice, const WaitBounds& bounds) {
    platform::SliceBounds sliced{.limit = bounds.limit,
                                 .slice = bounds.slice,
                                 .stop = bounds.stop,
                                 .lost = {},
                                 .held = bounds.held,
                                 .between = bounds.between,
                                 .countSlices = bounds.countSlices};
    // Without a gate `lost` stays empty. The lambda keeps the bare pointer, so the gate must
    // outlive the wait.
    if (const MachineGate* gate = bounds.gate)
        sliced.lost = [gate] { return MachineGone(*gate); };
    return platform::WaitSliced(waitSlice, sliced);
}

WaitEnd WaitUntil(const std::function<bool()>& done, const WaitBounds& bounds) {
    return WaitSliced(
        [&done](int ms) {
            // Looked at before the sleep too, so a condition that already holds costs no slice.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return done();
        },
        bounds);
}

} // namespace machine
