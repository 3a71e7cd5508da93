#pragma once

// The generic family's small patterns: CVqLevelTest (code 8), short strokes of two head groups across
// the whole bed for the platform level check; VqLeanCheck (code 9), the skew check, the one skew-check
// class the families lay out; CVqTestBidiEffect (code 14), reference bars and marks printed in both
// directions; CVqTestSpecial01 (code 18), lines over the whole width, channels 0 to 3 taking turns.

#include "testprint/patternmath.h"
#include "testprint/testprintbase.h"

#include <span>

namespace testprint {

class CVqLevelTest : public CTestPrintBase {
public:
    explicit CVqLevelTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    std::int32_t m_nPeriod = 0;
    std::int32_t m_nChannelShift = 0;
};

// Where the skew check's labels stand: on the head's share of the groups (HeadHoleNo / GroupNo -
// LH / GroupNo - 1), on its share of the groups of one level (the same with GroupNo / (maximum head
// level + 1)), or across the head's middle (HeadHoleNo / 2 - LH / 2).
enum class LeanLabelNozzle : std::uint8_t { GroupShare, LevelShare, Middle };

// The skew check of a family: its figure columns at X scale 1, the width it sets (0 keeps the
// factory's), the cut of the first feed (HeadHoleNo / feedCut less than a pass) and its label nozzle.
// A channel's figure shows head groups 0 .. maxGroups - 1 side by side; the channels stand two group
// steps apart, or GroupNo steps with `channelByGroups`.
struct LeanCheckLayout {
    std::int32_t startX = 300;
    std::int32_t groupGap = 285;
    std::int32_t unit = 8;
    std::int32_t blockWidth = 8;
    std::int32_t bytesPerLine = 900;
    std::int32_t feedCut = 10;
    LeanLabelNozzle label = LeanLabelNozzle::GroupShare;
    int maxGroups = 2;
    bool channelByGroups = false;
};

// Two passes of the full-height skew lines of every channel on head groups 0 and 1, fed by a part of
// the pass height between them, and the labels in a third.
class VqLeanCheck : public CTestPrintBase {
public:
    explicit VqLeanCheck(const PatternContext& context, const LeanCheckLayout& layout = LeanCheckLayout{});
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    int LabelNozzle() const;
    std::int64_t GroupStep() const;
    // Column of channel c's figure on head group 0.
    std::int64_t FirstColumn(int channel) const;
    int GroupsDrawn() const;
    LeanCheckLayout m_Layout;
};

// What a family changes of the bidirectional-effect test: its row widths by ColorNo (any other keeps the
// factory's), whether the offset white row of five or seven channels prints its bars in two passes of
// their own first, and whether the white channels of an offset white row are labelled too.
struct BidiEffectLayout {
    std::span<const ColourWidth> widths;
    bool offsetWhitePasses = true;
    bool labelOffsetWhites = false;
};

// The generic family's layout.
extern const BidiEffectLayout kVqBidiLayout;

class CVqTestBidiEffect : public CTestPrintBase {
public:
    explicit CVqTestBidiEffect(const PatternContext& context, const BidiEffectLayout& layout = kVqBidiLayout);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    bool WhiteOffset() const;
    BidiEffectLayout m_Layout;
};

class CVqTestSpecial01 : public CTestPrintBase {
public:
    explicit CVqTestSpecial01(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    std::int32_t m_nLineLength = 0;
};

} // namespace testprint
