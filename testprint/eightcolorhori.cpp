/*
 * Draws the horizontal alignment patterns: channel 0, head group 0 prints reference marks for each
 * level, then the heads of all levels print against them. The base constructor fixes the pass plan
 * first, so the derived constructors can use its level count. With three levels there are eight
 * passes: 0, 2 and 4 draw the references of levels 2, 1 and 0, passes 1 and 3 are empty and feed,
 * 5 is empty without a feed, and 6 and 7 draw the heads. GetPassFeed and both DrawChannel methods
 * decode the pass number by this plan and must change together.
 */
#include "testprint/eightcolorhori.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "res/stringids.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace testprint {

namespace {

// The division drops up to seven columns, which the ten extra bytes more than cover: 1007 columns
// give 125 + 10 = 135 bytes.
std::int64_t ColumnBytes(std::int64_t columns) {
    return columns / 8 + 10;
}

} // namespace

// A level without a head in the layout still gets its empty list, so callers can index the result
// by level.
std::vector<std::vector<LevelHead>> PlaceLevelHeads(const CTestPrintBase& p, int levels) {
    const auto& h = p.Param().MachineSettings.HeadArrangement;
    std::vector<std::vector<LevelHead>> placed;
    for (int v = 0; v < levels && v < CTestPrintBase::kHeadLevels; ++v) {
        auto& level = placed.emplace_back();
        for (const std::int32_t head : p.m_HeadLevelLists[static_cast<std::size_t>(v)]) {
            LevelHead at;
            // The range test must come first, as it guards the index into HeadArrayOrder.
            const bool known =
                head >= 0 && static_cast<std::size_t>(head) < h.HeadArrayOrder.size() &&
                ParseIntPair(h.HeadArrayOrder[static_cast<std::size_t>(head)], at.row, at.group);
            if (!known)
                throw std::invalid_argument(RefusalText(res::kTestHeadNotPlaced, {std::to_string(head)}));
            if (at.row >= 0 && at.row < h.ColorNo && at.group >= 0 && at.group < h.GroupNo)
                level.push_back(at);
        }
    }
    return placed;
}

CEightColorHoriBase::CEightColorHoriBase(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    Task().ColorOffsetFlag = 0;
    // m_nMaxHeadLevel counts from zero. The clamp keeps the level count between 1 and kHeadLevels,
    // so the division below has a nonzero divisor and PlaceLevelHeads can return a list for each
    // level.
    m_nLevels = std::clamp(m_nMaxHeadLevel, 0, kHeadLevels - 1) + 1;
    // Integer division: five groups on two levels give two a level, and the fifth group then gets
    // no bar in the smart test.
    m_nLevelGroups = h.GroupNo / m_nLevels;
    m_nPassCount = 2 * (m_nLevels - 1) + 4;
}

std::int32_t CEightColorHoriBase::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The feed is one level's share of the nozzle rows. The last reference and the two head passes
    // share one media position, so they get none.
    if (pass % 2 == 1 && pass < m_nPassCount - 4)
        return h.HeadHoleNo * h.GroupNo / m_nLevels;
    return 0;
}

CEightColorHoriSmartTest::CEightColorHoriSmartTest(const PatternContext& context)
    : CEightColorHoriBase(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    m_nBar = Scaled(400, s);
    m_nGap = Scaled(80, s);
    const std::int64_t n = std::int64_t{h.ColorNo} * m_nLevelGroups;
    // Fewer groups than levels leave no bar to draw: the factory's width stays.
    if (n > 0)
        Task().BytesPerLine = static_cast<std::int32_t>(ColumnBytes((n - 1) * m_nGap + n * m_nBar));
}

void CEightColorHoriSmartTest::Bar(std::int64_t x, int first, int last, int channel, int group) {
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    for (int k = first; k <= last; ++k)
        t->DrawNozzleLine(group, k, ToInt(x), ToInt(x + m_nBar));
}

void CEightColorHoriSmartTest::DrawChannel(int pass, int channel) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int n = m_nLevelGroups;
    const int holes = h.HeadHoleNo;
    const std::int64_t slot = std::int64_t{m_nBar} + m_nGap;
    if (pass % 2 == 0 && pass < m_nPassCount - 2) {
        if (channel != 0)
            return;
        const int v = m_nLevels - 1 - pass / 2;
        const int first = holes / 4, last = 3 * holes / 4;
        for (int i = 0; i < h.ColorNo; ++i)
            for (int j = 0; j < n; ++j) {
                const std::int64_t x = (std::int64_t{i} * n + j) * slot;
                Bar(x, first, last, 0, 0);
                Label(0, i, n * v + j, 0, x + (m_nBar - 8 * LabelWidth()) / 2,
                      first + (last - LabelHeight() - first) / 2);
            }
        return;
    }
    if (pass < m_nPassCount - 2)
        return;
    const bool upper = pass == m_nPassCount - 2;
    // Heads with the same j in different levels share a slot of columns, since the levels lie at
    // different media positions. With 512 nozzles the reference bar covers nozzles 128 to 384, the
    // upper bars 64 to 192 and the lower ones 320 to 448, so each overlaps one end of the
    // reference.
    for (int v = 0; v < m_nLevels; ++v)
        for (int j = 0; j < n; ++j)
            Bar((std::int64_t{channel} * n + j) * slot, upper ? holes / 8 : 5 * holes / 8,
                upper ? 3 * holes / 8 : 7 * holes / 8, channel, n * v + j);
}

CEightColorTestHori::CEightColorTestHori(const PatternContext& context) : CEightColorHoriBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    m_nBits = std::max(BitsPerPixel(), 1);
    const bool narrow = h.HeadHoleNo < 340;
    m_BandA = narrow ? NozzleBand{15, 35} : NozzleBand{24, 48};
    m_BandB = narrow ? NozzleBand{60, 80} : NozzleBand{72, 96};
    m_BandC = narrow ? NozzleBand{25, 70} : NozzleBand{36, 84};
    // Scales of odd groups start in the same columns as those of even groups. This shift moves
    // them past band B, the numbers or label and a gap, so the two do not overlap.
    m_nOddShift = LabelHeight() + m_BandB.last + 5 + (narrow ? 40 : 80);
    m_nPitch = Scaled(90, s) * m_nBits;
    m_nPair = Scaled(30, s) * m_nBits;
    m_nMargin = Scaled(20, s) * m_nBits;
    m_nRowGap = Scaled(120, s) * m_nBits;
    m_nCentre = m.NewTestPicNotUse == 0 ? Scaled(8, s) * m_nBits : 0;
    m_nStep = VernierStep * m_nBits;
    // Each colour row takes 16 pitches (2 x kHalf) and one pair, with a row gap between neighbours
    // and a margin at both ends. ScaleStart steps by the same sum, so the two must stay in
    // agreement.
    const std::int64_t c = h.ColorNo;
    Task().BytesPerLine = static_cast<std::int32_t>(ColumnBytes(
        2 * std::int64_t{m_nMargin} + c * (16 * std::int64_t{m_nPitch} + m_nPair) + (c - 1) * m_nRowGap));

    m_Levels = PlaceLevelHeads(*this, m_nLevels);
}

std::int64_t CEightColorTestHori::ScaleStart(const PlacedHead& head) const {
    return (std::int64_t{m_nRowGap} + 16 * std::int64_t{m_nPitch} + m_nPair) * head.row + m_nMargin;
}

int CEightColorTestHori::NozzleBase(const PlacedHead& head) const {
    return head.group % 2 == 1 ? m_nOddShift : 0;
}

// The count is in bit columns, so the drawn stripes number count / m_nBits rounded up: 16 columns
// at two bits a dot give 8 stripes.
void CEightColorTestHori::Stripes(CDataTransfer* t, int group, std::int64_t x, std::int64_t count,
                                  NozzleBand band) const {
    for (std::int64_t k = 0; k * m_nBits < count; ++k)
        t->SetNozzleDots(group, ToInt(x + k * m_nBits), band.first, band.last);
}

void CEightColorTestHori::DrawScale(Kind kind, std::int64_t x0, int base, int channel, int group,
                                    const PlacedHead& label) {
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const auto& h = Param().MachineSettings.HeadArrangement;
    const double s = XScale();
    NozzleBand band = kind == Kind::Reference ? m_BandC : kind == Kind::VernierA ? m_BandA : m_BandB;
    band.first += base;
    band.last += base;
    const std::int64_t m = m_nCentre;
    const std::int64_t half = m_nPair / 2;
    for (int i = 0; i <= 2 * kHalf; ++i) {
        // A vernier's pair 0 stands eight steps right of its reference, pair 8 on it and pair 16
        // eight steps left. A head that prints three steps too far left therefore meets the
        // reference at pair 5, whose number is 8 - 5 = 3.
        std::int64_t x = std::int64_t{i} * m_nPitch + x0;
        if (kind != Kind::Reference)
            x += std::int64_t{kHalf - i} * m_nStep;
        t->SetNozzleDots(group, ToInt(x), band.first, band.last);
        t->SetNozzleDots(group, ToInt(x + m_nPair), band.first, band.last);
        // The joining bar lies at the outer end of the band, nozzle 24 or 96 on large heads, clear
        // of the reference's 36 to 84.
        if (kind == Kind::VernierA)
            t->DrawNozzleLine(group, band.first, ToInt(x), ToInt(x + m_nPair));
        else if (kind == Kind::VernierB)
            t->DrawNozzleLine(group, band.last, ToInt(x), ToInt(x + m_nPair));
        // With m = 8 and a pair of 30 columns at one bit a dot, the centre mark covers x + 7 to x
        // + 22 and the outer marks x - 12 to x - 9 and x + 38 to x + 41.
        if (m > 0) {
            Stripes(t, group, x + half - m, 2 * m, band);
            const std::int64_t x1 = x + static_cast<std::int64_t>(std::trunc(-1.5 * static_cast<double>(m)));
            Stripes(t, group, x1, m / 2, band);
            const std::int64_t x2 =
                x1 + m_nPair - static_cast<std::int64_t>(std::trunc(-2.5 * static_cast<double>(m)));
            Stripes(t, group, x2, m / 2, band);
        }
        // The middle pair gets no number, because the scale's label stands there.
        if (kind == Kind::Reference && i != kHalf)
            Number(channel, kHalf - i, group, std::int64_t{i} * m_nPitch + half + x0 - 8 * NumberWidth() / 2,
                   base + m_BandB.last + 5);
    }
    if (kind != Kind::Reference)
        return;
    int labelGroup = label.group;
    if (h.PrintHeadRowCWCMode == 1 && label.row >= h.ColorNo - h.WhiteColorNo)
        labelGroup -= 2;
    Label(channel, label.row, labelGroup, group,
          x0 + 8 * std::int64_t{m_nPitch} + Scaled(35, s) - Scaled(20, s) - 4 * LabelWidth(),
          base + m_BandB.last + 5);
}

// The channel argument is ignored: one call draws the whole pass, and the target channel comes
// from each head's colour row.
void CEightColorTestHori::DrawChannel(int pass, int) {
    const int references = m_nPassCount - 2;
    if (pass % 2 == 0 && pass < references) {
        for (const PlacedHead& head : LevelHeads(m_nLevels - 1 - pass / 2))
            DrawScale(Kind::Reference, ScaleStart(head), NozzleBase(head), 0, 0, head);
        return;
    }
    if (pass < references)
        return;
    const Kind kind = pass == references ? Kind::VernierA : Kind::VernierB;
    for (const auto& level : m_Levels)
        for (const PlacedHead& head : level) {
            // The reference head is left out of the first vernier pass but still draws its band B
            // scale in the last one.
            if (kind == Kind::VernierA && head.row == 0 && head.group == 0)
                continue;
            DrawScale(kind, ScaleStart(head), NozzleBase(head), head.row, head.group, head);
        }
}

} // namespace testprint
