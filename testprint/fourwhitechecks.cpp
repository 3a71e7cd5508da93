/*
 * Prints the patterns by which the white heads are lined up with the colour heads and their
 * nozzles looked over. Each constructor reads the head layout once and leaves the pass count, the
 * row width and the block, stair or mark geometry in members that the drawing calls use later.
 * DrawChannel then picks, from the pass and the channel, what that channel adds, and GetPassFeed
 * gives the paper move belonging to a pass. The two share one pass numbering: a pattern moved to
 * another pass lands on the wrong rows unless the feeds move with it. White heads with a negative
 * WhiteHeadVerPos reverse the order, white first and references last.
 */
#include "testprint/fourwhitechecks.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/fourwhitehori.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <cstdlib>
#include <span>

namespace testprint {

namespace {

using Layout = FourWhiteLayout;

// The layouts in which a white channel has four head groups, handled as the pairs 0/1 and 2/3.
bool TwoOfFour(Layout l) {
    return l == Layout::C || l == Layout::D;
}

} // namespace

// --- the horizontal check ---

CFourWhiteJetHoriSmartTest::CFourWhiteJetHoriSmartTest(const PatternContext& context)
    : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    const int b = BitsPerPixel();
    const Layout layout = FourWhiteLayoutOf(Param());
    Task().ColorOffsetFlag = 0;
    // Passes 6 and 7 carry the white blocks of head group 1 in layouts A and B. Four groups with 8
    // channels give 8 passes in layout A but 6 in layout C, where one pass draws two groups side
    // by side.
    m_nPassCount = h.GroupNo == 4 && IsOneOf(h.ColorNo, {6, 8, 10}) && !TwoOfFour(layout) ? 8 : 6;
    BlockWidth = b * Scaled(400, s);
    m_Check.Pitch = ToInt(std::int64_t{b} * Scaled(80, s) + BlockWidth);
    // With 1024 channel rows and 512 nozzles, q is 102: the upper band is rows 10 to 443, the
    // lower one 580 to 1013, and the labels sit at 256 and 768. The q term moves the two inner
    // edges towards each other.
    const std::int64_t rows = ChannelRows(*this), q = h.HeadHoleNo / 5;
    m_Check.Upper = {10, ToInt(rows / 3 + q)};
    m_Check.Lower = {ToInt(2 * rows / 3 - q), ToInt(rows - 11)};
    m_Check.Labels = {ToInt(rows / 4), ToInt(3 * rows / 4)};
    // In layouts C and D the four labels are two white channels times two groups of the pair being
    // named.
    m_nLabels = TwoOfFour(layout) ? 4 : h.WhiteColorNo;
    Task().BytesPerLine = b * Scaled(layout == Layout::C ? 350 : 550, s);
}

// The caller runs this for every channel of a pass; letting only channel 0 through keeps the
// references from being drawn once per channel.
void CFourWhiteJetHoriSmartTest::References(int channel, Naming naming, int first, int group) {
    if (channel != 0)
        return;
    for (int i = 0; i < m_nLabels; ++i) {
        // The two group namings give each white channel two neighbouring columns: labels 0 to 3
        // name channels first, first, first + 1, first + 1 with groups 0, 1, 0, 1, or 2, 3, 2, 3
        // for the high pair. WhiteBlock's slots 2w and 2w + 1 follow the same order.
        switch (naming) {
        case Naming::Channels:
            DrawCheckReference(i, first + i, group);
            break;
        case Naming::GroupsLow:
            DrawCheckReference(i, first + i / 2, i % 2);
            break;
        case Naming::GroupsHigh:
            DrawCheckReference(i, first + i / 2, i % 2 + 2);
            break;
        }
    }
}

void CFourWhiteJetHoriSmartTest::WhiteBlock(int channel, bool upper, std::int64_t slot, int group) {
    if (channel < m_nColorChannels)
        return;
    const int x = ToInt(slot * m_Check.Pitch);
    if (upper)
        DrawUpperCheckBlock(x, channel, group);
    else
        DrawLowerCheckBlock(x, channel, group);
}

void CFourWhiteJetHoriSmartTest::DrawChannel(int pass, int c) {
    const auto& h = Heads(*this);
    const int cr = m_nColorChannels;
    const std::int64_t w = std::int64_t{c} - cr; // the white channel's index
    if (h.WhiteHeadVerPos < 0) {
        // The white heads lie ahead of the colour heads: their blocks come first.
        const bool upper = pass == 0 || pass == 2;
        // Passes 0 and 1 draw the upper and lower blocks of group 0, passes 2 and 3 those of group
        // 1. Pass 2 also draws group 0's references, and pass 4 those of group 1.
        if (h.GroupNo == 2) {
            if (pass <= 3)
                WhiteBlock(c, upper, w, pass / 2);
            if (pass == 2 || pass == 4)
                References(c, Naming::Channels, cr, pass / 2 - 1);
        } else if (h.GroupNo == 4) {
            // Groups 0 and 2 share the even slot and groups 1 and 3 the odd one. White channel 1
            // therefore uses slots 2, 3, 2, 3 for its four groups.
            if (pass <= 1)
                for (int g = 0; g < 4; ++g)
                    WhiteBlock(c, pass == 0, g % 2 == 0 ? 2 * w : 2 * w + 1, g);
            if (pass == 2)
                References(c, Naming::GroupsHigh, cr, 0);
            if (pass == 4)
                References(c, Naming::GroupsLow, cr, 0);
        }
        return;
    }
    const Layout layout = FourWhiteLayoutOf(Param());
    // Layouts A to D count white slots from this fixed channel, while WhiteBlock still filters by
    // m_nColorChannels. The slots begin at 0 only when both numbers agree. Layout E uses w
    // instead.
    const int f = layout == Layout::A || layout == Layout::C ? 4 : 6;
    const std::int64_t fixed = std::int64_t{c} - f;
    switch (layout) {
    case Layout::A:
    case Layout::B:
        if (pass == 0 || pass == 2)
            References(c, Naming::Channels, f, pass / 2);
        // Even passes draw upper blocks, odd ones lower; pass / 6 is 0 for passes 4 and 5 and 1
        // for 6 and 7, which is the head group.
        if (pass >= 4 && pass <= 7)
            WhiteBlock(c, pass % 2 == 0, fixed, pass / 6);
        break;
    case Layout::C:
    case Layout::D:
        if (pass == 0)
            References(c, Naming::GroupsLow, cr, 0);
        if (pass == 2)
            References(c, Naming::GroupsHigh, cr, 0);
        if (pass == 4 || pass == 5) {
            WhiteBlock(c, pass == 4, 2 * fixed, 0);
            WhiteBlock(c, pass == 4, 2 * fixed + 1, 1);
        }
        break;
    case Layout::E:
        if (pass == 0 || pass == 2)
            References(c, Naming::Channels, cr, pass / 2);
        // Here pass / 4 is the group: passes 2 and 3 give group 0, passes 4 and 5 group 1. Pass 2
        // thus prints group 0's upper blocks together with group 1's references.
        if (pass >= 2 && pass <= 5)
            WhiteBlock(c, pass % 2 == 0, w, pass / 4);
        break;
    }
}

std::int32_t CFourWhiteJetHoriSmartTest::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    const std::int64_t rows = ChannelRows(*this), head = h.HeadHoleNo, wp = h.WhiteHeadVerPos;
    if (pass >= 8)
        return ToInt(rows);
    // Up to pass 5 only the odd passes can move the paper.
    if (pass % 2 == 0 && pass <= 4)
        return 0;
    const Layout layout = FourWhiteLayoutOf(Param());
    // A feed of W - 40 or W + 40 that comes to -1 is a feed like any other below 0: no motion.
    switch (layout) {
    case Layout::A:
    case Layout::B:
        if (pass >= 6)
            return 0;
        // The 40 rows cancel over passes 1 and 3: with a WhiteHeadVerPos of 1000 they give 1040
        // and 960, together 2000.
        return ToInt(pass == 3 ? wp - 40 : wp + 40);
    case Layout::C:
    case Layout::D:
        if (layout == Layout::C && wp < 0)
            return ToInt(pass >= 6 ? rows : 2 * head);
        if (pass >= 6)
            return 0;
        return ToInt(pass == 5 ? 4 * head : 2 * head);
    case Layout::E:
        if (pass >= 6)
            return ToInt(rows);
        // WhiteHeadVerPos may be negative in this layout, so the feed takes its distance without
        // the sign.
        return pass == 5 ? 0 : ToInt(std::abs(wp));
    }
    return 0;
}

// --- the nozzle check ---

CFourWhiteJetHoleTest::CFourWhiteJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = m_nMaxHeadLevel == 1 ? 6 : 4;
    m_Stairs.StairWidth = Scaled(80, s);
    m_Stairs.StairPadA = Scaled(80 * s, 4.0);
    m_Stairs.StairGap = Scaled(4, s);
    m_Stairs.StairPadB = Scaled(120, s);
    // The row holds the white figures too when the white heads are in line: 7 channels give 7
    // figures then and 4 otherwise. With 4 or 6 channels the count is 4 either way.
    const bool inLine = h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
    int figures = 0;
    switch (h.ColorNo) {
    case 4:
    case 6:
        figures = 4;
        break;
    case 5:
        figures = inLine ? 5 : 4;
        break;
    case 7:
        figures = inLine ? 7 : 4;
        break;
    case 8:
        figures = inLine ? 8 : m_nColorChannels;
        break;
    case 10:
        figures = inLine ? 10 : 6;
        break;
    default:
        break;
    }
    // A channel count without a figure row keeps the factory's width.
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, figures, 2); bytes >= 0)
        Task().BytesPerLine = bytes;
}

// A channel draws only in passes of its own kind. At level 0, channel 0 prints in passes 0 and 1
// and a white channel in passes 2 and 3; a level above 1 draws nothing.
void CFourWhiteJetHoleTest::DrawChannel(int pass, int c) {
    // Level 0: two colour passes, two white; level 1: four colour passes, two white.
    if (m_nMaxHeadLevel > 1)
        return;
    const int colourPasses = m_nMaxHeadLevel == 0 ? 2 : 4;
    if (pass < 0 || pass >= colourPasses + 2)
        return;
    const bool white = pass >= colourPasses;
    if (white != (c >= m_nColorChannels))
        return;
    // White columns restart at 0, so with four colour channels, channel 4 uses the column of
    // channel 0. StairStartX is shared by all channels and must be set again before each draw.
    const std::int64_t column = white ? std::int64_t{c} - m_nColorChannels : c;
    m_Stairs.StairStartX = ToInt(column * StairsFigurePitch());
    DrawJetHoleStairs(c, white ? pass - colourPasses : pass);
}

std::int32_t CFourWhiteJetHoleTest::GetPassFeed(int pass) {
    // Heads a feed moves (and 40 rows more); -1: none.
    static constexpr int kLevelZero[] = {2, 4, 2, -1};
    // A 0 here is not the same as -1: it still feeds the 40 extra rows, while -1 feeds nothing.
    static constexpr int kLevelZeroAhead[] = {2, 0, 2, -1};
    static constexpr int kLevelOne[] = {2, 4, 2, 4, 2, -1};
    std::span<const int> heads;
    if (m_nMaxHeadLevel == 0 && Heads(*this).WhiteHeadVerPos < 0)
        heads = kLevelZeroAhead;
    else if (m_nMaxHeadLevel == 0)
        heads = kLevelZero;
    else if (m_nMaxHeadLevel == 1)
        heads = kLevelOne;
    // For a level above 1 the span is empty, so every pass ends here with no feed.
    if (pass < 0 || pass >= static_cast<int>(heads.size()) || heads[static_cast<std::size_t>(pass)] < 0)
        return 0;
    // With 512 nozzles, 2 heads give 1064 rows and 4 heads give 2088.
    return ToInt(std::int64_t{heads[static_cast<std::size_t>(pass)]} * Heads(*this).HeadHoleNo + 40);
}

// --- the skew check ---

CFourWhiteLeanCheck::CFourWhiteLeanCheck(const PatternContext& context)
    : VqLeanCheck(context, LeanCheckLayout{100, 180, 8, 8, 700, 4, LeanLabelNozzle::Middle}) {}

// --- the bidirectional-effect test ---

namespace {

constexpr BidiBandRow kFourWhiteBands[] = {bidibands::k256, bidibands::k128, bidibands::k382,
                                           bidibands::k512Inset};

} // namespace

CFourWhiteTestBidiEffect::CFourWhiteTestBidiEffect(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    const int b = BitsPerPixel();
    const Layout layout = FourWhiteLayoutOf(Param());
    Task().ColorOffsetFlag = 0;
    // These counts must reach the last pass DrawChannel uses: pass 9 in layouts C and D, pass 6
    // for two groups with the white heads not ahead, pass 4 with them ahead.
    m_nPassCount = TwoOfFour(layout) ? 10 : (h.WhiteHeadVerPos < 0 ? 5 : 7);
    m_Bidi.SlotPitch = b * Scaled(200, s);
    m_Bidi.SlotStartX = b * Scaled(100, s);
    m_Bidi.XScale = s;
    m_Bidi.MarkWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? b * Scaled(10, s) : 0;
    // A head size of no row of its own takes the 256 bands, inset on the heads of dummy whites.
    BidiBandRow bands = TwoOfFour(layout) ? bidibands::kDummyWhite : bidibands::k256;
    // A row matching HeadHoleNo replaces the default bands in every layout, C and D included.
    for (const BidiBandRow& row : kFourWhiteBands)
        if (row.nozzles == h.HeadHoleNo)
            bands = row;
    m_Bidi.BarBand = bands.BarBand;
    m_Bidi.MarkBandA = bands.MarkBandA;
    m_Bidi.MarkBandB = bands.MarkBandB;
    m_Bidi.MarkBandC = bands.MarkBandC;
    Task().BytesPerLine = b * Scaled(450, s);
}

std::int64_t CFourWhiteTestBidiEffect::Slot(std::int64_t k) const {
    return m_Bidi.SlotStartX + k * m_Bidi.SlotPitch;
}

void CFourWhiteTestBidiEffect::ReferenceBars(int c) {
    if (c != m_ColorOrder[0])
        return;
    const auto& h = Heads(*this);
    // One bar stands in each slot that white marks will use: two groups and two white channels
    // give 4 bars, for slots 0 to 3 of MarksTwo.
    std::int64_t bars = std::int64_t{h.GroupNo} * h.WhiteColorNo;
    // Two of each white channel's four heads are measured.
    if (h.GroupNo == 4 && h.WhiteHeadNoDummy == 0)
        bars /= 2;
    for (std::int64_t i = 0; i < bars; ++i)
        DrawBidiMarkAt(c, 0, Slot(i), m_Bidi.BarBand, m_Bidi.BarBand, BitsPerPixel());
}

// A group the machine does not have is skipped and its slot left without a mark, so the other
// marks keep their places.
void CFourWhiteTestBidiEffect::Mark(int c, int group, std::int64_t slot, bool alt) {
    if (group >= GroupCount())
        return;
    // The even pass marks bands A and B, the odd one B and C, so band B receives marks from both.
    DrawBidiMarkAt(c, group, Slot(slot), alt ? m_Bidi.MarkBandB : m_Bidi.MarkBandA,
                   alt ? m_Bidi.MarkBandC : m_Bidi.MarkBandB, BitsPerPixel());
}

void CFourWhiteTestBidiEffect::MarksTwo(int c, bool alt) {
    if (c < m_nColorChannels)
        return;
    const std::int64_t w = std::int64_t{c} - m_nColorChannels;
    Mark(c, 0, 2 * w, alt);
    Mark(c, 1, 2 * w + 1, alt);
}

// Each white channel owns four slots, one per group: the second white channel with g0 = 2 fills
// slots 6 and 7.
void CFourWhiteTestBidiEffect::MarksFour(int c, int g0, bool alt) {
    if (c < m_nColorChannels)
        return;
    const std::int64_t w = std::int64_t{c} - m_nColorChannels;
    Mark(c, g0, 4 * w + g0, alt);
    Mark(c, g0 + 1, 4 * w + g0 + 1, alt);
}

// Channel 0 writes the labels of all white channels in one call, two per channel, in the slot
// order of MarksTwo and shifted left by four label widths.
void CFourWhiteTestBidiEffect::WhiteLabels(int c) {
    if (c != 0)
        return;
    const std::int64_t lw4 = 4 * std::int64_t{LabelWidth()};
    for (int i = m_nColorChannels; i < Heads(*this).ColorNo; ++i) {
        const std::int64_t w = std::int64_t{i} - m_nColorChannels;
        Label(0, i, 0, 0, Slot(2 * w) - lw4, 0);
        Label(0, i, 1, 1, Slot(2 * w + 1) - lw4, 0);
    }
}

void CFourWhiteTestBidiEffect::TwoGroupLabels(int c) {
    if (c != m_ColorOrder[0])
        return;
    // The first slot's label begins left of column 0 with the large fonts: its start is cut there.
    const std::int64_t shift = Scaled(20, XScale()) + 4 * std::int64_t{LabelWidth()};
    // Eight labels cover two white channels of four groups: k = 5 names the second one's group 1,
    // the slot MarksFour gives it.
    for (int k = 0; k < 8; ++k)
        Label(c, m_nColorChannels + k / 4, k % 4, 0, Slot(k) - shift, 0);
}

void CFourWhiteTestBidiEffect::DrawChannel(int pass, int c) {
    const auto& h = Heads(*this);
    if (h.WhiteHeadVerPos >= 0) {
        if (TwoOfFour(FourWhiteLayoutOf(Param()))) {
            if (pass == 0) {
                ReferenceBars(c);
                TwoGroupLabels(c);
            } else if (pass >= 2 && pass <= 9) {
                // Passes 2 to 5 mark groups 0 and 1, passes 6 to 9 groups 2 and 3. Within each run
                // the last two passes repeat the first two, and GetPassFeed gives 0 for passes 2
                // to 4 and 6 to 9.
                MarksFour(c, pass < 6 ? 0 : 2, pass % 2 == 1);
            }
            return;
        }
        if (pass == 0)
            ReferenceBars(c);
        else if (pass >= 2 && pass <= 5)
            MarksTwo(c, pass % 2 == 1);
        else if (pass == 6)
            WhiteLabels(c);
        return;
    }
    // The white heads lie ahead: their marks first, the black bars last.
    if (h.GroupNo == 2) {
        if (pass <= 3)
            MarksTwo(c, pass % 2 == 1);
        if (pass == 4) {
            ReferenceBars(c);
            WhiteLabels(c);
        }
    } else if (h.GroupNo == 4) {
        // The same two runs as in the other order, begun at pass 0; the bars and labels wait for
        // pass 8, after both.
        if (pass <= 7)
            MarksFour(c, pass < 4 ? 0 : 2, pass % 2 == 1);
        if (pass == 8) {
            ReferenceBars(c);
            TwoGroupLabels(c);
        }
    }
}

// The nonzero feeds sit on the last pass before the pattern changes to another group pair or
// between marks and references. A feed inside a run would pull its repeated marks apart.
std::int32_t CFourWhiteTestBidiEffect::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    const std::int64_t rows = ChannelRows(*this);
    const bool ahead = h.WhiteHeadVerPos < 0;
    switch (FourWhiteLayoutOf(Param())) {
    case Layout::C:
        if (ahead)
            return pass == 3 || pass == 7 ? ToInt(rows / 2) : 0;
        // With the white heads not ahead, layout C feeds like A, B and D: a full set of channel
        // rows at pass 1 and half of it at pass 5.
        [[fallthrough]];
    case Layout::A:
    case Layout::B:
    case Layout::D:
        return pass == 1 ? ToInt(rows) : (pass == 5 ? ToInt(rows / 2) : 0);
    case Layout::E:
        if (ahead)
            return pass == 3 ? ToInt(rows) : 0;
        return pass == 1 || pass == 5 ? ToInt(rows) : 0;
    }
    return 0;
}

} // namespace testprint
