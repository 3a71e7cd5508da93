#pragma once

// The feed-step patterns that the families share, each one class laid out by a configuration: a vernier
// of line groups printed before and after one feed (StepVernierPattern), half-head blocks that join
// after one feed (StepBlocksPattern) and a staircase of short lines, one step a pass, over the passes of
// the pass mode (StepCheckPattern). A family's step pattern is one of these with its layout.
//
// Every step pattern reads the pass mode first: the ToTalPassList entry of the task's total-pass index.
// An index outside the list, or an entry that is no positive pass count, cannot be printed: the
// constructor throws std::invalid_argument and the factory tells the operator.

#include "testprint/testprintbase.h"

#include <cstdint>
#include <span>

namespace testprint {

// The pass mode's entry (P) of the task's total-pass index; throws std::invalid_argument as above.
std::int32_t StepPassListValue(const PrintParam& param, const TaskRecord& task);

// Colour-order entries a step pattern draws, as bits.
inline constexpr std::uint8_t kStepK = 1;
inline constexpr std::uint8_t kStepC = 2;
inline constexpr std::uint8_t kStepM = 4;
inline constexpr std::uint8_t kStepKCM = kStepK | kStepC | kStepM;

// Bytes per line a step pattern sets for its task; null keeps the factory's width.
using StepWidthRule = std::int32_t (*)(const CTestPrintBase& pattern);

class StepPatternBase : public CTestPrintBase {
public:
    // Clears the colour-line-offset flag and reads the pass mode.
    explicit StepPatternBase(const PatternContext& context);

    // P, the pass-list entry; P', the pass mode (1 counts as 2); R, the rows of a pass.
    std::int32_t PassListValue() const { return m_nPassListValue; }
    std::int32_t PassMode() const { return m_nPassMode; }
    std::int32_t RowsPerPass() const { return m_nRows; }

protected:
    // True when `channel` is the channel of one of `entries` (K, C, M of the colour-order table).
    bool DrawsEntry(int channel, std::uint8_t entries) const;
    // The channel's last pass row (rows count up from there), -1 without a packer.
    std::int32_t LastRow(int channel) const;
    // The row lines at `row` and `extra` more rows 24 apart above it, over x .. x + width; rows above the
    // buffer are skipped.
    void LineBundle(int channel, std::int64_t row, int extra, std::int64_t x, std::int64_t width);
    void ApplyWidth(StepWidthRule rule);

private:
    std::int32_t m_nPassListValue = 0;
    std::int32_t m_nPassMode = 0;
    std::int32_t m_nRows = 0;
};

// --- the vernier ---

// What follows a pass of the vernier: the step F, nothing, the rest of the pass height (R - F), or the
// distance past the figure (its lines, the number height and 100 rows, less F; at least 0).
enum class StepFeed : std::uint8_t { Step, None, Rest, PastFigure };

// One pass of the vernier: the entries it draws, the half (the first set, or the second set shifted by
// the feed) and the feed after it.
struct StepVernierPass {
    std::uint8_t entries = kStepK;
    bool shifted = false;
    StepFeed feed = StepFeed::None;
};

// Line pitch and count of the vernier by head; 0 in `nozzles` or `groups` matches any.
struct StepLineRow {
    std::int32_t nozzles = 0;
    std::int32_t groups = 0;
    std::int32_t pitch = 0;
    std::int32_t count = 0;
};

// Where the vernier's numbers stand, on head group 0: at the nozzle of the figure's rows shared out over
// the head groups that print them (GroupShare), or centred beside the figure's lines, 20 nozzles up
// (FigureMiddle). RowGroups: one head group at that nozzle N, two over the rows of both groups from
// N / 2 (from N when the groups stand on two levels), four on head group 0 at N / 2; any other count
// prints no numbers.
enum class StepNumberPlace : std::uint8_t { GroupShare, FigureMiddle, RowGroups };

struct StepVernierLayout {
    std::span<const StepVernierPass> passes;
    // The first matching row counts; with `linesByBandRule` the rows ascend by nozzles and a head size
    // not listed takes the row of the largest listed size below it (refused below the smallest).
    std::span<const StepLineRow> lines;
    // HeadHoleNo from which the entries other than K draw; 0: always.
    std::int32_t extraChannelsFrom = 0;
    // The channels after K print in the same passes, each below the one before.
    bool stackChannels = false;
    StepNumberPlace numbers = StepNumberPlace::GroupShare;
    bool linesByBandRule = false;
};

class StepVernierPattern : public StepPatternBase {
public:
    StepVernierPattern(const PatternContext& context, const StepVernierLayout& layout);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    std::int32_t Feed() const { return m_nFeed; }
    std::int32_t LinePitch() const { return m_nLinePitch; }
    std::int32_t LineCount() const { return m_nLineCount; }
    // The rows a channel's figure stands below K's.
    std::int32_t RowOffset(int channel) const;

private:
    std::int64_t GroupPitch() const;
    const StepLineRow* LinesFor(int nozzles, int groups) const;
    void DrawFirstSet(int channel, std::int64_t offset);
    void DrawSecondSet(int channel, std::int64_t offset);
    void DrawNumbers(int channel, std::int64_t offset);
    void DrawRowGroupNumbers(int channel, std::int64_t nozzle);

    StepVernierLayout m_Layout;
    std::int32_t m_nFeed = 0;
    std::int32_t m_nTickWidth = 0;
    std::int32_t m_nTickOverlap = 0;
    std::int32_t m_nHalfCount = 10;
    std::int32_t m_nLinePitch = 0;
    std::int32_t m_nLineCount = 0;
};

// --- the joining blocks ---

struct StepBlocksLayout {
    std::uint8_t entries = 0;            // 0: every colour channel
    std::int32_t blockWidth = 500;       // columns at X scale 1
    std::int32_t channelGap = 500;       // between one channel's blocks and the next channel's
    std::int32_t deepestSharedLevel = 2; // the feed is shared out over the head levels up to this one
    StepWidthRule width = nullptr;
};

class StepBlocksPattern : public StepPatternBase {
public:
    StepBlocksPattern(const PatternContext& context, const StepBlocksLayout& layout);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    std::int32_t Step() const { return m_nStep; }

private:
    StepBlocksLayout m_Layout;
    std::int32_t m_nStep = 0;
    std::int32_t m_nStartX = 0;
    std::int32_t m_nBlock = 0;
    std::int32_t m_nGap = 0;
    std::int32_t m_nChannelGap = 0;
};

// --- the staircase of short lines ---

struct StepCheckLayout {
    std::uint8_t entries = kStepKCM;
    std::int32_t columnShift = 350; // spread over the passes, at X scale 1
    // The feed: the usable rows cut for the two-white-row and VX layouts, the feather boost taken off,
    // the split modes, and the computation of the colour-white-colour rows.
    bool layoutCuts = false;
    bool boost = false;
    bool split = false;
    bool cwc = false;
    StepWidthRule width = nullptr;
};

class StepCheckPattern : public StepPatternBase {
public:
    StepCheckPattern(const PatternContext& context, const StepCheckLayout& layout);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    std::int32_t Feed() const { return m_nFeed; }
    std::int32_t SubSteps() const { return m_nSubSteps; }
    std::int32_t SplitMode() const { return m_nSplit; }
    std::int32_t ColumnShift() const { return m_nShift; }

private:
    // The StepPass_FeatherLinesList entry of the launcher's step feather index; throws
    // std::invalid_argument when the index lies outside the list.
    std::int32_t FeatherLines() const;
    bool CwcComputation() const;
    void ComputeCwcFeed(std::int32_t featherLines);
    void ComputeFeed(std::int32_t featherLines);
    std::int64_t RowOf(int pass, int channel) const;

    StepCheckLayout m_Layout;
    std::int32_t m_nFeed = 0;
    std::int32_t m_nSubSteps = 1;
    std::int32_t m_nSplit = 0;
    std::int32_t m_nLineWidth = 0;
    std::int32_t m_nChannelDistance = 0;
    std::int32_t m_nShift = 0;
};

// The feather boost of FeatherBoostMode: 0, 0.2 (2), 0.33 (3), else 0.125.
double FeatherBoostRatio(std::int32_t mode);

} // namespace testprint
