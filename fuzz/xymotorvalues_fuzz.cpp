// The X-Y motor calibration's values as the operator types them and the encoder counts as the firing
// board reports them: a corrected pulse equivalent is always finite and positive, the move a 32-bit count
// of at least one pulse, and the move's wait bounded.

#include "calibration/xymotor.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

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

void CheckPositive(const std::optional<double>& value) {
    if (value && (!std::isfinite(*value) || *value <= 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    calibration::XyMotorValues v;
    v.mmPerPulseX = TakeDouble(in);
    v.mmPerPulseY = TakeDouble(in);
    v.xMoveLength = TakeDouble(in);
    v.yStepLength = TakeDouble(in);
    v.yActualLength = TakeDouble(in);
    const int rasterRes = in.Int();
    const std::int32_t count1 = in.Int();
    const std::int32_t count2 = in.Int();
    CheckPositive(calibration::CorrectedMmPerPulseX(rasterRes, count1, count2, v));
    CheckPositive(calibration::CorrectedMmPerPulseY(v));
    if (const auto pulses = calibration::XMovePulses(v); pulses && (*pulses < 1 || *pulses > 0x7FFFFFFFu))
        std::abort();
    PrintParam param;
    while (in.size > 0 && param.MachineSettings.XSpeed.size() < 16)
        param.MachineSettings.XSpeed.push_back(in.Int());
    if (calibration::MoveWaitLimitMs(param, v.xMoveLength) < calibration::kMoveMarginMs)
        std::abort();
    return 0;
}
