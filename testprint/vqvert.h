#pragma once

// The generic family's head patterns: CVqVertTest (code 5), the vertical head-arrangement test, level
// blocks and interleaved line blocks that show how far the heads of each colour and head group stand
// apart along the feed, then the vertical staircase; CVqJetHoleTest (code 6), the nozzle check, one
// staircase per channel and head group.

#include "testprint/patternmath.h"
#include "testprint/testprintbase.h"

#include <span>

namespace testprint {

// What a family changes of the vertical test: its row widths by ColorNo (any other keeps the factory's;
// halved on a single head group), the sizes of the level blocks ("ladders"), the line blocks and the
// staircase at X scale 1, and whether the offset white row of five or seven channels prints its
// staircase in a third pass of its own.
struct VertTestLayout {
    std::span<const ColourWidth> widths;
    std::int32_t ladderWidth = 400;
    std::int32_t ladderOverlap = 150;
    std::int32_t blockWidth = 400;
    std::int32_t blockOverlap = 150;
    std::int32_t sectionGap = 200;
    std::int32_t stepWidth = 100;
    std::int32_t stepOverlap = 30;
    std::int32_t solidWidth = 400;
    std::int32_t channelGap = 200;
    bool offsetWhitePass = true;
};

// The generic family's layout.
extern const VertTestLayout kVqVertLayout;

class CVqVertTest : public CTestPrintBase {
public:
    explicit CVqVertTest(const PatternContext& context, const VertTestLayout& layout = kVqVertLayout);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool WhiteOffset() const;
    void DrawSingleGroupFigure(int channel);
    void DrawLevelRow(int channel);
    void DrawBlockSection(int channel);
    VertTestLayout m_Layout;
};

class CVqJetHoleTest : public CTestPrintBase {
public:
    explicit CVqJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

} // namespace testprint
