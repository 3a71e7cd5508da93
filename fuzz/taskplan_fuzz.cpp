// The task-list engine's readers of settings and operator values: the step table from the head
// layout and feather settings, the packing dispatch's split of the colours, and the nozzle test pattern
// from the TestDexDataList setting.

#include "engine/lumentaprint.h"
#include "fuzz/fuzzinput.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    engine::StepPlan plan;
    plan.C = in.Small();
    plan.D = in.Small();
    plan.J = in.Medium();
    plan.K = in.Medium();
    plan.FeatherMode = in.Small();
    plan.FeatherBoostMode = in.Small();
    plan.SolidColorMode = in.Small();
    plan.GroupNo = in.Small();
    const std::int32_t flags = in.Int();
    plan.Cwc = (flags & 1) != 0;
    plan.Xaar382 = (flags & 2) != 0;
    // An empty table is an accepted outcome for plans that yield no steps. Any other table must
    // have exactly the length StepTableSize works out for the same plan, so the two calculations
    // have to change together.
    const auto steps = engine::BuildStepTable(plan);
    if (!steps.empty() && static_cast<std::int32_t>(steps.size()) != engine::StepTableSize(plan))
        std::abort();

    const int colours = in.Small();
    // The cast comes before the remainder, so a negative draw still gives 0 to 16; a signed
    // remainder could reach -16.
    const int workers = engine::ConvertWorkerCountFor(colours, static_cast<unsigned>(in.Int()) % 17);
    int next = 0;
    // The ranges must cover 0 to colours in worker order with no gap or overlap. Seven colours as
    // [0,3), [3,5), [5,7) pass, and so does an empty range. A negative colour count skips both
    // this loop and the check after it.
    for (int k = 0; k < workers && colours >= 0; ++k) {
        const auto [first, end] = engine::ConvertWorkerRange(colours, workers, k);
        if (first != next || end < first || end > colours)
            std::abort();
        next = end;
    }
    if (colours >= 0 && next != colours)
        std::abort();

    static const char* const kHeads[] = {"Ricoh Gen5", "KM1024i", "Kyocera-KJ4A", "KM512i"};
    const std::string head = kHeads[static_cast<unsigned>(in.Int()) % 4];
    const int bits = in.Small();
    const int autoInc = in.Small();
    const std::int64_t words = static_cast<std::uint16_t>(in.Int()) % 4096;
    std::vector<std::int32_t> list;
    while (in.size > 0 && list.size() < 64)
        list.push_back(in.Int());
    // Exactly four bytes per word, at most 4095 * 4 = 16380, so a write past the last word leaves
    // the allocation.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(words) * 4);
    engine::FillTestDexPattern(out.data(), words, head, bits, list, autoInc);
    return 0;
}
