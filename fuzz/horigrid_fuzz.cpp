// The horizontal calibration grid over head arrangements and horizontal lists as settings files give
// them: any row, white row and group counts, row modes, head order and merge bits of any length and
// content, lists of any length, speed and resolution indexes of any value. A cell shows a head at most
// once and only one its lists hold, and loading then storing changes no entry.

#include "calibration/horigrid.h"
#include "fuzz/fuzzinput.h"
#include "params/printparam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& h = p.MachineSettings.HeadArrangement;
    auto& c = p.MachineSettings.Calibration;
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small();
    h.WhiteHeadVerPos = in.Small();
    h.OilColorNo = in.Small();
    h.IfHasOil = in.Small();
    h.PrintHeadRowCWCMode = in.Small();
    h.PrintHeadRowWCVMode = in.Small();
    h.PrintHead2RowCW1RowVXMode = in.Small();
    h.EightWhiteFlag = in.Small() & 1;
    c.VerOffset = {in.Small()};
    const int heads = in.Small() & 0xFF;
    for (int i = 0; i < heads; ++i) {
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
        h.MergeBit.push_back(in.Small());
    }
    for (auto& list : c.HoriPositiveErr)
        list.assign(static_cast<std::size_t>(in.Small() & 0xFF), in.Int());
    for (auto& list : c.HoriNagetiveErr)
        list.assign(static_cast<std::size_t>(in.Small() & 0xFF), in.Int());
    p.PrintModeLists.HoriPrintResolutionList.assign(static_cast<std::size_t>(in.Small() & 0x1F), "720");

    const int list = calibration::HoriListIndex(p, in.Small(), in.Small());
    if (list < -1 || list >= kHoriErrCombinations)
        std::abort();
    const auto layout = calibration::LayoutHoriGrid(p, list);
    std::set<int> shown;
    for (const auto& cell : layout.cells) {
        if (cell.head < 0) {
            if (cell.editable)
                std::abort();
            continue;
        }
        const auto k = static_cast<std::size_t>(layout.list);
        if (!shown.insert(cell.head).second ||
            static_cast<std::size_t>(cell.head) >= c.HoriPositiveErr[k].size() ||
            static_cast<std::size_t>(cell.head) >= c.HoriNagetiveErr[k].size())
            std::abort();
    }
    std::array<int, calibration::kPanelCells> forward{}, reverse{};
    calibration::LoadHoriGrid(p, layout, forward, reverse);
    const auto positive = c.HoriPositiveErr;
    const auto negative = c.HoriNagetiveErr;
    calibration::StoreHoriGrid(p, layout, list, forward, reverse);
    if (c.HoriPositiveErr != positive || c.HoriNagetiveErr != negative)
        std::abort();
    return 0;
}
