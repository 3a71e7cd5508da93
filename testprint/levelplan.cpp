/*
 * Picks a table row by head-group count and maximum head level, then plays it back: which blocks
 * and labels go on which pass, and how far the media moves afterwards. The constructor fixes the
 * plan and the pass count; DrawChannel then scans the whole draw list for the given pass and
 * channel, while GetPassFeed looks the pass up in a separate feed list. The two lists share only
 * pass numbers, so renumbering a pass in one means renumbering it in the other. The derived
 * constructor fills m_Layout, which starts at zero, before anything is drawn.
 */
#include "testprint/levelplan.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

constexpr CwcRule kC = CwcRule::Colour;
constexpr CwcRule kW = CwcRule::White;

constexpr LevelFeed Fed(int pass, int share, int times = 1) {
    return {static_cast<std::int16_t>(pass), static_cast<std::int16_t>(times),
            static_cast<std::int16_t>(share)};
}
// A pass without feed needs this explicit entry: GetPassFeed moves a pass it cannot find by the
// whole channel.
constexpr LevelFeed None(int pass) {
    return {static_cast<std::int16_t>(pass), 0, 1};
}

// Passes 0 and 1 print the two blocks of group 0 on the same stretch of media, and only pass 1 is
// followed by a feed. Pass 5 draws nothing and serves only for its feed.
constexpr LevelDraw kFourOnTwo[] = {U(0, 0),   Lab(0, 0), D(1, 0),   U(2, 1), Lab(2, 1), D(3, 1),
                                    Lab(4, 2), U(6, 2),   Lab(6, 3), D(7, 2), U(8, 3),   D(9, 3)};
constexpr LevelFeed kFourOnTwoFeeds[] = {None(0),   Fed(1, 2), None(2),   Fed(3, 2), None(4),
                                         Fed(5, 2), None(6),   Fed(7, 2), None(8),   None(9)};

constexpr LevelDraw kTwoOnTwo[] = {U(0, 0), Lab(0, 0), D(1, 0), Lab(2, 1), U(4, 1), D(5, 1)};
constexpr LevelFeed kTwoGroupFeeds[] = {None(0), Fed(1, 2), None(2), Fed(3, 2), None(4), None(5)};

constexpr LevelDraw kThreeOnThree[] = {U(0, 0),   Lab(0, 0), D(1, 0), Lab(2, 1), U(4, 1),
                                       Lab(4, 2), D(5, 1),   U(6, 2), D(7, 2)};
// After pass 5 the media moves two shares at once: with 512 holes and 3 groups that is 2 x (1536 /
// 3) = 1024 rows.
constexpr LevelFeed kThreeOnThreeFeeds[] = {None(0), Fed(1, 3),    None(2), Fed(3, 3),
                                            None(4), Fed(5, 3, 2), None(6), None(7)};

// Six groups on three levels; in the CWC mode groups 0, 1, 4 and 5 are colour heads, 2 and 3 white.
constexpr LevelDraw kSixOnThree[] = {U(0, 0, kC),  Lab(0, 0),     D(1, 0, kC), U(2, 1, kC),   Lab(2, 1),
                                     D(3, 1, kC),  Lab(4, 2, kW), U(6, 2, kW), Lab(6, 3, kW), D(7, 2, kW),
                                     U(8, 3, kW),  Lab(8, 4),     D(9, 3, kW), Lab(10, 5),    U(12, 4, kC),
                                     D(13, 4, kC), U(14, 5, kC),  D(15, 5, kC)};
constexpr LevelFeed kSixOnThreeFeeds[] = {None(0),  Fed(1, 3),  None(2),  Fed(3, 3), None(4),  Fed(5, 3),
                                          None(6),  Fed(7, 3),  None(8),  Fed(9, 3), None(10), Fed(11, 3),
                                          None(12), Fed(13, 3), None(14), Fed(15, 3)};

// The last row runs 10 passes on a feed list that ends at pass 5, so passes 6 to 9 move by the
// whole channel, as do all four passes of the row before it.
constexpr LevelPlan kKonicaPlans[] = {
    {4, 1, 1, 10, kFourOnTwo, kFourOnTwoFeeds},
    {2, 1, 1, 6, kTwoOnTwo, kTwoGroupFeeds},
    {3, 2, 2, 8, kThreeOnThree, kThreeOnThreeFeeds},
    {6, 2, 2, 16, kSixOnThree, kSixOnThreeFeeds},
    {2, 0, 0, 4, {}, {}},
    {2, 2, kAnyLevel, 10, {}, kTwoGroupFeeds},
};

} // namespace

const std::span<const LevelPlan> kKonicaCheckPlans{kKonicaPlans};
// The count relies on the drawing rows standing first; a new one goes in front of the empty rows
// and raises the 4.
const std::span<const LevelPlan> kKonicaDrawnPlans{kKonicaPlans, 4}; // the rows above that draw

// The result points into the caller's table rather than to a copy, so the table must outlive every
// pattern that keeps it. The initializer list itself is needed only during the call.
const LevelPlan* FindLevelPlan(std::initializer_list<std::span<const LevelPlan>> tables, int groups,
                               int levels) {
    for (std::span<const LevelPlan> table : tables)
        for (const LevelPlan& plan : table)
            if ((plan.groups == groups || plan.groups == kAnyGroups) && levels >= plan.levelsFrom &&
                levels <= plan.levelsTo)
                return &plan;
    return nullptr;
}

CLevelCheckPattern::CLevelCheckPattern(const PatternContext& context,
                                       std::initializer_list<std::span<const LevelPlan>> plans,
                                       int otherPasses)
    : CTestPrintBase(context) {
    Task().ColorOffsetFlag = 0;
    m_pPlan = FindLevelPlan(plans, GroupCount(), m_nMaxHeadLevel);
    m_nPassCount = m_pPlan ? m_pPlan->passCount : otherPasses;
}

bool CLevelCheckPattern::SkipsChannel(int) const {
    return false;
}

bool CLevelCheckPattern::DrawsBlock(int, const LevelDraw&) const {
    return true;
}

bool CLevelCheckPattern::CwcMode() const {
    return Param().MachineSettings.HeadArrangement.PrintHeadRowCWCMode == 1;
}

// The column stays 64-bit up to this point, so a channel times the pitch cannot wrap before ToInt
// narrows it.
void CLevelCheckPattern::Block(std::int64_t x, NozzleBand rows, int channel, int group, int labelChannel,
                               int labelGroup) {
    if (m_Layout.halveSingleGroup)
        DrawLabelledBlockByLevel(ToInt(x), rows.first, rows.last, channel, group, labelChannel, labelGroup);
    else
        DrawLabelledBlockByGroup(ToInt(x), rows.first, rows.last, channel, group, labelChannel, labelGroup);
}

// Channel 0 prints all of these blocks with its head group 0; the channel and group passed in only
// choose the text of the labels.
void CLevelCheckPattern::DrawLabelRow(int firstChannel, int group) {
    for (int i = 0; i < m_Layout.labelCount; ++i)
        Block(std::int64_t{i} * m_Layout.pitch, m_Layout.labels, 0, 0, firstChannel + i, group);
}

void CLevelCheckPattern::DrawChannel(int pass, int channel) {
    if (!m_pPlan || SkipsChannel(channel))
        return;
    const bool cwc = CwcMode();
    const bool white = channel >= m_nColorChannels;
    for (const LevelDraw& d : m_pPlan->draws) {
        if (d.pass != pass)
            continue;
        if (d.figure == LevelFigure::Labels || d.figure == LevelFigure::WhiteLabels) {
            if (channel != 0)
                continue;
            // The shift by 2 renumbers the label alone. In the six-group plan Lab(6, 3) names
            // white row 1, while the block U(8, 3) is still printed by head group 3.
            const bool whiteRow = d.figure == LevelFigure::WhiteLabels || (cwc && d.cwc == CwcRule::White);
            if (whiteRow)
                DrawLabelRow(m_nColorChannels, d.figure == LevelFigure::WhiteLabels ? d.index : d.index - 2);
            else
                DrawLabelRow(0, d.index);
            continue;
        }
        // Skips a block whose head group the machine lacks, which a plan made for any number of
        // groups may list. Label rows were handled above and do not pass this test.
        if (d.index >= GroupCount() || !DrawsBlock(channel, d))
            continue;
        std::int64_t column = channel;
        if (cwc && d.cwc == CwcRule::Colour && white)
            continue;
        if (cwc && d.cwc == CwcRule::White) {
            if (!white)
                continue;
            // White channels restart at column 0: with 4 colour channels, channel 5 prints in
            // column 1.
            column = channel - m_nColorChannels;
        }
        Block(column * m_Layout.pitch, d.figure == LevelFigure::Upper ? m_Layout.upper : m_Layout.lower,
              channel, d.index, -1, 0);
    }
}

std::int32_t CLevelCheckPattern::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    // The division comes before the multiplication, so a double feed is exactly twice the
    // truncated single one. A share of zero or less gives no feed instead of a division by zero.
    if (m_pPlan)
        for (const LevelFeed& f : m_pPlan->feeds)
            if (f.pass == pass)
                return ToInt(f.share > 0 ? f.times * (rows / f.share) : 0);
    return ToInt(rows);
}

// --- the Konica horizontal check ---

CKonicaHoriSmartTest::CKonicaHoriSmartTest(const PatternContext& context)
    : CLevelCheckPattern(context, {kKonicaCheckPlans}, 10) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    const std::int32_t n = ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo);
    const std::int32_t t = h.HeadHoleNo / 5;
    m_Layout.blockWidth = Scaled(600, s);
    m_Layout.pitch = ToInt(std::int64_t{m_Layout.blockWidth} + Scaled(100, s));
    // The upper and lower bands leave a gap in the middle, and the label band spans it. With 512
    // holes and 4 groups, n is 2048 and t is 102: upper 0 to 784, lower 1263 to 2047, labels 512
    // to 1536.
    m_Layout.upper = {0, n / 3 + t};
    m_Layout.lower = {ToInt(2 * std::int64_t{n} / 3 - t), n - 1};
    m_Layout.labels = {n / 4, ToInt(3 * std::int64_t{n} / 4)};
    BlockWidth = m_Layout.blockWidth;

    int labels = h.ColorNo;
    // Called from a constructor, CwcMode resolves to the version known to this class; an override
    // in a further derived class would not be reached here.
    if (CwcMode())
        labels = m_nColorChannels;
    else if (h.ColorNo == 8 && h.GroupNo == 4 && h.WhiteHeadVerPos > 0)
        labels = 4;
    else if (h.ColorNo == 10 && h.GroupNo == 4 && h.WhiteHeadVerPos > 0)
        labels = h.ColorNo - 4;
    else if (h.ColorNo == 6 && h.GroupNo == 4 && h.WhiteHeadVerPos != 0)
        labels = h.ColorNo - 2;
    m_Layout.labelCount = labels;

    std::int32_t base = 0;
    if (CwcMode())
        base = 500;
    else if (h.ColorNo == 4)
        base = 500;
    else if (h.ColorNo == 5)
        base = 550;
    else if (h.ColorNo == 6 || h.ColorNo == 10)
        base = 700;
    else if (h.ColorNo == 7)
        base = 800;
    else if (h.ColorNo == 8)
        base = 900;
    // A channel count without an entry above, such as 3, leaves the task's line width as it was.
    if (base > 0)
        Task().BytesPerLine = Scaled(base, s);
}

// Applies only to four groups on level 1, the layout of the first plan. DrawChannel asks before it
// reads the plan, so a skipped channel prints no block on any pass.
bool CKonicaHoriSmartTest::SkipsChannel(int channel) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    return IsOneOf(h.ColorNo, {6, 8, 10}) && h.GroupNo == 4 && m_nMaxHeadLevel == 1 &&
           h.WhiteHeadVerPos != 0 && channel >= m_nColorChannels;
}

} // namespace testprint
