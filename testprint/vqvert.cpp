/*
 * Prints the vertical head-arrangement test and the nozzle check. The constructors choose the pass
 * count and row width; for the vertical test, PlanPasses then turns the layout's sizes into scaled
 * dots, which has to happen before anything is drawn. Its first pass sets head group 1 against K's
 * group 0 in a level row followed by two block sections, each starting where the previous one ends
 * plus a gap, and a later pass prints the staircase. The nozzle check draws one head group's
 * staircase in each of its first two passes.
 */
#include "testprint/vqvert.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

namespace testprint {

namespace {

std::int32_t RowsPerPass(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    return ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo);
}

// A section of interleaved blocks: K's blocks with every other channel's between them.
std::int64_t SectionLength(const VertBlockParams& v, int colours) {
    return v.BlockOverlap + (2 * std::int64_t{colours} - 1) * (std::int64_t{v.BlockWidth} - v.BlockOverlap);
}

constexpr ColourWidth kVqWidths[] = {{4, 1100}, {5, 1400}, {6, 1450}, {7, 1500}};

} // namespace

// The layout holds a span, not a copy, so the width table has to live as long as the layouts that
// refer to it.
const VertTestLayout kVqVertLayout{kVqWidths};

// --- the vertical head-arrangement test ---

CVqVertTest::CVqVertTest(const PatternContext& context, const VertTestLayout& layout)
    : CTestPrintBase(context), m_Layout(layout) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // The third pass exists just for an offset white row whose layout asks for it. Without it a
    // single head group gets one pass, and so no staircase.
    m_nPassCount = WhiteOffset() && layout.offsetWhitePass ? 3 : (h.GroupNo == 1 ? 1 : 2);
    if (const ColourWidth* w = WidthForColours(layout.widths, h.ColorNo))
        Task().BytesPerLine = Scaled(w->bytes, s);
    // Halves the factory's width too when the table has no entry. Four colours at scale 1 go from
    // 1100 to 550 bytes.
    if (h.GroupNo == 1)
        Task().BytesPerLine /= 2;
}

bool CVqVertTest::WhiteOffset() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    return (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0;
}

void CVqVertTest::PlanPasses() {
    const bool small = Param().MachineSettings.HeadArrangement.HeadHoleNo == 128;
    const double s = XScale();
    m_VertBlock.LineFirstNozzle = 5;
    // A 128-nozzle head gets fewer, closer lines: seven at pitch 8 span 48 nozzles, where ten at
    // pitch 13 span 117.
    m_VertBlock.LinePitch = small ? 8 : 13;
    m_VertBlock.LineCount = small ? 7 : 10;
    m_VertBlock.BlockWidth = Scaled(m_Layout.blockWidth, s);
    m_VertBlock.BlockOverlap = Scaled(m_Layout.blockOverlap, s);
    m_VertBlock.SectionGap = Scaled(m_Layout.sectionGap, s);
    m_VertBlock.BlocksStartX = 0;
    // Every label is centred as the ladders' are.
    m_VertBlock.LabelField = Scaled(m_Layout.ladderWidth, s);
    SetLadderForHead(Scaled(m_Layout.ladderWidth, s), Scaled(m_Layout.ladderOverlap, s));
    m_VertStair.StepCount = 8;
    m_VertStair.StepWidth = Scaled(m_Layout.stepWidth, s);
    m_VertStair.StepOverlap = Scaled(m_Layout.stepOverlap, s);
    m_VertStair.SolidWidth = Scaled(m_Layout.solidWidth, s);
    m_VertStair.ChannelGap = Scaled(m_Layout.channelGap, s);
}

std::int32_t CVqVertTest::GetPassFeed(int pass) {
    // The ten extra rows after the first pass keep the staircase apart from the blocks above it.
    return ToInt(std::int64_t{RowsPerPass(Param())} + (pass == 0 ? 10 : 0));
}

void CVqVertTest::DrawChannel(int pass, int channel) {
    if (pass == 1) {
        DrawVertStairs(channel);
        return;
    }
    if (pass == 2) {
        if (m_Layout.offsetWhitePass)
            DrawVertStairsLastChannel(channel);
        return;
    }
    if (pass != 0)
        return;
    // An offset white row always takes the level and block figure with the position marks, even on a
    // single head group (the group-1 parts then have no target and are not drawn).
    if (WhiteOffset()) {
        DrawLevelRow(channel);
        DrawBlockSection(channel);
        DrawPositionMarks(channel);
        return;
    }
    if (Param().MachineSettings.HeadArrangement.GroupNo == 1) {
        DrawSingleGroupFigure(channel);
        return;
    }
    DrawLevelRow(channel);
    DrawBlockSection(channel);
}

void CVqVertTest::DrawSingleGroupFigure(int channel) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    // With no group 1 to compare, one section starting at column 0 is the whole figure.
    DrawInterleavedBlocks(channel, 0, 0, colours, 0);
    DrawVertBlockRule(channel, 0, 0, SectionLength(m_VertBlock, colours));
}

void CVqVertTest::DrawLevelRow(int channel) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    // An offset white row leaves its W1 channel out of the level row, so K needs one ladder fewer
    // to enclose the rest.
    const bool offset = WhiteOffset();
    if (offset && channel == m_ColorOrder[W1])
        return;
    const std::int64_t step = std::int64_t{m_Ladder.Width} - m_Ladder.Overlap;
    // K's group-0 ladders stand one more than the channels, each channel's group-1 ladder between two.
    if (channel == m_ColorOrder[K])
        for (int k = 0; k < (offset ? colours : colours + 1); ++k)
            DrawLadderBlock(channel, 0, 2 * k * step, 3, channel, 0);
    // At the default sizes the step is 250 dots: with four colours K stands at 0, 500, 1000, 1500
    // and 2000, and channels 0 to 3 at 250, 750, 1250 and 1750, each overlapping its K neighbours
    // by 150.
    DrawLadderBlock(channel, 1, (2 * std::int64_t{channel} + 1) * step, 2, channel, 1);
}

void CVqVertTest::DrawBlockSection(int channel) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    const bool offset = WhiteOffset();
    if (offset && channel == m_ColorOrder[W1])
        return;
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t step = std::int64_t{m_Ladder.Width} - m_Ladder.Overlap;
    // The level row's width plus one gap. Four colours at the default sizes give 200 + 250 * 9 +
    // 150 = 2600; the first section is 1900 long, so the second starts at 4700 and ends at 6600.
    const std::int64_t start = v.SectionGap + step * (2 * std::int64_t{colours} + 1) + m_Ladder.Overlap;
    const std::int64_t length = SectionLength(v, colours), second = start + length + v.SectionGap;
    // One block fewer is drawn for an offset white row, but start and length still count every
    // colour, so sections and rules keep their places.
    const int kBlocks = offset ? colours - 1 : colours;
    DrawInterleavedBlocks(channel, 0, start, kBlocks, 0);
    DrawInterleavedBlocks(channel, 1, second, kBlocks, 1);
    DrawVertBlockRule(channel, 0, start, start + length);
    DrawVertBlockRule(channel, 1, second, second + length);
}

// --- the nozzle check ---

CVqJetHoleTest::CVqJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    Task().ColorOffsetFlag = 0;
    // Passes beyond the second draw nothing and feed nothing.
    m_nPassCount = h.GroupNo == 1 || h.GroupNo == 3 || h.GroupNo == 4 ? h.GroupNo : 2;
    m_Stairs = ScaledStairs(kStairsPlain, XScale());
    // A channel count without a figure row keeps the factory's width.
    const std::int32_t bytes = StairsRowBytes(m_Stairs, JetHoleFigureCount(Param()), 2);
    if (bytes >= 0)
        Task().BytesPerLine = bytes;
}

void CVqJetHoleTest::DrawChannel(int pass, int channel) {
    // With two or more white channels the check covers the colour channels alone; a single white
    // channel is still drawn.
    if (Param().MachineSettings.HeadArrangement.WhiteColorNo >= 2 && channel >= m_nColorChannels)
        return;
    if (pass == 0)
        DrawJetHoleStairsRemRow0(channel);
    else if (pass == 1)
        DrawJetHoleStairsRemRow1(channel);
}

std::int32_t CVqJetHoleTest::GetPassFeed(int pass) {
    // Each staircase pass is followed by its own height and 40 clear rows.
    return pass == 0 || pass == 1 ? ToInt(std::int64_t{RowsPerPass(Param())} + 40) : 0;
}

} // namespace testprint
