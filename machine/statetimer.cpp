/*
 * Measures a duration by counting ticks of one-shot timers, each tick starting the next.
 */
#include "machine/statetimer.h"

#include "machine/machinestate.h"
#include "res/stringids.h"

namespace machine {

StateDurationTimer::StateDurationTimer(TimerService& timers,
                                       std::function<const MachineGate*()> findMainWindow)
    : timers_(timers), findMainWindow_(std::move(findMainWindow)) {
    timer_ = timers_.StartTimer(kTickMs, [this] { OnTick(); });
}

StateDurationTimer::~StateDurationTimer() {
    if (timer_ != 0)
        timers_.StopTimer(timer_);
}

void StateDurationTimer::OnTick() {
    if (const MachineGate* gate = findMainWindow_ ? findMainWindow_() : nullptr) {
        // Without a gate the count is left as it stands, neither raised nor set back.
        if (gate->GetShownStateText() == res::kStatePrinting)
            PrintingSeconds = PrintingSeconds.load() + 0.2;
        else
            PrintingSeconds = 0.0;
    }
    // Stops the timer still noted here before its id is overwritten; a direct call of OnTick would
    // otherwise leave two chains of ticks running.
    if (timer_ != 0)
        timers_.StopTimer(timer_);
    timer_ = timers_.StartTimer(kTickMs, [this] { OnTick(); });
}

} // namespace machine
