// What the operator types into the feather-line and whole-table dialogs, and the vertical offsets over
// any head arrangement: the feather list holds exactly five counts or stays as it was, the whole-table
// list keeps its length with numbers only, and VerErr ends with GroupNo x ColorNo entries.

#include "calibration/stepsetup.h"
#include "calibration/verttest.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"
#include "params/textutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A text of up to 16 bytes from the input.
std::string TakeText(fuzzing::Input& in) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(in.Int()) % 17, in.size);
    std::string text(reinterpret_cast<const char*>(in.data), n);
    in.data += n;
    in.size -= n;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    auto& h = param.MachineSettings.HeadArrangement;
    auto& c = param.MachineSettings.Calibration;
    h.HeadHoleNo = in.Int();
    h.GroupNo = in.Small();
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.WhiteHeadVerPos = in.Small();
    h.WhiteHeadNoDummy = in.Small();
    h.OilColorNo = in.Small();
    const int orderEntries = in.Small() & 31;
    for (int i = 0; i < orderEntries; ++i)
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
    c.VerErr.assign(static_cast<std::size_t>(in.Small() & 127), 3);
    c.StepPass_FeatherLinesList = {1, 2};
    c.StepForWholeFlat.assign(static_cast<std::size_t>(in.Int() & 511), 0.0);

    std::array<std::string, calibration::kFeatherLineEdits> counts;
    for (std::string& text : counts)
        text = TakeText(in);
    const int refused = calibration::StoreFeatherLines(param, counts);
    if ((refused < 0 && c.StepPass_FeatherLinesList.size() != 5) ||
        (refused >= 0 && c.StepPass_FeatherLinesList != IntList{1, 2}))
        std::abort();

    const std::size_t flatSize = c.StepForWholeFlat.size();
    std::vector<std::string> cells;
    for (int i = 0; i < 8; ++i)
        cells.push_back(TakeText(in));
    calibration::StoreWholeFlat(param, cells);
    if (c.StepForWholeFlat.size() != flatSize)
        std::abort();
    for (double v : c.StepForWholeFlat)
        if (!std::isfinite(v))
            std::abort();

    (void)calibration::VertTestSlots(param);
    std::vector<int> work = calibration::VertWorkList(param);
    std::array<int, 8> offsets{};
    for (int& v : offsets)
        v = in.Small();
    offsets = calibration::LoadVerticalValues(param, calibration::VertTestLinks(param), work, offsets);
    calibration::StoreVerticalValues(param, calibration::VertTestLinks(param), work, offsets);
    const long long heads = static_cast<long long>(std::max(h.GroupNo, 0)) * std::max(h.ColorNo, 0);
    if (static_cast<long long>(c.VerErr.size()) != heads)
        std::abort();
    return 0;
}
