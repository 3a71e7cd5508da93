#pragma once

// The four-white family's vertical head-arrangement tests (code 5): nozzle lines of neighbouring head
// groups and channels that overlap by a fixed width, showing how the heads of each channel, and the
// white heads against the colour heads, sit along the feed. CFourWhiteVertTest serves two and four
// head groups with up to four white channels, CEightWhiteVertTest the eight-white heads.

#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

class CFourWhiteVertTest : public CTestPrintBase {
public:
    explicit CFourWhiteVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // Four groups of eight or ten channels: full blocks and the four-white marks in place of the white
    // channels' own figures.
    bool FullBlockLayout() const;
    // The ladder and block figures of reference channel `reference` and the members first ..
    // first + count - 1.
    void DrawTwoFigures(int channel, int reference, int first, int count);
    void DrawPositionMarks(int channel, int firstWhite, int secondWhite);
    void DrawFullBlocks(int channel);
    void DrawFourWhiteMarks(int channel);
    void Line(int channel, int group, int nozzle, std::int64_t x1, std::int64_t x2);
    std::int32_t m_nFullWidth = 0;
    std::int32_t m_nFullGap = 0;
};

class CEightWhiteVertTest : public CTestPrintBase {
public:
    explicit CEightWhiteVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    void DrawStaircases(int channel);
    void DrawFullBlocks(int channel);
    std::int32_t m_nFullWidth = 0;
    std::int32_t m_nFullGap = 0;
};

} // namespace testprint
