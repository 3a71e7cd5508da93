/*
 * Prints the vertical test of the white-colour-varnish heads in two passes: labelled line blocks
 * first, then solid columns. The constructor sets the row width, and PlanPasses has to fill the
 * block and column sizes before DrawChannel uses them. Colour channels are interleaved with K's
 * blocks, while white and varnish channels get just the separate blocks that follow.
 */
#include "testprint/wcvvert.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/twobithoricheck.h"

namespace testprint {

namespace {

// The twelve-channel layout with eight white channels: four white, four varnish.
bool TwelveWithEightWhite(const HeadArrangementRecord& h) {
    return h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8;
}

} // namespace

CWCVVertTest::CWCVVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 2;
    // Zero marks a colour count without a width of its own.
    std::int32_t base = 0;
    switch (Heads(*this).ColorNo) {
    case 4:
        base = 600;
        break;
    case 5:
        base = 740;
        break;
    case 6:
    case 8:
        base = 900;
        break;
    case 7:
        base = 980;
        break;
    default: // the factory's width
        break;
    }
    if (base > 0)
        Task().BytesPerLine = Scaled(base, s);
}

void CWCVVertTest::PlanPasses() {
    const double s = XScale();
    SetVertBlocks(Heads(*this).HeadHoleNo == 128);
    m_VertStair.SolidWidth = Scaled(800, s);
    m_VertStair.ChannelGap = Scaled(200, s);
}

void CWCVVertTest::DrawVertBlocksWcv(int a) {
    const auto& h = Heads(*this);
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t q = m_nColorChannels, d = std::int64_t{v.BlockWidth} - v.BlockOverlap,
                       e = v.BlocksStartX;
    // Length of the interleaved section; the separate group-0 blocks start one gap after it.
    const std::int64_t m = v.BlockOverlap + (2 * q - 1) * d;
    std::int64_t slot = a;
    if (a < q) {
        DrawInterleavedBlocks(a, 0, e, ToInt(q), 0);
        DrawVertBlockRule(a, 0, e, e + m);
    } else if (TwelveWithEightWhite(h)) {
        slot = a - 4; // the varnish row under the white row's slots
    }
    DrawVertBlock(a, 0, e + m + v.SectionGap + slot * d, a, 0);
    // Skips the q group-0 slots, the last block's overlap and a second gap. With four colour
    // channels, width 400, overlap 150, gap 200 and start 0, the section ends at 1900, group 0
    // runs from 2100 to 3250 and group 1 starts at 3450.
    DrawVertBlock(a, 1, e + m + v.BlockOverlap + 2 * std::int64_t{v.SectionGap} + (q + slot) * d, a, 1);
}

void CWCVVertTest::DrawSolidColumn(int a) {
    CDataTransfer* t = Transfer(a);
    if (!t)
        return;
    const auto& h = Heads(*this);
    const VertStairParams& v = m_VertStair;
    // The white and the varnish row each start again at the first column.
    const std::int64_t b = h.PrintHeadRowWCVMode == 1 ? a - WcvRowStart(Param(), a) : a;
    const std::int64_t x = b * (std::int64_t{v.ChannelGap} + v.SolidWidth);
    const bool colour = a < m_nColorChannels;
    // Colour columns are drawn 50 dots in from each side, so a white or varnish column under them
    // shows at both edges. At scale 1 the second column runs from 1050 to 1750 in colour and from
    // 1000 to 1799 in white. The inset does not scale.
    const std::int64_t x1 = colour ? x + 50 : x, x2 = colour ? x + v.SolidWidth - 50 : x + v.SolidWidth - 1;
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    for (std::int64_t r = 0; r < rows; ++r)
        t->DrawRowLine(ToInt(r), ToInt(x1), ToInt(x2));
}

void CWCVVertTest::DrawChannel(int pass, int channel) {
    if (pass == 0) {
        // Six head groups on three levels need the three-row figure in place of the two-group one.
        if (GroupCount() == 6 && m_nMaxHeadLevel == 2)
            DrawVertTestBlocksThreeRows(channel);
        else
            DrawVertBlocksWcv(channel);
    } else if (pass == 1) {
        DrawSolidColumn(channel);
    }
}

std::int32_t CWCVVertTest::GetPassFeed(int pass) {
    const std::int64_t rows = std::int64_t{Heads(*this).HeadHoleNo} * Heads(*this).GroupNo;
    // The blocks are followed by three pass heights and ten rows: 512 nozzles in two groups feed 3
    // * 1024 + 10 = 3082.
    return ToInt(pass == 0 ? 3 * rows + 10 : rows);
}

} // namespace testprint
