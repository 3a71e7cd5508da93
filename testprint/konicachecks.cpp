/*
 * Builds three head-check patterns on CTestPrintBase, together with the pass tables of the
 * bidirectional one. The constructors fix the pass count and, for the layouts they know, the row
 * width; PlanPasses, where it is overridden, fills geometry that drawing and feeding read later,
 * so it has to run before them. DrawChannel then decides what one channel prints in one pass, and
 * GetPassFeed how far the media moves with that pass. The bidirectional test looks its plan up by
 * head groups and levels and runs it through callbacks: the table holds the order, the class the
 * positions.
 */
#include "testprint/konicachecks.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/bidiplan.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <span>

namespace testprint {

namespace {

// --- the bidirectional plans ---

constexpr BidiStep S(int pass, BidiOp op, int t = 0) {
    // Both numbers are narrowed to eight bits, so a pass or t has to stay below 128. In a pair
    // plan t counts pairs: S(8, kPA, 1) marks groups 2 and 3.
    return {static_cast<std::int8_t>(pass), op, static_cast<std::int8_t>(t)};
}
constexpr BidiOp kA = BidiOp::MarkA, kB = BidiOp::MarkB, kPA = BidiOp::PairA, kPB = BidiOp::PairB;
constexpr BidiOp kBars = BidiOp::Bars, kLab = BidiOp::Labels;

// Each kind of mark twice, pairs of groups (four or six groups) or single groups (two or three).
constexpr BidiStep kPairsTwoLevels[] = {S(0, kBars),  S(2, kPA, 0), S(3, kPB, 0), S(4, kPA, 0), S(5, kPB, 0),
                                        S(6, kPA, 1), S(7, kPB, 1), S(8, kPA, 1), S(9, kPB, 1), S(10, kLab)};
// A marks stand on even passes and B marks on odd ones. Group 0 ends with pass 5, just where
// BidiLevelFeed moves the media for one level above the lowest.
constexpr BidiStep kSinglesTwoLevels[] = {S(0, kBars), S(2, kA, 0), S(3, kB, 0), S(4, kA, 0), S(5, kB, 0),
                                          S(6, kA, 1), S(7, kB, 1), S(8, kA, 1), S(9, kB, 1), S(10, kLab)};
constexpr BidiStep kPairsThreeLevels[] = {
    S(0, kBars),  S(2, kPA, 0), S(3, kPB, 0),  S(4, kPA, 0),  S(5, kPB, 0),  S(6, kPA, 1),  S(7, kPB, 1),
    S(8, kPA, 1), S(9, kPB, 1), S(10, kPA, 2), S(11, kPB, 2), S(12, kPA, 2), S(13, kPB, 2), S(14, kLab)};
// t changes after passes 5 and 9, the two passes BidiLevelFeed feeds for level 2. A step moved
// across either would print its mark one feed away from its partners.
constexpr BidiStep kSinglesThreeLevels[] = {
    S(0, kBars), S(2, kA, 0), S(3, kB, 0),  S(4, kA, 0),  S(5, kB, 0),  S(6, kA, 1),  S(7, kB, 1),
    S(8, kA, 1), S(9, kB, 1), S(10, kA, 2), S(11, kB, 2), S(12, kA, 2), S(13, kB, 2), S(14, kLab)};
// Eight groups on four levels: each pair once.
constexpr BidiStep kPairsFourLevels[] = {S(0, kBars),  S(2, kPA, 0), S(3, kPB, 0), S(4, kPA, 1), S(5, kPB, 1),
                                         S(6, kPA, 2), S(7, kPB, 2), S(8, kPA, 3), S(9, kPB, 3), S(10, kLab)};

// Keyed by group count and maximum level. The third number is one more than the last pass of the
// steps (10 gives 11, 14 gives 15); the CKonicaTestBidiEffect constructor works out the same
// counts by itself, so change both together.
constexpr BidiPlan kBidiPlans[] = {
    {4, 1, 11, kPairsTwoLevels},     {2, 1, 11, kSinglesTwoLevels}, {6, 2, 15, kPairsThreeLevels},
    {3, 2, 15, kSinglesThreeLevels}, {8, 3, 11, kPairsFourLevels},
};

} // namespace

const std::span<const BidiPlan> kKonicaBidiPlans{kBidiPlans};

// Tables are searched in the order given and the first match wins. The result points into the
// table's own storage, not into the list, so it lives as long as that table; null means no plan
// has this layout.
const BidiPlan* FindBidiPlan(std::initializer_list<std::span<const BidiPlan>> tables, int groups,
                             int levels) {
    for (std::span<const BidiPlan> table : tables)
        for (const BidiPlan& plan : table)
            if (plan.groups == groups && plan.levels == levels)
                return &plan;
    return nullptr;
}

// A null plan draws nothing, so the result of FindBidiPlan can be passed straight in.
void DrawBidiPass(const BidiPlan* plan, int pass, const BidiDrawing& draw) {
    if (!plan)
        return;
    // The scan doesn't stop at a match, so one pass may hold several steps. A pass without a step,
    // such as pass 1, prints nothing.
    for (const BidiStep& s : plan->steps) {
        if (s.pass != pass)
            continue;
        switch (s.op) {
        case BidiOp::Bars:
            draw.bars();
            break;
        case BidiOp::MarkA:
            draw.markA(s.t);
            break;
        case BidiOp::MarkB:
            draw.markB(s.t);
            break;
        case BidiOp::PairA:
            draw.pairA(s.t);
            break;
        case BidiOp::PairB:
            draw.pairB(s.t);
            break;
        case BidiOp::Labels:
            // Labels are the one optional callback; the others are called without a test and must
            // be set if the plan uses them.
            if (draw.labels)
                draw.labels();
            break;
        }
    }
}

// Each feed is one level's share of the rows, given once per change of level: with 1440 rows and
// level 2, passes 5 and 9 move 480 each. The passes must agree with the plans' changes of t.
std::int32_t BidiLevelFeed(std::int64_t rows, int levels, int pass) {
    switch (levels) {
    case 1:
        return pass == 5 ? ToInt(rows / 2) : 0;
    case 2:
        return pass == 5 || pass == 9 ? ToInt(rows / 3) : 0;
    case 3:
        return pass == 3 || pass == 5 || pass == 7 ? ToInt(rows / 4) : 0;
    default:
        return 0;
    }
}

// --- the nozzle check ---

CKonicaJetHoleTest::CKonicaJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    Task().ColorOffsetFlag = 0;
    // One pass per head group if the staircase layout is known, else two.
    m_nPassCount = StairsLevelLayout(GroupCount(), m_nMaxHeadLevel) ? GroupCount() : 2;
    // The stairs must be scaled first, since the row width below is computed from them.
    m_Stairs = ScaledStairs(kStairsPlain, XScale());
    // A channel count without a figure row keeps the factory's width.
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, JetHoleFigureCount(Param()), 2); bytes >= 0)
        Task().BytesPerLine = bytes;
}

void CKonicaJetHoleTest::DrawChannel(int pass, int channel) {
    using Row = void (CTestPrintBase::*)(int);
    static constexpr Row kRows[] = {
        &CTestPrintBase::DrawJetHoleStairsRemRow0, &CTestPrintBase::DrawJetHoleStairsRemRow1,
        &CTestPrintBase::DrawJetHoleStairsRemRow2, &CTestPrintBase::DrawJetHoleStairsRemRow3,
        &CTestPrintBase::DrawJetHoleStairsRemRow4, &CTestPrintBase::DrawJetHoleStairsRemRow5,
        &CTestPrintBase::DrawJetHoleStairsRemRow6, &CTestPrintBase::DrawJetHoleStairsRemRow7,
    };
    // Bounded by the table as well as by the group count, because the pass indexes kRows directly.
    if (pass < 0 || pass >= 8 || pass >= GroupCount())
        return;
    (this->*kRows[pass])(channel);
}

// Takes the same group count and level as the layout test in the constructor, so pass count and
// feeds follow one layout.
std::int32_t CKonicaJetHoleTest::GetPassFeed(int pass) {
    return StairsLevelFeed(GroupCount(), m_nMaxHeadLevel, Heads(*this).HeadHoleNo, pass);
}

// --- the skew check ---

CKonicaLeanCheck::CKonicaLeanCheck(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 2;
    std::int32_t base = 0;
    switch (h.ColorNo) {
    case 4:
        // Levels other than 1 and 2 leave base at 0, which keeps the width already in the task.
        base = m_nMaxHeadLevel == 1 ? 650 : (m_nMaxHeadLevel == 2 ? 800 : 0);
        break;
    case 5:
        base = 800;
        break;
    case 6:
        // Written here rather than through base, because the extra 100 for six or more groups is
        // scaled on its own; base stays 0 and the assignment below is skipped.
        Task().BytesPerLine = ToInt(std::int64_t{Scaled(900, s)} + (h.GroupNo >= 6 ? Scaled(100, s) : 0));
        break;
    case 7:
        base = 900;
        break;
    case 8:
        base = IsTwoWhiteRowLayout(Param(), false) || h.PrintHead2RowCW1RowVXMode == 1 ? 1280 : 900;
        break;
    case 10:
        base = 1100;
        break;
    default:
        break;
    }
    if (base > 0)
        Task().BytesPerLine = Scaled(base, s);
    m_Lean.LeanBlockWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(6, s) : 0;
}

void CKonicaLeanCheck::PlanPasses() {
    const double s = XScale();
    m_Lean.LeanStartX = Scaled(200, s);
    m_Lean.LeanGroupGap = Scaled(200, s);
    m_Lean.LeanUnit = Scaled(8, s);
    // A quarter of the head's nozzles, which GetPassFeed takes off the feed.
    m_nFeedMargin = Heads(*this).HeadHoleNo / 4;
}

std::int64_t CKonicaLeanCheck::Step() const {
    return std::int64_t{m_Lean.LeanGroupGap} + m_Lean.LeanUnit;
}

// Every channel takes g columns in turn. With four groups, a step of 208 and a start of 200,
// channel 1 begins at 4 * 1 * 208 + 200 = 1032. When it returns false, x is left untouched and the
// callers draw nothing.
bool CKonicaLeanCheck::FirstColumn(int a, std::int64_t& x) const {
    const int g = GroupCount(), l = m_nMaxHeadLevel;
    if (!((g == 4 && l == 1) || (g == 2 && l == 1) || (g == 6 && l == 2) || (g == 3 && l == 2)))
        return false;
    // The white rows of the colour-white-colour heads start again at the left.
    std::int64_t channel = a;
    // With four colour channels, channel 4 goes back to column 0 and shares the columns of channel
    // 0.
    if (g == 6 && Heads(*this).PrintHeadRowCWCMode == 1 && a >= m_nColorChannels)
        channel = a - m_nColorChannels;
    x = g * channel * Step() + m_Lean.LeanStartX;
    return true;
}

void CKonicaLeanCheck::DrawLeanLines(int a) {
    std::int64_t x0 = 0;
    if (!FirstColumn(a, x0))
        return;
    for (int g = 0; g < GroupCount(); ++g)
        DrawLeanUnit(a, g, x0 + g * Step());
}

void CKonicaLeanCheck::DrawLeanLabels(int a) {
    std::int64_t x0 = 0;
    if (!FirstColumn(a, x0))
        return;
    const bool cwcWhite = Heads(*this).PrintHeadRowCWCMode == 1 && a >= m_nColorChannels;
    // Centres the label on the unit, counting 8 dots for each step of label width. The result is
    // negative when the label is wider: a unit of 8 and a width of 2 give -4.
    const std::int64_t centre = (m_Lean.LeanUnit - 8 * std::int64_t{LabelWidth()}) / 2;
    for (int g = 0; g < GroupCount(); ++g) {
        // A white row's groups are named from its first white head on: the two colour heads before it
        // have no name there.
        const int named = cwcWhite ? g - 2 : g;
        if (named >= 0)
            Label(a, a, named, g, x0 + g * Step() + centre, 0);
    }
}

void CKonicaLeanCheck::DrawChannel(int pass, int channel) {
    if (pass == 0 || pass == 1)
        DrawLeanLines(channel);
    if (pass == 1)
        DrawLeanLabels(channel);
}

std::int32_t CKonicaLeanCheck::GetPassFeed(int pass) {
    const std::int64_t t = ChannelRows(*this);
    // The margin shortens the feed so that the second set of units starts closer to the first:
    // 2048 rows on level 1 with a margin of 256 give 1024 - 256 = 768. Other levels feed the full
    // rows after any pass.
    if (m_nMaxHeadLevel == 1 || m_nMaxHeadLevel == 2)
        return pass == 0 ? ToInt(t / (m_nMaxHeadLevel + 1) - m_nFeedMargin) : 0;
    return ToInt(t);
}

// --- the bidirectional-effect test ---

CKonicaTestBidiEffect::CKonicaTestBidiEffect(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    const int g = GroupCount(), l = m_nMaxHeadLevel;
    m_nPassCount = (g == 3 || g == 6) && l == 2 ? 15 : 11;
    m_Bidi.SlotPitch = Scaled(240, s);
    m_Bidi.SlotStartX = Scaled(200, s);
    m_Bidi.XScale = s;
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(10, s) : 0;
    // One slot per channel and group, except that in the colour-white-colour mode a white channel
    // counts only two.
    const std::int64_t slots = CwcMode()
                                   ? std::int64_t{g} * m_nColorChannels + 2 * std::int64_t{h.WhiteColorNo}
                                   : std::int64_t{g} * h.ColorNo;
    // Position of the last slot in bytes, plus 40 bytes for what is drawn beyond it. Sixteen slots
    // with pitch 240 and start 200 give 3800 / 8 + 40 = 515.
    Task().BytesPerLine = ToInt(((slots - 1) * m_Bidi.SlotPitch + m_Bidi.SlotStartX) / 8 + 40);
}

bool CKonicaTestBidiEffect::CwcMode() const {
    return Heads(*this).PrintHeadRowCWCMode == 1;
}

void CKonicaTestBidiEffect::PlanPasses() {
    // The bar band is set after SetBidiBands, and only if that succeeds, so that the bars use
    // every nozzle of the head.
    if (SetBidiBands(bidibands::kPlain))
        m_Bidi.BarBand = {0, Heads(*this).HeadHoleNo - 1};
}

void CKonicaTestBidiEffect::GroupMark(int a, int group, NozzleBand first, NozzleBand second) {
    // Lets the pair methods ask for group 2t + 1 even where the layout has no such group.
    if (group >= GroupCount())
        return;
    const std::int64_t slot = std::int64_t{a} * GroupCount() + group;
    DrawBidiMarkAt(a, group, m_Bidi.SlotStartX + slot * m_Bidi.SlotPitch, first, second);
}

void CKonicaTestBidiEffect::DrawGroupMarkA(int a, int t) {
    GroupMark(a, t, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

void CKonicaTestBidiEffect::DrawGroupMarkB(int a, int t) {
    GroupMark(a, t, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

// The colour-white-colour mode hands the whole pair to the base class, with the Alt variant for A
// and the plain one for B; otherwise both groups print the same two bands.
void CKonicaTestBidiEffect::DrawGroupPairMarkA(int a, int t) {
    if (CwcMode()) {
        DrawBidiMarksCwcAlt(a, t);
        return;
    }
    GroupMark(a, 2 * t, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
    GroupMark(a, 2 * t + 1, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

void CKonicaTestBidiEffect::DrawGroupPairMarkB(int a, int t) {
    if (CwcMode()) {
        DrawBidiMarksCwc(a, t);
        return;
    }
    GroupMark(a, 2 * t, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
    GroupMark(a, 2 * t + 1, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

void CKonicaTestBidiEffect::DrawGroupLabels(int a) {
    if (CwcMode()) {
        DrawBidiLabelsCwc(a);
        return;
    }
    const int g = GroupCount(), l = m_nMaxHeadLevel;
    // The labels go on the head group that prints under the marks' last level.
    int carrier = 0;
    if (g == 3 && l == 2)
        carrier = 1;
    else if (g == 6 && l == 2)
        carrier = 2;
    // Puts the label's middle 20 scaled dots left of the slot start: 4 dots per step of label
    // width are half the label.
    const std::int64_t shift =
        std::int64_t{m_Bidi.SlotStartX} - Scaled(20, XScale()) - 4 * std::int64_t{LabelWidth()};
    // Ends the label five nozzles above the head's last one.
    const int nozzle = Heads(*this).HeadHoleNo - LabelHeight() - 5;
    for (int i = 0; i < g; ++i)
        Label(a, a, i, carrier, (std::int64_t{a} * g + i) * m_Bidi.SlotPitch + shift, nozzle);
}

void CKonicaTestBidiEffect::DrawChannel(int pass, int a) {
    const auto& h = Heads(*this);
    // In this layout the white channels print nothing in any pass, not even bars or labels.
    if ((h.ColorNo == 8 || h.ColorNo == 10) && GroupCount() == 4 && m_nMaxHeadLevel == 1 &&
        h.WhiteHeadVerPos > 0 && a >= m_nColorChannels)
        return;
    DrawBidiPass(FindBidiPlan({kKonicaBidiPlans}, GroupCount(), m_nMaxHeadLevel), pass,
                 {.bars = [&] { DrawBidiAllRowBars(a); },
                  .markA = [&](int t) { DrawGroupMarkA(a, t); },
                  .markB = [&](int t) { DrawGroupMarkB(a, t); },
                  .pairA = [&](int t) { DrawGroupPairMarkA(a, t); },
                  .pairB = [&](int t) { DrawGroupPairMarkB(a, t); },
                  .labels = [&] { DrawGroupLabels(a); }});
}

// Depends on the level alone, so the media is fed even where no plan matches the group count.
std::int32_t CKonicaTestBidiEffect::GetPassFeed(int pass) {
    return BidiLevelFeed(ChannelRows(*this), m_nMaxHeadLevel, pass);
}

} // namespace testprint
