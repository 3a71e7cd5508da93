#include "testprint/eightcolorstep.h"

#include "params/printparam.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

// K, then C, then M (channels 0, 1 and 2 in every colour order), each printed before and after one
// feed step; the feed after the second half moves the media past the figure before the next colour.
constexpr StepVernierPass kVernierPasses[] = {
    {kStepK, false, StepFeed::Step}, {kStepK, true, StepFeed::PastFigure},
    {kStepC, false, StepFeed::Step}, {kStepC, true, StepFeed::PastFigure},
    {kStepM, false, StepFeed::Step}, {kStepM, true, StepFeed::None},
};

// Ascending by nozzles: a head size not listed takes the lines of the next smaller listed size.
constexpr StepLineRow kVernierLines[] = {
    {128, 0, 12, 8}, {256, 1, 15, 6}, {256, 0, 20, 10}, {382, 0, 10, 6}, {512, 0, 12, 10},
};

constexpr StepVernierLayout kVernier{
    kVernierPasses, kVernierLines, 0, false, StepNumberPlace::FigureMiddle, true};

// The colour channels' blocks side by side.
std::int32_t BlocksWidth(const CTestPrintBase& p) {
    const auto& h = p.Param().MachineSettings.HeadArrangement;
    const double s = p.XScale();
    const std::int64_t k = h.ColorNo - h.WhiteColorNo;
    const std::int64_t j = Scaled(100, s), e = Scaled(16, s), b = Scaled(400, s);
    return ToInt(((k - 1) * j + k * (e + 2 * b)) / 8 + 10);
}

constexpr StepBlocksLayout kBlocks{0, 400, 100, 3, &BlocksWidth};

std::int32_t CheckWidth(const CTestPrintBase& p) {
    return ToInt(std::int64_t{Scaled(800, p.XScale())} * 6 / 8 + 20);
}

constexpr StepCheckLayout kCheck{kStepKCM, 330, false, true, true, false, &CheckWidth};

} // namespace

CEightColorStepTest::CEightColorStepTest(const PatternContext& context)
    : StepVernierPattern(context, kVernier) {}

CEightColorStepSmartTest::CEightColorStepSmartTest(const PatternContext& context)
    : StepBlocksPattern(context, kBlocks) {}

CEightColorStepCheck::CEightColorStepCheck(const PatternContext& context)
    : StepCheckPattern(context, kCheck) {}

} // namespace testprint
