/*
 * Prints the figures that compare head groups and white heads along the feed: interleaved ladders
 * and line blocks, full blocks and single-nozzle marks. PlanPasses has to run before DrawChannel,
 * because it sets the block and ladder sizes that the figures read. DrawChannel gets one channel
 * at a time and places it from its own index, so the channels need no order among themselves. The
 * pass count, the figure of a pass and its feed depend on the same head arrangement and have to be
 * kept in step.
 */
#include "testprint/fourwhitevert.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

std::int32_t VertBytes(int colours, double s) {
    switch (colours) {
    case 5:
    case 6:
        return Scaled(720, s);
    case 10:
        return Scaled(1000, s);
    default:
        return Scaled(900, s);
    }
}

// The line blocks of both tests: LineCount lines LinePitch apart from nozzle 5.
void SetLineBlocks(VertBlockParams& v, int nozzles) {
    const bool small = nozzles == 128;
    v.LineCount = small ? 7 : 10;
    v.LinePitch = small ? 8 : 13;
    v.LineFirstNozzle = 5;
    v.BlocksStartX = 0;
}

// Rows 0 .. last of channel c's pass rows from column x1 to x2.
void RowBlock(CDataTransfer* t, std::int64_t first, std::int64_t last, std::int64_t x1, std::int64_t x2) {
    if (!t)
        return;
    // The cast comes before the subtraction: an empty Rows gives -1 and the loop does not run,
    // where unsigned arithmetic would wrap to a huge last row.
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(t->Rows.size()) - 1);
    for (std::int64_t r = std::max<std::int64_t>(first, 0); r <= last; ++r)
        t->DrawRowLine(ToInt(r), ToInt(x1), ToInt(x2));
}

} // namespace

// --- up to four white channels ---

CFourWhiteVertTest::CFourWhiteVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    // Two groups take a fourth pass for the marks of the third and fourth white channels, which
    // six channels go without; a group count other than 2 or 4 leaves the test without passes.
    if (h.GroupNo == 2)
        m_nPassCount = h.ColorNo == 6 ? 3 : 4;
    else if (h.GroupNo == 4)
        m_nPassCount = 3;
    else
        m_nPassCount = 0;
    Task().BytesPerLine = h.ColorNo == 4 ? Scaled(480, XScale()) : VertBytes(h.ColorNo, XScale());
}

void CFourWhiteVertTest::PlanPasses() {
    const double s = XScale();
    // Has to come first, since LabelField below copies the ladder's width.
    SetLadderForHead(Scaled(400, s), Scaled(150, s));
    SetLineBlocks(m_VertBlock, Heads(*this).HeadHoleNo);
    m_VertBlock.BlockWidth = Scaled(200, s);
    m_VertBlock.BlockOverlap = Scaled(60, s);
    m_VertBlock.SectionGap = Scaled(150, s);
    // The line blocks' labels are centred as the ladders' are.
    m_VertBlock.LabelField = m_Ladder.Width;
    m_nFullWidth = Scaled(480, s);
    m_nFullGap = Scaled(100, s);
}

bool CFourWhiteVertTest::FullBlockLayout() const {
    const auto& h = Heads(*this);
    return h.GroupNo == 4 && (h.ColorNo == 8 || h.ColorNo == 10);
}

// Reference and member blocks take turns, each overlapping the next. With ladders 400 wide and an
// overlap of 150, ds is 250: the reference stands at 0, 500, 1000 and so on, and member k = 1 at
// 750, sharing 750 to 900 with one reference block and 1000 to 1150 with the next.
void CFourWhiteVertTest::DrawTwoFigures(int c, int reference, int first, int count) {
    if (c < first || c >= first + count)
        return;
    const std::int64_t k = c - first, n = count;
    const std::int64_t ds = std::int64_t{m_Ladder.Width} - m_Ladder.Overlap;
    const std::int64_t db = std::int64_t{m_VertBlock.BlockWidth} - m_VertBlock.BlockOverlap;
    const std::int64_t gap = m_VertBlock.SectionGap;
    // The ladders: the reference channel's on group 0, every member's between them on group 1.
    if (c == reference)
        for (std::int64_t i = 0; i <= n; ++i)
            DrawLadderBlock(c, 0, 2 * i * ds, 3, reference, 0);
    DrawLadderBlock(c, 1, (2 * k + 1) * ds, 2, c, 1);
    // The line blocks, interleaved the same way, group 0 then group 1 a section further.
    const std::int64_t x2 = ds * (2 * n + 1) + m_Ladder.Overlap + gap;
    // Full width of one group's line blocks, n of the reference with n - 1 members between them.
    // With n = 4, a block of 200 and an overlap of 60, db is 140 and v is 60 + 7 * 140 = 1040.
    const std::int64_t v = m_VertBlock.BlockOverlap + (2 * n - 1) * db;
    if (c == reference) {
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t t = x2 + 2 * i * db;
            DrawVertBlock(c, 0, t, reference, 0);
            DrawVertBlock(c, 1, t + gap + v, reference, 1);
        }
    } else {
        const std::int64_t t = x2 + (2 * k - 1) * db;
        DrawVertBlock(c, 0, t, c, 0);
        DrawVertBlock(c, 1, t + gap + v, c, 1);
    }
    DrawVertBlockRule(c, 0, x2, x2 + v);
    DrawVertBlockRule(c, 1, x2 + v + gap, x2 + 2 * v + gap);
}

void CFourWhiteVertTest::Line(int c, int group, int nozzle, std::int64_t x1, std::int64_t x2) {
    if (CDataTransfer* t = Transfer(c))
        t->DrawNozzleLine(group, nozzle, ToInt(x1), ToInt(x2));
}

// Lays four sections 1400 apart, one for each pairing of white channel and head group. In the
// first, the white bar runs from 0 to 1200 and the colour marks from 50 to 250, 350 to 550, 650 to
// 850 and 950 to 1150, so four colours are compared with one bar.
void CFourWhiteVertTest::DrawPositionMarks(int c, int firstWhite, int secondWhite) {
    const int last = Heads(*this).HeadHoleNo - 1;
    const bool ahead = m_nWhiteHeadPos < 0;
    // The colour marks on the nozzle nearest the white heads, the white marks on theirs.
    const int colourNozzle = ahead ? 0 : last, whiteNozzle = ahead ? last : 0;
    const int whiteLabel = ahead ? last + 1 - LabelHeight() - 21 : 20, colourLabel = ahead ? 20 : 200;
    // Half a label's width at eight dots to the byte; subtracting it centres white labels on the
    // gaps between colour marks and colour labels on the marks.
    const std::int64_t lw4 = 4 * std::int64_t{LabelWidth()};
    // Fixed columns: the marks measure heads against each other, not a scaled figure.
    for (int k = 0; k < 4; ++k)
        if (c == m_ColorOrder[static_cast<std::size_t>(K + k)]) {
            const std::int64_t o = 300 * k;
            Line(c, 0, colourNozzle, 50 + o, 250 + o);
            Line(c, 1, colourNozzle, 1450 + o, 1650 + o);
            Line(c, 0, colourNozzle, 2850 + o, 3050 + o);
            Line(c, 1, colourNozzle, 4250 + o, 4450 + o);
        }
    for (const int white : {firstWhite, secondWhite}) {
        if (c != white)
            continue;
        const std::int64_t o = white == secondWhite ? 2800 : 0;
        Line(c, 0, whiteNozzle, o, o + 1200);
        Line(c, 1, whiteNozzle, o + 1400, o + 2600);
        for (int j = 0; j < 3; ++j) {
            Label(c, c, 0, 0, o + 300 + 300 * j - lw4, whiteLabel);
            Label(c, c, 1, 1, o + 1700 + 300 * j - lw4, whiteLabel);
        }
    }
    if (c < 4) {
        const std::int64_t o = 300 * std::int64_t{c} - lw4;
        Label(c, c, 0, 0, o + 150, colourLabel);
        Label(c, c, 0, 0, o + 2950, colourLabel);
        Label(c, c, 1, 0, o + 1550, colourLabel);
        Label(c, c, 1, 0, o + 4350, colourLabel);
    }
}

// A white channel takes the column of the colour channel of the same rank. With a gap of 100 and a
// width of 480, colour channel 1 covers 630 to 1010 in its first half and 580 to 1059, the white
// block's full width, in its second.
void CFourWhiteVertTest::DrawFullBlocks(int c) {
    const std::int64_t rows = std::int64_t{Heads(*this).HeadHoleNo} * GroupCount();
    const std::int64_t pitch = std::int64_t{m_nFullGap} + m_nFullWidth, w = m_nFullWidth;
    CDataTransfer* t = Transfer(c);
    if (c < m_nColorChannels) {
        // The colour blocks narrower on their first half, so that the white blocks show beside them.
        const std::int64_t x = c * pitch;
        RowBlock(t, 0, rows / 2 - 1, x + 50, x + w - 50);
        RowBlock(t, rows / 2, rows - 1, x, x + w - 1);
    } else {
        const std::int64_t x = (std::int64_t{c} - m_nColorChannels) * pitch;
        RowBlock(t, 0, rows - 1, x, x + w - 1);
    }
}

// Sets the last nozzle of group 2 for the colours against nozzle 0 of group 0 for the whites, one
// section for each white channel. For k = 2 and i = 1 the colour mark runs from 2050 to 2250,
// inside the second white bar at 1400 to 2600.
void CFourWhiteVertTest::DrawFourWhiteMarks(int c) {
    const int nozzles = Heads(*this).HeadHoleNo;
    const std::int64_t lw4 = 4 * std::int64_t{LabelWidth()};
    for (int k = 0; k < 4; ++k)
        if (c == m_ColorOrder[static_cast<std::size_t>(K + k)])
            for (int i = 0; i < 4; ++i)
                Line(c, 2, nozzles - 1, 1400 * i + 50 + 300 * k, 1400 * i + 250 + 300 * k);
    for (int m = 0; m < 4; ++m)
        if (c == m_ColorOrder[static_cast<std::size_t>(W1 + m)]) {
            Line(c, 0, 0, 1400 * m, 1400 * m + 1200);
            for (int j = 0; j < 3; ++j)
                Label(c, c, 0, 0, 1400 * m + 300 + 300 * j - lw4, 20);
        }
    if (c <= m_ColorOrder[Y]) {
        const std::int64_t o = 300 * std::int64_t{c} - lw4;
        for (const int x : {150, 2950, 1550, 4350})
            Label(c, c, 2, 2, o + x, nozzles - LabelHeight() - 20);
    }
}

void CFourWhiteVertTest::DrawChannel(int pass, int c) {
    const auto& h = Heads(*this);
    const bool full = FullBlockLayout();
    switch (pass) {
    case 0:
        DrawTwoFigures(c, m_ColorOrder[K], 0, m_nColorChannels);
        break;
    case 1:
        if (full)
            DrawFullBlocks(c);
        else
            DrawTwoFigures(c, m_ColorOrder[W1], m_nColorChannels, h.WhiteColorNo);
        break;
    case 2:
        if (full)
            DrawFourWhiteMarks(c);
        else
            DrawPositionMarks(c, m_ColorOrder[W1], m_ColorOrder[W1 + 1]);
        break;
    case 3:
        if (!full)
            DrawPositionMarks(c, m_ColorOrder[W1 + 2], m_ColorOrder[W1 + 3]);
        break;
    default:
        break;
    }
}

std::int32_t CFourWhiteVertTest::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    const std::int64_t head = h.HeadHoleNo, rows = head * h.GroupNo;
    // With 256 nozzles and two groups these defaults are 1024, 256, 512 and 40; a negative white
    // offset makes the first three 0, 652 and 0. The full-block layouts are tested first, so that
    // sign does not change their feeds.
    std::int64_t feeds[4] = {2 * rows, head, rows, 40};
    if (FullBlockLayout())
        feeds[0] = 6 * head + 40, feeds[1] = 6 * head - (h.ColorNo == 8 ? 256 : 512), feeds[2] = 0;
    else if (h.WhiteHeadVerPos < 0)
        feeds[0] = 0, feeds[1] = rows + 140, feeds[2] = 0;
    return pass >= 0 && pass < 4 ? ToInt(feeds[pass]) : 0;
}

// --- eight white channels ---

CEightWhiteVertTest::CEightWhiteVertTest(const PatternContext& context) : CTestPrintBase(context) {
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 2;
    Task().BytesPerLine =
        m_nColorChannels == 4 ? Scaled(780, XScale()) : VertBytes(m_nColorChannels, XScale());
}

void CEightWhiteVertTest::PlanPasses() {
    const double s = XScale();
    SetLineBlocks(m_VertBlock, Heads(*this).HeadHoleNo);
    m_VertBlock.BlockWidth = Scaled(400, s);
    m_VertBlock.BlockOverlap = Scaled(150, s);
    m_VertBlock.LabelField = Scaled(400, s);
    m_VertBlock.SectionGap = Scaled(300, s);
    m_nFullWidth = Scaled(480, s);
    m_nFullGap = Scaled(200, s);
}

// With n = 4, w = 8, a width of 400, an overlap of 150 and a gap of 300, d is 250 and g1 is 1900.
// The plain colour staircase then starts at 2200 and its second group at 3650. The first white
// repeats at 0, 500 and so on to 3500, with the others between at 250, 750 and on to 3250.
void CEightWhiteVertTest::DrawStaircases(int c) {
    const auto& h = Heads(*this);
    const std::int64_t n = m_nColorChannels, w = h.WhiteColorNo;
    const std::int64_t ob = m_VertBlock.BlockOverlap, d = std::int64_t{m_VertBlock.BlockWidth} - ob;
    const std::int64_t gap = m_VertBlock.SectionGap;
    const std::int64_t g1 = ob + (2 * n - 1) * d; // width of the colour staircase
    if (c < n) {
        DrawInterleavedBlocks(c, 0, 0, ToInt(n), 0);
        DrawVertBlockRule(c, 0, 0, g1);
        DrawVertBlock(c, 0, g1 + gap + c * d, c, 0);
        // A second group above the levels' groups shows on its own.
        if (h.GroupNo > m_nMaxHeadLevel + 1)
            DrawVertBlock(c, 1, d * n + 2 * gap + ob + g1 + c * d, c, 1);
        return;
    }
    if (c == n) {
        for (std::int64_t i = 0; i < w; ++i)
            DrawVertBlock(c, 0, 2 * i * d, c, 0);
        DrawVertBlockRule(c, 0, 0, g1);
    } else {
        DrawVertBlock(c, 0, (2 * (c - n) - 1) * d, c, 0);
        DrawVertBlockRule(c, 0, 0, 2 * g1);
    }
    // The interleaved whites end at ob + (2 * w - 1) * d, 3900 with the numbers above; one gap
    // later a plain staircase of the whites begins, at 4200 for c = n and 4450 for the next.
    DrawVertBlock(c, 0, ob + (2 * w - n + c - 1) * d + gap, c, 0);
}

void CEightWhiteVertTest::DrawFullBlocks(int c) {
    const auto& h = Heads(*this);
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    const std::int64_t p = std::int64_t{m_nFullGap} + m_nFullWidth, n = m_nColorChannels;
    CDataTransfer* t = Transfer(c);
    if (c < n) {
        RowBlock(t, 0, rows - 1, c * p, c * p + m_nFullWidth);
        // The whites may fill more columns than there are colours, so the first colours come again
        // n columns on. With n = 4 and eight whites, colour 1 stands in columns 1 and 5, as do the
        // whites of rank 1 and 5.
        if (2 * std::int64_t{c} < h.WhiteColorNo)
            RowBlock(t, 0, rows - 1, (c + n) * p, (c + n) * p + m_nFullWidth);
    } else {
        RowBlock(t, 0, rows - 1, (c - n) * p, (c - n) * p + m_nFullWidth);
    }
}

void CEightWhiteVertTest::DrawChannel(int pass, int c) {
    if (pass == 0)
        DrawStaircases(c);
    else if (pass == 1)
        DrawFullBlocks(c);
}

std::int32_t CEightWhiteVertTest::GetPassFeed(int pass) {
    const auto& h = Heads(*this);
    return pass == 0 ? ToInt(2 * std::int64_t{h.HeadHoleNo} * h.GroupNo + 10) : 0;
}

} // namespace testprint
