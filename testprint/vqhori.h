#pragma once

// The generic family's horizontal patterns: CVqTestHori (code 0), rows of vernier scales beside
// labelled reference scales, from which the operator reads each head's column offset in both
// directions; CVqHoriSmartTest (code 1), labelled blocks whose edges show at a glance whether the heads
// print in line.

#include "testprint/testprintbase.h"

namespace testprint {

class CVqTestHori : public CTestPrintBase {
public:
    explicit CVqTestHori(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // ColorNo 5 or 7 with the white heads offset along the feed.
    bool WhiteOffset() const;
    std::int64_t SetStart(int set) const;
    // Reference row `kind` 0 .. 3, or 4 for the white row, into the K channel.
    void DrawReferenceRow(int kind);
    // The verniers of the asked channel in the first (K, C, Lc, W1) or second (M, Y, Lm) colour row.
    void DrawVernierRow(int channel, bool secondRow, int band, int group);
};

class CVqHoriSmartTest : public CTestPrintBase {
public:
    explicit CVqHoriSmartTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool WhiteOffset() const;
    void DrawLabelStrip(int labelGroup);
    int m_nBlocks = 0;
};

} // namespace testprint
