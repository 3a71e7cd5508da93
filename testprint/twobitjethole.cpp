#include "testprint/twobitjethole.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"
#include "testprint/twobithoricheck.h"

#include <algorithm>
#include <string_view>

namespace testprint {

namespace {

// The head types whose white-colour-varnish figure shows three drop levels.
constexpr std::string_view kWcvDropLevelHeadTypes[] = {"Kyocera-KJ4A", "Ricoh Gen5", "Ricoh Gen6"};

// The label's head group: the white row of the colour-white-colour heads names its groups 2 and 3 from 0.
int LabelGroupOf(const CTestPrintBase& p, int channel, int group) {
    const bool cwcWhite = Heads(p).PrintHeadRowCWCMode == 1 && channel >= p.m_nColorChannels;
    return cwcWhite && group >= 2 ? group - 2 : group;
}

void DrawLevelFigureOf(CTestPrintBase& p, int c, int g, std::span<const std::string_view> heads) {
    const StairsParams& s = p.m_Stairs;
    p.DrawJetHoleSteps(c, g, s.StairStartX, s.StairWidth, s.StairGap, true);
    const std::int64_t blocks = s.StairStartX + 4 * std::int64_t{s.StairWidth} + 3 * std::int64_t{s.StairGap};
    p.DrawDropLevelFigure(c, g, blocks, s.StairWidth, heads, p.Param().SystemSettings.IsDebug == 1,
                          LabelGroupOf(p, c, g));
}

// The feeds after the passes of the two-bit check, in head heights: m gives m x HeadHoleNo + 40 rows.
struct TwoBitFeedRow {
    bool whiteOffset;
    int groups; // 0: any
    int levels;
    int heights[7];
};
constexpr TwoBitFeedRow kTwoBitFeeds[] = {
    {true, 0, 0, {2, 4, 2}},
    {true, 0, 1, {2, 4, 2, 4, 2}},
    {false, 2, 1, {1}},
    {false, 4, 1, {2, 4, 2}},
    {false, 3, 2, {2, 2}},
    {false, 6, 2, {2, 4, 2, 4, 2}},
    {false, 2, 0, {2}},
    // Eight groups on four levels as the Konica check feeds them, so that the two groups of a level do
    // not print over each other. Four groups on four levels have one group a level and feed nothing.
    {false, 8, 3, {2, 4, 2, 4, 2, 4, 2}},
};

} // namespace

// --- the two-bit nozzle check ---

CTwoBitJetHoleTest::CTwoBitJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    const int g = GroupCount(), l = m_nMaxHeadLevel;
    Task().ColorOffsetFlag = 0;
    m_Stairs = ScaledStairs(kStairsPlain, XScale(), BitsPerPixel());
    if (WhiteOffset())
        m_nPassCount = (g == 4 && (l == 0 || l == 1)) ? 6 : (g == 2 && l == 0 ? 4 : 0);
    else
        m_nPassCount = StairsLevelLayout(g, l) || (l == 0 && (g == 2 || g == 1)) ? g : 2;
    int figures = JetHoleFigureCount(Param());
    if (h.ColorNo == 8 && h.PrintHeadRowCWCMode == 1)
        figures /= 2;
    // A channel count without a figure row keeps the factory's width.
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, figures, 20); bytes >= 0)
        Task().BytesPerLine = bytes;
}

bool CTwoBitJetHoleTest::WhiteOffset() const {
    return Heads(*this).WhiteColorNo != 0 && Heads(*this).WhiteHeadVerPos != 0;
}

void CTwoBitJetHoleTest::DrawLevelFigure(int channel, int group) {
    DrawLevelFigureOf(*this, channel, group, kDropLevelHeadTypes);
}

void CTwoBitJetHoleTest::DrawLevelFigureInGroup(int channel, int offset, int group) {
    // The white row of the colour-white-colour heads starts at column 0 once, whatever offset it prints
    // with.
    const bool cwcWhite = Heads(*this).PrintHeadRowCWCMode == 1 && channel >= m_nColorChannels;
    const std::int64_t column = std::max(cwcWhite ? channel - m_nColorChannels : channel - offset, 0);
    m_Stairs.StairStartX = ToInt(column * StairsFigurePitch());
    DrawLevelFigure(channel, group);
}

void CTwoBitJetHoleTest::DrawChannel(int pass, int channel) {
    if (pass < 0 || pass >= m_nPassCount)
        return;
    if (!WhiteOffset()) {
        if (pass < GroupCount())
            DrawLevelFigureInGroup(channel, 0, pass);
        return;
    }
    // The colour rows one group a pass, then the offset white rows' groups 0 and 1.
    const int colourPasses = m_nMaxHeadLevel == 0 ? 2 : (m_nMaxHeadLevel == 1 ? 4 : 0);
    const bool white = channel >= m_nColorChannels;
    if (pass < colourPasses && !white)
        DrawLevelFigureInGroup(channel, 0, pass);
    else if (pass >= colourPasses && pass < colourPasses + 2 && white)
        DrawLevelFigureInGroup(channel, m_nColorChannels, pass - colourPasses);
}

std::int32_t CTwoBitJetHoleTest::GetPassFeed(int pass) {
    const int groups = GroupCount(), levels = m_nMaxHeadLevel;
    for (const TwoBitFeedRow& row : kTwoBitFeeds) {
        if (row.whiteOffset != WhiteOffset() || row.levels != levels ||
            (row.groups != 0 && row.groups != groups))
            continue;
        if (pass < 0 || pass >= static_cast<int>(std::size(row.heights)) || row.heights[pass] == 0)
            return 0;
        return ToInt(std::int64_t{row.heights[pass]} * Heads(*this).HeadHoleNo + 40);
    }
    return 0;
}

// --- the white-colour-varnish nozzle check ---

CWCVJetHoleTest::CWCVJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 1;
    m_Stairs = ScaledStairs(kStairsNarrow, XScale(), BitsPerPixel());
    const std::int64_t figures = std::int64_t{h.ColorNo - h.WhiteColorNo} * h.GroupNo;
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, ToInt(figures), 10); bytes >= 0)
        Task().BytesPerLine = bytes;
}

void CWCVJetHoleTest::DrawLevelFigure(int channel, int group) {
    DrawLevelFigureOf(*this, channel, group, kWcvDropLevelHeadTypes);
}

void CWCVJetHoleTest::DrawFigure(int channel, int group) {
    if (BitsPerPixel() > 1) {
        DrawLevelFigure(channel, group);
        return;
    }
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const StairsParams& s = m_Stairs;
    const int nozzles = Heads(*this).HeadHoleNo;
    DrawJetHoleSteps(channel, group, s.StairStartX, s.StairWidth, s.StairGap, true);
    const std::int64_t solid = s.StairStartX + 4 * std::int64_t{s.StairWidth} + 3 * std::int64_t{s.StairGap};
    for (int i = 0; i < nozzles; ++i)
        t->DrawNozzleLine(group, i, ToInt(solid), ToInt(solid + s.StairPadA - 1));
    Label(channel, channel, LabelGroupOf(*this, channel, group), group,
          solid + (s.StairPadA - 8 * std::int64_t{LabelWidth()}) / 2, nozzles / 2 - LabelHeight() / 2);
}

void CWCVJetHoleTest::DrawChannel(int pass, int channel) {
    if (pass != 0)
        return;
    // Each row (colour, white, varnish) from column 0: its channels' groups side by side.
    const std::int64_t row = channel - WcvRowStart(Param(), channel);
    for (int j = 0; j < GroupCount(); ++j) {
        m_Stairs.StairStartX = ToInt((j + std::int64_t{GroupCount()} * row) * StairsFigurePitch());
        DrawFigure(channel, j);
    }
}

std::int32_t CWCVJetHoleTest::GetPassFeed(int pass) {
    const auto& m = Param().MachineSettings;
    if (pass != 0 || m.PrintVer != 5)
        return 0;
    return ToInt(3 * std::int64_t{m.HeadArrangement.HeadHoleNo} * m.HeadArrangement.GroupNo);
}

} // namespace testprint
