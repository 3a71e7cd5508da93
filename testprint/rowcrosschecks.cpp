/*
 * Draws the horizontal, nozzle, skew and bidirectional checks. The constructors work out pass
 * counts, scaled sizes and the task's row width before anything is drawn. DrawChannel then picks a
 * figure from the pass number, and GetPassFeed gives the rows to advance after that pass; the two
 * must stay in step, because figures of different passes are meant to meet on paper. The
 * horizontal check has no pass code here and hands plan tables to its base class instead. The
 * widths of the skew and bidirectional checks repeat the column arithmetic of their drawing
 * methods, so a change to one needs the other.
 */
#include "testprint/rowcross.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace testprint {

namespace {

// Widens the task so that column `last` lies inside its rows.
void HoldColumn(TaskRecord& task, std::int64_t last) {
    // Eight columns share a byte, so column 799 needs 100 bytes and column 800 needs 101. The
    // width only grows; a wider row is left as it is.
    task.BytesPerLine = ToInt(std::max<std::int64_t>(task.BytesPerLine, last / 8 + 1));
}

// Four groups on one level: each group its upper block and label row, its lower block a pass later,
// fed a level's share (half the channel's rows) after every lower block.
constexpr auto kFourOnOneDraws = [] {
    std::array<LevelDraw, 12> d{};
    for (std::int16_t g = 0; g < 4; ++g) {
        const auto pass = static_cast<std::int16_t>(2 * g);
        // Group g owns entries 3g to 3g + 2 and passes 2g and 2g + 1. Group 1, for example, fills
        // entries 3 to 5: upper block and labels on pass 2, lower block on pass 3.
        d[3 * g] = {pass, LevelFigure::Upper, g};
        d[3 * g + 1] = {pass, LevelFigure::Labels, g};
        d[3 * g + 2] = {static_cast<std::int16_t>(pass + 1), LevelFigure::Lower, g};
    }
    return d;
}();
constexpr auto kFourOnOneFeeds = [] {
    std::array<LevelFeed, 8> f{};
    for (std::int16_t p = 0; p < 8; ++p)
        f[p] = {p, static_cast<std::int16_t>(p % 2), 2};
    return f;
}();
constexpr LevelPlan kRowCrossPlans[] = {{4, 0, 0, 8, kFourOnOneDraws, kFourOnOneFeeds}};

// The bands of the bidirectional marks by head size; a size between two rows takes the smaller.
constexpr BidiBandRow kRowCrossBidiBands[] = {bidibands::k128, bidibands::k256, bidibands::k382,
                                              bidibands::k512};

} // namespace

// --- the horizontal check ---

CRowCrossHoriSmartTest::CRowCrossHoriSmartTest(const PatternContext& context)
    : CLevelCheckPattern(context, {kRowCrossPlans, kKonicaCheckPlans}, 10) {
    const auto& h = Heads(*this);
    const double s = XScale();
    const std::int32_t r = ToInt(ChannelRows(*this));
    const std::int32_t e = h.HeadHoleNo / 5;
    m_Layout.blockWidth = Scaled(600, s);
    m_Layout.pitch = ToInt(std::int64_t{m_Layout.blockWidth} + Scaled(100, s));
    // The upper band starts at row 0 and the lower one ends at r - 1, each reaching a fifth of a
    // head past its third of the rows. With r = 1024 and 256 nozzles, e is 51: upper 0 to 392,
    // labels 256 to 768, lower 631 to 1023.
    m_Layout.upper = {0, r / 3 + e};
    m_Layout.labels = {r / 4, ToInt(3 * std::int64_t{r} / 4)};
    m_Layout.lower = {ToInt(2 * std::int64_t{r} / 3 - e), r - 1};
    m_Layout.labelCount =
        h.ColorNo == 8 && h.GroupNo == 4 && h.WhiteHeadVerPos > 0 ? h.ColorNo / 2 : h.ColorNo;
    BlockWidth = m_Layout.blockWidth;

    // A channel count that is not listed keeps the width the task already has.
    static constexpr std::pair<int, int> kWidths[] = {{4, 500}, {6, 700}, {7, 800}, {8, 900}};
    for (const auto& [colours, base] : kWidths)
        if (h.ColorNo == colours)
            Task().BytesPerLine = Scaled(base, s);
}

// With two white channels in this layout, channels 6 and 7 are left out.
bool CRowCrossHoriSmartTest::SkipsChannel(int channel) const {
    const auto& h = Heads(*this);
    return h.ColorNo == 8 && h.GroupNo == 4 && m_nMaxHeadLevel == 1 && h.WhiteHeadVerPos > 0 &&
           channel >= 8 - h.WhiteColorNo;
}

// --- the nozzle check ---

CRowCrossJetHoleTest::CRowCrossJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    // One pass a head group; a group count outside 1 to 8 falls back to two passes.
    m_nPassCount = h.GroupNo >= 1 && h.GroupNo <= 8 ? h.GroupNo : 2;
    m_Stairs = ScaledStairs(kStairsPlain, XScale(), BitsPerPixel());
    // A channel count without a figure row keeps the factory's width; a channel that draws though the
    // row leaves it out (one offset white row) is counted, so that its figure prints.
    int figures = JetHoleFigureCount(Param());
    if (figures > 0) {
        int drawing = 0;
        for (int c = 0; c < h.ColorNo; ++c)
            drawing += Draws(c) ? 1 : 0;
        figures = std::max(figures, drawing);
    }
    // StairsRowBytes answers -1 when there is no figure, and the task's width then stays
    // untouched.
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, figures, 10); bytes >= 0)
        Task().BytesPerLine = bytes;
}

// With fewer than two white channels every channel draws; with two or more, only the colour
// channels do. The constructor counts figures through this same test, so width and drawing agree.
bool CRowCrossJetHoleTest::Draws(int channel) const {
    return Heads(*this).WhiteColorNo < 2 || channel < m_nColorChannels;
}

void CRowCrossJetHoleTest::DrawChannel(int pass, int channel) {
    if (!Draws(channel))
        return;
    // The start column lives in the shared m_Stairs, so it has to be set for each channel before
    // its staircase is drawn.
    m_Stairs.StairStartX = ToInt(std::int64_t{channel} * StairsFigurePitch());
    DrawJetHoleStairsRem(channel, pass);
}

std::int32_t CRowCrossJetHoleTest::GetPassFeed(int pass) {
    if (pass < 0 || pass > 6)
        return 0;
    // One level's share of the channel rows plus 40 rows of clearance: 1024 rows on two levels
    // (maximum level 1) give 552.
    return ToInt(ChannelRows(*this) / (m_nMaxHeadLevel + 1) + 40);
}

// --- the skew check ---

CRowCrossLeanCheck::CRowCrossLeanCheck(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 3;
    m_nStartX = Scaled(300, s);
    m_nLineWidth = Scaled(8, s);
    m_nPitch = ToInt(std::int64_t{m_nLineWidth} + Scaled(285, s));
    // Fixed widths: the skew check always prints at the calibration resolution.
    if (h.GroupNo == 4)
        Task().BytesPerLine = 800;
    else if (h.GroupNo == 8)
        Task().BytesPerLine = 1200;
    // Lines only, no side blocks.
    m_Lean.LeanBlockWidth = 0;
    if (h.ColorNo > 0 && h.GroupNo > 0) {
        // Must match the label position in DrawChannel. The label is centred on the line and may
        // be wider than it: an 8-column line with a 24-column label ends 15 columns past the
        // line's start.
        const std::int64_t glyph = 8 * std::int64_t{LabelWidth()};
        const std::int64_t labelEnd = (m_nLineWidth - glyph) / 2 + glyph - 1;
        HoldColumn(Task(), LineColumn(h.ColorNo - 1, h.GroupNo - 1) + std::max<std::int64_t>(labelEnd, 0));
    }
}

// Groups of one channel stand side by side, then the next channel follows. At scale 1 the pitch is
// 293, so with four groups channel 1, group 2 takes slot 6 and starts at column 2058.
std::int64_t CRowCrossLeanCheck::LineColumn(int channel, int group) const {
    return (std::int64_t{channel} * GroupCount() + group) * m_nPitch + m_nStartX;
}

void CRowCrossLeanCheck::DrawChannel(int pass, int channel) {
    const int nozzles = Heads(*this).HeadHoleNo;
    for (int g = 0; g < GroupCount(); ++g) {
        const std::int64_t x = LineColumn(channel, g);
        // The same lines are printed on passes 0 and 1; only the feed between them moves the
        // second set. Labels follow on pass 2, at the middle of the head.
        if (pass == 0 || pass == 1)
            DrawLeanUnit(channel, g, x);
        else if (pass == 2)
            DrawChannelLabel(channel, g, ToInt(x + (m_nLineWidth - 8 * std::int64_t{LabelWidth()}) / 2),
                             nozzles / 2 - LabelHeight() / 2);
    }
}

std::int32_t CRowCrossLeanCheck::GetPassFeed(int pass) {
    const std::int64_t r = ChannelRows(*this);
    const int groups = std::max(GroupCount(), 1);
    switch (pass) {
    case 0:
        // A tenth of a head less than the full channel height, so the second set overlaps the
        // first: 25 rows for 256 nozzles.
        return ToInt(r - Heads(*this).HeadHoleNo / 10);
    case 1:
        return ToInt(r / groups);
    case 2:
        return 0;
    case 3:
    case 4:
        return ToInt(r - groups);
    default:
        return ToInt(r);
    }
}

// --- the bidirectional-effect test ---

namespace {

// What one pass draws. The tables below are indexed by pass, and their lengths must equal the pass
// counts set in the constructor, 7 and 9. None draws nothing but still takes up a pass, and so
// keeps the later steps at their places.
enum class RowCrossBidiStep : std::uint8_t { None, GroupBars, ChannelBars, MarksAB, MarksBC, Labels };
using BS = RowCrossBidiStep;
constexpr RowCrossBidiStep kBidiPlain[] = {BS::ChannelBars, BS::None,    BS::MarksAB, BS::MarksBC,
                                           BS::MarksAB,     BS::MarksBC, BS::Labels};
// The offset white row's bars come first, the rest two passes later.
constexpr RowCrossBidiStep kBidiWhiteOffset[] = {BS::GroupBars, BS::None,    BS::ChannelBars,
                                                 BS::None,      BS::MarksAB, BS::MarksBC,
                                                 BS::MarksAB,   BS::MarksBC, BS::Labels};

} // namespace

CRowCrossTestBidiEffect::CRowCrossTestBidiEffect(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = WhiteOffset() ? 9 : 7;
    m_Bidi.XScale = s;
    m_Bidi.SlotPitch = Scaled(300, s);
    m_Bidi.SlotStartX = Scaled(200, s);
    m_Bidi.MarkWidth = 0; // bars without side blocks
    if (h.GroupNo == 4)
        Task().BytesPerLine = Scaled(600, s);
    else if (h.GroupNo == 8)
        Task().BytesPerLine = Scaled(1000, s);
    // LastColumn reads the slot pitch and start, so it has to come after they are set.
    HoldColumn(Task(), LastColumn());
}

bool CRowCrossTestBidiEffect::WhiteOffset() const {
    const auto& h = Heads(*this);
    return (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0;
}

void CRowCrossTestBidiEffect::PlanPasses() {
    if (SetBidiBands(kRowCrossBidiBands))
        m_Bidi.BarBand = {0, Heads(*this).HeadHoleNo - 1};
}

bool CRowCrossTestBidiEffect::Marked(int channel) const {
    return Heads(*this).WhiteHeadVerPos == 0 || channel < m_nColorChannels;
}

// At scale 1, slot 0 starts at column 200 and slot 2 at 800.
std::int64_t CRowCrossTestBidiEffect::SlotColumn(std::int64_t slot) const {
    return m_Bidi.SlotStartX + slot * m_Bidi.SlotPitch;
}

std::int64_t CRowCrossTestBidiEffect::LastColumn() const {
    const auto& h = Heads(*this);
    const std::int64_t g = GroupCount();
    std::int64_t last = 0;
    // The reference bars.
    if (const std::int64_t bars = g * (h.WhiteHeadVerPos != 0 ? m_nColorChannels : h.ColorNo); bars > 0)
        last = SlotColumn(g == 1 ? 2 * (bars - 1) : bars - 1);
    if (WhiteOffset())
        last = std::max(last, SlotColumn(g * m_ColorOrder[6] + g - 1));
    // The marks and their labels, centred on the slot.
    const std::int64_t marked = h.WhiteHeadVerPos != 0 ? m_nColorChannels : h.ColorNo;
    if (marked > 0 && g > 0) {
        const std::int64_t slot = SlotColumn(marked * g - 1);
        last = std::max({last, slot, slot - Scaled(20, XScale()) + 4 * std::int64_t{LabelWidth()} - 1});
    }
    return last;
}

void CRowCrossTestBidiEffect::DrawMarks(int channel, NozzleBand first, NozzleBand second) {
    if (!Marked(channel))
        return;
    for (int i = 0; i < GroupCount(); ++i)
        DrawBidiMarkAt(channel, i, SlotColumn(std::int64_t{channel} * GroupCount() + i), first, second);
}

void CRowCrossTestBidiEffect::DrawLabels(int channel) {
    if (!Marked(channel))
        return;
    const std::int64_t shift = -Scaled(20, XScale()) - 4 * std::int64_t{LabelWidth()};
    // Leaves five nozzles free below the label: 256 nozzles and a 16-row label give nozzles 235 to
    // 250.
    const int nozzle = Heads(*this).HeadHoleNo - LabelHeight() - 5;
    for (int i = 0; i < GroupCount(); ++i)
        Label(channel, channel, i, i, SlotColumn(std::int64_t{channel} * GroupCount() + i) + shift, nozzle);
}

void CRowCrossTestBidiEffect::DrawChannel(int pass, int channel) {
    const std::span<const RowCrossBidiStep> plan = WhiteOffset()
                                                       ? std::span<const RowCrossBidiStep>(kBidiWhiteOffset)
                                                       : std::span<const RowCrossBidiStep>(kBidiPlain);
    if (pass < 0 || pass >= static_cast<int>(plan.size()))
        return;
    switch (plan[static_cast<std::size_t>(pass)]) {
    case BS::GroupBars:
        DrawBidiGroupBars(channel);
        break;
    case BS::ChannelBars:
        DrawBidiChannelBars(channel);
        break;
    case BS::MarksAB:
        DrawMarks(channel, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
        break;
    case BS::MarksBC:
        DrawMarks(channel, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
        break;
    case BS::Labels:
        DrawLabels(channel);
        break;
    case BS::None:
        break;
    }
}

std::int32_t CRowCrossTestBidiEffect::GetPassFeed(int pass) {
    // All other passes print over the same rows. In the plain plan the bars and marks of passes 0
    // to 5 share a position and the labels come one channel height later. With offset white, a
    // further feed after pass 1 separates the white bars from the rest.
    const bool fed = WhiteOffset() ? pass == 1 || pass == 7 : pass == 5;
    return fed ? ToInt(ChannelRows(*this)) : 0;
}

} // namespace testprint
