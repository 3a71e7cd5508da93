#pragma once

// The eight-colour family's skew check and bidirectional-effect test. CEightColorLeanCheck (code 9):
// every head prints one vertical line over its whole height in two passes a feed apart, so that a head
// mounted askew shows as a slanted or broken line; the second pass adds the labels.
// CEightColorTestBidiEffect (code 14): the reference head prints a labelled bar for every head of each
// level, then every head prints ticks in the same columns in four passes, two alternating pairs of
// nozzle bands, to be compared with each other and with the bars.

#include "testprint/eightcolorhori.h"
#include "testprint/testprintbase.h"

#include <vector>

namespace testprint {

class CEightColorLeanCheck : public CTestPrintBase {
public:
    explicit CEightColorLeanCheck(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The column of head (colour row r, head group g).
    std::int64_t LineColumn(int row, int group) const;

private:
    int m_nLevelGroups = 0;
    std::int32_t m_nStartX = 0;  // X0
    std::int32_t m_nSpacing = 0; // Sp
    std::int32_t m_nLabelField = 0;
    std::int32_t m_nStripe = 0; // m
    std::vector<std::vector<LevelHead>> m_Levels;
};

class CEightColorTestBidiEffect : public CTestPrintBase {
public:
    explicit CEightColorTestBidiEffect(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The column of the slot of (colour row i, group index j).
    std::int64_t SlotColumn(int row, int index) const;

private:
    int m_nLevels = 1;      // L + 1
    int m_nLevelGroups = 0; // n
    int m_nBits = 1;
};

} // namespace testprint
