/*
 * Draws a skew check and a bidirectional test by setting nozzle dots in columns worked out from
 * the head layout. Each constructor sets the geometry, the number of passes and the task's bytes a
 * line; GetPassFeed and DrawChannel then only read those members. The skew check draws the same
 * lines in both of its passes. The bidirectional test keeps its slots in m_Bidi, shared with the
 * base class's bar and mark drawing, and splits its passes by counting back from the last one.
 */
#include "testprint/eightcolorlean.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

// The reference bars of a 512-nozzle head keep off its ends; every other size has the plain bands.
constexpr BidiBandRow kBidiBands[] = {bidibands::k128, bidibands::k256, bidibands::k320, bidibands::k382,
                                      bidibands::k512Inset};

// The highest level counts from 0, so level 3 gives 4. The clamp keeps the result at 1 or more,
// which the constructors rely on when they divide by it.
int LevelCount(int maxLevel) {
    return std::clamp(maxLevel, 0, CTestPrintBase::kHeadLevels - 1) + 1;
}

} // namespace

// --- the skew check ---

CEightColorLeanCheck::CEightColorLeanCheck(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 2;
    const int levels = LevelCount(m_nMaxHeadLevel);
    m_nLevelGroups = h.GroupNo / levels;
    m_nStartX = Scaled(100, s);
    m_nSpacing = Scaled(150, s);
    m_nLabelField = Scaled(8, s);
    // A stripe of 0 makes the stripe loop in DrawChannel run no times, which leaves the bare line.
    m_nStripe = m.NewTestPicNotUse == 0 ? Scaled(8, s) : 0;
    const std::int64_t pitch = std::int64_t{m_nLabelField} + m_nSpacing;
    // One bit a dot: unscaled, 4 groups by 4 colours give (158 * 16 + 100) / 8 + 10 = 338 bytes.
    Task().BytesPerLine = ToInt((pitch * h.GroupNo * h.ColorNo + m_nStartX) / 8 + 10);
    m_Levels = PlaceLevelHeads(*this, levels);
}

// Heads lie row by row: with 4 groups, row 1 group 2 is slot 6, at 6 * 158 + 100 = 1048 unscaled.
std::int64_t CEightColorLeanCheck::LineColumn(int row, int group) const {
    const std::int64_t groups = Param().MachineSettings.HeadArrangement.GroupNo;
    return (row * groups + group) * (std::int64_t{m_nSpacing} + m_nLabelField) + m_nStartX;
}

std::int32_t CEightColorLeanCheck::GetPassFeed(int pass) {
    const std::int64_t holes = Param().MachineSettings.HeadArrangement.HeadHoleNo;
    // With 2 groups a level and 512 nozzles, 1024 - 128 = 896: the quarter head held back makes
    // the two passes overlap.
    return pass == 0 ? ToInt(m_nLevelGroups * holes - holes / 4) : 0;
}

void CEightColorLeanCheck::DrawChannel(int pass, int channel) {
    CDataTransfer* t = Transfer(channel);
    if ((pass != 0 && pass != 1) || !t)
        return;
    const int last = Param().MachineSettings.HeadArrangement.HeadHoleNo - 1;
    const std::int64_t m = m_nStripe;
    for (const auto& level : m_Levels)
        for (const LevelHead& head : level) {
            if (head.row != channel)
                continue;
            const std::int64_t x = LineColumn(head.row, head.group);
            t->SetNozzleDots(head.group, ToInt(x), 0, last);
            // A stripe each side, three stripe widths off the line.
            for (std::int64_t k = 0; k < 2 * m; ++k) {
                // With m = 8 the stripes cover x - 40 to x - 25 and x + 24 to x + 39.
                t->SetNozzleDots(head.group, ToInt(x - 5 * m + k), 0, last);
                t->SetNozzleDots(head.group, ToInt(x + 3 * m + k), 0, last);
            }
            // The lines print twice but the label once, centred on the label field.
            if (pass == 1)
                DrawChannelLabel(channel, head.group,
                                 ToInt(x + (m_nLabelField - 8 * std::int64_t{LabelWidth()}) / 2), 0);
        }
}

// --- the bidirectional effect ---

CEightColorTestBidiEffect::CEightColorTestBidiEffect(const PatternContext& context)
    : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nLevels = LevelCount(m_nMaxHeadLevel);
    m_nLevelGroups = h.GroupNo / m_nLevels;
    m_nBits = std::max(BitsPerPixel(), 1);
    // With 3 levels, 10 passes: bars in 0, 2 and 4, feeds in 1 and 3, marks in 6 to 9.
    m_nPassCount = 2 * (m_nLevels - 1) + 6;
    m_Bidi.SlotStartX = ToInt(std::int64_t{Scaled(100, s)} * m_nBits);
    m_Bidi.SlotPitch = ToInt(std::int64_t{Scaled(200, s)} * m_nBits);
    m_Bidi.MarkWidth = m.NewTestPicNotUse == 0 ? ToInt(std::int64_t{Scaled(10, s)} * m_nBits) : 0;
    const std::int64_t slots = std::int64_t{h.ColorNo} * m_nLevelGroups;
    // Fewer groups than levels leave no slot: the factory's width stays.
    if (slots > 0)
        Task().BytesPerLine = ToInt(((slots - 1) * m_Bidi.SlotPitch + m_Bidi.SlotStartX) / 8 + 40);
}

void CEightColorTestBidiEffect::PlanPasses() {
    SetBidiBands(kBidiBands);
}

// The level has no part in the column, so heads with the same j on different levels share a slot.
std::int64_t CEightColorTestBidiEffect::SlotColumn(int row, int index) const {
    return (std::int64_t{row} * m_nLevelGroups + index) * m_Bidi.SlotPitch + m_Bidi.SlotStartX;
}

std::int32_t CEightColorTestBidiEffect::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (pass % 2 == 1 && pass < m_nPassCount - 6)
        return ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo / m_nLevels);
    return 0;
}

void CEightColorTestBidiEffect::DrawChannel(int pass, int channel) {
    const int n = m_nLevelGroups, p = m_nPassCount;
    if (pass % 2 == 0 && pass < p - 4) {
        if (channel != 0)
            return;
        // The bars of the level measured in this pass, each labelled with the head it is read against.
        const int v = m_nLevels - 1 - pass / 2;
        const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
        for (int i = 0; i < colours; ++i)
            for (int j = 0; j < n; ++j) {
                const std::int64_t x = SlotColumn(i, j);
                BidiBar(0, x, m_nBits);
                Label(0, i, n * v + j, 0, x - 4 * std::int64_t{LabelWidth()}, 0);
            }
        return;
    }
    if (pass < p - 4 || pass >= p)
        return;
    // The first pass of each pair prints bands A and B, the second B and C.
    const bool first = pass == p - 4 || pass == p - 2;
    const NozzleBand a = first ? m_Bidi.MarkBandA : m_Bidi.MarkBandB;
    const NozzleBand b = first ? m_Bidi.MarkBandB : m_Bidi.MarkBandC;
    for (int v = 0; v < m_nLevels; ++v)
        for (int j = 0; j < n; ++j)
            BidiMark(channel, v * n + j, SlotColumn(channel, j), a, b, m_nBits);
}

} // namespace testprint
