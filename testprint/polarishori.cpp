/*
 * Prints horizontal alignment scales in which one set of marks has an even pitch and the other
 * differs from it by a vernier step per mark, so the mark that lines up tells the offset. The
 * first pattern compares the listed channels with channel 0 in columns of 21 bars, the second
 * compares blocks with five ticks on either side. Row widths are computed in the constructors from
 * the same sizes the drawing uses, so a change to one must be carried to the other. Passes without
 * a feed between them overlay on the same strip.
 */
#include "testprint/polarishori.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <string_view>

namespace testprint {

namespace {

// The labels of the measured channels and the column count, by colour count; u 0: no layout.
struct PolarisColumns {
    std::vector<std::string_view> labels;
    // May be smaller than the label list, in which case the labels at the end are dropped.
    std::size_t u = 0;
};

PolarisColumns ColumnsFor(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    // White is measured only when its heads stand level with the colour heads; otherwise its
    // labels fall beyond `u`.
    const bool inlineWhite = h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
    // The clamp keeps a negative difference from wrapping to a huge unsigned count. Eight colours
    // with two whites standing apart give 3, which leaves K, C and LC.
    const auto half = static_cast<std::size_t>(std::max(0, (h.ColorNo - h.WhiteColorNo) / 2));
    switch (h.ColorNo) {
    case 4:
        return {{"K,0", "C,0", "M,0", "Y,0"}, 4};
    case 5:
        return {{"K,0", "C,0", "W1,0"}, inlineWhite ? 3u : 2u};
    case 6:
        return {{"K,0", "C,0", "M,0", "Y,0", "LC,0", "LM,0"}, 6};
    case 7:
        return {{"K,0", "C,0", "LC,0", "W1,0"}, inlineWhite ? 4u : 3u};
    case 8:
        return {{"K,0", "C,0", "LC,0", "W1,0"}, inlineWhite ? 4u : half};
    case 10:
        return {{"K,0", "C,0", "LC,0", "W1,0", "W3,0"}, inlineWhite ? 5u : half};
    default:
        return {};
    }
}

// Three-column bars over `band` of channel c on head group g from column x.
void Bar(CDataTransfer* t, int g, std::int64_t x, NozzleBand band, int width) {
    // A null transfer draws nothing, so callers pass on what Transfer returns without checking it.
    if (!t)
        return;
    for (int k = 0; k < width; ++k)
        t->SetNozzleDots(g, ToInt(x + k), band.first, band.last);
}

} // namespace

CPolarisTestHoriNew::CPolarisTestHoriNew(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    m_nPassCount = 4;
    m_nMargin = Scaled(40, s);
    m_nSetGap = Scaled(240, s);
    m_nPitch = Scaled(130, s);
    // The last 30 nozzles stay free in the first strip. With 512 nozzles the bars cover 0 to 481,
    // and pass 2 later moves them to 30 to 511.
    m_Reference = {0, h.HeadHoleNo - 31};
    const int groups = std::max(h.GroupNo, 1);
    // The nozzles below the margin are split evenly, group 0 taking the highest band. For 512
    // nozzles and four groups the height is 482 / 4 = 120, so group 0 gets 360 to 479 and group 3
    // gets 0 to 119.
    const int height = (h.HeadHoleNo - kTopMargin) / groups;
    for (int i = 0; i < groups; ++i)
        m_GroupBands.push_back({(groups - 1 - i) * height, (groups - i) * height - 1});

    const PolarisColumns columns = ColumnsFor(Param());
    // Skipped labels leave no hole, as later columns move up, but the width below still counts `u`
    // columns.
    for (std::size_t k = 0; k < columns.u && k < columns.labels.size(); ++k) {
        int channel = -1, group = 0;
        // A colour the layout does not name has no channel to measure.
        if (ParseIntPair(ConvertColorLabelToCoord(Param(), columns.labels[k]), channel, group) &&
            channel >= 0 && channel < h.ColorNo)
            m_Columns.push_back(channel);
    }
    // A colour count without a layout keeps the factory's width and draws nothing.
    if (columns.u == 0)
        return;
    const std::int64_t u = static_cast<std::int64_t>(columns.u);
    // The literal 10 is kHalf: a column spans 20 pitches, with a margin at both ends and a gap
    // between columns. At scale 1 four columns take 10480 + 720 = 11200 dots, so 1402 bytes with
    // the two spare.
    Task().BytesPerLine =
        static_cast<std::int32_t>(((u * m_nPitch * 10 + m_nMargin) * 2 + (u - 1) * m_nSetGap) / 8 + 2);
}

std::int64_t CPolarisTestHoriNew::ColumnStart(std::size_t k) const {
    return static_cast<std::int64_t>(k) * (2 * kHalf * std::int64_t{m_nPitch} + m_nSetGap) + m_nMargin;
}

void CPolarisTestHoriNew::DrawReferenceRow(bool numbers) {
    CDataTransfer* t = Transfer(0);
    for (std::size_t k = 0; k < m_Columns.size(); ++k) {
        const std::int64_t xk = ColumnStart(k);
        // The 21 bars are numbered from 10 down to -10, which puts 0 on the middle bar.
        for (int i = 0; i <= 2 * kHalf; ++i) {
            const std::int64_t x = xk + std::int64_t{i} * m_nPitch;
            Bar(t, 0, x, m_Reference, kBarWidth);
            if (numbers)
                Number(0, kHalf - i, 0, x - 4 * NumberWidth(), m_Reference.last);
        }
    }
}

void CPolarisTestHoriNew::DrawVernierRow() {
    const int groups = static_cast<int>(m_GroupBands.size());
    for (std::size_t k = 0; k < m_Columns.size(); ++k) {
        const int c = m_Columns[k];
        CDataTransfer* t = Transfer(c);
        const std::int64_t xk = ColumnStart(k);
        // Bar i is shifted by the same count its reference bar is numbered with, and the middle
        // one not at all. A channel that prints three steps too far left thus lines up at the bar
        // numbered 3.
        for (int i = 0; i <= 2 * kHalf; ++i)
            for (int j = 0; j < groups; ++j)
                Bar(t, j, xk + std::int64_t{i} * m_nPitch + std::int64_t{kHalf - i} * VernierStep,
                    m_GroupBands[static_cast<std::size_t>(j)], kBarWidth);
        for (int j = 0; j < groups; ++j) {
            const NozzleBand& b = m_GroupBands[static_cast<std::size_t>(j)];
            Label(c, c, j, j, xk + kHalf * std::int64_t{m_nPitch} - Scaled(10, XScale()) - 8 * LabelWidth(),
                  (b.first + b.last) / 2 - LabelHeight() / 2);
        }
    }
}

void CPolarisTestHoriNew::DrawChannel(int pass, int) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The channel argument is ignored because one call draws every column; repeating a call sets
    // the same dots again.
    switch (pass) {
    case 0:
        DrawReferenceRow(true);
        DrawVernierRow();
        break;
    case 2:
        // This replaces the band for good, so pass 0 has to be drawn before it.
        m_Reference = {kTopMargin, h.HeadHoleNo - 1};
        DrawReferenceRow(false);
        break;
    case 3: {
        const int groups = static_cast<int>(m_GroupBands.size());
        const int height = (h.HeadHoleNo - kTopMargin) / groups;
        for (int i = 0; i < groups; ++i) {
            // The bands move up by the margin, group 0 from 360 to 479 to 390 to 509 in the
            // example of 512 nozzles. They are computed afresh rather than shifted, so a repeated
            // call does not move them twice.
            const int first = kTopMargin + (groups - 1 - i) * height;
            m_GroupBands[static_cast<std::size_t>(i)] = {first, first + height - 1};
        }
        DrawVernierRow();
        break;
    }
    default:
        break;
    }
}

std::int32_t CPolarisTestHoriNew::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The first strip has both scales in one pass; after this feed the second strip prints them in
    // passes 2 and 3, one each.
    return pass == 1 ? h.HeadHoleNo * h.GroupNo : 0;
}

CPolarisHoriSmartTest::CPolarisHoriSmartTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    m_nBlock = Scaled(500, s);
    m_nGap = Scaled(350, s);
    m_nTick = Scaled(25, s);
    // Two passes per head group, one for each end of its block.
    m_nPassCount = IsOneOf(h.GroupNo, {1, 2, 3, 4}) ? 2 * h.GroupNo : 4;
    const std::int64_t c = h.ColorNo;
    // The 400 is kLeftMargin on both sides. Four colours at scale 1 need 1050 + 2000 + 400 = 3450
    // dots, which gives 433 bytes.
    Task().BytesPerLine = static_cast<std::int32_t>((m_nGap * (c - 1) + m_nBlock * c + 400) / 8 + 2);
}

void CPolarisHoriSmartTest::Block(std::int64_t x, int f, int l, int c, int g, int d, int e) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const int groups = std::max(GroupCount(), 1);
    // Rows count across all head groups, so dividing by the group count gives the nozzle within
    // one group.
    const int fn = f / groups, ln = l / groups;
    for (int k = fn; k <= ln; ++k)
        t->DrawNozzleLine(g, k, ToInt(x), ToInt(x + m_nBlock));
    // Tick i of an unlabelled block stands i vernier steps nearer to the block than its labelled
    // counterpart, so a block displaced right by two steps lines up at the second tick on its
    // right.
    const std::int64_t tick = d >= 0 ? m_nTick : m_nTick - VernierStep;
    for (int i = 1; i <= kTicks; ++i) {
        // The - 2 makes the three-column bar end at its tick distance, mirroring the right-hand
        // bar that starts there.
        Bar(t, g, x - i * tick - 2, {fn, ln}, 3);
        Bar(t, g, x + m_nBlock + i * tick, {fn, ln}, 3);
    }
    if (d >= 0)
        Label(c, d, e, g, x + (m_nBlock - 8 * LabelWidth()) / 2, fn + (ln - LabelHeight() - fn) / 2);
}

void CPolarisHoriSmartTest::DrawChannel(int pass, int channel) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (!IsOneOf(h.GroupNo, {1, 2, 4}) || pass >= 2 * h.GroupNo)
        return;
    const int r = h.GroupNo * h.HeadHoleNo;
    const int extend = h.HeadHoleNo / 5;
    // Passes go in pairs, and the pair number is the head group being measured.
    const int k = pass / 2;
    const std::int64_t slot = std::int64_t{m_nBlock} + m_nGap;
    const std::int64_t xa = channel * slot + kLeftMargin;
    // The measured block is printed in two parts that both run into the labelled one. For one
    // group of 512 nozzles the even pass covers rows 0 to 272, the odd pass 239 to 511, and
    // channel 0's labelled block 128 to 384.
    if (pass % 2 == 0) {
        Block(xa, 0, r / 3 + extend, channel, k, -1, 0);
        if (channel == 0)
            for (int i = 0; i < h.ColorNo; ++i)
                Block(i * slot + kLeftMargin, r / 4, 3 * r / 4, 0, 0, i, k);
    } else {
        Block(xa, 2 * r / 3 - extend, r - 1, channel, k, -1, 0);
    }
}

std::int32_t CPolarisHoriSmartTest::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const std::int32_t r = h.HeadHoleNo * h.GroupNo;
    // Only the odd passes before the last pair's end feed, since both passes of a pair must land
    // on the same strip; the 40 rows part one head group's strip from the next.
    if (pass == 1 || pass == 3 || pass == 5)
        return r + 40;
    return pass <= 7 ? 0 : r;
}

} // namespace testprint
