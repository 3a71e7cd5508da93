/*
 * Draws the horizontal alignment figure: reference scales printed by K's first head group, and
 * against them the vernier scales of every channel's groups. The constructor fixes levels, pass
 * count and row width, and PlanPasses the nozzle bands. DrawChannel then picks the step tables for
 * the layout and runs the steps of the pass, while GetPassFeed moves the media by whole level
 * shares so that a vernier meets its reference. Both scale methods pass their choices to
 * DrawHoriScale through the shared m_Hori, which therefore has to be filled before each call.
 */
#include "testprint/konicahori.h"

#include "engine/passloop.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <span>

namespace testprint {

namespace {

using Pair = CKonicaTestHori::Pair;

// One drawing step of a pass: the reference row `reference` (0 or more), else the vernier of head
// group `group` in `pair` and `band`.
struct KonicaStep {
    int pass;
    int reference;
    int group;
    Pair pair;
    int band;
};
// Row t stands for head group t / 2, first pair if even and second if odd. Group, pair and band
// are fillers that DrawChannel doesn't read for a reference.
constexpr KonicaStep R(int pass, int t) {
    return {pass, t, 0, Pair::First, 0};
}
// The -1 marks the step as a vernier. In the tables band 0 falls on even passes and band 1 on the
// odd pass that follows.
constexpr KonicaStep V(int pass, int g, Pair pair, int band) {
    return {pass, -1, g, pair, band};
}
constexpr Pair kFirst = Pair::First;
constexpr Pair kSecond = Pair::Second;

// One head level above the lowest (any group count); also the first 26 passes of six groups on three
// levels.
constexpr KonicaStep kTwoLevels[] = {
    R(0, 0),
    V(2, 0, kFirst, 0),
    V(3, 0, kFirst, 1),
    R(4, 1),
    V(6, 0, kSecond, 0),
    V(7, 0, kSecond, 1),
    R(8, 2),
    V(10, 1, kFirst, 0),
    V(11, 1, kFirst, 1),
    R(12, 3),
    V(14, 1, kSecond, 0),
    V(15, 1, kSecond, 1),
    R(16, 4),
    R(18, 5),
    V(18, 2, kFirst, 0),
    V(19, 2, kFirst, 1),
    V(20, 2, kSecond, 0),
    R(20, 6),
    V(21, 2, kSecond, 1),
    V(22, 3, kFirst, 0),
    R(22, 7),
    V(23, 3, kFirst, 1),
    V(24, 3, kSecond, 0),
    V(25, 3, kSecond, 1),
};
// Continues kTwoLevels for groups 4 and 5. Two feeds lie between a reference and its vernier here:
// row 8 prints in pass 24, the media moves after 25 and 27, and group 4 follows in pass 28.
constexpr KonicaStep kSixGroupsMore[] = {
    R(24, 8),
    R(26, 9),
    V(28, 4, kFirst, 0),
    R(28, 10),
    V(29, 4, kFirst, 1),
    V(30, 4, kSecond, 0),
    R(30, 11),
    V(31, 4, kSecond, 1),
    V(32, 5, kFirst, 0),
    V(33, 5, kFirst, 1),
    V(34, 5, kSecond, 0),
    V(35, 5, kSecond, 1),
};
// Each group stands on its own level, so the feeds between reference and vernier grow with the
// group: none for group 0, one for group 1 (pass 8 to 10), two for group 2 (pass 12 to 16).
constexpr KonicaStep kThreeGroupsThreeLevels[] = {
    R(0, 0),
    V(2, 0, kFirst, 0),
    V(3, 0, kFirst, 1),
    R(4, 1),
    V(6, 0, kSecond, 0),
    V(7, 0, kSecond, 1),
    R(8, 2),
    R(10, 3),
    V(10, 1, kFirst, 0),
    V(11, 1, kFirst, 1),
    R(12, 4),
    V(12, 1, kSecond, 0),
    V(13, 1, kSecond, 1),
    R(14, 5),
    V(16, 2, kFirst, 0),
    V(17, 2, kFirst, 1),
    V(18, 2, kSecond, 0),
    V(19, 2, kSecond, 1),
};

// The passes after which the media moves by one level's share of the channel height.
constexpr int kFedTwoLevelsFourGroups[] = {3, 7, 11, 15, 17, 19, 21, 23, 25};
// With two groups, group 1 needs a feed between its reference in pass 8 and its vernier in pass
// 10, hence 9 where the four-group list has 11. These lists and the step tables must change
// together.
constexpr int kFedTwoLevelsTwoGroups[] = {3, 7, 9, 13};
constexpr int kFedSixGroups[] = {3, 7, 11, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33};
constexpr int kFedThreeGroups[] = {3, 7, 9, 11, 13, 15, 17, 19};

bool Contains(std::span<const int> passes, int pass) {
    for (int p : passes)
        if (p == pass)
            return true;
    return false;
}

} // namespace

CKonicaTestHori::CKonicaTestHori(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    m_nLevels = GetMaxHeadLevel(Param());
    Task().ColorOffsetFlag = 0;
    // Each count is one more than the last pass to be drawn: kTwoLevels ends at 25, and its steps
    // for groups 0 and 1 at 15.
    if (m_nLevels == 1)
        m_nPassCount = h.GroupNo == 4 ? 26 : 16;
    else if (m_nLevels == 2 && (h.GroupNo == 3 || h.GroupNo == 6))
        m_nPassCount = h.GroupNo == 3 ? 20 : 36;
    else
        m_nPassCount = 16;

    m_Hori.HalfCount = 9;
    m_Hori.Pitch = Scaled(120, s);
    m_Hori.PairWidth = Scaled(50, s);
    m_Hori.MarginX = Scaled(20, s);
    m_Hori.SetGap = Scaled(200, s);
    m_Hori.MarkWidth = m.NewTestPicNotUse == 0 ? Scaled(10, s) : 0;
    // Nine pitches, the same nine as HalfCount: half of a scale's 18 gaps.
    m_Hori.LabelShiftA = 9 * m_Hori.Pitch;
    m_Hori.LabelShiftB = Scaled(35, s);
    m_Hori.XScale = s;
    m_Hori.NozzleBase = 0;

    // Scale sets a row. ColorNo 8 and 10 size the row for their white sets, though only K, C, M and Y
    // draw scales there.
    const bool whiteInRow = h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
    std::int64_t sets = 0;
    switch (h.ColorNo) {
    case 4:
        sets = 2;
        break;
    case 5:
        sets = whiteInRow ? 3 : 2;
        break;
    case 6:
        sets = 3;
        break;
    case 7:
        sets = whiteInRow ? 4 : 3;
        break;
    case 8:
        sets = whiteInRow ? 5 : (h.ColorNo - h.WhiteColorNo) / 2;
        break;
    case 10:
        sets = whiteInRow ? 7 : (h.ColorNo - h.WhiteColorNo) / 2;
        break;
    default:
        break;
    }
    // No sets: a layout this figure does not know keeps the factory's width rather than one below any
    // scale.
    if (sets > 0) {
        // A set is 19 marks and 18 gaps wide. Unscaled, two sets give 200 + 2 * (950 + 2160) + 40
        // = 6460 dots, or 809 bytes with the two spare ones. The sum is kept in 64 bits and
        // clamped only at the end.
        const std::int64_t columns =
            std::int64_t{m_Hori.SetGap} * (sets - 1) +
            sets * (19 * std::int64_t{m_Hori.PairWidth} + 18 * std::int64_t{m_Hori.Pitch}) +
            2 * std::int64_t{m_Hori.MarginX};
        Task().BytesPerLine = engine::passloop::Clamp32(columns / 8 + 2);
    }
}

void CKonicaTestHori::PlanPasses() {
    SetHoriBands(horibands::kPlain);
}

std::int64_t CKonicaTestHori::SetStart(int set) const {
    return m_Hori.SetStartX(set);
}

// Gives a colour index, not a channel: callers map it through m_ColorOrder. -1 means the set has
// no scale for this pair and must be tested before indexing.
int CKonicaTestHori::SetOwner(int set, Pair pair) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const bool sixOrSeven = h.ColorNo == 6 || h.ColorNo == 7;
    const bool first = pair == Pair::First;
    switch (set) {
    case 0:
        return first ? K : M;
    case 1:
        return first ? C : Y;
    case 2:
        if (sixOrSeven)
            return first ? Lc : Lm;
        return first && h.ColorNo == 5 && h.WhiteHeadVerPos == 0 ? W1 : -1;
    case 3:
        return first && h.ColorNo == 7 && h.WhiteHeadVerPos == 0 ? W1 : -1;
    default:
        return -1;
    }
}

// Takes no channel, because K's group 0 prints every reference. The label instead names the colour
// and group whose vernier belongs there: t = 5 is group 2, second pair.
void CKonicaTestHori::DrawReferenceScales(int t) {
    const int h = t / 2;
    const Pair pair = t % 2 == 1 ? Pair::Second : Pair::First;
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    m_Hori.NozzleBase = 0;
    for (int set = 0; set < 4; ++set) {
        const int colour = SetOwner(set, pair);
        if (colour < 0)
            continue;
        m_Hori.StartX = static_cast<std::int32_t>(SetStart(set));
        m_Hori.LabelChannel = m_ColorOrder[static_cast<std::size_t>(colour)];
        m_Hori.LabelGroup = h;
        DrawHoriScale(m_ColorOrder[K], 0);
    }
}

void CKonicaTestHori::DrawVernierScales(int a, int g, Pair pair, int band) {
    // K's head group 0 printed the references; its band-B vernier still shows the group's own spread.
    if (a == m_ColorOrder[K] && g == 0 && pair == Pair::First && band == 0)
        return;
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = band;
    m_Hori.LabelMode = band;
    m_Hori.NozzleBase = 0;
    for (int set = 0; set < 4; ++set) {
        const int colour = SetOwner(set, pair);
        // A channel draws only in the sets it owns, so the verniers of different channels share a
        // pass without overlapping sets.
        if (colour < 0 || m_ColorOrder[static_cast<std::size_t>(colour)] != a)
            continue;
        m_Hori.StartX = static_cast<std::int32_t>(SetStart(set));
        DrawHoriScale(a, g);
    }
}

void CKonicaTestHori::DrawChannel(int pass, int channel) {
    const int groups = Param().MachineSettings.HeadArrangement.GroupNo;
    std::span<const KonicaStep> plans[2];
    if (m_nLevels == 1) {
        plans[0] = kTwoLevels;
    } else if (m_nLevels == 2 && groups == 6) {
        plans[0] = kTwoLevels;
        plans[1] = kSixGroupsMore;
    } else if (m_nLevels == 2 && groups == 3) {
        plans[0] = kThreeGroupsThreeLevels;
    }
    // An unknown layout leaves both spans empty and prints nothing.
    for (std::span<const KonicaStep> plan : plans)
        for (const KonicaStep& step : plan) {
            if (step.pass != pass)
                continue;
            if (step.reference >= 0)
                DrawReferenceScales(step.reference);
            else if (step.group < groups) // fewer groups than the plan names: no such head
                DrawVernierScales(channel, step.group, step.pair, step.band);
        }
}

std::int32_t CKonicaTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    std::span<const int> fed;
    if (m_nLevels == 1 && h.GroupNo == 4)
        fed = kFedTwoLevelsFourGroups;
    else if (m_nLevels == 1 && h.GroupNo == 2)
        fed = kFedTwoLevelsTwoGroups;
    else if (m_nLevels == 2 && h.GroupNo == 6)
        fed = kFedSixGroups;
    else if (m_nLevels == 2 && h.GroupNo == 3)
        fed = kFedThreeGroups;
    // One level's share of the channel height: 1024 nozzles, four groups and level 1 give 4096 / 2
    // = 2048. Layouts without a list never feed.
    return Contains(fed, pass) ? h.HeadHoleNo * h.GroupNo / (m_nLevels + 1) : 0;
}

} // namespace testprint
