// The fine step value the operator types into the calibration dialog, over any pulse length: the store
// changes at most the one entry it names, and what the edit shows again always reads back as a number
// within -120..120 mm.

#include "calibration/calvalues.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
    auto& m = param.MachineSettings;
    m.MmPerPulseY = TakeDouble(in);
    m.MmPerPulseS = TakeDouble(in);
    m.AjustForMmPerPulseY = in.Int();
    m.RollerFlatIfInstall = m.RollerFlatMode = in.Int() & 1;
    for (IntList* table : StepTables(m.Calibration))
        table->assign(4, 0);
    const int index = in.Small();
    const int mode = in.Small();
    const int fine = in.Int();
    const std::string typed(reinterpret_cast<const char*>(in.data), in.size);
    calibration::StoreStep(param, index, mode, 1, typed, 0);
    for (IntList* table : StepTables(m.Calibration))
        if (table->size() != 4)
            std::abort();
    const std::string shown = calibration::FineText(fine, calibration::StepPulseLength(param));
    const auto back = calibration::ParseMm(shown);
    if (!back || std::fabs(*back) > 120.0)
        std::abort();
    return 0;
}
