#pragma once

// The generic family's feed-step patterns: the vernier (CVqStepTest, code 2), the joining blocks
// (CVqStepSmartTest, code 3), the staircase of short lines (CVqStepCheck, code 4), lines over the whole
// media width repeated along the bed (CVqStepFullCheck, code 15) and one check figure per centimetre of
// the flat bed (CVqStepWholeFlat, code 17). The first three are the shared step patterns with the
// generic layouts; the white-colour-varnish family prints them too.

#include "testprint/stepset.h"

namespace testprint {

class CVqStepTest : public StepVernierPattern {
public:
    explicit CVqStepTest(const PatternContext& context);
};

class CVqStepSmartTest : public StepBlocksPattern {
public:
    explicit CVqStepSmartTest(const PatternContext& context);
};

class CVqStepCheck : public StepCheckPattern {
public:
    explicit CVqStepCheck(const PatternContext& context);
};

class CVqStepFullCheck : public StepPatternBase {
public:
    explicit CVqStepFullCheck(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    std::int32_t Feed() const { return m_nFeed; }

private:
    std::int32_t m_nFeed = 0;
    std::int32_t m_nLineWidth = 0;
    std::int32_t m_nBlockPitch = 0;
    std::int32_t m_nShift = 0;
};

class CVqStepWholeFlat : public StepPatternBase {
public:
    explicit CVqStepWholeFlat(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    std::int32_t Feed() const { return m_nFeed; }

private:
    // The check figure: a vertical bar and five row lines 20 rows apart around row y.
    void Figure(int channel, std::int64_t x, std::int64_t barX, std::int64_t y);

    std::int32_t m_nFeed = 0;
    std::int32_t m_nLine = 0;
    std::int32_t m_nGap = 0;
    std::int32_t m_nOverlap = 0;
};

} // namespace testprint
