#pragma once

// The vertical-offset family's patterns after the horizontal ones. The step patterns are the shared
// ones, drawn in the K and C channels only: CVerOffsetStepTest (code 2, the vernier, its numbers by
// head group), CVerOffsetStepSmartTest (code 3, the joining blocks) and CVerOffsetStepCheck (code 4, the
// staircase of short lines). CVerOffsetVertTest (code 5): the line blocks of the level channels, then
// solid bars of every offset channel set inside the K channel's. CVerOffsetJetHoleTest (code 6): one
// head group a pass, every channel side by side. CVerOffsetLeanCheck (code 9): the generic skew check in
// this family's sizes. CVerOffsetTestBidiEffect (code 14): reference bars, then the marks of the level
// channels and of the offset channels in passes of their own.

#include "testprint/stepset.h"
#include "testprint/testprintbase.h"
#include "testprint/vqlevel.h"

#include <cstdint>

namespace testprint {

class CVerOffsetStepTest : public StepVernierPattern {
public:
    explicit CVerOffsetStepTest(const PatternContext& context);
};

class CVerOffsetStepSmartTest : public StepBlocksPattern {
public:
    explicit CVerOffsetStepSmartTest(const PatternContext& context);
};

class CVerOffsetStepCheck : public StepCheckPattern {
public:
    explicit CVerOffsetStepCheck(const PatternContext& context);
};

class CVerOffsetVertTest : public CTestPrintBase {
public:
    explicit CVerOffsetVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    void DrawLevelBlocksFigure(int channel);
    void DrawOffsetBars(int channel);
};

class CVerOffsetJetHoleTest : public CTestPrintBase {
public:
    explicit CVerOffsetJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

class CVerOffsetLeanCheck : public VqLeanCheck {
public:
    explicit CVerOffsetLeanCheck(const PatternContext& context);
};

class CVerOffsetTestBidiEffect : public CTestPrintBase {
public:
    explicit CVerOffsetTestBidiEffect(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool FiveOrSeven() const;
    bool IsLevel(int channel) const;
    std::int64_t Slot(std::int64_t k) const;
    void ReferenceBars(int channel);
    // Marks of bands A and B, or B and C (alt), on head groups 0 and 1.
    void Marks(int channel, bool alt);
};

} // namespace testprint
