#pragma once

// The generic family's head patterns: CVqVertTest (code 5), the vertical head-arrangement test, level
// blocks and interleaved line blocks that show how far the heads of each colour and head group stand
// apart along the feed, then the vertical staircase; CVqJetHoleTest (code 6), the nozzle check, one
// staircase per channel and head group.

#include "testprint/testprintbase.h"

namespace testprint {

class CVqVertTest : public CTestPrintBase {
public:
    explicit CVqVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool WhiteOffset() const;
    void DrawSingleGroupFigure(int channel);
    void DrawLevelRow(int channel);
    void DrawBlockSection(int channel);
};

class CVqJetHoleTest : public CTestPrintBase {
public:
    explicit CVqJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

} // namespace testprint
