/*
 * Draws four patterns: platform level strokes, skew units, bidirectional bars and marks, and a
 * special pattern of long nozzle lines. Their constructors set the pass count and may change the
 * task's line width; those with a PlanPasses scale their distances there before DrawChannel uses
 * them. The skew and bidirectional patterns take a layout argument, so other head layouts can
 * reuse the same drawing code with other numbers. Feeds are mostly built on RowsPerPass, the rows
 * covered by all head groups together.
 */
#include "testprint/vqlevel.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

std::int32_t RowsPerPass(const CTestPrintBase& p) {
    return ToInt(std::int64_t{Heads(p).HeadHoleNo} * Heads(p).GroupNo);
}

} // namespace

// --- the platform level check ---

CVqLevelTest::CVqLevelTest(const PatternContext& context) : CTestPrintBase(context) {
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 1;
}

void CVqLevelTest::PlanPasses() {
    m_nPeriod = Scaled(400, XScale());
    // The shift separates the channels within one period. At scale 1, 400 / 20 leaves room for 20
    // channels before a stroke falls on the next period's channel 0.
    m_nChannelShift = Scaled(20, XScale());
}

std::int32_t CVqLevelTest::GetPassFeed(int) {
    return RowsPerPass(*this);
}

void CVqLevelTest::DrawChannel(int pass, int channel) {
    CDataTransfer* t = Transfer(channel);
    // The period test also protects the loop below, which would not advance with a step of 0.
    if (pass != 0 || !t || m_nPeriod < 1)
        return;
    const int band = Heads(*this).HeadHoleNo / 3;
    // Strokes past the rows' image part would not print.
    const std::int64_t width = std::min<std::int64_t>(std::int64_t{Task().BytesPerLine}, t->ImageBytes) * 8;
    // Head group 1 strokes the upper third, head group 0 the middle third; a missing group prints none.
    for (std::int64_t x0 = 0; x0 < width; x0 += m_nPeriod) {
        const int x = ToInt(x0 + std::int64_t{channel} * m_nChannelShift);
        // With 600 nozzles band is 200: group 1 strokes nozzles 0 to 199 and group 0 nozzles 201
        // to 400. Nozzle 200 stays blank between the two.
        t->SetNozzleDots(1, x, 0, band - 1);
        t->SetNozzleDots(0, x, band + 1, 2 * band);
    }
}

// --- the skew check ---

VqLeanCheck::VqLeanCheck(const PatternContext& context, const LeanCheckLayout& layout)
    : CTestPrintBase(context), m_Layout(layout) {
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 3;
    // A layout width of 0 or less leaves the task's width as it is.
    if (layout.bytesPerLine > 0)
        Task().BytesPerLine = Scaled(layout.bytesPerLine, XScale());
}

void VqLeanCheck::PlanPasses() {
    const double s = XScale();
    m_Lean.LeanStartX = Scaled(m_Layout.startX, s);
    m_Lean.LeanGroupGap = Scaled(m_Layout.groupGap, s);
    m_Lean.LeanUnit = Scaled(m_Layout.unit, s);
    m_Lean.LeanBlockWidth =
        Param().MachineSettings.NewTestPicNotUse != 0 ? 0 : Scaled(m_Layout.blockWidth, s);
}

// The divisors are held at 1 or more, so small group counts cannot divide by zero. With 600
// nozzles, 4 groups, m_nMaxHeadLevel 1 and a label height of 24, LevelShare divides by 2 and gives
// 300 - 12 - 1 = 287; GroupShare divides by 4 and gives 150 - 6 - 1 = 143.
int VqLeanCheck::LabelNozzle() const {
    const auto& h = Heads(*this);
    switch (m_Layout.label) {
    case LeanLabelNozzle::Middle:
        return h.HeadHoleNo / 2 - LabelHeight() / 2;
    case LeanLabelNozzle::LevelShare: {
        // More levels than groups leave no share: the label then counts the whole head.
        const int d = std::max(h.GroupNo / (m_nMaxHeadLevel + 1), 1);
        return h.HeadHoleNo / d - LabelHeight() / d - 1;
    }
    case LeanLabelNozzle::GroupShare:
        break;
    }
    const int g = std::max(h.GroupNo, 1);
    return h.HeadHoleNo / g - LabelHeight() / g - 1;
}

std::int64_t VqLeanCheck::GroupStep() const {
    return std::int64_t{m_Lean.LeanUnit} + m_Lean.LeanGroupGap;
}

// A channel reserves one slot per group, or two. With two, maxGroups must not exceed 2, because
// the unit of group 2 would start on the next channel's first column.
std::int64_t VqLeanCheck::FirstColumn(int channel) const {
    const std::int64_t slots = m_Layout.channelByGroups ? GroupCount() : 2;
    return m_Lean.LeanStartX + slots * channel * GroupStep();
}

int VqLeanCheck::GroupsDrawn() const {
    return std::min(GroupCount(), m_Layout.maxGroups);
}

void VqLeanCheck::DrawChannel(int pass, int channel) {
    const std::int64_t x = FirstColumn(channel);
    // Both passes draw the same units at the same columns; what differs is the feed after them.
    if (pass == 0 || pass == 1) {
        for (int g = 0; g < GroupsDrawn(); ++g)
            DrawLeanUnit(channel, g, x + g * GroupStep());
        return;
    }
    if (pass != 2)
        return;
    // Centres the label on its unit: a unit of 300 and a label width of 8 give (300 - 64) / 2 =
    // 118. The value is negative when the label is wider than the unit, which then starts to the
    // left of it.
    const std::int64_t centre = (m_Lean.LeanUnit - 8 * std::int64_t{LabelWidth()}) / 2;
    const int nozzle = LabelNozzle();
    for (int g = 0; g < GroupsDrawn(); ++g)
        DrawChannelLabel(channel, g, ToInt(x + g * GroupStep() + centre), nozzle);
}

std::int32_t VqLeanCheck::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    // With 2 groups of 600 nozzles and a feedCut of 2, this is 1200 - 300 = 900. A feedCut of 1 or
    // less takes off a whole head.
    if (pass == 0)
        return ToInt(std::int64_t{RowsPerPass(*this)} - h.HeadHoleNo / std::max(m_Layout.feedCut, 1));
    if (pass == 1)
        return h.HeadHoleNo;
    return RowsPerPass(*this);
}

// --- the bidirectional-effect test ---

namespace {

constexpr ColourWidth kVqBidiWidths[] = {{4, 450}, {8, 450}, {5, 500}, {6, 600}, {10, 600}, {7, 700}};

} // namespace

const BidiEffectLayout kVqBidiLayout{kVqBidiWidths};

CVqTestBidiEffect::CVqTestBidiEffect(const PatternContext& context, const BidiEffectLayout& layout)
    : CTestPrintBase(context), m_Layout(layout) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // WhiteOffset reads m_Layout, which the initializer list has already set. The two extra passes
    // are the ones DrawChannel subtracts again.
    m_nPassCount = WhiteOffset() ? 9 : 7;
    // A colour count missing from the layout's table returns null and keeps the task's width.
    if (const ColourWidth* w = WidthForColours(layout.widths, h.ColorNo))
        Task().BytesPerLine = Scaled(w->bytes, s);
    m_Bidi.SlotPitch = Scaled(300, s);
    m_Bidi.SlotStartX = Scaled(200, s);
    m_Bidi.XScale = s;
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse != 0 ? 0 : Scaled(10, s);
}

bool CVqTestBidiEffect::WhiteOffset() const {
    const auto& h = Heads(*this);
    return m_Layout.offsetWhitePasses && (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0;
}

void CVqTestBidiEffect::PlanPasses() {
    if (SetBidiBands(bidibands::kPlain))
        m_Bidi.BarBand = {0, Heads(*this).HeadHoleNo - 1};
}

void CVqTestBidiEffect::DrawChannel(int pass, int channel) {
    // The offset white row's bars come first; the rest follows two passes later.
    if (WhiteOffset()) {
        if (pass == 0) {
            DrawBidiGroupBars(channel);
            return;
        }
        pass -= 2;
    }
    switch (pass) {
    case 0:
        DrawBidiChannelBars(channel);
        break;
    case 2:
    case 4:
        DrawBidiChannelMarks(channel);
        break;
    case 3:
    case 5:
        DrawBidiChannelMarksAlt(channel);
        break;
    case 6:
        // When the whites are offset and the layout does not ask for their labels, channels from
        // m_nColorChannels on stay unlabelled.
        if (m_Layout.labelOffsetWhites || m_nWhiteHeadPos == 0 || channel < m_nColorChannels)
            DrawBidiLabels(channel);
        break;
    default:
        break;
    }
}

std::int32_t CVqTestBidiEffect::GetPassFeed(int pass) {
    // Pass 7 is pass 5 of the normal plan after the shift by two, the last marks before the
    // labels. Pass 1 separates the white group bars from the rest.
    const bool fed = WhiteOffset() ? pass == 1 || pass == 7 : pass == 5;
    return fed ? RowsPerPass(*this) : 0;
}

// --- the special pattern ---

CVqTestSpecial01::CVqTestSpecial01(const PatternContext& context) : CTestPrintBase(context) {
    // The colour-line-offset flag stays as the task has it.
    m_nPassCount = 2;
    Task().BytesPerLine = ToInt(std::int64_t{Task().BytesPerLine} * BitsPerPixel());
    // The length is computed from the widened line and stops 32 dots short of its end: 1000 bytes
    // at 2 bits become 2000 bytes and 16000 - 32 = 15968 dots.
    m_nLineLength = ToInt(std::int64_t{Task().BytesPerLine} * 8 - 32);
}

std::int32_t CVqTestSpecial01::GetPassFeed(int) {
    return RowsPerPass(*this);
}

// The pass is ignored, so both passes draw the same lines. A channel's nozzles lie 16 apart:
// channel 1 takes 4, 20, 36 and so on.
void CVqTestSpecial01::DrawChannel(int, int channel) {
    CDataTransfer* t = Transfer(channel);
    if (!t || channel > 3)
        return;
    // Channels 0 to 3 take the nozzles 0, 4, 8 ... by turns of four; groups the layout lacks stay out.
    for (int n = 0; n < Heads(*this).HeadHoleNo; n += 4)
        if ((n / 4) % 4 == channel)
            for (int g : {0, 2, 4, 6})
                t->DrawNozzleLine(g, n, 0, m_nLineLength);
}

} // namespace testprint
