#pragma once

// The horizontal check of heads standing on head levels, laid out by (G, L): G head groups a channel,
// L the maximum head level. Every channel prints, with each head group in turn, an upper block and one
// pass later a lower block at its own column; channel 0 adds a row of labelled blocks naming the
// channels and a head group. Which pass draws what, and the feed after each pass, are data: a table of
// plans, one row per (G, L) range.
//
// Extension point: a family with more layouts (a single group halved, four groups on one level ...)
// derives CLevelCheckPattern, sets its sizes and hands the constructor its own rows in front of
// kKonicaCheckPlans; the first row whose (G, L) matches is taken, so its rows add layouts or replace
// Konica's. A flag of the layout values (`halveSingleGroup`) covers the single-group heads.

#include "testprint/testprintbase.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace testprint {

// What a pass draws: the upper block U(g), the lower block D(g), the label row Lab(r) of channel 0, or
// Lab'(r), the label row naming the channels Q on (the white channels of the colour-white-colour rows).
enum class LevelFigure : std::uint8_t { Upper, Lower, Labels, WhiteLabels };

// Who draws a figure in the colour-white-colour (CWC) mode: every channel; only the colour channels;
// only the white channels, from column 0 on. A label row marked White turns into Lab'(r - 2) there.
// Outside the CWC mode every channel draws every figure at its own column.
enum class CwcRule : std::uint8_t { Any, Colour, White };

struct LevelDraw {
    std::int16_t pass = 0;
    LevelFigure figure = LevelFigure::Upper;
    std::int16_t index = 0; // head group of a block, head group named by a label row
    CwcRule cwc = CwcRule::Any;
};

// The draws of the plan tables, written short: the upper and the lower block of head group g and the
// labels of row r on a pass.
constexpr LevelDraw U(int pass, int g, CwcRule cwc = CwcRule::Any) {
    return {static_cast<std::int16_t>(pass), LevelFigure::Upper, static_cast<std::int16_t>(g), cwc};
}
constexpr LevelDraw D(int pass, int g, CwcRule cwc = CwcRule::Any) {
    return {static_cast<std::int16_t>(pass), LevelFigure::Lower, static_cast<std::int16_t>(g), cwc};
}
constexpr LevelDraw Lab(int pass, int r, CwcRule cwc = CwcRule::Any) {
    return {static_cast<std::int16_t>(pass), LevelFigure::Labels, static_cast<std::int16_t>(r), cwc};
}

// The feed after `pass`: times x F(share), F(k) = rows of a channel (HeadHoleNo x G) / k. A pass a plan
// does not list is fed by F(1).
struct LevelFeed {
    std::int16_t pass = 0;
    std::int16_t times = 1;
    std::int16_t share = 1;
};

inline constexpr int kAnyLevel = std::numeric_limits<int>::max();
// A plan row for every number of head groups.
inline constexpr int kAnyGroups = 0;

struct LevelPlan {
    int groups = 0;
    int levelsFrom = 0; // L from .. to, inclusive
    int levelsTo = 0;
    int passCount = 0;
    std::span<const LevelDraw> draws;
    std::span<const LevelFeed> feeds;
};

// The Konica rows: (4, 1), (2, 1), (3, 2), (6, 2) drawn; (2, 0) four empty passes; G 2 with L above 1
// keeps the feeds of (2, 1) with nothing drawn.
extern const std::span<const LevelPlan> kKonicaCheckPlans;
// Of those the four drawn layouts alone, for families that feed every other layout by F(1).
extern const std::span<const LevelPlan> kKonicaDrawnPlans;

// The first row of `tables` (in order) for (groups, levels); null for a layout none knows.
const LevelPlan* FindLevelPlan(std::initializer_list<std::span<const LevelPlan>> tables, int groups,
                               int levels);

// The sizes of the figure, in columns and nozzle rows over the whole channel (N = HeadHoleNo x G);
// blocks are divided by G x (G / (L + 1)) when drawn.
struct LevelCheckLayout {
    std::int32_t blockWidth = 0;
    std::int32_t pitch = 0; // block width and gap
    NozzleBand upper;
    NozzleBand lower;
    NozzleBand labels;
    int labelCount = 0;
    bool halveSingleGroup = false; // G 1: the divided rows halved once more
};

class CLevelCheckPattern : public CTestPrintBase {
public:
    // Clears the colour-line-offset flag, takes the first matching plan of `plans` and its pass count
    // (`otherPasses` empty passes fed by F(1) when no row matches).
    CLevelCheckPattern(const PatternContext& context, std::initializer_list<std::span<const LevelPlan>> plans,
                       int otherPasses);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    // The plan taken; null for a layout without one.
    const LevelPlan* Plan() const { return m_pPlan; }
    const LevelCheckLayout& Layout() const { return m_Layout; }

protected:
    // A channel that draws nothing at all in this layout (the offset white rows of some families).
    virtual bool SkipsChannel(int channel) const;
    // Whether `channel` draws the block `draw` of the plan (all of them in the base).
    virtual bool DrawsBlock(int channel, const LevelDraw& draw) const;
    virtual bool CwcMode() const;
    LevelCheckLayout m_Layout;

private:
    void Block(std::int64_t x, NozzleBand rows, int channel, int group, int labelChannel, int labelGroup);
    void DrawLabelRow(int firstChannel, int group);
    const LevelPlan* m_pPlan = nullptr;
};

// The Konica horizontal check (code 1).
class CKonicaHoriSmartTest : public CLevelCheckPattern {
public:
    explicit CKonicaHoriSmartTest(const PatternContext& context);

protected:
    bool SkipsChannel(int channel) const override;
};

} // namespace testprint
