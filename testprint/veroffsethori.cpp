/*
 * Lays out two test patterns, one of scales and one of labelled blocks, for heads whose channels
 * are split into a level list and an offset list. The constructors set the task's line width and
 * the pass count, PlanPasses fills the shared geometry, and DrawChannel uses it to decide what a
 * channel prints in a pass. GetPassFeed works on the same pass numbers, so its cases and those of
 * DrawChannel have to change together. The scale pattern hands position, band and label to
 * DrawHoriScale through m_Hori, while the block pattern passes them as arguments.
 */
#include "testprint/veroffsethori.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

// 128 nozzles take the narrow bands; any other head size the wide ones.
constexpr HoriBandRow kBands[] = {horibands::Large(0), horibands::k128, horibands::Large(129)};

std::int32_t Rows(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    return h.HeadHoleNo * h.GroupNo;
}

} // namespace

CVerOffsetTestHori::CVerOffsetTestHori(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // Five and seven colours draw nothing in passes 0 and 1 and then spend four passes on each of
    // four rows: 2 + 4 * 4 = 18. In the other plan the last drawing pass is 13, hence 14 passes
    // for two groups.
    if (FiveOrSeven())
        m_nPassCount = 18;
    else
        m_nPassCount = h.GroupNo == 1 ? 8 : h.GroupNo == 2 ? 14 : h.GroupNo == 3 ? 24 : 16;
    // Colour counts without a branch here, 5 and 7 among them, keep the width the task already
    // has.
    if (h.ColorNo == 6)
        Task().BytesPerLine = Scaled(1200, s);
    else if (h.ColorNo == 4)
        Task().BytesPerLine = Scaled(800, s);
    else if (h.ColorNo == 8)
        Task().BytesPerLine = Scaled(1600, s);
    m_Hori.MarginX = Scaled(50, s);
    m_Hori.SetGap = Scaled(300, s);
    m_Hori.MarkWidth = m.NewTestPicNotUse != 0 ? 0 : Scaled(10, s);
}

bool CVerOffsetTestHori::FiveOrSeven() const {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    return colours == 5 || colours == 7;
}

void CVerOffsetTestHori::PlanPasses() {
    const double s = XScale();
    m_Hori.XScale = s;
    SetHoriBands(kBands);
    m_Hori.HalfCount = 10;
    m_Hori.Pitch = Scaled(140, s);
    m_Hori.PairWidth = Scaled(60, s);
    // Built from the scaled pitch, so it stays exactly ten steps wide: 10 * 140 = 1400 at scale 1.
    m_Hori.LabelShiftA = 10 * m_Hori.Pitch;
    m_Hori.LabelShiftB = Scaled(35, s);
    // Starting values. The two row methods set the flag, the band and the position again before
    // they draw; the label channel and group are rewritten by DrawReferenceRow alone.
    m_Hori.IsReference = 1;
    m_Hori.LabelMode = 0;
    m_Hori.BandSelect = 0;
    m_Hori.NozzleBase = 0;
    m_Hori.LabelChannel = 0;
    m_Hori.LabelGroup = 0;
    m_Hori.StartX = m_Hori.MarginX;
}

std::int32_t CVerOffsetTestHori::SetStart(std::size_t set) const {
    return static_cast<std::int32_t>(m_Hori.SetStartX(static_cast<std::int64_t>(set)));
}

// The column follows the index in the list, not the channel number: with the list {0, 3, 5},
// channel 3 is drawn at set 1. A channel that is not listed draws nothing, and one listed twice is
// drawn at both sets.
void CVerOffsetTestHori::DrawVernierRow(int channel, const std::vector<std::int32_t>& list, int band,
                                        int group) {
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = band;
    m_Hori.NozzleBase = 0;
    m_Hori.StartX = m_Hori.MarginX;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == channel) {
            m_Hori.StartX = SetStart(i);
            DrawHoriScale(channel, group);
        }
}

// Takes no asked channel: a call draws the whole row into K. The set index is the same as in
// DrawVernierRow, which puts a channel's label and its verniers in the same column.
void CVerOffsetTestHori::DrawReferenceRow(const std::vector<std::int32_t>& list, int labelGroup) {
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    m_Hori.NozzleBase = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_Hori.StartX = SetStart(i);
        m_Hori.LabelChannel = list[i];
        m_Hori.LabelGroup = labelGroup;
        DrawHoriScale(m_ColorOrder[K], 0);
    }
}

void CVerOffsetTestHori::DrawChannel(int pass, int channel) {
    const auto& lv = m_LevelChannels;
    const auto& of = m_OffsetChannels;
    // From pass 2 on, a row takes four passes: reference, nothing, band A, band B. The rows run
    // level group 0, level group 1, offset group 0, offset group 1. Pass 16, for example, has (16
    // - 2) % 4 = 2 and so is band A of the last row.
    if (FiveOrSeven()) {
        switch (pass) {
        case 2:
            DrawReferenceRow(lv, 0);
            break;
        case 4:
            DrawVernierRow(channel, lv, 0, 0);
            // These extra reference scales accompany the first level row alone, A here and B in
            // pass 5.
            DrawHoriReferenceScalesA(channel);
            break;
        case 5:
            DrawVernierRow(channel, lv, 1, 0);
            DrawHoriReferenceScalesB(channel);
            break;
        case 6:
            DrawReferenceRow(lv, 1);
            break;
        case 8:
            DrawVernierRow(channel, lv, 0, 1);
            break;
        case 9:
            DrawVernierRow(channel, lv, 1, 1);
            break;
        case 10:
            DrawReferenceRow(of, 0);
            break;
        case 12:
            DrawVernierRow(channel, of, 0, 0);
            break;
        case 13:
            DrawVernierRow(channel, of, 1, 0);
            break;
        case 14:
            DrawReferenceRow(of, 1);
            break;
        case 16:
            DrawVernierRow(channel, of, 0, 1);
            break;
        case 17:
            DrawVernierRow(channel, of, 1, 1);
            break;
        default:
            break;
        }
        return;
    }
    // The level rows take passes 0 to 7, four per group. The offset rows are packed closer: their
    // references are in passes 8 and 10, and their verniers in passes 10 to 13.
    switch (pass) {
    case 0:
        if (channel == m_ColorOrder[K])
            DrawReferenceRow(lv, 0);
        break;
    case 2:
        DrawVernierRow(channel, lv, 0, 0);
        break;
    case 3:
        DrawVernierRow(channel, lv, 1, 0);
        break;
    case 4:
        DrawReferenceRow(lv, 1);
        break;
    case 6:
        DrawVernierRow(channel, lv, 0, 1);
        break;
    case 7:
        DrawVernierRow(channel, lv, 1, 1);
        break;
    case 8:
        DrawReferenceRow(of, 0);
        break;
    case 10:
        DrawReferenceRow(of, 1);
        // DrawVernierRow clears IsReference and selects its band anew, so nothing the reference
        // row left in those fields reaches the verniers.
        DrawVernierRow(channel, of, 0, 0);
        break;
    case 11:
        DrawVernierRow(channel, of, 1, 0);
        break;
    case 12:
        DrawVernierRow(channel, of, 0, 1);
        break;
    case 13:
        DrawVernierRow(channel, of, 1, 1);
        break;
    default:
        break;
    }
}

std::int32_t CVerOffsetTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (FiveOrSeven()) {
        if (pass == 1)
            return Rows(Param());
        // True for passes 5, 9, 13 and 17, the band B pass that closes a row: (9 - 2) % 4 = 3.
        // BandB depends on the bands chosen in PlanPasses, so planning has to come first.
        return pass >= 2 && (pass - 2) % 4 == 3 ? (m_Hori.BandB.last + LabelHeight()) * h.GroupNo : 0;
    }
    // The feed is the row count shared among the head levels: 1200 rows with m_nMaxHeadLevel 1
    // give 600. The + 1 also keeps the divisor from being zero at level 0.
    if (pass == 3 || pass == 7 || pass == 9)
        return Rows(Param()) / (m_nMaxHeadLevel + 1);
    return pass == 11 ? 512 : 0;
}

CVerOffsetHoriSmartTest::CVerOffsetHoriSmartTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // Five and seven colours use two passes for the other channels and two for W1, once per group
    // for two groups, which makes eight.
    if (h.ColorNo == 5 || h.ColorNo == 7)
        m_nPassCount = 8;
    else
        m_nPassCount = h.GroupNo == 1 ? 2 : h.GroupNo == 2 ? 6 : h.GroupNo == 3 ? 8 : 4;
    if (h.ColorNo == 6)
        Task().BytesPerLine = Scaled(700, s);
    else if (h.ColorNo == 8)
        Task().BytesPerLine = Scaled(800, s);
    else
        Task().BytesPerLine = Scaled(500, s);
}

void CVerOffsetHoriSmartTest::PlanPasses() {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    BlockWidth = Scaled(400, s);
    m_nSlot = BlockWidth + Scaled(80, s);
    m_nExtend = h.HeadHoleNo / 5;
    // Number of label blocks DrawFiveOrSeven prints; the whites are left out.
    m_nColours = h.ColorNo - h.WhiteColorNo;
}

void CVerOffsetHoriSmartTest::Block(std::int64_t x, Range range, int channel, int group, int labelChannel,
                                    int labelGroup) {
    // The three ranges overlap on purpose of the arithmetic: with 2 groups of 180 nozzles, r is
    // 360 and m_nExtend 36, so the top block covers 0 to 156, the middle 90 to 270 and the bottom
    // 204 to 359. A misplaced head then shows as a step where they meet.
    const int r = Rows(Param());
    int first = r / 4, last = 3 * r / 4;
    if (range == Range::Top)
        first = 0, last = r / 3 + m_nExtend;
    else if (range == Range::Bottom)
        first = 2 * r / 3 - m_nExtend, last = r - 1;
    DrawLabelledBlock(static_cast<int>(x), first, last, channel, group, labelChannel, labelGroup);
}

void CVerOffsetHoriSmartTest::DrawEightColours(int pass, int channel) {
    const int groups = GroupCount();
    const auto& lv = m_LevelChannels;
    const auto& of = m_OffsetChannels;
    // Blocks are ordered by group first, then by list index: with four channels listed, index 2 of
    // group 1 lands in slot 1 * 4 + 2 = 6. The product is taken in 64 bits.
    const auto slot = [this](int group, std::size_t count, std::size_t j) {
        return (static_cast<std::int64_t>(group) * static_cast<std::int64_t>(count) +
                static_cast<std::int64_t>(j)) *
               m_nSlot;
    };
    // Passes 0 and 1 print the level list, passes 4 and 5 the offset list, with the ink channel
    // taken from the list. The middle blocks are inked by channel 0 on group 0 and carry the label
    // of the block they stand beside.
    for (int i = 0; i < groups; ++i) {
        if (pass == 0 || pass == 1)
            for (std::size_t j = 0; j < lv.size(); ++j)
                Block(slot(i, lv.size(), j), pass == 0 ? Range::Top : Range::Bottom, lv[j], i);
        if (pass == 0 && channel == 0)
            for (std::size_t j = 0; j < lv.size(); ++j)
                Block(slot(i, lv.size(), j), Range::Middle, 0, 0, lv[j], i);
        if (pass == 2 && channel == 0)
            for (std::size_t j = 0; j < of.size(); ++j)
                Block(slot(i, of.size(), j), Range::Middle, 0, 0, of[j], i);
        if (pass == 4 || pass == 5)
            for (std::size_t j = 0; j < of.size(); ++j)
                Block(slot(i, of.size(), j), pass == 4 ? Range::Top : Range::Bottom, of[j], i);
    }
}

// W1 prints two passes after the other channels, since its blocks belong to remainders 2 and 3.
// Pass 6, for example, is group 1 with 6 % 4 = 2, the top block of W1.
void CVerOffsetHoriSmartTest::DrawFiveOrSeven(int pass, int channel) {
    const int w1 = m_ColorOrder[W1];
    const int g = pass < 4 ? 0 : 1;
    const std::int64_t x = std::int64_t{channel} * m_nSlot;
    switch (pass % 4) {
    case 0:
        if (channel != w1)
            Block(x, Range::Top, channel, g);
        if (channel == 0)
            for (int i = 0; i < m_nColours; ++i)
                Block(std::int64_t{i} * m_nSlot, Range::Middle, 0, 0, i, g);
        break;
    case 1:
        if (channel != w1)
            Block(x, Range::Bottom, channel, g);
        break;
    case 2:
    case 3:
        if (channel == w1)
            Block(x, pass % 4 == 2 ? Range::Top : Range::Bottom, channel, g);
        break;
    }
}

void CVerOffsetHoriSmartTest::DrawFourColours(int pass, int channel) {
    if (pass == 3 || pass > 5)
        return;
    const std::int64_t s = m_nSlot;
    // K and C print in passes 0 and 1, M and Y in passes 4 and 5.
    const bool late = pass >= 4;
    const int first = m_ColorOrder[late ? M : K];
    const int second = m_ColorOrder[late ? Y : C];
    // Pass 2 prints labels alone, those of M and Y, whose blocks follow in passes 4 and 5. The
    // labels of K and C go out together with their top blocks in pass 0.
    if (pass != 2) {
        const Range range = pass % 2 == 0 ? Range::Top : Range::Bottom;
        if (channel == first) {
            Block(0, range, first, 0);
            Block(2 * s, range, first, 1);
        }
        if (channel == second) {
            Block(s, range, second, 0);
            Block(3 * s, range, second, 1);
        }
    }
    if (channel == 0 && (pass == 0 || pass == 2)) {
        const int a = m_ColorOrder[pass == 0 ? K : M];
        const int b = m_ColorOrder[pass == 0 ? C : Y];
        Block(0, Range::Middle, 0, 0, a, 0);
        Block(s, Range::Middle, 0, 0, b, 0);
        Block(2 * s, Range::Middle, 0, 0, a, 1);
        Block(3 * s, Range::Middle, 0, 0, b, 1);
    }
}

void CVerOffsetHoriSmartTest::DrawChannel(int pass, int channel) {
    const int colours = Param().MachineSettings.HeadArrangement.ColorNo;
    if (colours == 8)
        DrawEightColours(pass, channel);
    else if (colours == 5 || colours == 7)
        DrawFiveOrSeven(pass, channel);
    else
        DrawFourColours(pass, channel);
}

// Serves all three drawing plans. Passes 0 and 4 return 0 so that the top blocks and the bottom
// blocks of the next pass share one strip; pass 1 adds 40 rows of spacing.
std::int32_t CVerOffsetHoriSmartTest::GetPassFeed(int pass) {
    const std::int32_t r = Rows(Param());
    if (pass == 1)
        return r + 40;
    if (pass == 3 || pass >= 6)
        return r;
    return 0;
}

} // namespace testprint
