/*
 * Lays out and prints the marks of two bidirectional tests, one slot per head along the carriage
 * axis. Each constructor sets the slot pitch, start, pass count and line length in shared layout
 * fields, PlanPasses chooses the nozzle bands, and DrawChannel then picks the marks for a pass and
 * channel. The first test looks its steps up in a plan table by head group count and head level,
 * while the second has a fixed sequence of 15 passes. GetPassFeed supplies the feeds that bring
 * the head rows over each other's marks.
 */
#include "testprint/twobitbidi.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/bidiplan.h"
#include "testprint/patternmath.h"
#include "testprint/twobithoricheck.h"

#include <algorithm>

namespace testprint {

namespace {

// One level of one or two groups: the pairs' marks twice each.
constexpr BidiStep kOneLevel[] = {{0, BidiOp::Bars, 0},
                                  {2, BidiOp::PairA, 0},
                                  {3, BidiOp::PairB, 0},
                                  {4, BidiOp::PairA, 0},
                                  {5, BidiOp::PairB, 0}};
// Two groups and one group at level 0 share the same steps. Pass 1 has no step, so nothing is
// drawn on it.
constexpr BidiPlan kTwoBitPlans[] = {{2, 0, 6, kOneLevel}, {1, 0, 6, kOneLevel}};

// The plan's passes without its label pass.
int PassesWithoutLabels(const BidiPlan& plan) {
    // Takes the highest pass that draws something other than labels. The steps above end at pass
    // 5, which gives 6 passes; a plan with no such step gives 0.
    int last = -1;
    for (const BidiStep& s : plan.steps)
        if (s.op != BidiOp::Labels)
            last = std::max<int>(last, s.pass);
    return last + 1;
}

} // namespace

// --- the marks ---

void CTwoBitBidiMarks::PlanPasses() {
    // Heads between the listed sizes take the bands of the next smaller one.
    SetBidiBands(bidibands::kPlain);
}

// Sizes the print line, so it has to cover the slots in use. With 2 groups and 8 colours outside
// the colour-white-colour mode it gives 16.
std::int64_t CTwoBitBidiMarks::SlotCount() const {
    const auto& h = Heads(*this);
    if (h.PrintHeadRowCWCMode == 1)
        return std::int64_t{GroupCount()} * m_nColorChannels + 2 * std::int64_t{h.WhiteColorNo};
    return std::int64_t{GroupCount()} * h.ColorNo;
}

// True for a channel past the colour channels when the white heads are set off vertically. The
// single marks, and the double marks outside the colour-white-colour mode, leave such channels
// out.
bool CTwoBitBidiMarks::OffsetWhite(int channel) const {
    const auto& h = Heads(*this);
    return h.WhiteColorNo != 0 && h.WhiteHeadVerPos != 0 && channel >= m_nColorChannels;
}

// The group check lets callers ask for a pair when the head has an odd number of groups: with one
// group, pair 0 asks for groups 0 and 1, and 1 is dropped. With 2 groups, channel 3 and group 1
// land in slot 3 x 2 + 1 = 7, seven pitches right of SlotStartX.
void CTwoBitBidiMarks::GroupMark(int c, int group, NozzleBand first, NozzleBand second) {
    if (group >= GroupCount())
        return;
    // Widened to 64 bits before the multiplication by the pitch.
    const std::int64_t slot = std::int64_t{c} * GroupCount() + group;
    DrawBidiMarkAt(c, group, m_Bidi.SlotStartX + slot * m_Bidi.SlotPitch, first, second,
                   std::max(BitsPerPixel(), 1));
}

void CTwoBitBidiMarks::DrawBidiSingleMark(int c, int t) {
    if (!OffsetWhite(c))
        GroupMark(c, t, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

void CTwoBitBidiMarks::DrawBidiSingleMarkAlt(int c, int t) {
    if (!OffsetWhite(c))
        GroupMark(c, t, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

void CTwoBitBidiMarks::DrawBidiDoubleMark(int c, int k) {
    if (Heads(*this).PrintHeadRowCWCMode == 1) {
        DrawBidiMarksCwcAlt(c, k);
        return;
    }
    if (OffsetWhite(c))
        return;
    GroupMark(c, 2 * k, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
    GroupMark(c, 2 * k + 1, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

void CTwoBitBidiMarks::DrawBidiDoubleMarkAlt(int c, int k) {
    if (Heads(*this).PrintHeadRowCWCMode == 1) {
        DrawBidiMarksCwc(c, k);
        return;
    }
    if (OffsetWhite(c))
        return;
    GroupMark(c, 2 * k, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
    GroupMark(c, 2 * k + 1, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

// Channel `c` prints the labels of all heads, not just its own. The slot index has the same form
// as in GroupMark, so each label lines up with the mark of head (i, j).
void CTwoBitBidiMarks::DrawSlotLabels(int c, int group, std::int64_t shift, int nozzle) {
    const std::int64_t groups = GroupCount();
    const std::int64_t left = m_Bidi.SlotStartX - shift - 4 * std::int64_t{LabelWidth()};
    for (int i = 0; i < Heads(*this).ColorNo; ++i)
        for (int j = 0; j < groups; ++j)
            Label(c, i, j, group, left + (groups * i + j) * m_Bidi.SlotPitch, nozzle);
}

// --- the two-bit test ---

CTwoBitTestBidiEffect::CTwoBitTestBidiEffect(const PatternContext& context) : CTwoBitBidiMarks(context) {
    const double s = XScale();
    const std::int32_t bpp = std::max(BitsPerPixel(), 1);
    Task().ColorOffsetFlag = 0;
    // Without a matching plan the pass count falls back to 10. DrawChannel repeats this lookup
    // with the same arguments, so both must search the same tables.
    const BidiPlan* plan = FindBidiPlan({kTwoBitPlans, kKonicaBidiPlans}, GroupCount(), m_nMaxHeadLevel);
    m_nPassCount = plan ? PassesWithoutLabels(*plan) : 10;
    // The pitch counts bits, hence the factor of bits per dot and the division by 8 for the line
    // length. A pitch of 400 with 16 slots needs 400 x 16 / 8 + 40 = 840 bytes; the last slot
    // starts at byte 800.
    m_Bidi.SlotPitch = ToInt(std::int64_t{bpp} * Scaled(200, s));
    m_Bidi.SlotStartX = m_Bidi.SlotPitch;
    m_Bidi.XScale = s;
    m_Bidi.MarkWidth =
        Param().MachineSettings.NewTestPicNotUse == 0 ? ToInt(std::int64_t{bpp} * Scaled(10, s)) : 0;
    Task().BytesPerLine = ToInt(m_Bidi.SlotPitch * SlotCount() / 8 + 40);
}

void CTwoBitTestBidiEffect::DrawBidiReferenceBars(int c) {
    if (c != m_ColorOrder[0])
        return;
    DrawBidiAllRowBars(c, std::max(BitsPerPixel(), 1));
    DrawSlotLabels(c, 0, Scaled(6, XScale()), 0);
}

void CTwoBitTestBidiEffect::DrawChannel(int pass, int c) {
    const auto& h = Heads(*this);
    // In this one head layout the offset white channels sit out every pass. With 2 whites among 8
    // colours, channels 6 and 7 return here.
    if (h.ColorNo == 8 && GroupCount() == 4 && m_nMaxHeadLevel == 1 && h.WhiteHeadVerPos != 0 &&
        c >= 8 - h.WhiteColorNo)
        return;
    DrawBidiPass(FindBidiPlan({kTwoBitPlans, kKonicaBidiPlans}, GroupCount(), m_nMaxHeadLevel), pass,
                 {.bars = [&] { DrawBidiReferenceBars(c); },
                  .markA = [&](int t) { DrawBidiSingleMark(c, t); },
                  .markB = [&](int t) { DrawBidiSingleMarkAlt(c, t); },
                  .pairA = [&](int t) { DrawBidiDoubleMark(c, t); },
                  .pairB = [&](int t) { DrawBidiDoubleMarkAlt(c, t); },
                  .labels = nullptr}); // the reference bars carry the labels
}

std::int32_t CTwoBitTestBidiEffect::GetPassFeed(int pass) {
    const std::int64_t rows = ChannelRows(*this);
    // Level 0 feeds one channel's rows at pass 5, the last pass of the one-level plans above;
    // higher levels take their feeds from the shared rule.
    if (m_nMaxHeadLevel == 0)
        return pass == 5 ? ToInt(rows) : 0;
    return BidiLevelFeed(rows, m_nMaxHeadLevel, pass);
}

// --- the white-colour-varnish test ---

CWCVTestBidiEffect::CWCVTestBidiEffect(const PatternContext& context) : CTwoBitBidiMarks(context) {
    const double s = XScale();
    const std::int32_t bpp = std::max(BitsPerPixel(), 1);
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 15;
    m_Bidi.SlotPitch = ToInt(std::int64_t{bpp} * Scaled(200, s));
    m_Bidi.SlotStartX = m_Bidi.SlotPitch;
    m_Bidi.XScale = s;
    // The side blocks keep their one-bit width: with two bits a dot they carry half the bars.
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(10, s) : 0;
    Task().BytesPerLine = ToInt(((SlotCount() - 1) * m_Bidi.SlotPitch + m_Bidi.SlotStartX) / 8 + 50);
}

void CWCVTestBidiEffect::DrawBidiLabelsWcv(int c) {
    if (Heads(*this).PrintHeadRowCWCMode == 1) {
        DrawBidiLabelsCwc(c);
        return;
    }
    if (c != m_ColorOrder[0])
        return;
    const int g = GroupCount(), l = m_nMaxHeadLevel;
    // The carrier group and the nozzle together place the labels. Counting up from the last nozzle
    // leaves room for the label height and 5 more: 400 nozzles and a height of 16 start the label
    // at nozzle 379.
    int carrier = 0; // the head group under the last level's marks
    if (g == 3 && l == 2)
        carrier = 1;
    else if (g == 6 && l == 2)
        carrier = 2;
    DrawSlotLabels(c, carrier, Scaled(20, XScale()), Heads(*this).HeadHoleNo - LabelHeight() - 5);
}

void CWCVTestBidiEffect::DrawChannel(int pass, int c) {
    if (pass == 4)
        DrawBidiAllRowBars(c);
    if (pass == 14)
        DrawBidiLabelsWcv(c);
    // The white row marks on passes 0-3, the colour rows on 6-9, the varnish row on 10-13.
    WcvRow row = WcvRow::White;
    // Passes 4 and 5 match neither range and leave through the last branch, so the row marks skip
    // them; pass 4 has already drawn its bars. Pass 14 leaves the same way after its labels.
    if (pass >= 6 && pass <= 9)
        row = WcvRow::Colour;
    else if (pass >= 10 && pass <= 13)
        row = WcvRow::Varnish;
    else if (pass > 3)
        return;
    // Each channel prints marks just on the passes of its own row; a colour channel passes this
    // test on 6 to 9.
    if (WcvRowOf(Param(), c) != row)
        return;
    // Even and odd passes alternate the two mark variants, so pass 8 prints the first and pass 9
    // the second. Pair 0 is the one pair asked for, which outside the colour-white-colour mode
    // means groups 0 and 1.
    if (pass % 2 == 0)
        DrawBidiDoubleMark(c, 0);
    else
        DrawBidiDoubleMarkAlt(c, 0);
}

// The feed falls on the last white pass and the last colour pass, moving on by one channel's rows
// before the next row prints its marks.
std::int32_t CWCVTestBidiEffect::GetPassFeed(int pass) {
    return pass == 3 || pass == 9 ? ToInt(ChannelRows(*this)) : 0;
}

} // namespace testprint
