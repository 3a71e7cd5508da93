/*
 * Draws two head patterns along the feed: the arrangement figure with its level blocks, and the
 * correction's ticks and ruler. Each test fixes its pass count and line width in its constructor
 * and its geometry in PlanPasses, then draws channel by channel, while GetPassFeed gives the media
 * movement for a pass. PlanPasses has to come first, because the drawing methods and the
 * correction's feed read the block, stair and tick fields it prepares. Level blocks and stripes
 * all end in RowSpan, which clips them to the channel's buffer. The correction takes what differs
 * between families from its copy of a VertCorrectConfig.
 */
#include "testprint/konicavert.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

// Row lines x1 .. x2 on rows first .. last of channel c.
void RowSpan(CTestPrintBase& p, int c, std::int64_t first, std::int64_t last, std::int64_t x1,
             std::int64_t x2) {
    CDataTransfer* t = p.Transfer(c);
    if (!t)
        return;
    // Clipping at both ends means a range outside the buffer, or one whose last row precedes its
    // first, draws nothing. The size is cast to a signed type so that an empty buffer gives last =
    // -1 and not a huge count.
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(t->Rows.size()) - 1);
    for (std::int64_t r = std::max<std::int64_t>(first, 0); r <= last; ++r)
        t->DrawRowLine(ToInt(r), ToInt(x1), ToInt(x2));
}

// Values follow the field order of VertCorrectPassRow. Eight colours print 3 passes as a rule, 7
// when WhiteHeadVerPos is 0 and 5 with two offset whites; five colours go from 3 to 4 only when at
// least one white channel is in line.
constexpr VertCorrectPassRow kKonicaPasses[] = {
    {4, 3}, {12, 3}, {5, 3, 4, 1}, {6, 5}, {10, 5}, {7, 6}, {8, 3, 7, 0, 5},
};
// Every row brings the feed to two figure heights: 1 group x 2, 4 / 2, 6 / 3, 8 / 4, 10 / 5 and 12
// / 6 all give 2. Two groups need no row because their feed already has that size.
constexpr VertCorrectFeedRow kKonicaFeeds[] = {
    {1, 2, 1}, {4, 1, 2, true}, {6, 1, 3}, {8, 1, 4}, {10, 1, 5}, {12, 1, 6},
};

} // namespace

// The spans in this object point at the two tables above, which have static storage, so copies of
// the configuration stay valid for as long as the program runs.
const VertCorrectConfig kKonicaVertCorrect{VertCorrectChannels::ColourOrder, kKonicaPasses, kKonicaFeeds};

// --- level blocks ---

void DrawLevelPart(CTestPrintBase& pattern, int channel, std::int64_t first, std::int64_t last,
                   std::int64_t x, std::int32_t width, bool narrow) {
    // Both column ends are inclusive. At x = 0 and width 800 the narrow part covers columns 50 to
    // 750 and the full part 0 to 799.
    if (narrow)
        RowSpan(pattern, channel, first, last, x + 50, x + width - 50);
    else
        RowSpan(pattern, channel, first, last, x, x + std::int64_t{width} - 1);
}

void DrawLevelBlocks(CTestPrintBase& pattern, int channel, std::int64_t x, std::int32_t width,
                     bool singleLevelFull) {
    const auto& h = Heads(pattern);
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    const int levels = pattern.m_nMaxHeadLevel;
    if (levels == 0) {
        if (singleLevelFull)
            DrawLevelPart(pattern, channel, 0, rows - 1, x, width, false);
        return;
    }
    if (levels > 3)
        return;
    // The offset white row of five or seven channels has no level of its own to show.
    if (levels == 1 && (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0 &&
        channel == h.ColorNo - 1)
        return;
    // Multiplying before dividing makes neighbouring parts meet without a gap or an overlap, even
    // when the rows do not divide evenly. With 1536 rows and levels = 2 the parts are rows 0-511,
    // 512-1023 and 1024-1535.
    for (int i = 0; i <= levels; ++i)
        DrawLevelPart(pattern, channel, i * rows / (levels + 1), (i + 1) * rows / (levels + 1) - 1, x, width,
                      i % 2 == 0);
}

// --- the vertical head-arrangement test ---

CKonicaVertTest::CKonicaVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const double s = XScale();
    const bool vx = h.PrintHead2RowCW1RowVXMode == 1;
    const bool twelve = h.GroupNo == 12;
    Task().ColorOffsetFlag = 0;
    // The condition groups as (twelve groups on level 5, or VX) ? 1 : 2. With a single pass
    // DrawLevelBlocksOf is not reached; the twelve-group figure brings its own level stripes in
    // pass 0.
    m_nPassCount = (twelve && m_nMaxHeadLevel == 5) || vx ? 1 : 2;
    switch (h.ColorNo) {
    case 4:
        Task().BytesPerLine = Scaled(twelve ? 940 : 640, s);
        break;
    case 5:
        Task().BytesPerLine = Scaled(740, s);
        break;
    case 6:
        Task().BytesPerLine = Scaled(twelve ? 1340 : 940, s);
        break;
    case 7:
        Task().BytesPerLine = Scaled(980, s);
        break;
    case 8:
        // The ?: applies to the whole || expression: 1740 is left for twelve groups or the VX row
        // when the colour-white-colour mode is off.
        Task().BytesPerLine = Scaled(h.PrintHeadRowCWCMode == 1 || (!twelve && !vx) ? 1200 : 1740, s);
        break;
    default:
        break;
    }
}

void CKonicaVertTest::PlanPasses() {
    const double s = XScale();
    SetVertBlocks(Heads(*this).HeadHoleNo == 128);
    // Pass 1 uses the full solid width for its blocks, while the stripes of pass 0 use half of it.
    m_VertStair.SolidWidth = Scaled(800, s);
    m_VertStair.ChannelGap = Scaled(200, s);
}

void CKonicaVertTest::DrawChannel(int pass, int channel) {
    if (pass == 1) {
        DrawLevelBlocksOf(channel);
        return;
    }
    if (pass != 0)
        return;
    const auto& h = Heads(*this);
    const int levels = m_nMaxHeadLevel;
    // The special figures are for layouts with two head groups per level: 6 groups on 3 levels, 8
    // on 4 and 12 on 6. m_nMaxHeadLevel is the highest level index, one less than the number of
    // levels.
    if (h.GroupNo == 6 && levels == 2) {
        if (Heads(*this).PrintHead2RowCW1RowVXMode == 1)
            DrawTwelveGroupFigure(channel);
        else
            DrawVertTestBlocksThreeRows(channel);
    } else if (h.GroupNo == 8 && levels == 3) {
        DrawVertTestBlocksRows(channel, 4, false);
    } else if (h.GroupNo == 12 && levels == 5) {
        DrawTwelveGroupFigure(channel);
    } else {
        DrawVertTestBlocks(channel);
    }
}

void CKonicaVertTest::DrawTwelveGroupFigure(int channel) {
    // Head groups the layout lacks take no lines and no labels.
    DrawVertTestBlocksRows(channel, 6, true);
    DrawLevelStripes(channel);
}

void CKonicaVertTest::DrawLevelStripes(int a) {
    const auto& h = Heads(*this);
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t d = std::int64_t{v.BlockWidth} - v.BlockOverlap;
    // A run of n overlapping blocks is BlockOverlap + n x d columns wide. With width 100, overlap
    // 20 and four colours, d is 80 and the first section's 2 x 4 - 1 = 7 blocks end at 580.
    const std::int64_t sectionEnd = v.BlockOverlap + (2 * std::int64_t{h.ColorNo} - 1) * d;
    const std::int32_t half = m_VertStair.SolidWidth / 2;
    const std::int64_t gap = m_VertStair.ChannelGap;
    const int levels = m_nMaxHeadLevel;
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo / (levels + 1);
    // The stripes start to the right of the block figure: past the first section and two more of
    // ColorNo blocks each with its gap, then one stripe and gap for each lower channel, plus 100
    // columns.
    const std::int64_t x = v.BlocksStartX + sectionEnd +
                           2 * (v.BlockOverlap + d * h.ColorNo + std::int64_t{v.SectionGap}) +
                           a * (gap + half) + 100;
    m_VertStair.StairX = ToInt(x);
    for (int i = 0; i <= levels; ++i)
        DrawLevelPart(*this, a, i * rows, i * rows + rows - 1, x, half, i % 2 == 0);
    // The VX row's two extra heads stand on level 1, beside the channels' stripes.
    if (Heads(*this).PrintHead2RowCW1RowVXMode == 1 && a == 0) {
        // Counted from channel 0, x6 is the place of a seventh stripe, just after those of
        // channels 0 to 5; the second extra stripe follows one stripe and gap later. Channel 0
        // alone draws them, so they print once.
        const std::int64_t x6 = x + 6 * std::int64_t{half} + 6 * gap;
        RowSpan(*this, a, rows, 2 * rows - 1, x6, x6 + half - 1);
        RowSpan(*this, a, rows, 2 * rows - 1, x6 + half + gap, x6 + 2 * std::int64_t{half} + gap - 1);
    }
}

void CKonicaVertTest::DrawLevelBlocksOf(int a) {
    const auto& h = Heads(*this);
    const std::int64_t pitch = std::int64_t{m_VertStair.ChannelGap} + m_VertStair.SolidWidth;
    // White rows that print beside the colours close up to them.
    const bool whitesCloseUp =
        h.PrintHeadRowCWCMode == 1 || (h.WhiteHeadVerPos != 0 && h.WhiteHeadNoDummy == 1);
    // The whites start again at the first column. With four colour channels, channel 5 becomes k =
    // 1 and, at a pitch of 1000, its block starts at column 1000 like that of channel 1.
    const int k = a >= m_nColorChannels && whitesCloseUp ? a - m_nColorChannels : a;
    const std::int64_t x = k * pitch;
    m_VertStair.StairX = ToInt(x);
    DrawLevelBlocks(*this, a, x, m_VertStair.SolidWidth, false);
    // The two white rows of three levels: K shows their outer levels in the white rows' places.
    if (m_nMaxHeadLevel == 2 && a == m_ColorOrder[K] && IsTwoWhiteRowLayout(Param(), true)) {
        // K prints the first and last third of the rows in each white column and leaves the middle
        // third blank.
        const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
        for (int i = 0; i < h.WhiteColorNo; ++i) {
            const std::int64_t f = x + pitch * (m_nColorChannels + i);
            DrawLevelPart(*this, a, 0, rows / 3 - 1, f, m_VertStair.SolidWidth, true);
            DrawLevelPart(*this, a, 2 * rows / 3, rows - 1, f, m_VertStair.SolidWidth, true);
        }
    }
}

std::int32_t CKonicaVertTest::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    if ((h.GroupNo == 12 && m_nMaxHeadLevel == 5) || pass != 0)
        return 0;
    if (h.GroupNo == 4 && h.ColorNo == 6 && h.WhiteHeadNoDummy == 1)
        return ToInt(6 * std::int64_t{h.HeadHoleNo});
    // The media moves past the rows of all head groups plus ten, so the level blocks of pass 1
    // start clear of the pass 0 figure: 512 nozzles and 4 groups give 2058.
    return ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo + 10);
}

// --- the vertical correction ---

CKonicaVertCorrectTest::CKonicaVertCorrectTest(const PatternContext& context, const VertCorrectConfig& config)
    : CTestPrintBase(context), m_Config(config) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 1;
    for (const VertCorrectPassRow& row : m_Config.passes) {
        if (row.colours != h.ColorNo)
            continue;
        m_nPassCount = row.passes;
        // The >= 0 tests keep the -1 of an absent case from becoming the pass count. The two
        // branches exclude each other through WhiteHeadVerPos.
        if (h.WhiteHeadVerPos == 0 && row.inLinePasses >= 0 && h.WhiteColorNo >= row.inLineMinWhites)
            m_nPassCount = row.inLinePasses;
        else if (h.WhiteHeadVerPos != 0 && row.twoOffsetWhitesPasses >= 0 && h.WhiteColorNo == 2)
            m_nPassCount = row.twoOffsetWhitesPasses;
        Task().BytesPerLine = Scaled(650, XScale());
        break;
    }
}

// The figure's height comes from the first row, line pitch and line count set here, and
// GetPassFeed computes the feed from the same fields, so changing them also changes the distance
// between passes.
void CKonicaVertCorrectTest::PlanPasses() {
    const auto& h = Heads(*this);
    const double s = XScale();
    TickParams& t = m_Tick;
    t.TickLineCount = 5;
    t.TickGap = Scaled(60, s);
    t.TickStartX = 0;
    t.TickLabelChannel = RulerChannel();
    if (h.GroupNo == 1) {
        t.TickFirstRow = 30;
        t.TickLinePitch = 15;
        t.TickWidth = Scaled(100, s);
        t.TickOverlap = Scaled(20, s);
        t.TickHalfCount = 10;
    } else if (h.GroupNo == 2 && m_nMaxHeadLevel == 1) {
        t.TickFirstRow = 30;
        t.TickLinePitch = 10;
        t.TickWidth = Scaled(50, s);
        t.TickOverlap = t.TickWidth / 5;
        t.TickHalfCount = 5;
    } else {
        t.TickFirstRow = 40;
        t.TickLinePitch = 10;
        t.TickWidth = Scaled(100, s);
        t.TickOverlap = t.TickWidth / 5;
        t.TickHalfCount = 10;
    }
}

int CKonicaVertCorrectTest::MeasuredChannel(int pass) const {
    if (pass < 0 || pass > 6)
        return -1;
    if (m_Config.channels == VertCorrectChannels::AfterChannelZero)
        return pass + 1;
    static constexpr int kEntries[] = {C, M, Y};
    // The first three passes go through the colour-order table, so they follow the layout's
    // channel order; later ones are direct, pass 3 giving channel 4 and pass 6 channel 7.
    return pass < 3 ? m_ColorOrder[static_cast<std::size_t>(kEntries[pass])] : pass + 1;
}

int CKonicaVertCorrectTest::RulerChannel() const {
    return m_Config.channels == VertCorrectChannels::AfterChannelZero ? 0 : m_ColorOrder[K];
}

void CKonicaVertCorrectTest::DrawChannel(int pass, int channel) {
    const int measured = MeasuredChannel(pass);
    // A pass out of range measures -1, which matches no channel, so no ticks are drawn.
    if (channel == measured)
        DrawVertCorrectTicks(channel);
    // The ruler names the pass's measured channel, whichever channel draws first.
    m_Tick.TickLabelChannel = measured;
    if (channel == RulerChannel())
        DrawVertCorrectRuler(channel);
}

std::int32_t CKonicaVertCorrectTest::GetPassFeed(int) {
    const auto& h = Heads(*this);
    const TickParams& t = m_Tick;
    std::int64_t feed = std::int64_t{h.GroupNo} *
                        (std::int64_t{t.TickLinePitch} * t.TickLineCount + t.TickFirstRow + LabelHeight());
    // The first matching row wins. With a label height of 24, pitch 10, five lines and first row
    // 40, four groups give 4 x 114 = 456, halved to 228 when the heads stand on several levels. A
    // row with a divisor of zero or less is passed over, which also prevents a division by zero.
    for (const VertCorrectFeedRow& row : m_Config.feeds)
        if (row.groups == h.GroupNo && (!row.onlyOnLevels || m_nMaxHeadLevel != 0) && row.divisor > 0) {
            feed = feed * row.times / row.divisor;
            break;
        }
    return ToInt(feed);
}

} // namespace testprint
