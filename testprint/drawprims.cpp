// The drawing primitives of the test patterns: the horizontal-alignment scales, the skew figure, the
// bidirectional-effect bars, marks and labels, and labelled blocks.

#include "testprint/testprintbase.h"

#include "headdata/datatransfer.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "testprint/patternmath.h"

#include <cmath>
#include <string>

namespace testprint {

namespace {

// Goes through Scaled with a factor of 1, so the offsets worked out in this code become whole
// numbers by the same rule as the scaled sizes.
int Trunc(double v) {
    return Scaled(v, 1.0);
}

// Moves both ends by the same amount, so the band keeps its height wherever NozzleBase puts it.
NozzleBand Shifted(NozzleBand band, int base) {
    return {band.first + base, band.last + base};
}

} // namespace

// Channels are numbered colours first: with four colour channels, 0 to 3 are colours and 4 upwards
// is white. The slot arithmetic of the bidirectional marks and labels relies on this order.
bool CTestPrintBase::IsWhite(int channel) const {
    return channel >= m_nColorChannels;
}

// Sets the nozzles of the band, both ends included, at the columns x, x + step and so on below x +
// count: a count of 6 with a step of 2 gives x, x + 2 and x + 4. A count of 0 or less, or a
// channel without a transfer, draws nothing.
void CTestPrintBase::Bars(int c, int g, std::int64_t x, std::int64_t count, NozzleBand band, int step) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    // A step of 0 would keep the loop below from ending.
    step = std::max(step, 1);
    for (std::int64_t k = 0; k < count; k += step)
        t->SetNozzleDots(g, ToInt(x + k), band.first, band.last);
}

// The channel and group named by the glyph are separate from c and g, which say where it is
// printed, so one channel can print the names of the others. With orIn the glyph is laid over what
// is there instead of replacing it.
void CTestPrintBase::Label(int c, int labelChannel, int labelGroup, int g, std::int64_t x, int nozzle,
                           int rowStep, bool orIn) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const GlyphBitmap glyph = GetChannelLabelGlyph(labelChannel, labelGroup, rowStep);
    t->CopyBitmapToNozzles(g, ToInt(x), nozzle, glyph.data(), LabelWidth(), LabelHeight(), orIn ? 1 : 0);
}

// The glyph takes its sign apart from its size: the flag is 1 for positive values and 0 for zero
// and negative ones, and the digits come from the absolute value.
void CTestPrintBase::Number(int c, int value, int g, std::int64_t x, int nozzle) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const GlyphBitmap glyph = ReadNumberGlyph(value > 0 ? 1 : 0, std::abs(value));
    t->CopyBitmapToNozzles(g, ToInt(x), nozzle, glyph.data(), NumberWidth(), NumberHeight(), 0);
}

// Two solid bars whose left edges are PairWidth apart. The width is raised to at least 1, so a
// scale rounded down to nothing still prints.
void CTestPrintBase::ScalePair(int c, int g, std::int64_t x, NozzleBand band) {
    const int bar = std::max(m_Hori.BarWidth, 1);
    Bars(c, g, x, bar, band);
    Bars(c, g, x + m_Hori.PairWidth, bar, band);
}

// A centre mark of twice MarkWidth between the two bars, and a narrow mark outside each. With
// MarkWidth 8 and PairWidth 100 the centre covers x + 42 to x + 57, the left one x - 12 to x - 9
// and the right one x + 108 to x + 111, before StepBits thins them out.
void CTestPrintBase::ScaleMarks(int c, int g, std::int64_t x, NozzleBand band) {
    const int m = m_Hori.MarkWidth, w = m_Hori.PairWidth, step = std::max(m_Hori.StepBits, 1);
    Bars(c, g, x + w / 2 - m, 2 * std::int64_t{m}, band, step);
    // With a MarkWidth below 2 the side marks have no width left.
    if (m / 2 <= 0)
        return;
    const std::int64_t left = x + Trunc(-1.5 * m);
    Bars(c, g, left, m / 2, band, step);
    Bars(c, g, left + w - Trunc(-2.5 * m), m / 2, band, step);
}

// Draws 2 * HalfCount + 1 pairs: a vernier on band A or B when IsReference is 0, or the numbered
// reference on band C when it is 1. Any other combination of IsReference and BandSelect leaves out
// the pairs, and the label depends on LabelMode alone.
void CTestPrintBase::DrawHoriScale(int c, int g) {
    const HoriScaleParams& h = m_Hori;
    const int n = h.HalfCount;
    // A positive FixedVernierStep takes the place of the general one. Multiplying by StepBits
    // makes the shift between neighbouring pairs a multiple of that step.
    const std::int64_t d =
        std::int64_t{h.FixedVernierStep > 0 ? h.FixedVernierStep : VernierStep} * std::max(h.StepBits, 1);
    const NozzleBand bands[] = {h.BandA, h.BandB, h.BandC};
    const bool vernier = h.IsReference == 0 && (h.BandSelect == 0 || h.BandSelect == 1);
    const bool reference = h.IsReference == 1 && h.BandSelect == 2;
    const int labelNozzle = h.NozzleBase + h.BandB.last + 5;
    if (vernier || reference) {
        // BandSelect is a valid index here, because both conditions above pin it to 0, 1 or 2.
        const NozzleBand band = Shifted(bands[h.BandSelect], h.NozzleBase);
        for (int i = 0; i <= 2 * n; ++i) {
            // The vernier is shifted against the reference by (n - i) * d, which is 0 at the
            // centre pair. With HalfCount 5 and d = 2 the first pair sits 10 to the right and the
            // last 10 to the left, so neighbouring pairs are Pitch - 2 apart.
            const std::int64_t x = h.StartX + std::int64_t{i} * h.Pitch + (vernier ? (n - i) * d : 0);
            ScalePair(c, g, x, band);
            if (vernier) {
                // The two verniers are joined at opposite ends: band A at its first nozzle, B at its last.
                const int cross = h.NozzleBase + (h.BandSelect == 0 ? h.BandA.first : h.BandB.last);
                if (CDataTransfer* t = Transfer(c))
                    for (int k = 0; k < std::max(h.CrossLines, 1); ++k)
                        t->DrawNozzleLine(g, cross + k, ToInt(x), ToInt(x + h.PairWidth));
            }
            ScaleMarks(c, g, x, band);
            // Numbers run from n on the left down to -n on the right. The centre pair gets none,
            // since the label stands there.
            if (reference && i != n)
                Number(c, n - i, g,
                       h.StartX + std::int64_t{i} * h.Pitch + h.PairWidth / 2 - 4 * NumberWidth(),
                       labelNozzle);
        }
    }
    // The label is laid over the figure rather than copied in: the labels of the fonts for 600 dpi and
    // more are wider than the room between the numbers beside the centre pair at X scale 1, and a copy
    // would blank out the +1 and the end of the -1 with the label's empty margins.
    if (h.LabelMode == 2)
        Label(c, h.LabelChannel, h.LabelGroup, g,
              std::int64_t{h.StartX} + h.LabelShiftA + h.LabelShiftB - Trunc(h.XScale * 20) -
                  4 * LabelWidth(),
              labelNozzle, 2, true);
}

// Draws one white vernier for group 0 and a second one to its right for group 1. It overwrites the
// shared m_Hori, and the settings stay as the second set left them. LabelMode takes the band, 0 or
// 1, so DrawHoriScale adds no label.
void CTestPrintBase::DrawWhiteVerniers(int channel, int band) {
    if (channel != m_ColorOrder[6])
        return;
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = band;
    m_Hori.NozzleBase = 0;
    m_Hori.StartX = m_Hori.MarginX;
    DrawHoriScale(channel, 0);
    // The last pair of the first set starts 2 * HalfCount * Pitch after its first: with HalfCount
    // 10 and Pitch 200 the second set begins 4000 + SetGap after the margin.
    m_Hori.StartX = m_Hori.MarginX + 2 * m_Hori.HalfCount * m_Hori.Pitch + m_Hori.SetGap;
    DrawHoriScale(channel, 1);
}

void CTestPrintBase::DrawHoriReferenceScalesA(int channel) {
    DrawWhiteVerniers(channel, 0);
}

void CTestPrintBase::DrawHoriReferenceScalesB(int channel) {
    DrawWhiteVerniers(channel, 1);
}

// A one-dot line over the full height of the head, flanked by narrow and wide bars. The narrow
// bars leave 3 * k free on both sides of the line. With k = 2 and u = 10 the bars start at x - 58,
// x - 8, x + 6 and x + 46.
void CTestPrintBase::DrawLeanUnit(int channel, int group, std::int64_t x) {
    const NozzleBand all{0, Param().MachineSettings.HeadArrangement.HeadHoleNo - 1};
    const std::int64_t k = m_Lean.LeanBlockWidth, u = m_Lean.LeanUnit;
    Bars(channel, group, x, 1, all);
    Bars(channel, group, x - 4 * k, k, all);
    Bars(channel, group, x - 4 * k - 5 * u, 2 * k, all);
    Bars(channel, group, x + 3 * k, k, all);
    Bars(channel, group, x + 3 * k + 4 * u, 2 * k, all);
}

// Each channel owns two places side by side, whether or not the second is used, so channel c and
// group g stand at place 2 * c + g. Groups from 2 upwards are left out, as they would run into the
// next channel.
void CTestPrintBase::DrawLeanCheckLines(int channel) {
    const std::int64_t u = m_Lean.LeanUnit;
    std::int64_t x = m_Lean.LeanStartX + 2 * std::int64_t{channel} * (m_Lean.LeanGroupGap + u);
    const int groups = std::min(GroupCount(), 2);
    for (int g = 0; g < groups; ++g) {
        DrawLeanUnit(channel, g, x);
        x += m_Lean.LeanGroupGap + u;
    }
}

// The line and flanks have the same offsets as in BidiMark, so a bar and a mark given the same
// slot line up when both passes land alike. The step thins only the flanks, as the line is a
// single column.
void CTestPrintBase::BidiBar(int c, std::int64_t a, int step) {
    const std::int64_t m = m_Bidi.MarkWidth;
    Bars(c, 0, a, 1, m_Bidi.BarBand);
    Bars(c, 0, a - 5 * m, m, m_Bidi.BarBand, step);
    Bars(c, 0, a + 4 * m, m, m_Bidi.BarBand, step);
}

// The bars for the channel m_ColorOrder[6], printed by the channel m_ColorOrder[0]: with two
// groups and m_ColorOrder[6] equal to 4 they take slots 8 and 9.
void CTestPrintBase::DrawBidiGroupBars(int channel) {
    if (channel != m_ColorOrder[0])
        return;
    const int groups = GroupCount();
    for (int i = 0; i < groups; ++i)
        BidiBar(channel, m_Bidi.SlotStartX + std::int64_t{i + groups * m_ColorOrder[6]} * m_Bidi.SlotPitch);
}

// One bar for each mark BidiChannelMarks can draw with one or two groups. An offset white row is
// left out of the count.
void CTestPrintBase::DrawBidiChannelBars(int channel) {
    if (channel != m_ColorOrder[0])
        return;
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int groups = GroupCount();
    const std::int64_t r = std::int64_t{groups} * (h.WhiteHeadVerPos != 0 ? m_nColorChannels : h.ColorNo);
    // The marks of neighbouring channels are two slots apart even with one group, so the bars then
    // skip the odd slots: four channels use 0, 2, 4 and 6.
    for (std::int64_t i = 0; i < r; ++i)
        BidiBar(channel, m_Bidi.SlotStartX + (groups == 1 ? 2 * i : i) * m_Bidi.SlotPitch);
}

// Bars in consecutive slots, one for each group of each counted channel. An offset white row takes
// its channels out of the count.
void CTestPrintBase::DrawBidiAllRowBars(int channel, int step) {
    if (channel != m_ColorOrder[0])
        return;
    const auto& h = Param().MachineSettings.HeadArrangement;
    const std::int64_t groups = GroupCount();
    std::int64_t r = groups * h.ColorNo - (h.WhiteHeadVerPos != 0 ? groups * h.WhiteColorNo : 0);
    // In this mode a white channel has two slots, not one for each group: four groups, four
    // colours and one white channel give 4 * 4 + 2 = 18 bars.
    if (h.PrintHeadRowCWCMode == 1)
        r = groups * m_nColorChannels + 2 * std::int64_t{h.WhiteColorNo};
    for (std::int64_t i = 0; i < r; ++i)
        BidiBar(channel, m_Bidi.SlotStartX + i * m_Bidi.SlotPitch, step);
}

// The same figure is drawn in both bands at one column, so the two parts can be judged against one
// bar and against each other.
void CTestPrintBase::BidiMark(int c, int g, std::int64_t a, NozzleBand first, NozzleBand second, int step) {
    const std::int64_t m = m_Bidi.MarkWidth;
    for (const NozzleBand& band : {first, second}) {
        Bars(c, g, a, 1, band);
        Bars(c, g, a - 5 * m, m, band, step);
        Bars(c, g, a + 4 * m, m, band, step);
    }
}

void CTestPrintBase::DrawBidiMarkAt(int channel, int group, std::int64_t a, NozzleBand first,
                                    NozzleBand second, int step) {
    BidiMark(channel, group, a, first, second, step);
}

// Channel c owns slots 2 * c and 2 * c + 1, for groups 0 and 1; further groups get no mark here.
// White is skipped when its heads are offset.
void CTestPrintBase::BidiChannelMarks(int c, NozzleBand first, NozzleBand second) {
    if (m_nWhiteHeadPos != 0 && IsWhite(c))
        return;
    const std::int64_t slot = m_Bidi.SlotStartX + 2 * std::int64_t{c} * m_Bidi.SlotPitch;
    BidiMark(c, 0, slot, first, second, 1);
    if (GroupCount() >= 2)
        BidiMark(c, 1, slot + m_Bidi.SlotPitch, first, second, 1);
}

void CTestPrintBase::DrawBidiChannelMarks(int channel) {
    BidiChannelMarks(channel, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

// Shares band B with the variant above, which pairs it with band A, so the two can be compared
// there.
void CTestPrintBase::DrawBidiChannelMarksAlt(int channel) {
    BidiChannelMarks(channel, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

// The kind picks the pair of groups: 0 for groups 0 and 1, 1 for 2 and 3, 2 for 4 and 5. Kinds 1
// and 2 do not look at the group count, so the caller must choose them to suit the layout.
void CTestPrintBase::BidiMarksCwc(int c, int kind, NozzleBand first, NozzleBand second) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const bool white = IsWhite(c);
    if (h.WhiteColorNo != 0 && m_nWhiteHeadPos != 0 && white)
        return;
    const std::int64_t groups = GroupCount(), colours = m_nColorChannels;
    const int step = BitsPerPixel();
    auto mark = [&](int g, std::int64_t slot) {
        BidiMark(c, g, m_Bidi.SlotStartX + slot * m_Bidi.SlotPitch, first, second, step);
    };
    // A colour mark of group g goes to slot groups * c + g: channel 2 of a four-group layout has
    // slots 8 to 11.
    if (kind == 0 && !white) {
        mark(0, groups * c);
        if (groups >= 2)
            mark(1, groups * c + 1);
    } else if (kind == 1 && !white) {
        mark(2, groups * c + 2);
        mark(3, groups * c + 3);
    } else if (kind == 1) {
        // White slots follow the last colour slot. With four groups and four colours, channel 4
        // gets 2 * 4 + 8 = 16 and 17, the last two of the 18 bars above.
        mark(2, (groups - 2) * colours + 2 * std::int64_t{c});
        mark(3, (groups - 2) * colours + 2 * std::int64_t{c} + 1);
    } else if (kind == 2 && !white) {
        mark(4, groups * c + 4);
        mark(5, groups * c + 5);
    }
}

void CTestPrintBase::DrawBidiMarksCwc(int channel, int kind) {
    BidiMarksCwc(channel, kind, m_Bidi.MarkBandB, m_Bidi.MarkBandC);
}

// Here Alt stands for bands A and B, the reverse of the BidiChannelMarks pair, where Alt stands
// for B and C.
void CTestPrintBase::DrawBidiMarksCwcAlt(int channel, int kind) {
    BidiMarksCwc(channel, kind, m_Bidi.MarkBandA, m_Bidi.MarkBandB);
}

void CTestPrintBase::DrawBidiLabels(int channel) {
    // Leaves the label five nozzles short of the end of the head.
    const int nozzle = Param().MachineSettings.HeadArrangement.HeadHoleNo - LabelHeight() - 5;
    // Half the label's width plus 20 scaled dots, so the label ends to the left of the line of its
    // slot.
    const std::int64_t shift = m_Bidi.SlotStartX - 4 * std::int64_t{LabelWidth()} - Trunc(m_Bidi.XScale * 20);
    Label(channel, channel, 0, 0, 2 * std::int64_t{channel} * m_Bidi.SlotPitch + shift, nozzle);
    if (GroupCount() >= 2)
        Label(channel, channel, 1, 1, (2 * std::int64_t{channel} + 1) * m_Bidi.SlotPitch + shift, nozzle);
}

// Channel 0 prints the names of all channels, in a single group g chosen by the layout; a layout
// not listed below uses group 0.
void CTestPrintBase::DrawBidiLabelsCwc(int channel) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (h.WhiteColorNo != 0 && m_nWhiteHeadPos != 0 && IsWhite(channel))
        return;
    if (channel != 0)
        return;
    const int groups = GroupCount();
    int g = 0;
    if ((groups == 4 || groups == 2) && m_nMaxHeadLevel == 1)
        g = 0;
    else if (groups == 3 && m_nMaxHeadLevel == 2)
        g = 1;
    else if (groups == 6 && m_nMaxHeadLevel == 2)
        g = 4;
    const int nozzle = h.HeadHoleNo - LabelHeight() - 5;
    const std::int64_t shift = m_Bidi.SlotStartX - Trunc(m_Bidi.XScale * 20) - 4 * std::int64_t{LabelWidth()};
    const std::int64_t colours = m_nColorChannels;
    for (int i = 0; i < h.ColorNo; ++i) {
        if (!IsWhite(i)) {
            for (int j = 0; j < groups; ++j)
                Label(0, i, j, g, m_Bidi.SlotPitch * (j + std::int64_t{groups} * i) + shift, nozzle);
        } else {
            // White channels have two labels, named as groups 0 and 1 though their marks come from
            // groups 2 and 3. The slots are those of the white marks: i = 4 and j = 2 give 16 with
            // four groups and four colours.
            for (int j = 2; j <= 3; ++j)
                Label(0, i, j - 2, g,
                      m_Bidi.SlotPitch * (2 * std::int64_t{i} + j + (groups - 2) * colours - 2) + shift,
                      nozzle);
        }
    }
}

void CTestPrintBase::DrawChannelLabel(int channel, int group, int x, int nozzle) {
    Label(channel, channel, group, group, x, nozzle);
}

// A solid block with its label in the middle; a negative d leaves the label out. A divisor below 1
// draws nothing.
void CTestPrintBase::DrawBlock(int x, int f, int l, int c, int g, int d, int e, int divisor) {
    if (divisor < 1)
        return;
    // The range is given for the undivided height and shrunk to the nozzles of one group: 10 to
    // 250 with a divisor of 2 becomes 5 to 125. A label 16 nozzles high then starts at 5 + (125 -
    // 16 - 5) / 2 = 57.
    f /= divisor;
    l /= divisor;
    if (CDataTransfer* t = Transfer(c))
        for (int i = f; i <= l; ++i)
            t->DrawNozzleLine(g, i, x, x + BlockWidth);
    if (d >= 0)
        Label(c, d, e, g, x + (BlockWidth - 8 * LabelWidth()) / 2, f + (l - LabelHeight() - f) / 2);
}

void CTestPrintBase::DrawLabelledBlock(int x, int f, int l, int c, int g, int d, int e) {
    DrawBlock(x, f, l, c, g, d, e, GroupCount());
}

// The divisor also counts the groups on a level: four groups on two levels give 4 * (4 / 2) = 8.
// More levels than groups give 0, and DrawBlock then draws nothing.
void CTestPrintBase::DrawLabelledBlockByGroup(int x, int f, int l, int c, int g, int d, int e) {
    const int groups = GroupCount();
    DrawBlock(x, f, l, c, g, d, e, groups * (groups / (m_nMaxHeadLevel + 1)));
}

void CTestPrintBase::DrawLabelledBlockByLevel(int x, int f, int l, int c, int g, int d, int e) {
    const int groups = GroupCount();
    // More levels than groups would make the divisor 0: such a layout divides by 1 and still prints.
    const int divisor = std::max(groups * (groups / (m_nMaxHeadLevel + 1)), 1);
    DrawBlock(x, f, l, c, g, d, e, divisor * (groups == 1 ? 2 : 1));
}

// The check blocks share one divisor rule, the group count, or 2 for a single group that is to be
// halved. The -1 leaves out the label.
void CTestPrintBase::DrawUpperCheckBlock(int x, int c, int g) {
    const int divisor = GroupCount() * (GroupCount() == 1 && m_Check.HalveSingleGroup ? 2 : 1);
    DrawBlock(x, m_Check.Upper.first, m_Check.Upper.last, c, g, -1, 0, divisor);
}

void CTestPrintBase::DrawLowerCheckBlock(int x, int c, int g) {
    const int divisor = GroupCount() * (GroupCount() == 1 && m_Check.HalveSingleGroup ? 2 : 1);
    DrawBlock(x, m_Check.Lower.first, m_Check.Lower.last, c, g, -1, 0, divisor);
}

// The labelled row of the check comes from channel 0 and group 0, whatever d and e name.
void CTestPrintBase::DrawCheckReference(int i, int d, int e) {
    const int divisor = GroupCount() * (GroupCount() == 1 && m_Check.HalveSingleGroup ? 2 : 1);
    DrawBlock(i * m_Check.Pitch, m_Check.Labels.first, m_Check.Labels.last, 0, 0, d, e, divisor);
}

} // namespace testprint

namespace testprint {

namespace {

// The row of `nozzles` in `rows` (ascending), else of the largest listed count below it; null below the
// smallest.
template <class Row> const Row* BandRowFor(std::span<const Row> rows, int nozzles) {
    // The rows ascend, so the last one that fits is the largest: for 300 nozzles, rows of 128, 256
    // and 400 give the 256 one.
    const Row* chosen = nullptr;
    for (const Row& row : rows)
        if (row.nozzles <= nozzles)
            chosen = &row;
    return chosen;
}

} // namespace

// The first argument replaces %1, the next %2 and so on, at the first place each is found. An
// argument whose mark is not in the text is dropped.
std::string RefusalText(int id, std::initializer_list<std::string> args) {
    std::string text = res::LoadString(id);
    int n = 1;
    for (const std::string& arg : args) {
        const std::string mark = "%" + std::to_string(n++);
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), arg);
    }
    return text;
}

// Logs the refusal, tells the user and marks the job refused. The result is false in all cases, so
// a setter can return it directly.
bool CTestPrintBase::RefuseHeadSize(std::string_view what) {
    const std::string nozzles = std::to_string(Param().MachineSettings.HeadArrangement.HeadHoleNo);
    params::WriteLog(params::kCommandLog,
                     "test print refused: no " + std::string(what) + " for heads of " + nozzles + " nozzles");
    platform::ShowMessageBox("", RefusalText(res::kTestHeadSizeNotLaidOut, {nozzles}));
    TestJob().MarkRefused();
    return false;
}

// Must succeed before DrawHoriScale reads the bands. On a refusal the bands keep their former
// values, so the caller has to stop on false.
bool CTestPrintBase::SetHoriBands(std::span<const HoriBandRow> rows) {
    const HoriBandRow* chosen = BandRowFor(rows, Param().MachineSettings.HeadArrangement.HeadHoleNo);
    if (!chosen)
        return RefuseHeadSize("nozzle bands");
    m_Hori.BandA = chosen->BandA;
    m_Hori.BandB = chosen->BandB;
    m_Hori.BandC = chosen->BandC;
    return true;
}

// The same rule as SetHoriBands, for the bar band and the three mark bands that the bidirectional
// figures read.
bool CTestPrintBase::SetBidiBands(std::span<const BidiBandRow> rows) {
    const BidiBandRow* chosen = BandRowFor(rows, Param().MachineSettings.HeadArrangement.HeadHoleNo);
    if (!chosen)
        return RefuseHeadSize("nozzle bands");
    m_Bidi.BarBand = chosen->BarBand;
    m_Bidi.MarkBandA = chosen->MarkBandA;
    m_Bidi.MarkBandB = chosen->MarkBandB;
    m_Bidi.MarkBandC = chosen->MarkBandC;
    return true;
}

} // namespace testprint
