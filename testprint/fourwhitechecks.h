#pragma once

// The four-white family's checks of its white heads, channels of their own after the colour channels:
// CFourWhiteJetHoriSmartTest (code 1), blocks of every white head group in the column of a labelled
// black block; CFourWhiteJetHoleTest (code 6), the nozzle-check staircase of every head group, the white
// channels in passes of their own; CFourWhiteLeanCheck (code 9), the skew check of the family;
// CFourWhiteTestBidiEffect (code 14), black reference bars and the white marks of both directions.

#include "testprint/testprintbase.h"
#include "testprint/vqlevel.h"

#include <cstdint>

namespace testprint {

class CFourWhiteJetHoriSmartTest : public CTestPrintBase {
public:
    explicit CFourWhiteJetHoriSmartTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    enum class Naming : std::uint8_t { Channels, GroupsLow, GroupsHigh };
    // Channel 0's reference blocks (only in its call), labelled by `naming` from channel `first` on,
    // naming head group `group` for Channels.
    void References(int channel, Naming naming, int first, int group);
    // The upper or lower block of a white channel at column `slot` x pitch on head group g.
    void WhiteBlock(int channel, bool upper, std::int64_t slot, int group);
    int m_nLabels = 0;
};

class CFourWhiteJetHoleTest : public CTestPrintBase {
public:
    explicit CFourWhiteJetHoleTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

// Start 100, group gap 180, the first feed a quarter head short of a pass, labels across the head's
// middle.
class CFourWhiteLeanCheck : public VqLeanCheck {
public:
    explicit CFourWhiteLeanCheck(const PatternContext& context);
};

class CFourWhiteTestBidiEffect : public CTestPrintBase {
public:
    explicit CFourWhiteTestBidiEffect(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    std::int64_t Slot(std::int64_t k) const;
    void ReferenceBars(int channel);
    void Mark(int channel, int group, std::int64_t slot, bool alt);
    // Marks A2/B2 (alt): groups 0 and 1 of a white channel in its two slots; A4/B4 from group g0 in
    // its four slots.
    void MarksTwo(int channel, bool alt);
    void MarksFour(int channel, int g0, bool alt);
    void WhiteLabels(int channel);
    void TwoGroupLabels(int channel);
};

} // namespace testprint
