/*
 * Draws labelled reference scales and the verniers read against them, pass by pass. The
 * constructor sets the pass count and margins; PlanPasses then fills the scale geometry in m_Hori
 * and must run before any drawing. DrawChannel looks its pass up in a fixed plan, and the row and
 * vernier drawers load m_Hori afresh before they call DrawHoriScale.
 */
#include "testprint/xwhitehori.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

namespace testprint {

namespace {

using Set = CxWhiteTestHori::Set;

// One drawing step: the reference row `reference` (0 or more), else the verniers of `set` on head group
// `group` in `band`.
struct XWhiteStep {
    int pass;
    int reference;
    Set set;
    int group;
    int band;
};
// Passes run in blocks of four: references, an empty pass, band A, band B. Reference steps ignore
// set, group and band: pass 4 says First, yet its row 1 draws the second set.
constexpr XWhiteStep kPlan[] = {
    {0, 0, Set::First, 0, 0},  {2, -1, Set::First, 0, 0},   {3, -1, Set::First, 0, 1},
    {4, 1, Set::First, 0, 0},  {6, -1, Set::Second, 0, 0},  {7, -1, Set::Second, 0, 1},
    {8, 2, Set::First, 0, 0},  {10, -1, Set::First, 1, 0},  {11, -1, Set::First, 1, 1},
    {12, 3, Set::First, 0, 0}, {14, -1, Set::Second, 1, 0}, {15, -1, Set::Second, 1, 1},
};

} // namespace

CxWhiteTestHori::CxWhiteTestHori(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    // One head group needs only the plan's first 8 passes, which hold both sets on group 0; group
    // 1 starts at pass 10.
    m_nPassCount = h.GroupNo == 1 ? 8 : (h.GroupNo == 3 ? 24 : 16);
    m_Hori.XScale = s;
    m_Hori.MarginX = Scaled(20, s);
    m_Hori.SetGap = Scaled(150, s);
    m_Hori.MarkWidth = m.NewTestPicNotUse == 0 ? Scaled(6, s) : 0;
    switch (h.ColorNo) {
    case 5:
        Task().BytesPerLine = Scaled(800, s);
        break;
    case 6:
    case 10:
        Task().BytesPerLine = Scaled(900, s);
        break;
    case 7:
        Task().BytesPerLine = Scaled(920, s);
        break;
    case 8:
        Task().BytesPerLine = Scaled(1120, s);
        break;
    // Other row counts keep the line length the task already has.
    default:
        break;
    }
}

void CxWhiteTestHori::PlanPasses() {
    const double s = XScale();
    SetHoriBands(horibands::kPlain);
    m_Hori.HalfCount = 9;
    m_Hori.Pitch = Scaled(90, s);
    m_Hori.PairWidth = Scaled(25, s);
    // Nine pitches, the same figure as HalfCount; change the two together.
    m_Hori.LabelShiftA = 9 * m_Hori.Pitch;
    m_Hori.LabelShiftB = Scaled(35, s);
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 0;
    m_Hori.LabelMode = 0;
    m_Hori.NozzleBase = 0;
    m_Hori.LabelChannel = 0;
    m_Hori.LabelGroup = 0;
    m_Hori.StartX = m_Hori.MarginX;
    // The operator reads this figure one column a pair, whatever the alignment type.
    m_Hori.FixedVernierStep = 1;
}

std::int32_t CxWhiteTestHori::Slot(int k) const {
    return ToInt(m_Hori.SetStartX(k));
}

// With 8 rows of which 2 are white, 6 colours remain, so slot 2 holds Lc or Lm and slot 3 W1 or
// W2. With 5 rows and 1 white, slot 2 is empty and slot 3 gives W1 for the first set's references
// only.
int CxWhiteTestHori::SlotEntry(int k, Set set, bool references) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const bool first = set == Set::First;
    const bool sixColours = h.ColorNo - h.WhiteColorNo == 6;
    switch (k) {
    case 0:
        return first ? K : M;
    case 1:
        return first ? C : Y;
    case 2:
        return sixColours ? (first ? Lc : Lm) : -1;
    case 3:
        // Four colours print the white references without verniers.
        if (!references && !sixColours)
            return -1;
        return h.WhiteColorNo >= (first ? 1 : 2) ? (first ? W1 : W2) : -1;
    default:
        return -1;
    }
}

void CxWhiteTestHori::DrawReferenceRow(int t) {
    const Set set = t % 2 == 0 ? Set::First : Set::Second;
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    m_Hori.NozzleBase = 0;
    for (int k = 0; k < 4; ++k) {
        const int entry = SlotEntry(k, set, true);
        if (entry < 0)
            continue;
        m_Hori.StartX = Slot(k);
        // The label names the slot's channel, though K's head group 0 prints the scale. Row 3
        // names the second set with group 1.
        m_Hori.LabelChannel = m_ColorOrder[static_cast<std::size_t>(entry)];
        m_Hori.LabelGroup = t / 2;
        DrawHoriScale(m_ColorOrder[K], 0);
    }
}

void CxWhiteTestHori::DrawVerniers(int c, Set set, int g, int band, bool withK) {
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = 0;
    m_Hori.NozzleBase = 0;
    for (int k = 0; k < 4; ++k) {
        const int entry = SlotEntry(k, set, false);
        // Entries are positions in the colour order, so they are mapped to a channel before the
        // comparison with c.
        if (entry < 0 || m_ColorOrder[static_cast<std::size_t>(entry)] != c || (!withK && entry == K))
            continue;
        m_Hori.StartX = Slot(k);
        DrawHoriScale(c, g);
    }
}

void CxWhiteTestHori::DrawChannel(int pass, int channel) {
    for (const XWhiteStep& step : kPlan) {
        if (step.pass != pass)
            continue;
        if (step.reference >= 0)
            DrawReferenceRow(step.reference);
        else // K's head group 0 printed the references; it joins with band B
            DrawVerniers(channel, step.set, step.group, step.band, pass != 2);
    }
}

std::int32_t CxWhiteTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The media stays put through a block so that the verniers land beside their references; it
    // moves after passes 3, 7, 11 and 15. The sum is widened to 64 bits before the multiplication
    // to keep it from overflowing.
    if (pass % 4 != 3)
        return 0;
    return ToInt((std::int64_t{m_Hori.BandB.last} + LabelHeight()) * h.GroupNo);
}

} // namespace testprint
