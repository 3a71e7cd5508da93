/*
 * Sets up two patterns along the feed. The correction test only passes its tables of passes and
 * feeds to its base class, while the arrangement test draws in passes 0 and 2 and feeds in pass 1,
 * so the level blocks land clear of the first figure.
 */
#include "testprint/eightcolorvert.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

// Passes by ColorNo: five channels measure a white row in line with the colours, eight channels only
// their colour rows when the white rows stand offset.
constexpr VertCorrectPassRow kEightColorPasses[] = {
    {4, 3}, {5, 3, 4, 1}, {6, 5}, {10, 5}, {7, 6}, {8, 3, 7, 0},
};
constexpr VertCorrectFeedRow kEightColorFeeds[] = {
    {1, 2, 1},
    {4, 1, 2},
    {6, 1, 3},
    {8, 1, 4},
};

} // namespace

const VertCorrectConfig kEightColorVertCorrect{VertCorrectChannels::AfterChannelZero, kEightColorPasses,
                                               kEightColorFeeds};

CEightColorVertCorrectTest::CEightColorVertCorrectTest(const PatternContext& context)
    : CKonicaVertCorrectTest(context, kEightColorVertCorrect) {}

CEightColorVertTest::CEightColorVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 3;
    SetVertBlocks(h.HeadHoleNo == 128);
    m_VertStair.SolidWidth = Scaled(800, s);
    m_VertStair.ChannelGap = Scaled(200, s);
    static constexpr int kWidths[] = {600, 720, 900, 980, 1280}; // ColorNo 4 to 8
    // Other colour counts keep the bytes a line already in the task; 6 colours take kWidths[2],
    // 900 before scaling.
    if (h.ColorNo >= 4 && h.ColorNo <= 8)
        Task().BytesPerLine = Scaled(kWidths[h.ColorNo - 4], s);
}

void CEightColorVertTest::DrawChannel(int pass, int channel) {
    if (pass == 0) {
        DrawVertTestBlocks(channel);
    } else if (pass == 2) {
        const std::int64_t x =
            std::int64_t{channel} * (std::int64_t{m_VertStair.ChannelGap} + m_VertStair.SolidWidth);
        // Set for each channel before its blocks are drawn, since m_VertStair is shared by all
        // channels.
        m_VertStair.StairX = ToInt(x);
        DrawLevelBlocks(*this, channel, x, m_VertStair.SolidWidth, true);
    }
}

std::int32_t CEightColorVertTest::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The whole height of the groups and 10 more: 512 nozzles by 2 groups feed 1034.
    return pass == 1 ? ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo + 10) : 0;
}

} // namespace testprint
