/*
 * Checks the stop flag between 5 ms slices and inverts SleepUnless's answer, so true means the
 * full wait passed.
 */
#include "devicewin/stopwait.h"

#include "platform/events.h"
#include "platform/slicedwait.h"

namespace devicewin {

bool WaitUnlessStopped(const std::atomic<bool>& stop, std::chrono::milliseconds duration) {
    constexpr int kSliceMs = 5;
    return !platform::SleepUnless(static_cast<int>(duration.count()), kSliceMs, [&] { return stop.load(); });
}

} // namespace devicewin
