// Values the operator types into the calibration dialog: a feed distance over the settings' corrected
// pulse length, and cell values the bulk buttons move. A feed goes out only as a pulse count the boards
// take, and an adjusted cell never leaves the spin range.

#include "calibration/horivalues.h"
#include "calibration/mediafeed.h"
#include "fuzz/fuzzinput.h"
#include "params/headlayout.h"
#include "params/printparam.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

double TakeDouble(fuzzing::Input& in) {
    double value = 0;
    if (in.size >= sizeof value) {
        std::memcpy(&value, in.data, sizeof value);
        in.data += sizeof value;
        in.size -= sizeof value;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    param.MachineSettings.MmPerPulseY = TakeDouble(in);
    param.MachineSettings.AjustForMmPerPulseY = in.Int();
    const double mm = TakeDouble(in);
    const auto feed = calibration::FeedPulsesFor(mm, GetAdjustedMmPerPulseY(param));
    if (feed.ok && (feed.pulses < 0 || feed.refusal != 0))
        std::abort();
    if (!feed.ok && (feed.pulses != 0 || feed.refusal == 0))
        std::abort();
    const int value = in.Int();
    const int adjusted = calibration::AdjustedCellValue(value, (in.Int() & 1) != 0, in.Int());
    if (adjusted < calibration::kCellLow || adjusted > calibration::kCellHigh)
        std::abort();
    return 0;
}
