/*
 * Draws the calibration patterns that come after the horizontal ones, working in dot columns
 * scaled by the X scale. The constructors fix the pass count and, for the colour counts they know,
 * the task's row width; PlanPasses then works out the sizes that DrawChannel places on the page.
 * GetPassFeed gives the media move after a pass: a feed of 0 lays the next pass over the same
 * strip, a positive one starts fresh rows. Column arithmetic runs in 64 bits and is narrowed by
 * ToInt only when it reaches a transfer or a feed.
 */
#include "testprint/polarischecks.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <algorithm>

namespace testprint {

namespace {

// The width of the skew check and the bidirectional test: by GroupNo for six colours, `fourColours` for
// four; -1 keeps the factory's.
std::int32_t GroupWidth(const CTestPrintBase& p, std::int32_t fourColours) {
    const auto& h = Heads(p);
    // The -1 marks a colour count with no width of its own. It is returned unscaled, so callers
    // need only test for a negative value before they touch BytesPerLine. Six colours on three
    // head groups give 700 bytes at scale 1, on four only 500.
    std::int32_t base = -1;
    if (h.ColorNo == 6)
        base = h.GroupNo == 1 ? 400 : (h.GroupNo == 2 || h.GroupNo == 4 ? 500 : 700);
    else if (h.ColorNo == 4)
        base = fourColours;
    return base < 0 ? -1 : Scaled(base, p.XScale());
}

} // namespace

// --- the head arrangement ---

CPolarisVertTest::CPolarisVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    // The second pass carries the vertical staircases, which DrawChannel does not draw for a
    // single head group, so one pass is enough there.
    m_nPassCount = h.GroupNo == 1 ? 1 : 2;
    if (h.ColorNo == 6)
        Task().BytesPerLine = Scaled(1250, XScale());
    else if (h.ColorNo == 4)
        Task().BytesPerLine = Scaled(900, XScale());
}

void CPolarisVertTest::PlanPasses() {
    const int nozzles = Heads(*this).HeadHoleNo;
    const double s = XScale();
    // Heads between the listed sizes take the lines and rungs of the size below them.
    if (nozzles < 128) {
        // The refusal returns before any size is set, so no block, ladder or staircase value is
        // planned for a head under 128 nozzles.
        RefuseHeadSize("block lines");
        return;
    }
    // Heads of 128 to 255 nozzles share the small layout and those from 256 on the large one; a
    // 200-nozzle head is therefore given the ladder for 128.
    const bool small = nozzles < 256;
    SetVertBlocks(small);
    SetLadderForHead(Scaled(400, s), Scaled(150, s), small ? 128 : 256);
    m_VertStair.StepCount = 8;
    m_VertStair.StepWidth = Scaled(150, s);
    m_VertStair.StepOverlap = Scaled(50, s);
    m_VertStair.SolidWidth = Scaled(600, s);
    m_VertStair.ChannelGap = Scaled(200, s);
}

void CPolarisVertTest::DrawFourGroupFigure(int a) {
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t colours = Heads(*this).ColorNo;
    // Both pitches are a width less its overlap, so neighbouring blocks or ladders share exactly
    // that overlap. All positions below are whole multiples of these pitches.
    const std::int64_t d = std::int64_t{v.BlockWidth} - v.BlockOverlap;
    const std::int64_t d2 = std::int64_t{m_Ladder.Width} - m_Ladder.Overlap;
    const bool k = a == m_ColorOrder[K];
    // The ladders: K's on head groups 0 and 1, every channel's on groups 2 and 3 between them.
    if (k)
        for (std::int64_t i = 0; i <= colours; ++i) {
            DrawLadderRungs(a, 0, 2 * i * d2, 2);
            DrawLadderRungs(a, 1, 2 * i * d2, 1);
            DrawLadderLabel(a, 0, 2 * i * d2, a, 0);
        }
    // Odd pitches fall between K's even ones: channel 2 stands at pitch 5, between K's ladders at
    // 4 and 6.
    const std::int64_t x = (2 * std::int64_t{a} + 1) * d2;
    DrawLadderRungs(a, 2, x, 1);
    DrawLadderRungs(a, 3, x, 1);
    DrawLadderLabel(a, 1, x, a, 1);
    // The line blocks: group 0 between K's, group 2 a section further, both labelled on groups 0 and 1.
    const std::int64_t start = m_Ladder.Overlap + (2 * colours + 1) * d2 + v.SectionGap;
    // A row holds 2 x colours - 1 blocks, K's at both ends; with four colours that is seven
    // pitches and one overlap. `second` is the distance from a block to its counterpart on head
    // group 2.
    const std::int64_t length = v.BlockOverlap + (2 * colours - 1) * d, second = v.SectionGap + length;
    auto block = [&](std::int64_t b) {
        DrawVertBlockLines(a, 0, b);
        DrawVertBlockLines(a, 2, b + second);
        DrawVertBlockLabel(a, 0, b, a, 0);
        DrawVertBlockLabel(a, 1, b + second, a, 1);
    };
    // K takes the even pitches and the others the odd ones. With K on channel 0, channel 1 lands
    // at pitch 1 and channel 2 at pitch 3, each between two K blocks.
    if (k)
        for (std::int64_t i = 0; i < colours; ++i)
            block(start + 2 * i * d);
    else
        block(start + (2 * std::int64_t{a} - 1) * d);
    DrawVertBlockRule(a, 0, start, start + length);
    DrawVertBlockRule(a, 1, start + second, start + second + length);
}

void CPolarisVertTest::DrawReferenceBlocks(int a, std::int64_t v) {
    const VertBlockParams& b = m_VertBlock;
    const std::int64_t colours = Heads(*this).ColorNo;
    const std::int64_t d = std::int64_t{b.BlockWidth} - b.BlockOverlap;
    const std::int64_t m = b.BlockOverlap + (colours - 1) * d;
    // Two blocks fewer than there are colours, so with fewer than three colours nothing is drawn.
    // Four colours give blocks at v and v + 2d, leaving the pitch at v + d free for the measured
    // channel.
    for (std::int64_t i = 0; i + 2 < colours; ++i) {
        DrawVertBlock(a, 0, v + 2 * i * d, a, 0);
        DrawVertBlock(a, 1, v + 2 * i * d + m + b.SectionGap, a, 1);
    }
}

void CPolarisVertTest::DrawTwoGroupFigure(int a) {
    const VertBlockParams& b = m_VertBlock;
    const std::int64_t colours = Heads(*this).ColorNo;
    const std::int64_t d = std::int64_t{b.BlockWidth} - b.BlockOverlap;
    const std::int64_t d2 = std::int64_t{m_Ladder.Width} - m_Ladder.Overlap;
    if (a == m_ColorOrder[K])
        for (std::int64_t i = 0; i < colours; ++i)
            DrawLadderBlock(a, 0, 2 * i * d2, 3, a, 0);
    if (a == m_ColorOrder[K] || a == m_ColorOrder[M])
        DrawLadderBlock(a, 1, (2 * std::int64_t{a} + 1) * d2, 2, a, 1);
    const std::int64_t m = b.BlockOverlap + (colours - 1) * d;
    // The blocks start a section gap after the right edge of K's last ladder on head group 0,
    // which begins at 2 x (colours - 1) pitches.
    const std::int64_t v = m_Ladder.Overlap + (2 * colours - 1) * d2 + b.SectionGap;
    // K's blocks measure M, C's a section further measure Y.
    const std::int64_t further = 2 * (b.SectionGap + m);
    if (a == m_ColorOrder[K])
        DrawReferenceBlocks(a, v);
    if (a == m_ColorOrder[C])
        DrawReferenceBlocks(a, v + further);
    if (a == m_ColorOrder[M] || a == m_ColorOrder[Y]) {
        // One pitch in is the hole between the first two reference blocks. M uses K's set and Y
        // the same place in C's set, so this offset must stay in step with DrawReferenceBlocks.
        const std::int64_t x = v + d + (a == m_ColorOrder[Y] ? further : 0);
        DrawVertBlock(a, 0, x, a, 0);
        DrawVertBlock(a, 1, x + b.SectionGap + m, a, 1);
    }
}

void CPolarisVertTest::DrawChannel(int pass, int channel) {
    const int groups = Heads(*this).GroupNo;
    // A single head group shares the four-group figure; only two groups have a figure of their
    // own.
    if (pass == 0 && (groups == 4 || groups == 1))
        DrawFourGroupFigure(channel);
    else if (pass == 0 && groups == 2)
        DrawTwoGroupFigure(channel);
    else if (pass == 1 && (groups == 2 || groups == 4))
        DrawVertStairsEveryChannel(channel);
}

std::int32_t CPolarisVertTest::GetPassFeed(int pass) {
    // Ten extra rows after the first pass keep the staircases clear of the figure above them.
    return ToInt(ChannelRows(*this) + (pass == 0 ? 10 : 0));
}

// --- the nozzle check ---

CPolarisJetHoleTest::CPolarisJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    // One pass per head group, held to the four rows DrawChannel can draw; other group counts fall
    // back to two passes.
    m_nPassCount = IsOneOf(h.GroupNo, {1, 3, 4}) ? h.GroupNo : 2;
    m_Stairs = ScaledStairs(kStairsWide, XScale());
    if (h.ColorNo == 6)
        Task().BytesPerLine = Scaled(950, XScale());
    else if (h.ColorNo == 4)
        Task().BytesPerLine = Scaled(650, XScale());
}

void CPolarisJetHoleTest::DrawChannel(int pass, int channel) {
    using Row = void (CTestPrintBase::*)(int);
    static constexpr Row kRows[] = {
        &CTestPrintBase::DrawJetHoleStairsRemRow0,
        &CTestPrintBase::DrawJetHoleStairsRemRow1,
        &CTestPrintBase::DrawJetHoleStairsRemRow2,
        &CTestPrintBase::DrawJetHoleStairsRemRow3,
    };
    // The pass number is the table index, so the bounds must follow the table's length.
    if (pass >= 0 && pass < 4)
        (this->*kRows[pass])(channel);
}

std::int32_t CPolarisJetHoleTest::GetPassFeed(int pass) {
    // The 40 rows separate one staircase from the next; after the fourth nothing follows, so no
    // feed is needed.
    return pass >= 0 && pass <= 2 ? ToInt(ChannelRows(*this) + 40) : 0;
}

// --- the Y-motor calibration ---

CTestYMotorCali::CTestYMotorCali(const PatternContext& context) : CTestPrintBase(context) {
    m_nPassCount = 3;
    // The width below depends on the bar length, so the sizes have to be planned here first.
    // Inside a constructor the call reaches this class's own PlanPasses.
    PlanPasses();
    // From seven channels on the crosses reach past 200 bytes: the row is widened to hold them.
    const std::int64_t channels = std::max(Heads(*this).ColorNo, 1);
    // The last cross begins channels - 1 pitches in, and its bar includes its end column, hence
    // the + 1. At scale 1 seven channels need 6 x 250 + 201 = 1701 columns, or 213 bytes, while
    // six need 182 and keep the 200.
    const std::int64_t columns = (channels - 1) * CrossPitch() + m_nBarLength + 1;
    Task().BytesPerLine = ToInt(std::max<std::int64_t>(Scaled(200, XScale()), (columns + 7) / 8));
}

void CTestYMotorCali::PlanPasses() {
    m_nBarLength = Scaled(200, XScale());
    m_nStemWidth = Scaled(5, XScale());
}

std::int64_t CTestYMotorCali::CrossPitch() const {
    return std::int64_t{m_nBarLength} + 50;
}

void CTestYMotorCali::DrawChannel(int pass, int channel) {
    CDataTransfer* t = Transfer(channel);
    // Passes 0 and 2 draw the identical cross; pass 1 stays blank and exists for the feed that
    // follows it.
    if ((pass != 0 && pass != 2) || !t)
        return;
    const int nozzles = Heads(*this).HeadHoleNo;
    const std::int64_t x = channel * CrossPitch();
    // The bar is three rows thick and starts at the middle nozzle.
    for (int r = nozzles / 2; r <= nozzles / 2 + 2; ++r)
        t->DrawRowLine(r, ToInt(x), ToInt(x + m_nBarLength));
    // The stem runs from row 0 to row HeadHoleNo, held to the rows a pass has.
    const int last = std::min(nozzles, t->GetLastRowIndex());
    for (std::int64_t i = 0; i < m_nStemWidth; ++i)
        t->SetRowDots(ToInt(x + m_nBarLength / 2 + i), 0, last);
}

std::int32_t CTestYMotorCali::GetPassFeed(int pass) {
    // The move comes after the blank pass, so it lies between the two prints of the cross, and the
    // distance between them shows it.
    return pass == 1 ? kYMotorMoveFeed : 0;
}

// --- the skew check ---

CPolarisLeanCheck::CPolarisLeanCheck(const PatternContext& context)
    : VqLeanCheck(context, LeanCheckLayout{300, 200, 8, 6, 0, 10, LeanLabelNozzle::Middle, 4, true}) {
    const int groups = Heads(*this).GroupNo;
    if (const std::int32_t bytes = GroupWidth(*this, groups >= 1 && groups <= 3 ? 400 : 500); bytes >= 0)
        Task().BytesPerLine = bytes;
}

// --- the bidirectional effect ---

CPolarisTestBidiEffect::CPolarisTestBidiEffect(const PatternContext& context) : CTestPrintBase(context) {
    const double s = XScale();
    m_nPassCount = 7;
    const int groups = Heads(*this).GroupNo;
    if (const std::int32_t bytes = GroupWidth(*this, groups == 1 ? 200 : (groups == 2 ? 350 : 500));
        bytes >= 0)
        Task().BytesPerLine = bytes;
    m_Bidi.SlotPitch = Scaled(200, s);
    m_Bidi.SlotStartX = Scaled(200, s);
    m_Bidi.XScale = s;
    // The mark width is nonzero only while this setting is 0.
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(10, s) : 0;
}

void CPolarisTestBidiEffect::PlanPasses() {
    // The shared bands by the band rule; the reference bars always cover the whole head.
    if (SetBidiBands(bidibands::kPlain))
        m_Bidi.BarBand = {0, Heads(*this).HeadHoleNo - 1};
}

std::int64_t CPolarisTestBidiEffect::Slot(std::int64_t k) const {
    return m_Bidi.SlotStartX + k * m_Bidi.SlotPitch;
}

int CPolarisTestBidiEffect::MarkedGroups() const {
    const int groups = GroupCount();
    return groups >= 4 ? 4 : std::min(groups, 2);
}

void CPolarisTestBidiEffect::ReferenceBars(int c) {
    if (c != m_ColorOrder[K])
        return;
    // One bar for every slot the marks could use: six colours on four head groups give 24.
    const std::int64_t bars = std::int64_t{GroupCount()} * Heads(*this).ColorNo;
    for (std::int64_t i = 0; i < bars; ++i)
        BidiBar(c, Slot(i));
}

void CPolarisTestBidiEffect::Marks(int c, bool alt) {
    // The alternate passes move one band on, from A and B to B and C, so band B is printed by both
    // kinds of pass at the same slot.
    const NozzleBand first = alt ? m_Bidi.MarkBandB : m_Bidi.MarkBandA;
    const NozzleBand second = alt ? m_Bidi.MarkBandC : m_Bidi.MarkBandB;
    // Slots are reserved for all head groups, not just the marked ones. With three groups channel
    // 1 starts at slot 3 although only two are marked, which keeps the marks on their reference
    // bars.
    const std::int64_t s0 = std::int64_t{c} * GroupCount();
    for (int g = 0; g < MarkedGroups(); ++g)
        DrawBidiMarkAt(c, g, Slot(s0 + g), first, second);
}

void CPolarisTestBidiEffect::Labels(int c) {
    const std::int64_t s0 = std::int64_t{c} * GroupCount();
    const std::int64_t shift = Scaled(20, XScale()) + 4 * std::int64_t{LabelWidth()};
    const int nozzle = Heads(*this).HeadHoleNo - LabelHeight() - 5;
    for (int g = 0; g < MarkedGroups(); ++g)
        Label(c, c, g, g, Slot(s0 + g) - shift, nozzle);
}

void CPolarisTestBidiEffect::DrawChannel(int pass, int c) {
    // Pass 1 falls to the default and prints nothing.
    switch (pass) {
    case 0:
        ReferenceBars(c);
        break;
    case 2:
    case 4:
        Marks(c, false);
        break;
    case 3:
    case 5:
        Marks(c, true);
        break;
    case 6:
        Labels(c);
        break;
    default:
        break;
    }
}

std::int32_t CPolarisTestBidiEffect::GetPassFeed(int pass) {
    // Passes 0 to 5 must overlay on one strip for the marks to meet the bars, so the media moves
    // only once they are done; the labels then print on fresh rows.
    return pass == 5 ? ToInt(ChannelRows(*this)) : 0;
}

} // namespace testprint
