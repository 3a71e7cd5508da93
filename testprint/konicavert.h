#pragma once

// The Konica family's head patterns along the feed:
//
// CKonicaVertTest (code 5), the vertical head-arrangement test: in pass 0 every channel prints blocks of
// short nozzle lines with each head group between and beside the K channel's blocks; in pass 1 one solid
// block per head level, narrowed on every second level, so that the level boundaries of each channel show.
//
// CKonicaVertCorrectTest (code 10), the vertical correction: one channel a pass prints a row of tick
// groups, each a row higher than the one to its left, beside a numbered ruler that the ruler channel
// prints in every pass with the measured channel's label at its centre. The colours print shifted by
// their head-row offsets (the task's colour-line-offset flag is set).
//
// The one vertical-correction class serves every family that prints this figure: what differs between
// them is data, a VertCorrectConfig (which channel a pass measures and which one carries the ruler, the
// pass count by ColorNo, and the feed's divisor by GroupNo). A family hands its configuration to the
// constructor, e.g. in its table row:
//
//   std::unique_ptr<CTestPrintBase> CreateMine(const PatternContext& c) {
//       return std::make_unique<CKonicaVertCorrectTest>(c, kMyVertCorrect);
//   }

#include "testprint/testprintbase.h"

#include <span>

namespace testprint {

// The level blocks of the vertical tests, shared by the families that print them. Over the H x G pass
// rows of `channel` (counted without head mapping) each head level 0 .. L takes its share of rows; level
// i gets a block at column x, `width` columns wide, narrowed by 50 columns on each side when i is even
// (from the first level on), full when i is odd. L = 0 prints one full block when `singleLevelFull`, else
// nothing; L above 3 prints nothing. With one level above the lowest, the offset white channel of five or
// seven channels (the last one) prints nothing.
void DrawLevelBlocks(CTestPrintBase& pattern, int channel, std::int64_t x, std::int32_t width,
                     bool singleLevelFull);
// One part of a level block: rows first .. last of `channel`, narrow or full.
void DrawLevelPart(CTestPrintBase& pattern, int channel, std::int64_t first, std::int64_t last,
                   std::int64_t x, std::int32_t width, bool narrow);

class CKonicaVertTest : public CTestPrintBase {
public:
    explicit CKonicaVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // The block figure of the head groups 0, 2 ... and 1, 3 ... of twelve groups, then the level stripes.
    void DrawTwelveGroupFigure(int channel);
    void DrawLevelStripes(int channel);
    void DrawLevelBlocksOf(int channel);
};

// Which channel pass p measures, and which channel prints the ruler.
enum class VertCorrectChannels : std::uint8_t {
    // Passes 0, 1, 2 measure the C, M and Y entries of the colour-order table, passes 3 to 6 the channels
    // 4 to 7; the K entry prints the ruler.
    ColourOrder,
    // Pass p measures channel p + 1; channel 0 prints the ruler.
    AfterChannelZero,
};

// The pass count of one ColorNo. The usual count; the count of a white row in line with the colours
// (WhiteHeadVerPos 0) with at least `inLineMinWhites` white channels; the count of two offset white rows
// (WhiteHeadVerPos not 0, WhiteColorNo 2). -1: that case keeps the usual count.
struct VertCorrectPassRow {
    std::int32_t colours = 0;
    std::int32_t passes = 0;
    std::int32_t inLinePasses = -1;
    std::int32_t inLineMinWhites = 0;
    std::int32_t twoOffsetWhitesPasses = -1;
};

// The feed of a pass, G x (TickLinePitch x TickLineCount + TickFirstRow + label height), is multiplied by
// `times` and divided by `divisor` for GroupNo `groups`; `onlyOnLevels` applies the row only when the
// heads stand on more than one level.
struct VertCorrectFeedRow {
    std::int32_t groups = 0;
    std::int32_t times = 1;
    std::int32_t divisor = 1;
    bool onlyOnLevels = false;
};

struct VertCorrectConfig {
    VertCorrectChannels channels = VertCorrectChannels::ColourOrder;
    // A ColorNo without a row prints no pass and keeps the factory's width.
    std::span<const VertCorrectPassRow> passes;
    // A GroupNo without a row keeps the feed as it is.
    std::span<const VertCorrectFeedRow> feeds;
};

// The Konica family's configuration (the extra-white family prints it too).
extern const VertCorrectConfig kKonicaVertCorrect;

class CKonicaVertCorrectTest : public CTestPrintBase {
public:
    explicit CKonicaVertCorrectTest(const PatternContext& context,
                                    const VertCorrectConfig& config = kKonicaVertCorrect);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

private:
    // The channel pass p measures; -1 for a pass past the plan.
    int MeasuredChannel(int pass) const;
    int RulerChannel() const;

    VertCorrectConfig m_Config;
};

} // namespace testprint
