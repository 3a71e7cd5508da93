#pragma once

// The Polaris family's horizontal patterns: CPolarisTestHoriNew (code 0), reference scales and vernier
// scales that measure every listed channel on all its head groups at once; CPolarisHoriSmartTest
// (code 1), labelled blocks flanked by ticks that form a small vernier on each side.

#include "testprint/testprintbase.h"

#include <vector>

namespace testprint {

class CPolarisTestHoriNew : public CTestPrintBase {
public:
    explicit CPolarisTestHoriNew(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The channel of each column (empty for a colour count the pattern has no layout for).
    const std::vector<int>& Columns() const { return m_Columns; }

private:
    std::int64_t ColumnStart(std::size_t k) const;
    void DrawReferenceRow(bool numbers);
    void DrawVernierRow();

    std::int32_t m_nMargin = 0;
    std::int32_t m_nSetGap = 0;
    std::int32_t m_nPitch = 0;
    static constexpr int kHalf = 10;
    static constexpr int kBarWidth = 3;
    static constexpr int kTopMargin = 30;
    NozzleBand m_Reference;
    std::vector<NozzleBand> m_GroupBands;
    std::vector<int> m_Columns;
};

class CPolarisHoriSmartTest : public CTestPrintBase {
public:
    explicit CPolarisHoriSmartTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // The block at column x over rows f..l (of all head groups) in channel c on head group g; with a
    // label (d >= 0) its ticks stand a whole tick distance apart, without one a vernier step less.
    void Block(std::int64_t x, int f, int l, int c, int g, int d, int e);

    std::int32_t m_nBlock = 0;
    std::int32_t m_nGap = 0;
    std::int32_t m_nTick = 0;
    static constexpr int kLeftMargin = 200;
    static constexpr int kTicks = 5;
};

} // namespace testprint
