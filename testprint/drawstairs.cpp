// The drawing primitives of the nozzle check and the vertical tests: the nozzle-check staircase, the
// block figure and the staircase of the vertical test, the vertical-correction ticks and ruler, the level
// blocks ("ladders") and the position marks of an offset white row.

#include "testprint/stairs.h"
#include "testprint/testprintbase.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "testprint/patternmath.h"

#include <algorithm>
#include <cstdlib>

namespace testprint {

namespace {

} // namespace

// The sizes are scaled first and then multiplied by the bits of a dot, so an edge cannot fall
// inside a dot: a size that scales to 15 becomes 30 with two bits.
StairsParams ScaledStairs(StairsSizes sizes, double scale, int bits) {
    const int b = std::max(bits, 1);
    StairsParams p;
    p.StairWidth = b * Scaled(sizes.width, scale);
    p.StairGap = b * Scaled(sizes.gap, scale);
    p.StairPadA = b * Scaled(sizes.padA, scale);
    p.StairPadB = b * Scaled(sizes.padB, scale);
    return p;
}

// How many figures stand side by side. White in line with the colours has a figure of its own,
// while an offset white row does not add to the width: eight channels with two offset white ones
// give 6. An unlisted channel count gives 0, which StairsRowBytes answers with -1.
int JetHoleFigureCount(const PrintParam& param) {
    const auto& h = Heads(param);
    const bool inLine = h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
    switch (h.ColorNo) {
    case 4:
        return 4;
    case 5:
        return inLine ? 5 : 4;
    case 6:
        return 6;
    case 7:
        return inLine ? 7 : 6;
    case 8:
        return inLine ? 8 : h.ColorNo - h.WhiteColorNo;
    case 10:
        return inLine ? 10 : 6;
    default:
        return 0;
    }
}

std::int32_t StairsRowBytes(const StairsParams& s, int figures, int extraBytes) {
    if (figures < 1)
        return -1;
    // The sum is kept in 64 bits until ToInt, as several wide figures multiply up. Four figures of
    // 200 with a StairPadB of 20 between them make 860 bits, so 107 bytes and the extra ones.
    const std::int64_t figure =
        std::int64_t{s.StairPadA} + 3 * std::int64_t{s.StairGap} + 4 * std::int64_t{s.StairWidth};
    return ToInt((figures * figure + std::int64_t{s.StairPadB} * (figures - 1)) / 8 + extraBytes);
}

namespace {

// None has the value 0, so the places a table row leaves out read as no feed.
enum class StairStep : std::uint8_t { None, Short, Long };
constexpr auto kS = StairStep::Short;
constexpr auto kL = StairStep::Long;
// The entry feeds[p] is the feed after pass p. The rows list one feed fewer than they have groups,
// so the last pass of a layout feeds nothing.
struct StairsLevelRow {
    int groups, levels;
    StairStep feeds[8];
};
constexpr StairsLevelRow kStairsLevelRows[] = {
    {2, 1, {kS}},         {4, 1, {kS, kL, kS}},
    {3, 2, {kS, kS}},     {6, 2, {kS, kL, kS, kL, kS}},
    {4, 3, {kS, kS, kS}}, {8, 3, {kS, kL, kS, kL, kS, kL, kS}},
};

const StairsLevelRow* StairsLevelRowOf(int groups, int levels) {
    for (const StairsLevelRow& row : kStairsLevelRows)
        if (row.groups == groups && row.levels == levels)
            return &row;
    return nullptr;
}

} // namespace

// Tells a layout missing from the table apart from a pass that needs no feed, since
// StairsLevelFeed returns 0 for both.
bool StairsLevelLayout(int groups, int levels) {
    return StairsLevelRowOf(groups, levels) != nullptr;
}

std::int32_t StairsLevelFeed(int groups, int levels, int nozzles, int pass) {
    const StairsLevelRow* row = StairsLevelRowOf(groups, levels);
    // The table has eight places, so a pass outside 0 to 7 must not reach the index below.
    if (!row || pass < 0 || pass >= 8)
        return 0;
    // For 256 nozzles the short feed is 552 and the long one 1064. The long one stands between two
    // short ones in the layouts with two groups on a level.
    switch (row->feeds[pass]) {
    case StairStep::Short:
        return ToInt(2 * std::int64_t{nozzles} + 40);
    case StairStep::Long:
        return ToInt(4 * std::int64_t{nozzles} + 40);
    case StairStep::None:
        break;
    }
    return 0;
}

// Draws on buffer rows instead of the nozzles of a group, clipped to the rows the channel has. A
// step below 1 is refused, as the loop would not end.
void CTestPrintBase::RowLines(int c, std::int64_t first, std::int64_t last, std::int64_t step,
                              std::int64_t x1, std::int64_t x2) {
    CDataTransfer* t = Transfer(c);
    if (!t || step < 1)
        return;
    // The size is made signed before 1 is taken off, so an empty buffer gives -1 and no line.
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(t->Rows.size()) - 1);
    // A negative first row starts again at row 0, which would shift a stepped pattern, so callers
    // with a step larger than 1 should pass 0 or more. A single row above the buffer has last
    // below 0 and is dropped.
    for (std::int64_t r = std::max<std::int64_t>(first, 0); r <= last; r += step)
        t->DrawRowLine(ToInt(r), ToInt(x1), ToInt(x2));
}

// --- the nozzle-check staircase ---

void CTestPrintBase::DrawJetHoleSteps(int c, int g, std::int64_t x, std::int64_t w, std::int64_t gap,
                                      bool remainder) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    // Splits the nozzles into four phases by their number modulo 4, so that neighbouring nozzles
    // print in different steps and a missing one shows as a gap.
    const int n = Heads(Param()).HeadHoleNo;
    auto step = [&](int phase, int nozzle) {
        // With w = 40 and gap = 10 phase 0 starts at x + 150 and phase 3 at x. The line ends at
        // left + w - 1 because its last column is included.
        const std::int64_t left = x + (3 - phase) * (w + gap);
        t->DrawNozzleLine(g, nozzle, ToInt(left), ToInt(left + w - 1));
    };
    // Phase 0 (nozzles 0, 4, 8 ...) is the rightmost step.
    for (int phase = 0; phase < 4; ++phase)
        for (int i = 0; i < n / 4; ++i)
            step(phase, phase + 4 * i);
    // The loops above cover whole fours. With 510 nozzles they stop at 507, and 508 and 509 are
    // added here as phases 0 and 1; without the flag they stay unprinted.
    if (remainder)
        for (int phase = 0; phase < n % 4; ++phase)
            step(phase, 4 * (n / 4) + phase);
}

// Fills a width of about 4 * sw with blocks of different drops over all nozzles: three blocks for
// the head types listed in levelHeads, two for the others.
void CTestPrintBase::DrawDropLevelFigure(int c, int g, std::int64_t x, std::int64_t sw,
                                         std::span<const std::string_view> levelHeads, bool levelLines,
                                         int labelGroup) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const int n = Heads(Param()).HeadHoleNo;
    const int b = std::max(BitsPerPixel(), 1);
    // A negative phase means a solid line; otherwise the line is dashed with a period of one dot.
    auto blocks = [&](std::int64_t from, std::int64_t width, int phase) {
        for (int i = 0; i < n; ++i)
            if (phase < 0)
                t->DrawNozzleLine(g, i, ToInt(from), ToInt(from + width - 1));
            else
                t->DrawNozzleDashedLine(g, i, ToInt(from), ToInt(from + width - 1), b, phase);
    };
    // Phase 1 leaves out the first bit of a dot and phase 0 the second: with two bits a dot the blocks
    // show the large, the second-bit and the first-bit drop of every nozzle.
    if (std::find(levelHeads.begin(), levelHeads.end(), HeadType()) != levelHeads.end()) {
        // Each of the three blocks takes a third of 4 * sw, rounded up to whole dots so that the
        // dashes begin on the first bit. With sw = 40 and two bits 53 becomes 54, and the blocks
        // end at x + 162 instead of x + 160.
        std::int64_t w = 4 * sw / 3;
        if (w % b != 0)
            w += b - w % b;
        blocks(x, w, -1);
        blocks(x + w, w, 1);
        blocks(x + 2 * w, w, 0);
    } else {
        blocks(x, 2 * sw, -1);
        blocks(x + 2 * sw, 2 * sw, 0);
    }
    // One column for each of the levels 0 to 2, at 16, 32 and 48 past the nominal end of the
    // blocks.
    if (levelLines)
        for (int level = 0; level < 3; ++level)
            t->SetNozzleDotsLevel(g, ToInt(x + 4 * sw + 16 * (level + 1)), 0, n - 1, level);
    // Centres the label on the figure, as LabelWidth counts bytes and four times it is half the
    // width in bits.
    Label(c, c, labelGroup, g, x + 2 * sw - 4 * std::int64_t{LabelWidth()}, n / 2 - LabelHeight() / 2);
}

// The staircase, then a solid block in which all nozzles print, with the label in the middle of
// it. It starts at StairStartX, which the caller has to set first.
void CTestPrintBase::StairsFigure(int c, int g, bool remainder) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const int n = Heads(Param()).HeadHoleNo;
    const std::int64_t w = m_Stairs.StairWidth, gap = m_Stairs.StairGap, x = m_Stairs.StairStartX;
    DrawJetHoleSteps(c, g, x, w, gap, remainder);
    // The block follows the last step directly and is as wide as four steps. With w = 40 and gap =
    // 10 it covers x + 190 to x + 349, and its label is centred on x + 270.
    const std::int64_t solid = x + 3 * gap + 4 * w;
    for (int i = 0; i < n; ++i)
        t->DrawNozzleLine(g, i, ToInt(solid), ToInt(solid + 4 * w - 1));
    Label(c, c, g, g, x + 3 * gap + 6 * w - 4 * std::int64_t{LabelWidth()}, n / 2 - LabelHeight() / 2,
          m_Stairs.LabelRowStep);
}

// Uses StairStartX as it stands, unlike the Row methods below, which work it out from the channel.
void CTestPrintBase::DrawJetHoleStairs(int channel, int group) {
    StairsFigure(channel, group, false);
}

void CTestPrintBase::DrawJetHoleStairsRem(int channel, int group) {
    StairsFigure(channel, group, true);
}

// The distance between the figures of two channels. The solid block, four step widths wide, has no
// term of its own, so the two pads together must be at least that wide to keep it clear of the
// next staircase.
std::int32_t CTestPrintBase::StairsFigurePitch() const {
    return ToInt(3 * std::int64_t{m_Stairs.StairGap} + 4 * std::int64_t{m_Stairs.StairWidth} +
                 m_Stairs.StairPadB + m_Stairs.StairPadA);
}

// Moves the shared start column to the channel's place before StairsFigure reads it, and leaves it
// there.
void CTestPrintBase::StairsAtRow(int c, int g, bool remainder) {
    m_Stairs.StairStartX = ToInt(std::int64_t{c} * StairsFigurePitch());
    StairsFigure(c, g, remainder);
}

// The Row methods fix the group in their names, so that they can be used where a drawing method
// takes a channel alone.
void CTestPrintBase::DrawJetHoleStairsRow0(int channel) {
    StairsAtRow(channel, 0, false);
}
void CTestPrintBase::DrawJetHoleStairsRow1(int channel) {
    StairsAtRow(channel, 1, false);
}
void CTestPrintBase::DrawJetHoleStairsRow2(int channel) {
    StairsAtRow(channel, 2, false);
}
void CTestPrintBase::DrawJetHoleStairsRow3(int channel) {
    StairsAtRow(channel, 3, false);
}
void CTestPrintBase::DrawJetHoleStairsRow4(int channel) {
    StairsAtRow(channel, 4, false);
}
void CTestPrintBase::DrawJetHoleStairsRow5(int channel) {
    StairsAtRow(channel, 5, false);
}
// The RemRow methods do the same with the leftover nozzles printed, for head sizes that are not a
// multiple of 4.
void CTestPrintBase::DrawJetHoleStairsRemRow0(int channel) {
    StairsAtRow(channel, 0, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow1(int channel) {
    StairsAtRow(channel, 1, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow2(int channel) {
    StairsAtRow(channel, 2, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow3(int channel) {
    StairsAtRow(channel, 3, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow4(int channel) {
    StairsAtRow(channel, 4, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow5(int channel) {
    StairsAtRow(channel, 5, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow6(int channel) {
    StairsAtRow(channel, 6, true);
}
void CTestPrintBase::DrawJetHoleStairsRemRow7(int channel) {
    StairsAtRow(channel, 7, true);
}

// --- the vertical test's blocks ---

void CTestPrintBase::DrawVertBlock(int channel, int group, std::int64_t x, int labelChannel, int labelGroup) {
    DrawVertBlockLines(channel, group, x);
    DrawVertBlockLabel(channel, group, x, labelChannel, labelGroup);
}

// Horizontal lines LinePitch apart: a first nozzle of 5 with ten lines and a pitch of 13 gives 5,
// 18 and so on to 122.
void CTestPrintBase::DrawVertBlockLines(int channel, int group, std::int64_t x) {
    const VertBlockParams& v = m_VertBlock;
    if (CDataTransfer* t = Transfer(channel))
        for (int j = 0; j < v.LineCount; ++j)
            t->DrawNozzleLine(group, v.LineFirstNozzle + j * v.LinePitch, ToInt(x), ToInt(x + v.BlockWidth));
}

void CTestPrintBase::DrawVertBlockLabel(int channel, int group, std::int64_t x, int labelChannel,
                                        int labelGroup) {
    const VertBlockParams& v = m_VertBlock;
    // Centred across LabelField and placed one pitch past the last line, at nozzle 135 for those
    // ten lines.
    Label(channel, labelChannel, labelGroup, group, x + (v.LabelField - 8 * std::int64_t{LabelWidth()}) / 2,
          v.LineCount * v.LinePitch + v.LineFirstNozzle);
}

void CTestPrintBase::DrawVertBlockRule(int channel, int group, std::int64_t x1, std::int64_t x2) {
    const VertBlockParams& v = m_VertBlock;
    // One further pitch past the end of the label, so the rule touches neither label nor lines:
    // nozzle 164 for a label 16 high.
    if (CDataTransfer* t = Transfer(channel))
        t->DrawNozzleLine(group, v.LinePitch + LabelHeight() + v.LineCount * v.LinePitch + v.LineFirstNozzle,
                          ToInt(x1), ToInt(x2));
}

// The K blocks stand 2 * d apart, and another channel a goes between two of them, so it overlaps
// both neighbours by BlockOverlap. With a width of 400 and an overlap of 150, d is 250: K starts
// at 0, 500 and 1000, channel 1 at 250 and channel 2 at 750.
void CTestPrintBase::DrawInterleavedBlocks(int a, int group, std::int64_t x0, int kBlocks, int labelGroup) {
    const std::int64_t d = std::int64_t{m_VertBlock.BlockWidth} - m_VertBlock.BlockOverlap;
    const int k = m_ColorOrder[K];
    if (a == k)
        for (std::int64_t i = 0; i < kBlocks; ++i)
            DrawVertBlock(a, group, x0 + 2 * i * d, k, group);
    else
        DrawVertBlock(a, group, x0 + (2 * std::int64_t{a} - 1) * d, a, labelGroup);
}

void CTestPrintBase::DrawVertTestBlocks(int channel) {
    DrawVertTestBlocksRows(channel, 1, false);
}

void CTestPrintBase::DrawVertTestBlocksThreeRows(int channel) {
    DrawVertTestBlocksRows(channel, 3, false);
}

// Each row uses two groups, 2 * r and 2 * r + 1. It has a section that interleaves the channels
// with K, one with the channels side by side in the even group, and a third like it in the odd
// group.
void CTestPrintBase::DrawVertTestBlocksRows(int a, int rows, bool thirdAlways) {
    const auto& h = Heads(Param());
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t d = std::int64_t{v.BlockWidth} - v.BlockOverlap, e = v.BlocksStartX;
    const std::int64_t colours = h.ColorNo;
    // This is where the last K block ends: four colours give 150 + 7 * 250 = 1900, and the fourth
    // K block runs from 1500 to 1900.
    const std::int64_t ms = v.BlockOverlap + (2 * colours - 1) * d; // end of the first section from E
    // A white channel of the colour-white-colour rows names its groups 2 and 3 after its first row.
    const bool cwcWhite = IsWhite(a) && h.PrintHeadRowCWCMode == 1;
    auto labelGroup = [cwcWhite](int g) { return cwcWhite && (g == 2 || g == 3) ? g - 2 : g; };
    // The third section appears when some level holds more than one group, or when the caller asks
    // for it: four groups on two levels have it, two groups on two levels do not.
    const bool third = thirdAlways || m_nMaxHeadLevel + 1 < h.GroupNo;
    for (int r = 0; r < rows; ++r) {
        const int g = 2 * r, odd = 2 * r + 1;
        DrawInterleavedBlocks(a, g, e, h.ColorNo, labelGroup(g));
        DrawVertBlockRule(a, g, e, e + ms);
        DrawVertBlock(a, g, e + ms + v.SectionGap + a * d, a, labelGroup(g));
        // Starts one SectionGap after the second section. With the numbers above and a gap of 300
        // the second one ends at 3350 and the third begins at 3650.
        if (third)
            DrawVertBlock(a, odd,
                          e + ms + v.BlockOverlap + 2 * std::int64_t{v.SectionGap} + (a + colours) * d, a,
                          labelGroup(odd));
    }
}

// --- the vertical staircase ---

void CTestPrintBase::VertStairsFigure(int c) {
    const auto& h = Heads(Param());
    const VertStairParams& v = m_VertStair;
    // Counts the rows of all groups together, as this staircase runs over the interleaved rows and
    // not over the nozzles of one group.
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo, s = v.StepCount;
    const std::int64_t p = std::int64_t{v.StepWidth} - v.StepOverlap, x = v.StairX;
    // Step i prints the rows i, i + s, i + 2 * s and so on. With 512 rows and 8 steps, step 0 ends
    // at row 504 and step 7 at 511. The test also keeps the division from meeting a zero.
    if (s >= 1)
        for (std::int64_t i = 0; i < s; ++i)
            RowLines(c, i, i + s * (rows / s - 1), s, x + i * p, x + i * p + v.StepWidth - 1);
    // The solid column prints all rows, including those left over when the rows do not divide by
    // the step count, and overlaps the last step by StepOverlap.
    RowLines(c, 0, rows - 1, 1, x + s * p, x + s * p + v.SolidWidth - 1);
}

// Writes the shared StairX, which VertStairsFigure reads, so it has to be called first for each
// channel.
void CTestPrintBase::SetVertStairsColumn(int channel) {
    const VertStairParams& v = m_VertStair;
    m_VertStair.StairX =
        ToInt(std::int64_t{channel} *
              ((std::int64_t{v.StepWidth} - v.StepOverlap) * v.StepCount + v.ChannelGap + v.SolidWidth));
}

void CTestPrintBase::DrawVertStairs(int channel) {
    const auto& h = Heads(Param());
    SetVertStairsColumn(channel);
    // The offset white channel of five or seven channels prints its staircase in a pass of its own.
    if ((h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0 && channel == h.ColorNo - 1)
        return;
    VertStairsFigure(channel);
}

// The counterpart pass: it prints the last of five or seven channels and nothing else. It does not
// ask whether the white row is offset, so the caller decides when the pass is due.
void CTestPrintBase::DrawVertStairsLastChannel(int channel) {
    const auto& h = Heads(Param());
    SetVertStairsColumn(channel);
    if ((h.ColorNo == 5 || h.ColorNo == 7) && channel + 1 == h.ColorNo)
        VertStairsFigure(channel);
}

void CTestPrintBase::DrawVertStairsEveryChannel(int channel) {
    SetVertStairsColumn(channel);
    VertStairsFigure(channel);
}

// --- the vertical-correction scales ---

void CTestPrintBase::DrawVertCorrectTicks(int channel) {
    const CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    // The transfer is needed here just for its row count; RowLines looks it up again to draw.
    const TickParams& k = m_Tick;
    const std::int64_t n = k.TickHalfCount, w = k.TickWidth, o = k.TickOverlap, rows = t->BufferRowCount;
    for (std::int64_t i = 0; i <= 2 * n; ++i) {
        // Starts w - o after the ruler line of the same index, so that the two overlap by o. With
        // w = 100, o = 20 and a gap of 60 the ruler covers 0 to 100, the tick 80 to 180, and the
        // next pair begins at 240.
        const std::int64_t x1 = k.TickStartX + w - o + i * (2 * w + k.TickGap - o);
        // Each group one row above the group to its left.
        for (int j = 0; j < k.TickLineCount; ++j) {
            // The term n - i is 0 in the middle, where tick and ruler share a row. With 1000 rows,
            // n = 5 and a first row of 3, the first line lies on row 997 at the left, 992 in the
            // middle and 987 at the right.
            const std::int64_t r =
                rows - 2 + n - i - 2 * (k.TickFirstRow + std::int64_t{j} * k.TickLinePitch);
            RowLines(channel, r, r, 1, x1, x1 + w);
        }
    }
}

void CTestPrintBase::DrawVertCorrectRuler(int channel) {
    const CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const TickParams& k = m_Tick;
    const auto& h = Heads(Param());
    const std::int64_t n = k.TickHalfCount, w = k.TickWidth, o = k.TickOverlap, rows = t->BufferRowCount;
    std::int64_t nozzle = std::int64_t{k.TickLinePitch} * k.TickLineCount + k.TickFirstRow;
    const int levels = m_nMaxHeadLevel;
    // These are the layouts with one group on each level. The nozzle number is doubled there, just
    // as the row offsets of the ruler lines are: 53 becomes 106.
    if (h.GroupNo == 1 || (h.GroupNo == 2 && levels == 1) || (h.GroupNo == 3 && levels == 2))
        nozzle *= 2;
    for (std::int64_t i = 0; i <= 2 * n; ++i) {
        const std::int64_t x1 = k.TickStartX + i * (2 * w + k.TickGap - o);
        for (int j = 0; j < k.TickLineCount; ++j) {
            // The row formula of the ticks without their shift, so the two methods must be changed
            // together.
            const std::int64_t r = rows - 2 - 2 * (k.TickFirstRow + std::int64_t{j} * k.TickLinePitch);
            RowLines(channel, r, r, 1, x1, x1 + w);
        }
        // The middle of a ruler line and its tick taken together: 90 for the pair covering 0 to
        // 180.
        const std::int64_t xc = x1 + w - o / 2;
        // The middle place carries the channel label. The others carry the row offset of their
        // ticks, from n on the left to -n on the right.
        if (i == n)
            Label(channel, k.TickLabelChannel, 0, 0, xc - 4 * std::int64_t{LabelWidth()}, ToInt(nozzle));
        else
            Number(channel, ToInt(n - i), 0, xc - 4 * std::int64_t{NumberWidth()}, ToInt(nozzle));
    }
}

// --- level blocks and position marks ---

void CTestPrintBase::SetLadderForHead(std::int32_t width, std::int32_t overlap, int rungsOf) {
    // A positive rungsOf stands in for the real head size, so a ladder can be laid out as for
    // other heads.
    const bool small = (rungsOf > 0 ? rungsOf : Heads(Param()).HeadHoleNo) == 128;
    const int q = small ? 13 : 23;
    m_Ladder.FirstNozzle = 3;
    m_Ladder.RungPitch = 2 + q;
    m_Ladder.RungCount = small ? 4 : 6;
    // Three nozzles past the end of the rung pattern. The small ladder has rungs at 3, 18, 33 and
    // 48 and its label at 65; the large one has six rungs from 3 to 128 and its label at 155.
    m_Ladder.LabelNozzle = 2 + m_Ladder.RungPitch * m_Ladder.RungCount + 3;
    m_Ladder.Width = width;
    m_Ladder.Overlap = overlap;
}

// Sets all the sizes that the block methods read. Nozzle counts depend on the head size alone,
// while the columns follow the X scale. The small form has its lines at nozzles 5 to 53, the large
// one at 5 to 122.
void CTestPrintBase::SetVertBlocks(bool small) {
    const double s = XScale();
    VertBlockParams& v = m_VertBlock;
    v.LineFirstNozzle = 5;
    v.LinePitch = small ? 8 : 13;
    v.LineCount = small ? 7 : 10;
    v.BlockWidth = Scaled(400, s);
    v.BlockOverlap = Scaled(150, s);
    v.BlocksStartX = 0;
    v.SectionGap = Scaled(300, s);
    v.LabelField = Scaled(400, s);
}

// A rung is made of neighbouring nozzles, as many as the thickness, and must stay thinner than
// RungPitch for the gaps to remain. A thickness of 0 prints none.
void CTestPrintBase::DrawLadderRungs(int channel, int group, std::int64_t x, int thickness) {
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    for (int j = 0; j < m_Ladder.RungCount; ++j)
        for (int e = 0; e < thickness; ++e)
            t->DrawNozzleLine(group, m_Ladder.FirstNozzle + j * m_Ladder.RungPitch + e, ToInt(x),
                              ToInt(x + m_Ladder.Width));
}

// Centred across the ladder's width, on the nozzle that SetLadderForHead worked out for the
// current rungs.
void CTestPrintBase::DrawLadderLabel(int channel, int group, std::int64_t x, int labelChannel,
                                     int labelGroup) {
    Label(channel, labelChannel, labelGroup, group, x + (m_Ladder.Width - 8 * std::int64_t{LabelWidth()}) / 2,
          m_Ladder.LabelNozzle);
}

void CTestPrintBase::DrawLadderBlock(int channel, int group, std::int64_t x, int thickness, int labelChannel,
                                     int labelGroup) {
    DrawLadderRungs(channel, group, x, thickness);
    DrawLadderLabel(channel, group, x, labelChannel, labelGroup);
}

void CTestPrintBase::DrawPositionMarks(int channel) {
    // The entry is an index into m_ColorOrder, not a channel number. The first pair of columns
    // belongs to group 0 and the second to group 1, which repeats the marks 2500 further on.
    struct Mark {
        int entry;
        bool lastNozzle;
        int first0, last0, first1, last1;
    };
    // Fixed columns: the marks measure the white row against the colour rows, not a scaled figure.
    static constexpr Mark kMarks[] = {
        {K, true, 100, 500, 2600, 3000},   {C, true, 600, 1000, 3100, 3500},
        {M, true, 1100, 1500, 3600, 4000}, {Y, true, 1600, 2000, 4100, 4500},
        {W1, false, 0, 2100, 2500, 4600},
    };
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const int last = Heads(Param()).HeadHoleNo - 1;
    // A channel that none of the entries maps to prints nothing.
    for (const Mark& m : kMarks)
        if (m_ColorOrder[static_cast<std::size_t>(m.entry)] == channel) {
            // The colours mark their last nozzle and the white row its first. The white line from
            // 0 to 2100 reaches 100 past the colour marks at both ends, so all four can be
            // compared with it.
            const int nozzle = m.lastNozzle ? last : 0;
            t->DrawNozzleLine(0, nozzle, m.first0, m.last0);
            t->DrawNozzleLine(1, nozzle, m.first1, m.last1);
        }
}

} // namespace testprint
