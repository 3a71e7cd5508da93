/*
 * Converts a distance into feed pulses and sends the feed command only when the conversion
 * succeeds; otherwise the refusal is logged and shown.
 */
#include "calibration/mediafeed.h"

#include "device/deviceinterface.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <cmath>
#include <limits>

namespace calibration {

FeedPulses FeedPulsesFor(double mm, double mmPerPulse) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(mmPerPulse > 0) || !std::isfinite(mmPerPulse))
        return {false, 0, res::kFeedPulseLengthInvalid};
    // 10 mm at 0.03 mm per pulse gives 333. Truncating before the sign check means -0.5 pulses
    // counts as 0 and is accepted, while -1 is refused.
    const double pulses = std::trunc(mm / mmPerPulse);
    // the boards read the count as an unsigned distance: a negative one would be a very long move
    if (!std::isfinite(pulses) || pulses < 0 || pulses > std::numeric_limits<std::int32_t>::max())
        return {false, 0, res::kFeedDistanceTooLong};
    return {true, static_cast<std::int32_t>(pulses), 0};
}

bool SendMediaFeed(device::CZorVanDeviceInterface& device, const PrintParam& param, double mm, bool down) {
    const FeedPulses feed = FeedPulsesFor(mm, GetAdjustedMmPerPulseY(param));
    if (!feed.ok) {
        params::WriteLog(params::kCommandLog, "media feed of " + std::to_string(mm) + " mm refused");
        platform::ShowMessageBox("", res::LoadString(feed.refusal));
        return false;
    }
    device.SendCommand(down ? kFeedDownCommand : kFeedUpCommand, feed.pulses, -1, -1, -1, 0);
    return true;
}

} // namespace calibration
