/*
 * Draws the white heads' alignment scales from plan tables that say which step belongs to which
 * pass. The constructor fixes the pass count and the scale sizes in m_Hori; DrawChannel then picks
 * a plan by layout and by the sign of WhiteHeadVerPos, and runs the steps of its pass. The steps
 * end in Reference or Vernier, which fill the rest of m_Hori just before a scale is drawn, so
 * those fields hold for one scale at a time. GetPassFeed branches on the same layout, so plans,
 * pass count and feeds have to change together.
 */
#include "testprint/fourwhitehori.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <cstdlib>
#include <span>

namespace testprint {

namespace {

using Op = CFourWhiteTestHori::Op;

// One drawing step of a pass: the operation, its row or head group t, its band (0 A, 1 B) and whether
// its nozzles start DummyShift up.
struct FourWhiteStep {
    int pass;
    Op op;
    int t;
    int band;
    bool shifted;
};
constexpr FourWhiteStep Ref(int pass, int t) {
    return {pass, Op::ReferenceRow, t, 0, false};
}
constexpr FourWhiteStep First(int pass, int band, int g) {
    return {pass, Op::FirstWhite, g, band, false};
}
constexpr FourWhiteStep Second(int pass, int band, int g) {
    return {pass, Op::SecondWhite, g, band, false};
}
constexpr FourWhiteStep PairRef(int pass, int t, bool shifted) {
    return {pass, Op::PairReferences, t, 0, shifted};
}
constexpr FourWhiteStep PairVer(int pass, int band, int t, bool shifted) {
    return {pass, Op::PairVerniers, t, band, shifted};
}

// References first, then each white channel's verniers (layouts A and B, E with the whites not offset).
constexpr FourWhiteStep kPlanRowsFirst[] = {
    Ref(0, 0), Ref(2, 1),       First(4, 0, 0), Ref(4, 2),      First(5, 1, 0),   Second(6, 0, 0),
    Ref(6, 3), Second(7, 1, 0), First(8, 0, 1), First(9, 1, 1), Second(10, 0, 1), Second(11, 1, 1),
};
// An offset white row: its verniers first, then the references.
constexpr FourWhiteStep kPlanVerniersFirst[] = {
    First(0, 0, 0), First(1, 1, 0), First(2, 0, 1), First(3, 1, 1), Ref(4, 0), Ref(6, 2),
};
// The dummy-head layouts: the pair of white channels, head groups two at a time.
constexpr FourWhiteStep kPlanPairs[] = {
    PairRef(0, 0, true),    PairRef(0, 1, false),    PairRef(2, 2, true),    PairRef(2, 3, false),
    PairVer(4, 0, 0, true), PairVer(4, 0, 1, false), PairVer(5, 1, 0, true), PairVer(5, 1, 1, false),
    PairVer(6, 0, 2, true), PairVer(6, 0, 3, false), PairVer(7, 1, 2, true), PairVer(7, 1, 3, false),
};
// Passes 5 and 7 have no step here, yet pass 5 still feeds rows / 2 in GetPassFeed, so an empty
// pass is not one to drop.
constexpr FourWhiteStep kPlanPairsVerniersFirst[] = {
    PairVer(0, 0, 0, true), PairVer(0, 0, 1, false), PairVer(1, 1, 0, true), PairVer(1, 1, 1, false),
    PairVer(2, 0, 2, true), PairVer(2, 0, 3, false), PairVer(3, 1, 2, true), PairVer(3, 1, 3, false),
    PairRef(4, 0, true),    PairRef(4, 1, false),    PairRef(6, 2, true),    PairRef(6, 3, false),
};

} // namespace

// C and D need WhiteHeadNoDummy to be exactly 1: with four groups and eight channels, 0 gives A, 1
// gives D and 2 gives E. Four groups of ten channels give B whatever that value is.
FourWhiteLayout FourWhiteLayoutOf(const PrintParam& param) {
    const auto& h = param.MachineSettings.HeadArrangement;
    if (h.GroupNo != 4)
        return FourWhiteLayout::E;
    if (h.ColorNo == 8)
        return h.WhiteHeadNoDummy == 0 ? FourWhiteLayout::A
                                       : (h.WhiteHeadNoDummy == 1 ? FourWhiteLayout::D : FourWhiteLayout::E);
    if (h.ColorNo == 10)
        return FourWhiteLayout::B;
    if (h.ColorNo == 6 && h.WhiteHeadNoDummy == 1)
        return FourWhiteLayout::C;
    return FourWhiteLayout::E;
}

CFourWhiteTestHori::CFourWhiteTestHori(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    const int b = BitsPerPixel();
    const FourWhiteLayout layout = FourWhiteLayoutOf(Param());
    Task().ColorOffsetFlag = 0;
    // Eight passes cover the plans that end at pass 6 or 7; the rows-first plan runs to pass 11
    // and needs all twelve.
    m_nPassCount = (h.GroupNo != 4 && h.WhiteHeadVerPos < 0) || layout == FourWhiteLayout::C ||
                           layout == FourWhiteLayout::D
                       ? 8
                       : 12;
    const bool small = h.HeadHoleNo == 128;
    m_Hori.BandA = small ? NozzleBand{5, 20} : NozzleBand{24, 48};
    m_Hori.BandB = small ? NozzleBand{30, 45} : NozzleBand{72, 96};
    m_Hori.BandC = small ? NozzleBand{10, 40} : NozzleBand{36, 84};
    m_Hori.HalfCount = 8;
    m_Hori.Pitch = b * Scaled(120, s);
    m_Hori.PairWidth = b * Scaled(50, s);
    m_Hori.MarkWidth = m.NewTestPicNotUse == 0 ? b * Scaled(10, s) : 0;
    m_Hori.MarginX = b * Scaled(20, s);
    m_Hori.SetGap = b * Scaled(200, s);
    m_Hori.LabelShiftA = 8 * m_Hori.Pitch;
    m_Hori.LabelShiftB = Scaled(35, s);
    m_Hori.XScale = s;
    m_Hori.StepBits = b;
    Task().BytesPerLine = b * Scaled(1800, s);
}

std::int32_t CFourWhiteTestHori::Slot(int k) const {
    // A slot is one full scale of 2 * HalfCount pitches plus the gap. With MarginX 20, HalfCount
    // 8, Pitch 120 and SetGap 200, slot 1 starts at 20 + 1920 + 200 = 2140.
    return ToInt(m_Hori.MarginX +
                 std::int64_t{k} * (2 * std::int64_t{m_Hori.HalfCount} * m_Hori.Pitch + m_Hori.SetGap));
}

// The pair plans put two head groups into the same slot and pass. Starting one of them this many
// nozzles up, past the end of BandB and a label's height, keeps the two scales apart; with BandB
// ending at 96 the shift is LabelHeight() + 141.
std::int32_t CFourWhiteTestHori::DummyShift() const {
    return LabelHeight() + m_Hori.BandB.last + 5 + 40;
}

void CFourWhiteTestHori::DrawWideHoriScale(int c, int g) {
    // The plans name head groups without asking how many the machine has, so those beyond
    // GroupCount() are dropped here.
    if (g >= GroupCount())
        return;
    // Read at every draw: the operator may have changed them since the pattern was made.
    const auto& cal = Param().MachineSettings.Calibration;
    m_Hori.BarWidth = std::max(cal.CaliLineWidthVer, 1);
    m_Hori.CrossLines = std::max(cal.CaliLineWidthHori, 1);
    DrawHoriScale(c, g);
}

// The scale goes into K on group 0 whatever the label says; labelChannel and labelGroup only name
// the white head it is to be compared with.
void CFourWhiteTestHori::Reference(int slot, int labelChannel, int labelGroup, int nozzleBase) {
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    m_Hori.NozzleBase = nozzleBase;
    m_Hori.StartX = Slot(slot);
    m_Hori.LabelChannel = labelChannel;
    m_Hori.LabelGroup = labelGroup;
    DrawWideHoriScale(m_ColorOrder[K], 0);
}

// Takes StartX from the same Slot as the matching reference, which brings the two scales together.
// LabelChannel and LabelGroup keep the last reference's values.
void CFourWhiteTestHori::Vernier(int c, int g, int band, int slot, int nozzleBase) {
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = 0;
    m_Hori.NozzleBase = nozzleBase;
    m_Hori.StartX = Slot(slot);
    DrawWideHoriScale(c, g);
}

void CFourWhiteTestHori::DrawReferenceRow(int t) {
    const bool even = t % 2 == 0;
    // Two rows serve one head group: t = 3 is odd and gives e = 1, so W3 and W4 are labelled with
    // group 1.
    const int e = t / 2;
    Reference(0, m_ColorOrder[even ? W1 : W3], e, 0);
    Reference(1, m_ColorOrder[even ? W2 : W4], e, 0);
    if (Param().MachineSettings.HeadArrangement.WhiteHeadVerPos < 0) {
        Reference(2, m_ColorOrder[even ? W3 : W4], e, 0);
        Reference(3, m_ColorOrder[W4], e, 0);
    }
}

// Draws only when c is the channel of one of the entries, in the slot that DrawReferenceRow gives
// the same entry; the entry order of the two methods has to agree.
void CFourWhiteTestHori::DrawFirstWhiteVerniers(int c, int band, int g) {
    const bool offset = Param().MachineSettings.HeadArrangement.WhiteHeadVerPos < 0;
    const int entries[] = {W1, W2, W3, W4};
    for (int slot = 0; slot < (offset ? 4 : 2); ++slot)
        if (c == m_ColorOrder[static_cast<std::size_t>(entries[slot])])
            Vernier(c, g, band, slot, 0);
}

void CFourWhiteTestHori::DrawSecondWhiteVerniers(int c, int band, int g) {
    const bool sixChannels = Param().MachineSettings.HeadArrangement.ColorNo == 6;
    const int entries[] = {W3, W4, Lm};
    for (int slot = 0; slot < (sixChannels ? 3 : 2); ++slot)
        if (c == m_ColorOrder[static_cast<std::size_t>(entries[slot])])
            Vernier(c, g, band, slot, 0);
}

// White channels are numbered after the colour channels, so the pair is addressed directly,
// without m_ColorOrder.
void CFourWhiteTestHori::DrawPairReferences(int t, int n) {
    const int first = m_nColorChannels;
    Reference(0, first, t, n);
    Reference(1, first + 1, t, n);
}

void CFourWhiteTestHori::DrawPairVerniers(int band, int t, int n) {
    const int first = m_nColorChannels;
    Vernier(first, t, band, 0, n);
    Vernier(first + 1, t, band, 1, n);
}

void CFourWhiteTestHori::DrawChannel(int pass, int channel) {
    const FourWhiteLayout layout = FourWhiteLayoutOf(Param());
    const bool offset = Param().MachineSettings.HeadArrangement.WhiteHeadVerPos < 0;
    std::span<const FourWhiteStep> plan = kPlanRowsFirst;
    if (layout == FourWhiteLayout::E && offset)
        plan = kPlanVerniersFirst;
    else if (layout == FourWhiteLayout::D || (layout == FourWhiteLayout::C && !offset))
        plan = kPlanPairs;
    else if (layout == FourWhiteLayout::C)
        plan = kPlanPairsVerniersFirst;
    const int shift = DummyShift();
    for (const FourWhiteStep& step : plan) {
        if (step.pass != pass)
            continue;
        switch (step.op) {
        case Op::ReferenceRow:
            DrawReferenceRow(step.t);
            break;
        case Op::FirstWhite:
            DrawFirstWhiteVerniers(channel, step.band, step.t);
            break;
        case Op::SecondWhite:
            DrawSecondWhiteVerniers(channel, step.band, step.t);
            break;
        case Op::PairReferences:
            DrawPairReferences(step.t, step.shifted ? shift : 0);
            break;
        case Op::PairVerniers:
            DrawPairVerniers(step.band, step.t, step.shifted ? shift : 0);
            break;
        }
    }
}

std::int32_t CFourWhiteTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const std::int64_t rows = std::int64_t{h.HeadHoleNo} * h.GroupNo;
    const std::int32_t w = h.WhiteHeadVerPos;
    const bool odd = pass % 2 == 1 && pass <= 9;
    // A negative feed moves nothing (it is no Y-motor move).
    switch (FourWhiteLayoutOf(Param())) {
    case FourWhiteLayout::A:
    case FourWhiteLayout::B:
        return odd ? w : 0;
    case FourWhiteLayout::C:
        // The feeds go with the plan DrawChannel picks. With 256 nozzles and 4 groups rows is
        // 1024: a negative offset feeds 1024 at pass 1 and 512 at pass 5, otherwise C feeds as D
        // does, 512 at passes 1 and 3 and 1024 at pass 5.
        if (w < 0)
            return ToInt(pass == 1 ? rows : (pass == 5 ? rows / 2 : 0));
        [[fallthrough]];
    case FourWhiteLayout::D:
        return ToInt(pass == 1 || pass == 3 ? rows / 2 : (pass == 5 ? rows : 0));
    case FourWhiteLayout::E:
        // Half the offset, forward for either sign: -301 / 2 truncates to -150 and feeds 150.
        return odd ? std::abs(w / 2) : 0;
    }
    return 0;
}

} // namespace testprint
