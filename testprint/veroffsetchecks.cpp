/*
 * Draws the family's test patterns channel by channel. The step patterns and the skew check only
 * hand layouts to shared base classes, while the arrangement, nozzle and bidirectional checks
 * choose their own passes. For those three, the constructor sets the pass count and row width,
 * DrawChannel picks the figure by pass, and GetPassFeed gives the paper advance that separates the
 * figures. Where PlanPasses is overridden it must run before drawing, because it sets the block
 * sizes or nozzle bands that the drawing methods read. The split into level and offset channels
 * decides which channel draws what.
 */
#include "testprint/veroffsetchecks.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/konicavert.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <algorithm>

namespace testprint {

namespace {

// --- the step patterns ---

constexpr StepVernierPass kVerOffsetVernierPasses[] = {
    {kStepK, false, StepFeed::Step},
    {kStepK, true, StepFeed::Rest},
    {kStepC, false, StepFeed::Step},
    {kStepC, true, StepFeed::Rest},
};
// Other head sizes take the row of the largest size below them.
constexpr StepLineRow kVerOffsetVernierLines[] = {
    {128, 0, 12, 8},
    {256, 1, 15, 6},
    {256, 0, 20, 10},
};
constexpr StepVernierLayout kVerOffsetVernier{
    kVerOffsetVernierPasses, kVerOffsetVernierLines, 0, false, StepNumberPlace::RowGroups, true};

// Five and seven channels have no case of their own and take the widest block, 800 columns before
// scaling.
std::int32_t VerOffsetBlocksWidth(const CTestPrintBase& p) {
    const int colours = Heads(p).ColorNo;
    return Scaled(colours == 4 || colours == 8 ? 400 : (colours == 6 ? 600 : 800), p.XScale());
}
// The C channel's blocks stand three block widths and a gap right of K's.
constexpr StepBlocksLayout kVerOffsetBlocks{kStepK | kStepC, 500, 500, 2, &VerOffsetBlocksWidth};

std::int32_t VerOffsetCheckWidth(const CTestPrintBase& p) {
    return Scaled(600, p.XScale());
}
constexpr StepCheckLayout kVerOffsetCheck{kStepK | kStepC,     330, false, false, false, false,
                                          &VerOffsetCheckWidth};

// --- the bidirectional plans ---

enum class VerOffsetBidiOp : std::uint8_t { GroupBars, Bars, MarksAB, MarksBC, Labels };
// Level means a channel listed in m_LevelChannels. Offset means every channel that is not, without
// a lookup in m_OffsetChannels.
enum class Who : std::uint8_t { Any, Level, Offset };
struct VerOffsetBidiStep {
    std::int8_t pass;
    VerOffsetBidiOp op;
    Who who;
};
// Five or seven channels: the offset white row's bars first, the rest two passes later.
constexpr VerOffsetBidiStep kFiveOrSeven[] = {
    {0, VerOffsetBidiOp::GroupBars, Who::Any},  {2, VerOffsetBidiOp::Bars, Who::Any},
    {4, VerOffsetBidiOp::MarksAB, Who::Level},  {5, VerOffsetBidiOp::MarksBC, Who::Level},
    {6, VerOffsetBidiOp::MarksAB, Who::Offset}, {7, VerOffsetBidiOp::MarksBC, Who::Offset},
    {8, VerOffsetBidiOp::Labels, Who::Any},
};
// Without the separate group bars the marks come two passes earlier than in kFiveOrSeven. The
// labels are split over passes 6 and 7 because a feed falls between them, so the offset channels'
// labels land one head length on. Pass 1 has no step and prints nothing.
constexpr VerOffsetBidiStep kOthers[] = {
    {0, VerOffsetBidiOp::Bars, Who::Any},       {2, VerOffsetBidiOp::MarksAB, Who::Level},
    {3, VerOffsetBidiOp::MarksBC, Who::Level},  {4, VerOffsetBidiOp::MarksAB, Who::Offset},
    {5, VerOffsetBidiOp::MarksBC, Who::Offset}, {6, VerOffsetBidiOp::Labels, Who::Level},
    {7, VerOffsetBidiOp::Labels, Who::Offset},
};

// The 512 row keeps the bars off the head's ends; sizes between take the row below them.
constexpr BidiBandRow kVerOffsetBidiBands[] = {bidibands::k128, bidibands::k256, bidibands::k512Inset};

constexpr ColourWidth kVerOffsetBidiWidths[] = {{6, 600}, {4, 450}, {5, 550}, {8, 650}};

} // namespace

CVerOffsetStepTest::CVerOffsetStepTest(const PatternContext& context)
    : StepVernierPattern(context, kVerOffsetVernier) {}

CVerOffsetStepSmartTest::CVerOffsetStepSmartTest(const PatternContext& context)
    : StepBlocksPattern(context, kVerOffsetBlocks) {}

CVerOffsetStepCheck::CVerOffsetStepCheck(const PatternContext& context)
    : StepCheckPattern(context, kVerOffsetCheck) {}

// --- the head arrangement ---

CVerOffsetVertTest::CVerOffsetVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const int colours = Heads(*this).ColorNo;
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 2;
    // Channel counts other than 4, 5 and 6 keep the width the task already has.
    if (colours == 4)
        Task().BytesPerLine = Scaled(600, XScale());
    else if (colours == 5 || colours == 6)
        Task().BytesPerLine = Scaled(720, XScale());
}

void CVerOffsetVertTest::PlanPasses() {
    const int nozzles = Heads(*this).HeadHoleNo;
    const double s = XScale();
    // Heads between the listed sizes take the lines of the size below them.
    if (nozzles < 128) {
        // Returning here leaves the block and bar sizes unset, so nothing below may be relied on
        // for a refused head.
        RefuseHeadSize("block lines");
        return;
    }
    SetVertBlocks(nozzles < 256);
    // Bar and gap together give the pitch of DrawOffsetBars: at scale 1 the bars start at columns
    // 0, 1000, 2000 and so on.
    m_VertStair.SolidWidth = Scaled(800, s);
    m_VertStair.ChannelGap = Scaled(200, s);
    m_VertStair.StairX = 0;
}

// Lays overlapping blocks in one row per head group, K on the even steps and the other level
// channels on the odd steps between them, so that each neighbour can be compared with K. Group 1
// repeats the row further right.
void CVerOffsetVertTest::DrawLevelBlocksFigure(int a) {
    const auto& h = Heads(*this);
    const VertBlockParams& v = m_VertBlock;
    // Neighbouring blocks start d apart and so share BlockOverlap columns: a width of 100 with an
    // overlap of 10 gives d = 90.
    const std::int64_t d = std::int64_t{v.BlockWidth} - v.BlockOverlap, colours = h.ColorNo;
    // A single group has no second row to compare, so this branch comes before the level filter
    // and every channel takes part, offset ones included.
    if (h.GroupNo == 1) {
        DrawInterleavedBlocks(a, 0, 0, h.ColorNo, 0);
        DrawVertBlockRule(a, 0, 0, v.BlockOverlap + (2 * colours - 1) * d);
        return;
    }
    if (std::find(m_LevelChannels.begin(), m_LevelChannels.end(), a) == m_LevelChannels.end())
        return;
    // g1 is the right edge of colours - 1 blocks. With four colours the third block starts at 2d
    // and ends at 2d + BlockWidth, which equals 3d + BlockOverlap. Group 1 starts SectionGap after
    // that edge.
    const std::int64_t g1 = v.BlockOverlap + (colours - 1) * d, second = v.SectionGap + g1;
    if (a == m_ColorOrder[K]) {
        // A block for every level channel, but labels only for half the channels.
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(m_LevelChannels.size()); ++i) {
            DrawVertBlockLines(a, 0, 2 * i * d);
            DrawVertBlockLines(a, 1, 2 * i * d + second);
        }
        for (std::int64_t i = 0; i < colours / 2; ++i) {
            DrawVertBlockLabel(a, 0, 2 * i * d, a, 0);
            DrawVertBlockLabel(a, 1, 2 * i * d + second, a, 1);
        }
    } else {
        // Channel 1 lands at d and channel 2 at 3d, between K's blocks at 0, 2d and 4d.
        const std::int64_t x0 = (2 * std::int64_t{a} - 1) * d;
        DrawVertBlock(a, 0, x0, a, 0);
        DrawVertBlock(a, 1, x0 + second, a, 1);
    }
    DrawVertBlockRule(a, 0, 0, g1);
    DrawVertBlockRule(a, 1, second, second + g1);
}

// An offset channel's position in m_OffsetChannels fixes its column. K draws at every position, an
// offset channel only at its own, and any other channel draws nothing.
void CVerOffsetVertTest::DrawOffsetBars(int a) {
    const std::int64_t rows = ChannelRows(*this);
    const std::int64_t pitch = std::int64_t{m_VertStair.ChannelGap} + m_VertStair.SolidWidth;
    const bool k = a == m_ColorOrder[K];
    for (std::size_t i = 0; i < m_OffsetChannels.size(); ++i) {
        const std::int64_t x = static_cast<std::int64_t>(i) * pitch;
        // K's bar lies inside the offset channel's, 50 columns in from either end.
        if (k)
            DrawLevelPart(*this, a, 0, rows - 1, x, m_VertStair.SolidWidth, true);
        if (m_OffsetChannels[i] == a)
            DrawLevelPart(*this, a, 0, rows - 1, x, m_VertStair.SolidWidth, false);
    }
}

void CVerOffsetVertTest::DrawChannel(int pass, int channel) {
    if (pass == 0)
        DrawLevelBlocksFigure(channel);
    else if (pass == 1)
        DrawOffsetBars(channel);
}

std::int32_t CVerOffsetVertTest::GetPassFeed(int pass) {
    // Two channel lengths and ten rows bring the bars of pass 1 clear of the blocks of pass 0.
    return pass == 0 ? ToInt(2 * ChannelRows(*this) + 10) : 0;
}

// --- the nozzle check ---

CVerOffsetJetHoleTest::CVerOffsetJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    // Group counts other than 2, 4 and 6 run two passes, a single group included.
    m_nPassCount = IsOneOf(h.GroupNo, {2, 4, 6}) ? h.GroupNo : 2;
    m_Stairs = ScaledStairs(kStairsNarrow, XScale());
    // White channels do not widen the row: four groups with six channels, two of them white, give
    // 4 x 4 = 16 figures.
    const std::int64_t figures = std::int64_t{h.GroupNo} * (h.ColorNo - h.WhiteColorNo);
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, ToInt(figures), 10); bytes >= 0)
        Task().BytesPerLine = bytes;
}

void CVerOffsetJetHoleTest::DrawChannel(int pass, int channel) {
    using Row = void (CTestPrintBase::*)(int);
    static constexpr Row kRows[] = {
        &CTestPrintBase::DrawJetHoleStairsRow0, &CTestPrintBase::DrawJetHoleStairsRow1,
        &CTestPrintBase::DrawJetHoleStairsRow2, &CTestPrintBase::DrawJetHoleStairsRow3,
        &CTestPrintBase::DrawJetHoleStairsRow4, &CTestPrintBase::DrawJetHoleStairsRow5,
    };
    // The pass number selects the stairs row directly, so the table must cover the largest pass
    // count, six.
    if (pass >= 0 && pass < 6)
        (this->*kRows[pass])(channel);
}

std::int32_t CVerOffsetJetHoleTest::GetPassFeed(int pass) {
    const int groups = Heads(*this).GroupNo, levels = m_nMaxHeadLevel;
    // Two or four groups on one or two levels, six on three; the feeds of the shared level table.
    const bool known = (levels <= 1 && (groups == 2 || groups == 4)) || (levels == 2 && groups == 6);
    // m_nMaxHeadLevel counts from 0. Level 0 is raised to 1, so a one-level head is fed like a
    // two-level head with the same groups.
    return known ? StairsLevelFeed(groups, std::max(levels, 1), Heads(*this).HeadHoleNo, pass) : 0;
}

// --- the skew check ---

CVerOffsetLeanCheck::CVerOffsetLeanCheck(const PatternContext& context)
    : VqLeanCheck(context, LeanCheckLayout{300, 280, 8, 8, 0, 4, LeanLabelNozzle::Middle}) {}

// --- the bidirectional effect ---

CVerOffsetTestBidiEffect::CVerOffsetTestBidiEffect(const PatternContext& context) : CTestPrintBase(context) {
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // Must stay one above the last pass of the plan in use: 8 in kFiveOrSeven, 7 in kOthers.
    m_nPassCount = FiveOrSeven() ? 9 : 8;
    if (const ColourWidth* w = WidthForColours(kVerOffsetBidiWidths, Heads(*this).ColorNo))
        Task().BytesPerLine = Scaled(w->bytes, s);
    m_Bidi.SlotPitch = Scaled(300, s);
    m_Bidi.SlotStartX = Scaled(200, s);
    m_Bidi.XScale = s;
    // Any nonzero NewTestPicNotUse sets the mark width to 0.
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(10, s) : 0;
}

void CVerOffsetTestBidiEffect::PlanPasses() {
    SetBidiBands(kVerOffsetBidiBands);
}

bool CVerOffsetTestBidiEffect::FiveOrSeven() const {
    const int colours = Heads(*this).ColorNo;
    return colours == 5 || colours == 7;
}

bool CVerOffsetTestBidiEffect::IsLevel(int channel) const {
    return std::find(m_LevelChannels.begin(), m_LevelChannels.end(), channel) != m_LevelChannels.end();
}

// Left column of slot k; at scale 1, slot 3 starts at 200 + 3 x 300 = 1100.
std::int64_t CVerOffsetTestBidiEffect::Slot(std::int64_t k) const {
    return m_Bidi.SlotStartX + k * m_Bidi.SlotPitch;
}

// Only K draws the bars, one per group and counted channel. Five channels on two groups give 4 x 2
// = 8 bars in slots 0 to 7.
void CVerOffsetTestBidiEffect::ReferenceBars(int c) {
    if (c != m_ColorOrder[K])
        return;
    const auto& h = Heads(*this);
    std::int64_t channels = h.ColorNo;
    if (FiveOrSeven())
        channels = h.ColorNo - 1;
    else if (h.ColorNo == 8)
        channels = 8 - std::int64_t{h.WhiteColorNo};
    const std::int64_t bars = std::int64_t{h.GroupNo} * channels;
    // A single group's marks take every second slot: so do the bars.
    for (std::int64_t i = 0; i < bars; ++i)
        BidiBar(c, Slot(h.GroupNo == 1 ? 2 * i : i));
}

void CVerOffsetTestBidiEffect::Marks(int c, bool alt) {
    // With eight channels the white ones get no marks, matching the bar count above, which leaves
    // them out.
    if (Heads(*this).ColorNo == 8 && c >= m_nColorChannels)
        return;
    const NozzleBand first = alt ? m_Bidi.MarkBandB : m_Bidi.MarkBandA;
    const NozzleBand second = alt ? m_Bidi.MarkBandC : m_Bidi.MarkBandB;
    // Group 0 takes the even slot and group 1 the odd one, so channel 3 marks slots 6 and 7.
    // Groups beyond the second get no marks. Band B is used in both passes, second in the first
    // and first in the next, which ties the two passes together.
    DrawBidiMarkAt(c, 0, Slot(2 * std::int64_t{c}), first, second);
    if (GroupCount() >= 2)
        DrawBidiMarkAt(c, 1, Slot(2 * std::int64_t{c} + 1), first, second);
}

void CVerOffsetTestBidiEffect::DrawChannel(int pass, int c) {
    const std::span<const VerOffsetBidiStep> plan = FiveOrSeven()
                                                        ? std::span<const VerOffsetBidiStep>(kFiveOrSeven)
                                                        : std::span<const VerOffsetBidiStep>(kOthers);
    const bool level = IsLevel(c);
    // The loop goes through the whole plan, so several steps may share a pass, and a pass without
    // a step prints nothing.
    for (const VerOffsetBidiStep& step : plan) {
        if (step.pass != pass || (step.who == Who::Level && !level) || (step.who == Who::Offset && level))
            continue;
        switch (step.op) {
        case VerOffsetBidiOp::GroupBars:
            DrawBidiGroupBars(c);
            break;
        case VerOffsetBidiOp::Bars:
            ReferenceBars(c);
            break;
        case VerOffsetBidiOp::MarksAB:
        case VerOffsetBidiOp::MarksBC:
            Marks(c, step.op == VerOffsetBidiOp::MarksBC);
            break;
        case VerOffsetBidiOp::Labels:
            if (c < m_nColorChannels)
                DrawBidiLabels(c);
            break;
        }
    }
}

std::int32_t CVerOffsetTestBidiEffect::GetPassFeed(int pass) {
    // With five or seven channels the feeds set the group bars apart from the later bars and
    // marks, and those from the labels. Otherwise the first feed parts the level marks from the
    // offset marks.
    const bool fed = FiveOrSeven() ? pass == 1 || pass == 7 : pass == 3 || pass == 6;
    return fed ? ToInt(ChannelRows(*this)) : 0;
}

} // namespace testprint
