#include "testprint/twobithoricheck.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

// White heads offset along the feed, and white heads in line with the colour heads.
bool WhiteOffset(const HeadArrangementRecord& h) {
    return h.WhiteColorNo != 0 && h.WhiteHeadVerPos != 0;
}
bool WhiteInLine(const HeadArrangementRecord& h) {
    return h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
}

constexpr LevelFeed FedWhole(int pass, int times) {
    return {static_cast<std::int16_t>(pass), static_cast<std::int16_t>(times), 1};
}

// One level: each group's upper and lower block, the second group fed a whole channel on.
constexpr LevelDraw kOneLevelDraws[] = {U(0, 0), Lab(0, 0), D(1, 0), U(2, 1), Lab(2, 1), D(3, 1)};
constexpr LevelFeed kOneLevelFeeds[] = {FedWhole(0, 0), FedWhole(1, 1), FedWhole(2, 0), FedWhole(3, 0)};
constexpr LevelPlan kTwoBitLevelPlans[] = {
    {2, 0, 0, 4, kOneLevelDraws, kOneLevelFeeds},
    {1, 0, 0, 2, kOneLevelDraws, kOneLevelFeeds},
};

// The white row from pass 0, the colour rows from pass 2 and the varnish row from pass 4: each prints the
// upper block of group g on its pass 2g and the lower one a pass later, fed a channel after every odd
// pass. WcvDrawRow reads the row back from a draw.
constexpr LevelDraw kRowsInTurn[] = {U(0, 0), D(1, 0), U(2, 1),   U(2, 0), Lab(2, 0), D(3, 1), D(3, 0),
                                     U(4, 1), U(4, 0), Lab(4, 1), D(5, 1), D(5, 0),   U(6, 1), D(7, 1)};
constexpr LevelFeed kRowsInTurnFeeds[] = {FedWhole(0, 0), FedWhole(2, 0), FedWhole(4, 0),
                                          FedWhole(6, 0), FedWhole(8, 0), FedWhole(9, 0)};
constexpr LevelPlan kWcvPlans[] = {{kAnyGroups, 0, kAnyLevel, 8, kRowsInTurn, kRowsInTurnFeeds}};

WcvRow WcvDrawRow(const LevelDraw& d) {
    return static_cast<WcvRow>(std::clamp(d.pass / 2 - d.index, 0, 2));
}

// Block width, gap, rows and labels of both checks.
void SetCheckLayout(CLevelCheckPattern& p, LevelCheckLayout& layout) {
    const auto& h = Heads(p.Param());
    const double s = p.XScale();
    const std::int64_t bpp = std::max(p.BitsPerPixel(), 1);
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo, t = h.HeadHoleNo / 5;
    layout.blockWidth = ToInt(bpp * Scaled(600, s));
    layout.pitch = ToInt(layout.blockWidth + bpp * Scaled(100, s));
    layout.upper = {0, ToInt(rows / 3 + t)};
    layout.lower = {ToInt(2 * rows / 3 - t), ToInt(rows - 1)};
    layout.labels = {ToInt(rows / 4), ToInt(3 * rows / 4)};
    layout.halveSingleGroup = true;
    const bool coloursOnly = WhiteOffset(h) || h.PrintHeadRowCWCMode == 1;
    layout.labelCount = coloursOnly ? h.ColorNo - h.WhiteColorNo : h.ColorNo;
    p.BlockWidth = layout.blockWidth;
}

void SetCheckWidth(CLevelCheckPattern& p, const LevelCheckLayout& layout, bool wcv) {
    const std::int64_t k = TwoBitCheckBlocks(p.Param(), wcv);
    if (k < 1) // a channel count without a row keeps the factory's width
        return;
    const std::int64_t gap = std::int64_t{layout.pitch} - layout.blockWidth;
    p.Task().BytesPerLine = ToInt((layout.blockWidth * k + gap * (k - 1)) / 8 + 20);
}

} // namespace

int TwoBitCheckBlocks(const PrintParam& param, bool wcv) {
    const auto& h = Heads(param);
    const bool offset = WhiteOffset(h), inLine = WhiteInLine(h), cwc = h.PrintHeadRowCWCMode == 1;
    switch (h.ColorNo) {
    case 4:
        return 4;
    case 5:
        return inLine ? 5 : 4;
    case 6:
        return offset ? 4 : 6;
    case 7:
        return inLine ? 7 : 6;
    case 8: {
        const int k = offset ? (wcv ? 4 : 8 - h.WhiteColorNo) : 8;
        return cwc ? k / 2 : k;
    }
    case 10:
        return offset ? 6 : 10;
    case 12:
        if (!wcv)
            return 0;
        return cwc ? (inLine ? 12 : 8) / 2 : (inLine ? 12 : 8);
    default:
        return 0;
    }
}

WcvRow WcvRowOf(const PrintParam& param, int channel) {
    const auto& h = Heads(param);
    const int colours = h.ColorNo - h.WhiteColorNo;
    const int whites = h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8 ? 4 : 2;
    if (channel < colours)
        return WcvRow::Colour;
    return channel < colours + whites ? WcvRow::White : WcvRow::Varnish;
}

int WcvRowStart(const PrintParam& param, int channel) {
    const auto& h = Heads(param);
    const int colours = h.ColorNo - h.WhiteColorNo;
    switch (WcvRowOf(param, channel)) {
    case WcvRow::Colour:
        return 0;
    case WcvRow::White:
        return colours;
    case WcvRow::Varnish:
        break;
    }
    return colours + (h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8 ? 4 : 2);
}

CTwoBitHoriSmartTest::CTwoBitHoriSmartTest(const PatternContext& context)
    : CLevelCheckPattern(context, {kTwoBitLevelPlans, kKonicaDrawnPlans}, 10) {
    SetCheckLayout(*this, m_Layout);
    SetCheckWidth(*this, m_Layout, false);
}

bool CTwoBitHoriSmartTest::SkipsChannel(int channel) const {
    return WhiteOffset(Heads(Param())) && channel >= m_nColorChannels;
}

CWCVHoriSmartTest::CWCVHoriSmartTest(const PatternContext& context)
    : CLevelCheckPattern(context, {kWcvPlans}, 8) {
    SetCheckLayout(*this, m_Layout);
    SetCheckWidth(*this, m_Layout, true);
}

bool CWCVHoriSmartTest::SkipsChannel(int channel) const {
    const auto& h = Heads(Param());
    const bool eightOnTwoLevels = h.ColorNo == 8 && h.GroupNo == 4 && m_nMaxHeadLevel == 1;
    return channel >= m_nColorChannels && (WhiteOffset(h) || eightOnTwoLevels);
}

bool CWCVHoriSmartTest::DrawsBlock(int channel, const LevelDraw& draw) const {
    return WcvDrawRow(draw) == WcvRowOf(Param(), channel);
}

} // namespace testprint
