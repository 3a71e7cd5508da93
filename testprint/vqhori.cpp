/*
 * Draws the horizontal alignment scales and the quick block check for the plain head layouts.
 * Constructors fix the pass count and line width, PlanPasses prepares the geometry in m_Hori or
 * m_Check, and DrawChannel and GetPassFeed then interpret the same pass numbers. Layouts with five
 * or seven colours and white heads offset along the feed follow a different pass plan, which
 * WhiteOffset selects in all of these steps. A change to one plan therefore has to be made in both
 * the drawing and the feed.
 */
#include "testprint/vqhori.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <cmath>

namespace testprint {

namespace {

} // namespace

CVqTestHori::CVqTestHori(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // The offset plan is the normal 16 passes with two put in front for the white reference row.
    // With three groups the count is 24, though drawing ends with pass 15.
    if (WhiteOffset())
        m_nPassCount = 18;
    else
        m_nPassCount = h.GroupNo == 1 ? 8 : (h.GroupNo == 3 ? 24 : 16);
    if (h.ColorNo == 4 || h.ColorNo == 5)
        Task().BytesPerLine = Scaled(800, s);
    else if (IsOneOf(h.ColorNo, {6, 7, 10}))
        Task().BytesPerLine = Scaled(1200, s);
}

bool CVqTestHori::WhiteOffset() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    return (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0;
}

void CVqTestHori::PlanPasses() {
    const auto& m = Param().MachineSettings;
    const double s = XScale();
    m_Hori.XScale = s;
    m_Hori.MarginX = Scaled(50, s);
    m_Hori.SetGap = Scaled(300, s);
    // The marks are dropped for the value 1 exactly; other values keep them.
    m_Hori.MarkWidth = m.NewTestPicNotUse == 1 ? 0 : Scaled(10, s);
    m_Hori.HalfCount = 10;
    m_Hori.Pitch = Scaled(140, s);
    m_Hori.PairWidth = Scaled(60, s);
    m_Hori.LabelShiftA = 10 * m_Hori.Pitch;
    m_Hori.LabelShiftB = Scaled(35, s);
    m_Hori.NozzleBase = 0;
    SetHoriBands(horibands::kPlain);
}

std::int64_t CVqTestHori::SetStart(int set) const {
    return m_Hori.SetStartX(set);
}

// Kinds 0 and 1 label the two colour rows for group 0, kinds 2 and 3 the same rows for group 1.
// The column in kLabels is the scale set, so it has to match the owners in DrawVernierRow.
void CVqTestHori::DrawReferenceRow(int kind) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    // Label (colour, group) of each scale set; -1: no scale there.
    static constexpr int kLabels[5][4][2] = {
        {{K, 0}, {C, 0}, {Lc, 0}, {W1, 0}},   {{M, 0}, {Y, 0}, {Lm, 0}, {-1, 0}},
        {{K, 1}, {C, 1}, {Lc, 1}, {W1, 1}},   {{M, 1}, {Y, 1}, {Lm, 1}, {-1, 0}},
        {{W1, 0}, {W1, 1}, {W1, 1}, {-1, 0}},
    };
    // Which columns exist depends on the layout: the third needs 6, 7 or 10 colours, the fourth 7
    // colours with the white heads in line.
    const bool sets[4] = {true, true, IsOneOf(colours, {6, 7, 10}), colours == 7 && !WhiteOffset()};
    const int k = m_ColorOrder[K];
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    for (int set = 0; set < 4; ++set) {
        const auto& label = kLabels[kind][set];
        if (!sets[set] || label[0] < 0)
            continue;
        m_Hori.StartX = static_cast<std::int32_t>(SetStart(set));
        m_Hori.LabelChannel = m_ColorOrder[static_cast<std::size_t>(label[0])];
        m_Hori.LabelGroup = label[1];
        DrawHoriScale(k, 0);
    }
}

void CVqTestHori::DrawVernierRow(int channel, bool secondRow, int band, int group) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    // The channel of each scale set; -1: none.
    int owners[4] = {-1, -1, -1, -1};
    // An owner of -1 cannot equal a channel number, so the loop below skips that set without a
    // further test.
    if (!secondRow) {
        owners[0] = band == 0 && group == 0 ? -1 : m_ColorOrder[K]; // K's group 0 is the reference
        owners[1] = m_ColorOrder[C];
        owners[2] = IsOneOf(colours, {6, 7, 10}) ? m_ColorOrder[Lc] : -1;
        owners[3] = colours == 7 && !WhiteOffset() ? m_ColorOrder[W1] : -1;
    } else {
        owners[0] = m_ColorOrder[M];
        owners[1] = m_ColorOrder[Y];
        owners[2] = IsOneOf(colours, {6, 10}) ? m_ColorOrder[Lm] : -1;
    }
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = band;
    for (int set = 0; set < 4; ++set)
        if (owners[set] == channel) {
            m_Hori.StartX = static_cast<std::int32_t>(SetStart(set));
            DrawHoriScale(channel, group);
        }
}

void CVqTestHori::DrawChannel(int pass, int channel) {
    const bool offset = WhiteOffset();
    if (offset && pass == 0) {
        DrawReferenceRow(4);
        return;
    }
    // Moves the offset plan onto the normal numbering. Pass 1 becomes -1 there and draws nothing.
    const int p = offset ? pass - 2 : pass;
    switch (p) {
    case 0:
    case 4:
    case 8:
    case 12:
        DrawReferenceRow(p / 4);
        break;
    case 2:
    case 3:
    case 6:
    case 7:
    case 10:
    case 11:
    case 14:
    case 15:
        // The pass number encodes the row: p % 8 of 6 or 7 is the second colour row, an odd p is
        // band B, and p from 8 on is group 1. So p = 14 is the second row, band A, group 1.
        DrawVernierRow(channel, p % 8 >= 6, p % 2 == 0 ? 0 : 1, p >= 8 ? 1 : 0);
        if (offset && p == 2)
            DrawHoriReferenceScalesA(channel);
        if (offset && p == 3)
            DrawHoriReferenceScalesB(channel);
        break;
    default:
        break;
    }
}

std::int32_t CVqTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (WhiteOffset()) {
        if (pass == 0)
            return 0;
        if (pass == 1)
            return h.HeadHoleNo * h.GroupNo;
        // Same shift as in DrawChannel, so that the row feed falls on the band B passes: pass 5
        // becomes 3 and feeds.
        pass -= 2;
    }
    // BandB has to be chosen by PlanPasses before this is asked. Multiplying by GroupNo turns
    // nozzles of one head into rows of the interleaved groups.
    return pass % 4 == 3 ? (m_Hori.BandB.last + LabelHeight()) * h.GroupNo : 0;
}

CVqHoriSmartTest::CVqHoriSmartTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    if (h.ColorNo == 5 || h.ColorNo == 7)
        m_nPassCount = 2 * h.GroupNo;
    else
        m_nPassCount = h.GroupNo == 1 ? 2 : (h.GroupNo == 3 ? 6 : 4);
    if (h.ColorNo == 4)
        Task().BytesPerLine = Scaled(550, s);
    else if (h.ColorNo == 6 || h.ColorNo == 10)
        Task().BytesPerLine = Scaled(700, s);
    else
        Task().BytesPerLine = Scaled(800, s);
}

bool CVqHoriSmartTest::WhiteOffset() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    return (h.ColorNo == 5 || h.ColorNo == 7) && h.WhiteHeadVerPos != 0;
}

void CVqHoriSmartTest::PlanPasses() {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    const int rows = h.HeadHoleNo * h.GroupNo;
    const int overlap = h.HeadHoleNo / 5;
    // Whites are left out of the label strip just when they are offset along the feed; in line,
    // they count as ordinary blocks.
    m_nBlocks = h.ColorNo - (h.WhiteHeadVerPos != 0 ? h.WhiteColorNo : 0);
    BlockWidth = Scaled(600, s);
    m_Check.Pitch = BlockWidth + Scaled(100, s);
    // With 2 groups of 600 nozzles there are 1200 rows and the overlap is 120: upper 0 to 520,
    // lower 680 to 1199, labels 300 to 900. The labels thus run alongside the inner ends of both
    // blocks.
    m_Check.Upper = {0, rows / 3 + overlap};
    m_Check.Lower = {2 * rows / 3 - overlap, rows - 1};
    m_Check.Labels = {rows / 4, 3 * rows / 4};
    m_Check.HalveSingleGroup = true;
}

void CVqHoriSmartTest::DrawLabelStrip(int labelGroup) {
    for (int i = 0; i < m_nBlocks; ++i)
        DrawCheckReference(i, i, labelGroup);
}

void CVqHoriSmartTest::DrawChannel(int pass, int channel) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int x = channel * m_Check.Pitch;
    // The pass of each figure: upper and lower block of group 0, then of group 1.
    int plan[4] = {0, 1, 2, 3};
    // With offset whites the colours use passes 0, 1, 4 and 5, and W1 fills the gaps with 2, 3, 6
    // and 7.
    if (WhiteOffset())
        plan[2] = 4, plan[3] = 5;
    const bool w1 = WhiteOffset() && channel == m_ColorOrder[W1];
    if (w1)
        plan[0] = 2, plan[1] = 3, plan[2] = 6, plan[3] = 7;
    // Outside the five and seven colour layouts, channels from m_nColorChannels on draw no blocks.
    const bool draws = (h.ColorNo == 5 || h.ColorNo == 7) || channel < m_nColorChannels;
    for (int figure = 0; figure < 4; ++figure) {
        if (pass != plan[figure])
            continue;
        const int group = figure / 2;
        if (draws) {
            if (figure % 2 == 0)
                DrawUpperCheckBlock(x, channel, group);
            else
                DrawLowerCheckBlock(x, channel, group);
        }
        // One strip per group, printed with the upper block on the call for channel 0, so it is
        // not repeated for the other channels.
        if (figure % 2 == 0 && channel == 0 && !w1)
            DrawLabelStrip(group);
    }
}

std::int32_t CVqHoriSmartTest::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int rows = h.HeadHoleNo * h.GroupNo;
    if (h.ColorNo == 5 || h.ColorNo == 7) {
        if (pass % 2 == 0)
            return 0;
        // Passes 1 and 5 feed the full row count, which in the offset plan falls between the
        // colours' blocks and those of W1. Passes 3 and 7 end a group and add a gap of 40.
        return pass == 3 || pass == 7 ? 40 : rows;
    }
    if (pass == 0 || pass == 2)
        return 0;
    return pass == 1 || pass == 3 ? rows + 40 : rows;
}

} // namespace testprint
