// The loop print's settings as the settings file leaves them: copies, delays, modes and the Y pulse
// length the feeder's moves are converted with. The moves never come out negative and nothing divides
// by zero.

#include "control/loopprint.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    auto& m = param.MachineSettings;
    m.TaskLoopCopiesNo = in.Int();
    m.TaskLoopMode = in.Int();
    m.TaskLoopAutoFeedingTakeoff = in.Int();
    m.RVTaskLoopDelayBetweenJobs = in.Int();
    m.RVTaskLoopWaitSignal = in.Int();
    m.AjustForMmPerPulseY = in.Int();
    m.MmPerPulseY = static_cast<double>(in.Int()) / 1000.0;
    double mmPerPulse = 0;
    if (in.size >= sizeof mmPerPulse) {
        std::memcpy(&mmPerPulse, in.data, sizeof mmPerPulse);
        in.data += sizeof mmPerPulse;
        in.size -= sizeof mmPerPulse;
    }
    const control::LoopSettings s = control::LoopSettingsFrom(param);
    if (s.unloadPulses < 0 || s.loadPulses < 0 || s.delayBetweenJobsS < 0)
        std::abort();
    if (control::FeedPulses(in.Int() / 16.0, mmPerPulse) < 0)
        std::abort();
    return 0;
}
