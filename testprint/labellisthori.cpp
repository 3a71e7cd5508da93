/*
 * Prints horizontal alignment scales in which one reference head draws a scale for every labelled
 * head and that head then draws its vernier in the same column. Each family's constructor chooses
 * the pass count, a table of pass rows and lists of labels, and hands them to Configure, which
 * derives the geometry and the line width. DrawChannel looks up the table rows of the pass, and
 * ForLabels turns each label into a channel and head group and sets the column. The draw methods
 * pass their settings through the shared m_Hori fields, so these must be set before each scale.
 * Configure has to run before the first pass is drawn.
 */
#include "testprint/labellisthori.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

using Row = CLabelListHori::Row;
using Base = CLabelListHori::Base;
using PassRow = CLabelListHori::PassRow;
using LabelLists = CLabelListHori::LabelLists;

// Reference rows first, the verniers of the same lists two and three passes later over the same media.
constexpr PassRow kStandardRows[] = {
    {0, Row::Reference, 0, Base::A},
    {0, Row::Reference, 1, Base::Zero},
    {2, Row::Lower, 0, Base::A},
    {2, Row::Lower, 1, Base::Zero},
    {3, Row::Upper, 0, Base::A},
    {3, Row::Upper, 1, Base::Zero},
    {4, Row::Reference, 2, Base::A},
    {4, Row::Reference, 3, Base::Zero},
    {6, Row::Lower, 2, Base::A},
    {6, Row::Lower, 3, Base::Zero},
    {7, Row::Upper, 2, Base::A},
    {7, Row::Upper, 3, Base::Zero},
    {8, Row::Reference, 4, Base::AB},
    {8, Row::Reference, 5, Base::B},
    {10, Row::Lower, 4, Base::A},
    {10, Row::Lower, 5, Base::Zero},
    {10, Row::Reference, 6, Base::AB},
    {10, Row::Reference, 7, Base::B},
    {11, Row::Upper, 4, Base::A},
    {11, Row::Upper, 5, Base::Zero},
    {12, Row::Lower, 6, Base::A},
    {12, Row::Lower, 7, Base::Zero},
    {13, Row::Upper, 6, Base::A},
    {13, Row::Upper, 7, Base::Zero},
    // Six head groups only.
    {14, Row::Reference, 8, Base::AB},
    {14, Row::Reference, 9, Base::B},
    {16, Row::Reference, 10, Base::AB},
    {16, Row::Reference, 11, Base::B},
    {18, Row::Lower, 8, Base::A},
    {18, Row::Lower, 9, Base::Zero},
    {19, Row::Upper, 8, Base::A},
    {19, Row::Upper, 9, Base::Zero},
    {20, Row::Lower, 10, Base::A},
    {20, Row::Lower, 11, Base::Zero},
    {21, Row::Upper, 10, Base::A},
    {21, Row::Upper, 11, Base::Zero},
};
// The row-cross and KM1024 patterns stop after pass 13.
constexpr std::span<const PassRow> kRowCrossPassRows(kStandardRows, 24);

// The colour-white-colour arrangement: the third head-group pair prints on passes 8 to 11 at the bases
// of the first two.
constexpr PassRow kCwcRows[] = {
    {0, Row::Reference, 0, Base::A}, {0, Row::Reference, 1, Base::Zero}, {2, Row::Lower, 0, Base::A},
    {2, Row::Lower, 1, Base::Zero},  {3, Row::Upper, 0, Base::A},        {3, Row::Upper, 1, Base::Zero},
    {4, Row::Reference, 2, Base::A}, {4, Row::Reference, 3, Base::Zero}, {6, Row::Lower, 2, Base::A},
    {6, Row::Lower, 3, Base::Zero},  {7, Row::Upper, 2, Base::A},        {7, Row::Upper, 3, Base::Zero},
    {8, Row::Reference, 4, Base::A}, {8, Row::Reference, 5, Base::Zero}, {10, Row::Lower, 4, Base::A},
    {10, Row::Lower, 5, Base::Zero}, {11, Row::Upper, 4, Base::A},       {11, Row::Upper, 5, Base::Zero},
};

// The white row's verniers print before its references.
constexpr PassRow kWcvPassRows[] = {
    {0, Row::Lower, 0, Base::A},     {0, Row::Lower, 1, Base::Zero},     {1, Row::Upper, 0, Base::A},
    {1, Row::Upper, 1, Base::Zero},  {2, Row::Reference, 0, Base::A},    {2, Row::Reference, 1, Base::Zero},
    {4, Row::Reference, 2, Base::A}, {4, Row::Reference, 3, Base::Zero}, {6, Row::Lower, 2, Base::A},
    {6, Row::Lower, 3, Base::Zero},  {7, Row::Upper, 2, Base::A},        {7, Row::Upper, 3, Base::Zero},
    {8, Row::Reference, 4, Base::A}, {8, Row::Reference, 5, Base::Zero}, {10, Row::Lower, 4, Base::A},
    {10, Row::Lower, 5, Base::Zero}, {11, Row::Upper, 4, Base::A},       {11, Row::Upper, 5, Base::Zero},
};

// White heads level with the colour heads.
bool LevelWhite(const PrintParam& p) {
    // The white count is tested too, so a layout without white channels gives false even when its
    // WhiteHeadVerPos is 0.
    const auto& h = p.MachineSettings.HeadArrangement;
    return h.WhiteColorNo != 0 && h.WhiteHeadVerPos == 0;
}

// Lists 2g and 2g + 1 of head groups 0 .. groups - 1: the names, each followed by ",g".
void FillHalves(LabelLists& lists, int groups, std::initializer_list<const char*> first,
                std::initializer_list<const char*> second) {
    // With groups = 2, first {"K", "C"} and second {"M", "Y"}, list 2 receives "K,1" and "C,1" and
    // list 3 "M,1" and "Y,1". Names are appended, so a list that is already filled must be emptied
    // first. Six groups fill lists 0 to 11, the highest index the pass tables use.
    for (int g = 0; g < groups; ++g) {
        for (const char* name : first)
            lists[static_cast<std::size_t>(2 * g)].push_back(FormatLabelText(name, g));
        for (const char* name : second)
            lists[static_cast<std::size_t>(2 * g + 1)].push_back(FormatLabelText(name, g));
    }
}

// List i of the named lists: the names, each followed by the group digit given beside it.
void FillNamed(LabelLists& lists,
               std::initializer_list<std::pair<std::initializer_list<const char*>, int>> rows) {
    // The list index comes from the position in the argument, not from the group digit, so several
    // lists may name the same group.
    std::size_t i = 0;
    for (const auto& [names, group] : rows) {
        for (const char* name : names)
            lists[i].push_back(FormatLabelText(name, group));
        ++i;
    }
}

// The lists and n of the two-bit family, for `groups` head groups; false for a colour count it has none
// for. `perListWhite10` is n of ten colours with level white heads.
bool TwoBitLists(const PrintParam& p, int groups, int perListWhite10, LabelLists& lists, int& n) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const bool w = LevelWhite(p);
    // Half of the colour channels without the whites, which is how many colour names each list of
    // a pair starts with. As the white names stand last, an n of this size makes ForLabels stop
    // before them: eight channels with two offset whites give 3, and W1 and W2 are left out.
    const int half = (h.ColorNo - h.WhiteColorNo) / 2;
    switch (h.ColorNo) {
    case 4:
        n = 2;
        FillHalves(lists, groups, {"K", "C"}, {"M", "Y"});
        return true;
    case 5:
        n = w ? 3 : 2;
        FillHalves(lists, groups, {"K", "C", "W"}, {"M", "Y"});
        return true;
    case 6:
        // Two names per list leave out LC and LM; this applies to offset white heads with
        // WhiteHeadNoDummy set. In the other cases all three names are used.
        n = h.WhiteColorNo != 0 && h.WhiteHeadVerPos != 0 && h.WhiteHeadNoDummy == 1 ? 2 : 3;
        if (w)
            FillHalves(lists, groups, {"K", "C", "W1"}, {"M", "Y", "W2"});
        else
            FillHalves(lists, groups, {"K", "C", "LC"}, {"M", "Y", "LM"});
        return true;
    case 7:
        n = w ? 4 : 3;
        FillHalves(lists, groups, {"K", "C", "LC", "W"}, {"M", "Y", "LM"});
        return true;
    case 8:
        n = w ? 4 : half;
        // Here the lists do not follow the pairs of halves: each one holds a whole head group,
        // with the whites in groups 2 and 3 between the colours. The groups argument has no effect
        // on this branch.
        if (h.PrintHeadRowCWCMode == 1)
            FillNamed(lists, {{{"K", "C", "M", "Y"}, 0},
                              {{"K", "C", "M", "Y"}, 1},
                              {{"W1", "W2", "W3", "W4"}, 2},
                              {{"W1", "W2", "W3", "W4"}, 3},
                              {{"K", "C", "M", "Y"}, 4},
                              {{"K", "C", "M", "Y"}, 5}});
        else
            FillHalves(lists, groups, {"K", "C", "LC", "W1"}, {"M", "Y", "LM", "W2"});
        return true;
    case 10:
        n = w ? perListWhite10 : half;
        FillHalves(lists, groups, {"K", "C", "LC", "W1", "W3"}, {"M", "Y", "LM", "W2", "W4"});
        return true;
    default:
        // The lists and n stay as they were. The constructors ignore the result, because Configure
        // then finds no label and turns drawing off.
        return false;
    }
}

} // namespace

CLabelListHori::CLabelListHori(const PatternContext& context) : CTestPrintBase(context) {
    // The scales measure the heads where they stand: no channel is shifted by its head row.
    Task().ColorOffsetFlag = 0;
}

void CLabelListHori::Configure(Config config) {
    const auto& m = Param().MachineSettings;
    const double s = XScale();
    // Grey-level heads use several bits per dot, so the column sizes below are multiplied by that
    // number. The lower limit of 1 keeps the sizes from becoming zero.
    const int bits = config.stepped ? std::max(BitsPerPixel(), 1) : 1;
    m_Lists = std::move(config.lists);
    m_nPerList = std::max(config.perList, 0);
    m_Rows = config.rows;
    m_nA = config.bandHeight;
    // The nozzles left between a band of m_nA at each end of the head. It follows that m_nA + m_nB
    // is HeadHoleNo - m_nA, the start of the last band: with 512 nozzles and m_nA = 165, m_nB is
    // 182 and the last band starts at 347.
    m_nB = m.HeadArrangement.HeadHoleNo - 2 * m_nA;
    m_nM = bits * Scaled(20, s);
    m_nG = bits * Scaled(200, s);

    HoriScaleParams& h = m_Hori;
    h.BandA = config.bandA;
    h.BandB = config.bandB;
    h.BandC = config.bandC;
    h.HalfCount = config.halfCount;
    h.Pitch = bits * Scaled(config.pitch, s);
    h.PairWidth = bits * Scaled(50, s);
    // Taken over unscaled, unlike the pitch, so a configuration must supply the mark width with
    // scale and bits already applied.
    h.MarkWidth = config.markWidth;
    // Half the scale's steps times the pitch is the distance from the scale's start to its centre.
    h.LabelShiftA = h.HalfCount * h.Pitch;
    h.LabelShiftB = Scaled(35, s);
    h.XScale = s;
    h.StepBits = bits;
    // Starting values only: the three list-drawing methods set the reference, band, label mode and
    // nozzle base again before they draw, and ForLabels sets StartX.
    h.IsReference = 1;
    h.BandSelect = 0;
    h.LabelMode = 0;
    h.NozzleBase = 0;
    h.StartX = m_nM;
    h.LabelChannel = 0;
    h.LabelGroup = 0;
    // One scale plus the gap to the next. With half count 8, pitch 120, pair width 50 and gap 200
    // this is 1920 + 50 + 200 = 2170 columns.
    m_nStep = 2 * h.HalfCount * h.Pitch + m_nG + h.PairWidth;

    const bool anyLabel =
        std::any_of(m_Lists.begin(), m_Lists.end(), [](const LabelList& l) { return !l.empty(); });
    if (m_nPerList > 0 && anyLabel) {
        const std::int64_t n = m_nPerList;
        // There are n scales but only n - 1 gaps, and a margin on both sides. Three scales of 1970
        // columns with gaps of 200 and margins of 20 need 6350 columns, which is 793 whole bytes;
        // the family's constant is then added.
        const std::int64_t columns = n * ScaleWidth() + (n - 1) * m_nG + 2 * std::int64_t{m_nM};
        Task().BytesPerLine = ToInt(columns / 8 + config.widthConstant);
    } else {
        // A zero count stops the loop in ForLabels at once, so nothing is drawn, and the task
        // keeps the line width it already had.
        m_nPerList = 0;
    }
}

std::int32_t CLabelListHori::ScaleWidth() const {
    // The steps run from -HalfCount to +HalfCount, and the last one still needs room for its own
    // pair of bars.
    return 2 * m_Hori.HalfCount * m_Hori.Pitch + m_Hori.PairWidth;
}

CLabelListHori::Target CLabelListHori::Resolve(const std::string& label) const {
    Target t;
    int c = -1, g = -1;
    // Text that does not give two integers returns the untouched Target, which ForLabels skips by
    // its negative channel.
    if (!ParseIntPair(ConvertColorLabelToCoord(Param(), label), c, g))
        return t;
    // A colour the layout has no channel for (its row comes back past the channels), or a head group
    // the machine lacks, reaches no rows and no label glyph.
    if (c < 0 || c >= Param().MachineSettings.HeadArrangement.ColorNo || g < 0 || g >= GroupCount())
        return t;
    t.channel = c;
    t.group = g;
    return t;
}

// Calls draw for each usable label of a list after setting the label's column in m_Hori.StartX. A
// list index outside the table draws nothing, and labels from position m_nPerList on are ignored
// because the line width has no room for them.
template <class Draw> void CLabelListHori::ForLabels(int list, Draw draw) {
    if (list < 0 || list >= static_cast<int>(m_Lists.size()))
        return;
    const LabelList& labels = m_Lists[static_cast<std::size_t>(list)];
    for (int i = 0; i < static_cast<int>(labels.size()) && i < m_nPerList; ++i) {
        const Target t = Resolve(labels[static_cast<std::size_t>(i)]);
        if (t.channel < 0)
            continue;
        // The column depends on the label's position in the list, not on how many were drawn
        // before it, so a skipped label leaves its place empty. This keeps a reference and its
        // vernier in the same column, since both walk the same list. At a step of 2170 and a
        // margin of 20, label 2 starts at 4360.
        m_Hori.StartX = ToInt(std::int64_t{i} * m_nStep + m_nM);
        draw(t);
    }
}

void CLabelListHori::DrawHoriScaleStepped(int channel, int group) {
    // DrawHoriScale steps the vernier offsets and the marks by StepBits, set to the bits per pixel for
    // the grey-level families.
    DrawHoriScale(channel, group);
}

void CLabelListHori::DrawLabelListReferences(int list, int base, int r) {
    // All the scales are printed by head group 0 of channel r, while LabelChannel and LabelGroup
    // name the head that is to be compared with it. The label's own head prints nothing here.
    const auto& h = Param().MachineSettings.HeadArrangement;
    m_Hori.IsReference = 1;
    m_Hori.BandSelect = 2;
    m_Hori.LabelMode = 2;
    m_Hori.NozzleBase = base;
    ForLabels(list, [&](const Target& t) {
        m_Hori.LabelChannel = t.channel;
        m_Hori.LabelGroup = t.group;
        // The white heads of the colour-white-colour arrangement are named by their own white groups.
        if (h.PrintHeadRowCWCMode == 1 && t.channel >= h.ColorNo - h.WhiteColorNo && t.group >= 2)
            m_Hori.LabelGroup = t.group - 2;
        DrawHoriScaleStepped(r, 0);
    });
}

void CLabelListHori::DrawLabelListLowerVerniers(int list, int base, int r) {
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = 0;
    m_Hori.LabelMode = 0;
    m_Hori.NozzleBase = base;
    ForLabels(list, [&](const Target& t) {
        // The reference head is left out, because it would be measured against itself. The upper
        // verniers have no such exception.
        if (t.channel != r || t.group != 0)
            DrawHoriScaleStepped(t.channel, t.group);
    });
}

// Works like the lower verniers but with band and label mode 1, and draws every label of the list,
// including the reference head's own.
void CLabelListHori::DrawLabelListUpperVerniers(int list, int base) {
    m_Hori.IsReference = 0;
    m_Hori.BandSelect = 1;
    m_Hori.LabelMode = 1;
    m_Hori.NozzleBase = base;
    ForLabels(list, [&](const Target& t) { DrawHoriScaleStepped(t.channel, t.group); });
}

// A pass without a table row, such as 1, 5 or 9 of the standard table, prints nothing but still
// takes its feed from GetPassFeed. In all the tables lower verniers have even pass numbers and
// upper ones odd, so moving a row by one pass breaks that pairing.
void CLabelListHori::DrawChannel(int pass, int) {
    // The whole pass at every call: each channel's rows are cleared just before its call, and redrawing
    // only sets the same dots and glyph bytes again.
    for (const PassRow& row : m_Rows) {
        if (row.pass != pass)
            continue;
        // With 512 nozzles and a band height of 165 the four bases are 165, 347, 182 and 0: A and
        // Zero address the first two bands of the head, B and AB the last two.
        const int base = row.base == Base::A    ? m_nA
                         : row.base == Base::AB ? m_nA + m_nB
                         : row.base == Base::B  ? m_nB
                                                : 0;
        switch (row.row) {
        case Row::Reference:
            DrawLabelListReferences(row.list, base, 0);
            break;
        case Row::Lower:
            DrawLabelListLowerVerniers(row.list, base, 0);
            break;
        case Row::Upper:
            DrawLabelListUpperVerniers(row.list, base);
            break;
        }
    }
}

std::int32_t CLabelListHori::FullFeed() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // The rows that one head level covers: 512 nozzles, 4 groups and a highest level of 1 give
    // 2048 / 2 = 1024.
    return ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo / (GetMaxHeadLevel(Param()) + 1));
}

std::int32_t CLabelListHori::BandFeed() const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    // Two band heights for each head group of a level. The group division comes first and drops
    // any remainder: 4 groups on 2 levels with a band of 165 give 330 x 2 = 660 rows.
    return ToInt(2 * std::int64_t{m_nA} * (h.GroupNo / (GetMaxHeadLevel(Param()) + 1)));
}

std::int32_t CLabelListHori::CwcFeed(int pass) const {
    // The other passes return 0, so the media stands still and they print over the same place. The
    // reference of pass 0 and the verniers of passes 2 and 3 rely on this.
    return pass == 3 || pass == 5 ? FullFeed() : (pass == 9 ? ToInt(2 * std::int64_t{FullFeed()}) : 0);
}

std::int32_t CLabelListHori::RowCrossFeed(int pass) const {
    // The feed after pass 9 follows a pass without rows and moves the media between the references
    // of passes 8 and 10. Passes 0 to 3 and 4 to 7 each stay on one stretch of media.
    return IsOneOf(pass, {3, 9, 11}) ? BandFeed() : (pass == 7 ? FullFeed() : 0);
}

namespace {

// The scales of the grey-level families: bands by head size, bars stepped by the bits per pixel.
CLabelListHori::Config SteppedConfig(const CTestPrintBase& p) {
    const auto& m = p.Param().MachineSettings;
    CLabelListHori::Config c;
    // Heads with fewer than 512 nozzles take bands of half the size, so that the bands and the
    // label still fit on the head.
    const bool large = m.HeadArrangement.HeadHoleNo >= 512;
    c.bandA = large ? NozzleBand{24, 48} : NozzleBand{12, 24};
    c.bandB = large ? NozzleBand{72, 96} : NozzleBand{36, 48};
    c.bandC = large ? NozzleBand{36, 84} : NozzleBand{18, 42};
    c.halfCount = 8;
    c.pitch = 120;
    c.stepped = true;
    // Scale and bits are applied here because Configure copies the value as it is. A nonzero
    // NewTestPicNotUse gives marks of width zero.
    c.markWidth = m.NewTestPicNotUse == 0 ? std::max(p.BitsPerPixel(), 1) * Scaled(10, p.XScale()) : 0;
    // Label height, the end of band B and 45 more rows; bandB must therefore be set before this
    // line. A label of 24 rows gives 165 on large heads and 117 on small ones.
    c.bandHeight = p.LabelHeight() + c.bandB.last + 5 + 40;
    c.widthConstant = 8;
    return c;
}

CLabelListHori::Config RowCrossConfig(const CTestPrintBase& p) {
    CLabelListHori::Config c;
    c.bandA = {24, 48};
    c.bandB = {72, 96};
    c.bandC = {36, 84};
    c.halfCount = 9;
    c.pitch = 130;
    c.markWidth = 0;
    // With a label height of 24 this is 205, which leaves 102 nozzles between the end bands of a
    // head with 512.
    c.bandHeight = 80 + p.LabelHeight() + 101;
    c.widthConstant = 2;
    c.rows = kRowCrossPassRows;
    return c;
}

} // namespace

// The pass count decides how far the standard table is used: 4 passes reach lists 0 and 1, 8 reach
// list 3, 14 reach list 7 and 22 the last list, 11, which is two lists per head group. The
// colour-white-colour table ends at pass 11 and needs 12.
CTwoBitTestHori::CTwoBitTestHori(const PatternContext& context) : CLabelListHori(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const bool cwc = h.PrintHeadRowCWCMode == 1;
    switch (h.GroupNo) {
    case 4:
        m_nPassCount = 14;
        break;
    case 2:
        m_nPassCount = 8;
        break;
    case 1:
        m_nPassCount = 4;
        break;
    case 6:
        m_nPassCount = cwc ? 12 : 22;
        break;
    default:
        m_nPassCount = 8;
        break;
    }
    Config c = SteppedConfig(*this);
    c.rows = cwc ? std::span<const PassRow>(kCwcRows) : std::span<const PassRow>(kStandardRows);
    // Lists for six groups are filled whatever the machine has; the pass count and the group check
    // in Resolve keep the surplus from printing.
    TwoBitLists(Param(), 6, 5, c.lists, c.perList);
    Configure(std::move(c));
}

std::int32_t CTwoBitTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (h.PrintHeadRowCWCMode == 1)
        return CwcFeed(pass);
    // Passes 15, 17 and 19 belong to the table's part for six groups and take a feed only there.
    // Pass 17 moves by a full level, the other two by bands.
    if (IsOneOf(pass, {3, 9, 11}) || (h.GroupNo >= 6 && IsOneOf(pass, {15, 19})))
        return BandFeed();
    if (pass == 7 || (h.GroupNo >= 6 && pass == 17))
        return FullFeed();
    return 0;
}

// Twelve passes cover the table, which ends at pass 11. The branches below choose lists in the
// order in which that table prints them: lists 0 and 1, the first whites when the WCV mode is on,
// have their verniers ahead of their references.
CWCVTestHori::CWCVTestHori(const PatternContext& context) : CLabelListHori(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    m_nPassCount = 12;
    Config c = SteppedConfig(*this);
    c.rows = kWcvPassRows;
    const bool wcv = h.PrintHeadRowWCVMode == 1;
    const bool w = LevelWhite(Param());
    const int half = (h.ColorNo - h.WhiteColorNo) / 2;
    if (h.ColorNo == 5) {
        TwoBitLists(Param(), 4, 0, c.lists, c.perList);
    } else if (h.ColorNo == 6) {
        TwoBitLists(Param(), 6, 0, c.lists, c.perList);
        // Replaces the count from TwoBitLists, which is 2 for some offset white layouts, so that
        // all three names of each list print.
        c.perList = 3;
    } else if (h.ColorNo == 8 && h.PrintHeadRowCWCMode != 1 && wcv) {
        c.perList = w ? 4 : half;
        // The digit counts the head groups within one row of colours or whites, so W1, K and W3
        // each start at 0. The white lists have only two names, but the line is still made wide
        // enough for perList scales.
        FillNamed(c.lists, {{{"W1", "W2"}, 0},
                            {{"W1", "W2"}, 1},
                            {{"K", "C", "M", "Y"}, 0},
                            {{"K", "C", "M", "Y"}, 1},
                            {{"W3", "W4"}, 0},
                            {{"W3", "W4"}, 1}});
    } else if (h.ColorNo == 10 && wcv) {
        c.perList = w ? 6 : half;
        FillNamed(c.lists, {{{"W1", "W2"}, 0},
                            {{"W1", "W2"}, 1},
                            {{"K", "C", "M", "Y", "LC", "LM"}, 0},
                            {{"K", "C", "M", "Y", "LC", "LM"}, 1},
                            {{"W3", "W4"}, 0},
                            {{"W3", "W4"}, 1}});
    } else if (h.ColorNo == 12) {
        // Twelve channels with eight level whites take 4 scales a list; without level whites the
        // count is half of the colour channels.
        c.perList = w ? 4 : half;
        if (wcv)
            FillNamed(c.lists, {{{"W1", "W2", "W3", "W4"}, 0},
                                {{"W1", "W2", "W3", "W4"}, 1},
                                {{"K", "C", "M", "Y"}, 0},
                                {{"K", "C", "M", "Y"}, 1},
                                {{"W5", "W6", "W7", "W8"}, 0},
                                {{"W5", "W6", "W7", "W8"}, 1}});
    } else {
        TwoBitLists(Param(), 6, 6, c.lists, c.perList);
    }
    Configure(std::move(c));
}

void CWCVTestHori::DrawChannel(int pass, int channel) {
    // Scales are drawn in the white-colour-varnish mode alone; in other modes the passes run and
    // feed without printing.
    if (Param().MachineSettings.HeadArrangement.PrintHeadRowWCVMode == 1)
        CLabelListHori::DrawChannel(pass, channel);
}

std::int32_t CWCVTestHori::GetPassFeed(int pass) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    if (h.PrintHeadRowCWCMode == 1)
        return CwcFeed(pass);
    if (h.GroupNo < 6)
        return IsOneOf(pass, {1, 3, 7, 9, 11}) ? FullFeed() : 0;
    if (IsOneOf(pass, {3, 9, 11, 15, 19}))
        return BandFeed();
    return pass == 7 ? FullFeed() : (pass == 17 ? 1024 : 0);
}

CRowCrossTestHori::CRowCrossTestHori(const PatternContext& context) : CLabelListHori(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    switch (h.GroupNo) {
    case 4:
        m_nPassCount = 8;
        break;
    case 8:
        m_nPassCount = 16;
        break;
    case 1:
        m_nPassCount = 1;
        break;
    default:
        m_nPassCount = 2;
        break;
    }
    Config c = RowCrossConfig(*this);
    // Four colours are not split in halves: list g holds all four colours of group g, so lists 0
    // to 3 cover four groups and the 8 passes chosen for them are enough.
    if (h.ColorNo == 4) {
        c.perList = 4;
        for (int g = 0; g < 4; ++g)
            for (const char* name : {"K", "C", "M", "Y"})
                c.lists[static_cast<std::size_t>(g)].push_back(FormatLabelText(name, g));
    } else {
        TwoBitLists(Param(), 4, 5, c.lists, c.perList);
        if (h.ColorNo == 6)
            c.perList = 3;
        if (h.ColorNo == 8 && h.PrintHeadRowCWCMode == 1) {
            // TwoBitLists has filled whole-group lists for this mode, and FillHalves appends, so
            // they are emptied before the halves are entered. The count per list is kept.
            c.lists = {};
            FillHalves(c.lists, 4, {"K", "C", "LC", "W1"}, {"M", "Y", "LM", "W2"});
        }
    }
    Configure(std::move(c));
}

std::int32_t CRowCrossTestHori::GetPassFeed(int pass) {
    return RowCrossFeed(pass);
}

CKM1024TestHori::CKM1024TestHori(const PatternContext& context) : CLabelListHori(context) {
    const auto& h = Param().MachineSettings.HeadArrangement;
    m_nPassCount = h.GroupNo == 4 ? 14 : (h.GroupNo == 1 ? 4 : 8);
    Config c = RowCrossConfig(*this);
    // The shared row-cross settings have no marks; this family adds them unless NewTestPicNotUse
    // is set.
    c.markWidth = Param().MachineSettings.NewTestPicNotUse == 0 ? Scaled(10, XScale()) : 0;
    const bool w = LevelWhite(Param());
    // The order of these tests matters, because the later ones are wider. Six channels with offset
    // whites always take two names per list here, whatever WhiteHeadNoDummy says, while
    // TwoBitLists would check it.
    if (h.ColorNo == 6 && h.WhiteColorNo != 0 && h.WhiteHeadVerPos != 0) {
        c.perList = 2;
        FillHalves(c.lists, 4, {"K", "C"}, {"M", "Y"});
    } else if (h.ColorNo == 8 && w && h.ColorNo - h.WhiteColorNo == 4) {
        c.perList = 4;
        // Four level whites beside four colours give each list two colours and two whites, odd
        // whites in the first list and even ones in the second.
        FillHalves(c.lists, 4, {"K", "C", "W1", "W3"}, {"M", "Y", "W2", "W4"});
    } else if (h.ColorNo == 8) {
        c.perList = w ? 4 : (h.ColorNo - h.WhiteColorNo) / 2;
        FillHalves(c.lists, 4, {"K", "C", "LC", "W1"}, {"M", "Y", "LM", "W2"});
    } else {
        TwoBitLists(Param(), 4, 5, c.lists, c.perList);
    }
    Configure(std::move(c));
}

std::int32_t CKM1024TestHori::GetPassFeed(int pass) {
    // Shares the row-cross feeds because it also uses their table and band height.
    return RowCrossFeed(pass);
}

} // namespace testprint
