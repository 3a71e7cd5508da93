#include "testprint/xwhitechecks.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

namespace testprint {

namespace {

constexpr ColourWidth kBidiWidths[] = {{5, 500}, {6, 600}, {10, 600}, {7, 700}, {8, 750}};
// Every channel is measured, an offset white row too, and labelled like the others.
constexpr BidiEffectLayout kBidi{kBidiWidths, false, true};

constexpr ColourWidth kVertWidths[] = {{5, 1300}, {7, 1300}, {6, 1250}, {8, 1350}};
// Narrow ladders and blocks; the offset white row prints no staircase.
constexpr VertTestLayout kVert{kVertWidths, 250, 80, 250, 40, 100, 100, 30, 400, 150, false};

} // namespace

// --- the horizontal check ---

CxWhiteSmartTest::CxWhiteSmartTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    if (h.ColorNo == 5 || h.ColorNo == 7)
        m_nPassCount = ToInt(2 * std::int64_t{h.GroupNo});
    else
        m_nPassCount = h.GroupNo == 1 ? 2 : (h.GroupNo == 3 ? 6 : (h.GroupNo == 4 ? 8 : 4));
    Task().BytesPerLine = Scaled(h.ColorNo == 8 ? 750 : 700, XScale());
}

void CxWhiteSmartTest::PlanPasses() {
    const double s = XScale();
    const std::int64_t rows = ChannelRows(*this), q = Heads(*this).HeadHoleNo / 5;
    BlockWidth = Scaled(500, s);
    m_Check.Pitch = ToInt(std::int64_t{BlockWidth} + Scaled(80, s));
    m_Check.Upper = {0, ToInt(rows / 3 + q)};
    m_Check.Lower = {ToInt(2 * rows / 3 - q), ToInt(rows - 1)};
    m_Check.Labels = {ToInt(rows / 4), ToInt(3 * rows / 4)};
}

void CxWhiteSmartTest::DrawChannel(int pass, int c) {
    // Head group 0 in passes 0 and 1, head group 1 in passes 2 and 3; the later passes only feed.
    if (pass < 0 || pass > 3)
        return;
    const int group = pass / 2;
    const int x = ToInt(std::int64_t{c} * m_Check.Pitch);
    if (pass % 2 == 1) {
        DrawLowerCheckBlock(x, c, group);
        return;
    }
    DrawUpperCheckBlock(x, c, group);
    if (c == 0)
        for (int i = 0; i < Heads(*this).ColorNo; ++i)
            DrawCheckReference(i, i, group);
}

std::int32_t CxWhiteSmartTest::GetPassFeed(int pass) {
    const std::int64_t rows = ChannelRows(*this);
    if (pass >= 8)
        return ToInt(rows);
    if (pass == 7)
        return 40;
    return pass % 2 == 1 ? ToInt(rows + 40) : 0;
}

// --- the nozzle check ---

CxWhiteHeadJetHoleTest::CxWhiteHeadJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const int groups = Heads(*this).GroupNo;
    Task().ColorOffsetFlag = 0;
    m_nPassCount = groups == 1 ? 1 : (groups == 3 ? 3 : 2);
    m_Stairs = ScaledStairs(kStairsPlain, XScale());
    // The white channels' labels are numbered by the head groups of a channel.
    m_Stairs.LabelRowStep = groups;
    // A channel count without a figure row keeps the factory's width.
    if (const std::int32_t bytes = StairsRowBytes(m_Stairs, JetHoleFigureCount(Param()), 2); bytes >= 0)
        Task().BytesPerLine = bytes;
}

void CxWhiteHeadJetHoleTest::DrawChannel(int pass, int channel) {
    if (pass == 0)
        DrawJetHoleStairsRemRow0(channel);
    else if (pass == 1)
        DrawJetHoleStairsRemRow1(channel);
}

std::int32_t CxWhiteHeadJetHoleTest::GetPassFeed(int pass) {
    return pass == 0 || pass == 1 ? ToInt(ChannelRows(*this) + 40) : 0;
}

// --- the skew check, the bidirectional test and the vertical test ---

CxWhiteLeanCheck::CxWhiteLeanCheck(const PatternContext& context)
    : VqLeanCheck(context, LeanCheckLayout{300, 285, 8, 8, 0, 10, LeanLabelNozzle::LevelShare}) {}

CxWhiteTestBidiEffect::CxWhiteTestBidiEffect(const PatternContext& context)
    : CVqTestBidiEffect(context, kBidi) {}

CxWhiteVertTest::CxWhiteVertTest(const PatternContext& context) : CVqVertTest(context, kVert) {}

} // namespace testprint
