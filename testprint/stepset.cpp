// The shared feed-step patterns: the vernier, the joining blocks and the staircase of short lines.

#include "testprint/stepset.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "res/stringids.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testprint {

namespace {

constexpr std::int32_t kBundlePitch = 24; // rows between the lines of a bundle
constexpr std::int32_t kVernierGap = 100; // columns between two line groups of the vernier

// The vernier's numbers are shared out over the head groups that print the figure's rows; 0 for a
// layout that prints none.
int NumberDivisor(int groups, int maxLevel) {
    // DrawNumbers divides the figure's height by this value, so 0 has to be caught before the
    // division. Two or three groups on two levels (maximum level 1) count as undivided; six groups
    // give 3.
    switch (groups) {
    case 1:
        return 1;
    case 2:
    case 3:
        return maxLevel == 1 ? 1 : groups;
    case 4:
        return 2;
    case 6:
        return 3;
    case 8:
        return 4;
    case 12:
        return 6;
    default:
        return 0;
    }
}

} // namespace

// Reads the pass count the task has chosen from the print mode list. An index outside the list and
// an entry that is not a positive number both throw, so a pattern is not constructed without a
// usable divisor.
std::int32_t StepPassListValue(const PrintParam& param, const TaskRecord& task) {
    const StringList& list = param.PrintModeLists.ToTalPassList;
    const std::int32_t index = task.TotalPassIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::invalid_argument(RefusalText(res::kTestPassModeMissing, {std::to_string(index)}));
    const int passes = TextToInt(list[static_cast<std::size_t>(index)]);
    // Every step pattern divides by the pass count.
    if (passes <= 0)
        throw std::invalid_argument(RefusalText(
            res::kTestPassModeEmpty, {std::to_string(index), list[static_cast<std::size_t>(index)]}));
    return passes;
}

// The share of the feather lines that ComputeFeed takes off the usable rows in addition to the
// lines themselves. With 100 lines, mode 2 costs 120 rows in all. Mode 1 and unlisted modes get
// 0.125.
double FeatherBoostRatio(std::int32_t mode) {
    switch (mode) {
    case 0:
        return 0.0;
    case 2:
        return 0.2;
    case 3:
        return 0.33;
    default:
        return 0.125;
    }
}

// --- StepPatternBase ---

StepPatternBase::StepPatternBase(const PatternContext& context) : CTestPrintBase(context) {
    Task().ColorOffsetFlag = 0;
    m_nPassListValue = StepPassListValue(Param(), Task());
    // A single pass would give a step of the whole head height, so 1 is handled as 2. The CWC feed
    // works from the unchanged list value instead.
    m_nPassMode = m_nPassListValue == 1 ? 2 : m_nPassListValue;
    const auto& h = Heads(*this);
    m_nRows = ToInt(std::int64_t{h.HeadHoleNo} * h.GroupNo);
}

// Bit e of `entries` stands for place e of the colour order: a value of 5 selects the channels at
// places 0 and 2.
bool StepPatternBase::DrawsEntry(int channel, std::uint8_t entries) const {
    for (int e = 0; e < 3; ++e)
        if ((entries & (1u << e)) != 0 && m_ColorOrder[static_cast<std::size_t>(e)] == channel)
            return true;
    return false;
}

std::int32_t StepPatternBase::LastRow(int channel) const {
    const CDataTransfer* t = Transfer(channel);
    // A channel without a transfer yields -1. Rows counted upwards from there are negative, and
    // LineBundle drops them.
    return t ? t->GetLastRowIndex() : -1;
}

// Draws extra + 1 lines from `row` upwards and leaves out those above row 0. With row 40 and extra
// 2, lines appear on rows 40 and 16, and the third, at -8, is dropped.
void StepPatternBase::LineBundle(int channel, std::int64_t row, int extra, std::int64_t x,
                                 std::int64_t width) {
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    for (int k = 0; k <= extra; ++k) {
        const std::int64_t r = row - std::int64_t{k} * kBundlePitch;
        if (r >= 0)
            t->DrawRowLine(ToInt(r), ToInt(x), ToInt(x + width));
    }
}

// An empty rule keeps the task's width. The constructors below call this before PlanPasses has
// run, so a rule cannot count on the scaled sizes set there.
void StepPatternBase::ApplyWidth(StepWidthRule rule) {
    if (rule)
        Task().BytesPerLine = rule(*this);
}

// --- the vernier ---

StepVernierPattern::StepVernierPattern(const PatternContext& context, const StepVernierLayout& layout)
    : StepPatternBase(context), m_Layout(layout) {
    m_nPassCount = static_cast<std::int32_t>(layout.passes.size());
    // Rounded to the nearest row: 1000 rows give 333 for three passes and 167 for six.
    m_nFeed = ToInt(static_cast<std::int64_t>(static_cast<double>(RowsPerPass()) / PassMode() + 0.5));
}

// A groups value of 0 in a row fits any layout. Without the band rule the first matching row wins,
// and nozzles 0 fits any head, so the table's order matters. With the band rule the largest size
// not above the head wins: a 192-nozzle head takes a 128 row over a 256 row. Returns null if
// nothing fits, which PlanPasses turns into a refusal.
const StepLineRow* StepVernierPattern::LinesFor(int nozzles, int groups) const {
    const StepLineRow* chosen = nullptr;
    for (const StepLineRow& row : m_Layout.lines) {
        if (row.groups != 0 && row.groups != groups)
            continue;
        if (!m_Layout.linesByBandRule) {
            if (row.nozzles == 0 || row.nozzles == nozzles)
                return &row;
        } else if (row.nozzles <= nozzles && (!chosen || row.nozzles > chosen->nozzles)) {
            chosen = &row;
        }
    }
    return chosen;
}

void StepVernierPattern::PlanPasses() {
    const auto& h = Heads(*this);
    const double s = XScale();
    m_nTickWidth = Scaled(80, s);
    // A negative overlap is a gap: the second set's line starts five columns after the first set's
    // ends, at scale 1.
    m_nTickOverlap = Scaled(-5, s);
    // Ten groups on either side of the middle one, 21 in all, numbered 10 down to -10.
    m_nHalfCount = 10;
    if (const StepLineRow* row = LinesFor(h.HeadHoleNo, h.GroupNo)) {
        m_nLinePitch = row->pitch;
        m_nLineCount = row->count;
        return;
    }
    RefuseHeadSize("step lines");
}

// At scale 1 this is 100 + 160 - 5 = 255 columns.
std::int64_t StepVernierPattern::GroupPitch() const {
    return kVernierGap + 2 * std::int64_t{m_nTickWidth} + m_nTickOverlap;
}

// Keeps stacked channels apart by the height of a figure and its numbers. Five lines at pitch 10
// with numbers 16 rows high take 102 rows, so channel 2 starts 204 rows up. The first channel of
// the colour order stays at 0.
std::int32_t StepVernierPattern::RowOffset(int channel) const {
    if (!m_Layout.stackChannels || channel == m_ColorOrder[0])
        return 0;
    return ToInt(std::int64_t{channel} *
                 ((m_nLineCount + 2) * std::int64_t{m_nLinePitch} + 2 * NumberHeight()));
}

// Rows are counted upwards from the channel's last row. The 20 rows of margin are needed by the
// second set, whose first group stands 10 rows lower than this one.
void StepVernierPattern::DrawFirstSet(int c, std::int64_t offset) {
    const std::int64_t last = LastRow(c);
    for (std::int64_t i = 0; i <= 2 * m_nHalfCount; ++i) {
        const std::int64_t x = i * GroupPitch();
        for (int j = 0; j < m_nLineCount; ++j)
            LineBundle(c, last - (offset + 20) - std::int64_t{m_nLinePitch} * j, 0, x, m_nTickWidth);
    }
}

void StepVernierPattern::DrawSecondSet(int c, std::int64_t offset) {
    const std::int64_t last = LastRow(c), n = m_nHalfCount;
    // Group i stands n - i rows off the first set and begins where the first set's group i ends.
    for (std::int64_t i = 0; i <= 2 * n; ++i) {
        const std::int64_t x = i * GroupPitch() + m_nTickWidth + m_nTickOverlap;
        for (int j = 0; j < m_nLineCount; ++j)
            LineBundle(c, last - (offset + 20) - (std::int64_t{m_nLinePitch} * j + i - n), 0, x,
                       m_nTickWidth);
    }
}

void StepVernierPattern::DrawNumbers(int c, std::int64_t offset) {
    const std::int64_t figure = (m_nLineCount + 2) * std::int64_t{m_nLinePitch};
    if (m_Layout.numbers == StepNumberPlace::RowGroups) {
        DrawRowGroupNumbers(c, offset + figure);
        return;
    }
    // The default place centres the numbers on the figure's height: a figure of 70 rows and
    // numbers 16 high give 47. The other placements use `offset` as well, so their numbers follow
    // a stacked channel.
    std::int64_t nozzle = (figure - NumberHeight()) / 2 + 20;
    if (m_Layout.numbers == StepNumberPlace::GroupShare) {
        const int k = NumberDivisor(Heads(*this).GroupNo, m_nMaxHeadLevel);
        if (k == 0)
            return;
        nozzle = (offset + figure) / k;
    }
    for (std::int64_t i = 0; i <= 2 * m_nHalfCount; ++i)
        Number(c, ToInt(m_nHalfCount - i), 0,
               i * GroupPitch() + m_nTickWidth - 4 * std::int64_t{NumberWidth()}, ToInt(nozzle));
}

// Handles one, two and four head groups; other layouts print no numbers. Two groups copy the glyph
// bitmap straight into the row groups, at the full row on two levels (maximum level 1) and at half
// of it otherwise.
void StepVernierPattern::DrawRowGroupNumbers(int c, std::int64_t nozzle) {
    const int groups = Heads(*this).GroupNo;
    if (groups != 1 && groups != 2 && groups != 4)
        return;
    CDataTransfer* t = Transfer(c);
    for (std::int64_t i = 0; i <= 2 * m_nHalfCount; ++i) {
        const std::int64_t x = i * GroupPitch() + m_nTickWidth - 4 * std::int64_t{NumberWidth()};
        const int value = ToInt(m_nHalfCount - i);
        if (groups == 1) {
            Number(c, value, 0, x, ToInt(nozzle));
        } else if (groups == 4) {
            Number(c, value, 0, x, ToInt(nozzle / 2));
        } else if (t) {
            // The sign goes in as a separate flag, 1 for positive values only, so the digits are
            // read from the absolute value.
            const GlyphBitmap glyph = ReadNumberGlyph(value > 0 ? 1 : 0, std::abs(value));
            const std::int64_t row = m_nMaxHeadLevel == 1 ? nozzle : nozzle / groups;
            t->CopyBitmapToRowGroups(ToInt(x), ToInt(row), glyph.data(), NumberWidth(), NumberHeight(), 0);
        }
    }
}

void StepVernierPattern::DrawChannel(int pass, int channel) {
    if (pass < 0 || pass >= m_nPassCount)
        return;
    const StepVernierPass& plan = m_Layout.passes[static_cast<std::size_t>(pass)];
    const bool k = DrawsEntry(channel, plan.entries & kStepK);
    // The channels other than K join in only on heads with at least extraChannelsFrom nozzles.
    const bool other = Heads(*this).HeadHoleNo >= m_Layout.extraChannelsFrom &&
                       DrawsEntry(channel, plan.entries & static_cast<std::uint8_t>(~kStepK));
    if (!k && !other)
        return;
    const std::int64_t offset = RowOffset(channel);
    if (plan.shifted) {
        // The feed since the first set is added here, so that both sets fall on the same part of
        // the paper. Numbers are printed with the first set only.
        DrawSecondSet(channel, offset + m_nFeed);
        return;
    }
    DrawFirstSet(channel, offset);
    DrawNumbers(channel, offset);
}

std::int32_t StepVernierPattern::GetPassFeed(int pass) {
    if (pass < 0 || pass >= m_nPassCount)
        return 0;
    switch (m_Layout.passes[static_cast<std::size_t>(pass)].feed) {
    case StepFeed::Step:
        return m_nFeed;
    case StepFeed::Rest:
        // Together with a Step feed this makes exactly RowsPerPass, so the rounding of m_nFeed
        // does not build up.
        return RowsPerPass() - m_nFeed;
    case StepFeed::PastFigure:
        // Clears the lines, the numbers and 100 more rows, less the step already fed. A step
        // longer than that would turn the feed negative, hence the floor of 0.
        return std::max(0, m_nLineCount * m_nLinePitch + NumberHeight() - m_nFeed + 100);
    case StepFeed::None:
        break;
    }
    return 0;
}

// --- the joining blocks ---

StepBlocksPattern::StepBlocksPattern(const PatternContext& context, const StepBlocksLayout& layout)
    : StepPatternBase(context), m_Layout(layout) {
    m_nPassCount = 2;
    // The step in nozzles of one head, rounded: 256 nozzles and four passes give 64. GetPassFeed
    // multiplies it by the group count to get rows.
    m_nStep =
        ToInt(static_cast<std::int64_t>(static_cast<double>(Heads(*this).HeadHoleNo) / PassMode() + 0.5));
    ApplyWidth(layout.width);
}

void StepBlocksPattern::PlanPasses() {
    const double s = XScale();
    m_nStartX = Scaled(20, s);
    m_nBlock = Scaled(m_Layout.blockWidth, s);
    m_nGap = Scaled(16, s);
    m_nChannelGap = Scaled(m_Layout.channelGap, s);
}

void StepBlocksPattern::DrawChannel(int pass, int channel) {
    const auto& h = Heads(*this);
    // White channels are left out even if `entries` selects them; an `entries` of 0 admits every
    // colour channel.
    if (channel >= m_nColorChannels || (m_Layout.entries != 0 && !DrawsEntry(channel, m_Layout.entries)))
        return;
    CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const std::int64_t b = m_nBlock, g = m_nGap;
    const std::int64_t x = m_nStartX + std::int64_t{channel} * (2 * b + g + m_nChannelGap);
    const int n = h.HeadHoleNo, half = n / 2;
    auto lines = [&](int first, int last, std::int64_t x1, std::int64_t x2) {
        for (int i = std::max(first, 0); i <= last; ++i)
            t->DrawNozzleLine(0, i, ToInt(x1), ToInt(x2));
    };
    if (pass == 0) {
        // With 256 nozzles and a step of 64 this uses nozzles 64 to 190. The second pass's lower
        // block uses 128 to 255, one step further on, so a true feed sets the two side by side;
        // the wide block above uses 0 to 127.
        lines(n - half - m_nStep, n - m_nStep - 2, x, x + b);
    } else if (pass == 1) {
        // The lower block beside the first pass's, and the wide upper block over both.
        lines(n - half, n - 1, x + b + g, x + 2 * b + g);
        lines(0, n - half - 1, x, x + 2 * b + g);
    }
}

std::int32_t StepBlocksPattern::GetPassFeed(int) {
    const std::int64_t feed = std::int64_t{Heads(*this).GroupNo} * m_nStep;
    const int level = m_nMaxHeadLevel;
    // Heads on levels share the feed only down to deepestSharedLevel. Four groups and a step of 64
    // give 256 rows, or 128 at maximum level 1 if that level is shared.
    return ToInt(level >= 1 && level <= m_Layout.deepestSharedLevel ? feed / (level + 1) : feed);
}

// --- the staircase of short lines ---

StepCheckPattern::StepCheckPattern(const PatternContext& context, const StepCheckLayout& layout)
    : StepPatternBase(context), m_Layout(layout) {
    ApplyWidth(layout.width);
    const std::int32_t featherLines = FeatherLines();
    if (CwcComputation())
        ComputeCwcFeed(featherLines);
    else
        ComputeFeed(featherLines);
}

std::int32_t StepCheckPattern::FeatherLines() const {
    const auto& cal = Param().MachineSettings.Calibration;
    const std::int32_t index = cal.StepFeatherIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= cal.StepPass_FeatherLinesList.size())
        throw std::invalid_argument(RefusalText(res::kTestFeatherChoiceMissing, {std::to_string(index)}));
    return cal.StepPass_FeatherLinesList[static_cast<std::size_t>(index)];
}

// CWC heads that print white use this computation only when WhiteStepCheckType is 0; otherwise
// ComputeFeed takes over.
bool StepCheckPattern::CwcComputation() const {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    return m_Layout.cwc && h.PrintHeadRowCWCMode == 1 &&
           (h.IfPrintWhite != 1 || m.Calibration.WhiteStepCheckType == 0);
}

void StepCheckPattern::ComputeCwcFeed(std::int32_t featherLines) {
    BuildFeatherSetting(Param(), TestJob().Feather(), 1, true);
    // One and a half times the list value: 4 gives 6 sub-steps, and 1 is raised to 2.
    std::int64_t d = 3 * std::int64_t{PassListValue()} / 2;
    if (d == 1)
        d = 2;
    const std::int64_t usable = std::int64_t{RowsPerPass()} - 15;
    const bool firstRow = Param().MachineSettings.Calibration.StepFeatherIndex == 0;
    // The first feather choice takes nothing off. With 1024 rows, a list value of 4 and 100
    // feather lines on another choice, the feed is (1009 - 100) / 6 = 151 and the pass count 1009
    // / 151 = 6.
    const std::int64_t feed = std::max<std::int64_t>((usable - (firstRow ? 0 : featherLines)) / d, 0);
    m_nFeed = ToInt(feed);
    m_nSubSteps = ToInt(d);
    // A feed of 0 would leave no pass count; the rows are then printed one pass a row.
    m_nPassCount = ToInt(std::max<std::int64_t>(usable / std::max<std::int64_t>(feed, 1), 1));
    // Nothing here chooses a split: the staircase is drawn unsplit.
    m_nSplit = 0;
}

void StepCheckPattern::ComputeFeed(std::int32_t featherLines) {
    const auto& m = Param().MachineSettings;
    const std::int32_t split = m_Layout.split ? m.Calibration.StepCheckOption : 0;
    std::int64_t usable = RowsPerPass(), feather = featherLines;
    if (m_Layout.layoutCuts) {
        // Rows and feather lines are cut by the same share. A quarter turns 1024 rows and 100
        // lines into 768 and 75; a third, in the branch below, into 683 and 67.
        if (IsTwoWhiteRowEdgeLayout8(Param()) || (IsTwoWhiteRowLayout8(Param(), true) && split == 3)) {
            usable -= usable / 4;
            feather -= feather / 4;
        } else if (m.HeadArrangement.PrintHead2RowCW1RowVXMode == 1) {
            usable -= usable / 3;
            feather -= feather / 3;
        }
    }
    const double ratio = m_Layout.boost ? FeatherBoostRatio(m.FeatherBoostMode) : 0.0;
    const std::int64_t q = usable - feather - static_cast<std::int64_t>(static_cast<double>(feather) * ratio);
    const std::int64_t mode = PassMode();
    // Feather lines beyond the usable rows would make q negative, so the feed stops at 0. With
    // 1024 rows, 100 lines, no boost and four passes, q is 924 and the feed 231.
    std::int64_t feed = std::max<std::int64_t>(q / mode, 0);
    const double exact = std::max(static_cast<double>(q) / mode, 0.0);
    std::int64_t passes = mode;
    m_nSubSteps = ToInt(mode);
    m_nSplit = split;
    // Option 4 means five parts, not four. In the example above three parts give a feed of 77 and
    // 1024 / 77 = 13 passes.
    const int parts = split == 2 ? 2 : split == 3 ? 3 : split == 4 ? 5 : 0;
    if (parts > 0) {
        // A feed shorter than its parts still gives a pass count (one pass a row).
        passes = usable / std::max<std::int64_t>(feed / parts, 1);
        feed = static_cast<std::int64_t>(exact / parts);
    }
    m_nFeed = ToInt(feed);
    m_nPassCount = ToInt(std::max<std::int64_t>(passes, 1));
}

void StepCheckPattern::PlanPasses() {
    const double s = XScale();
    m_nLineWidth = Scaled(500, s);
    m_nChannelDistance = Scaled(800, s);
    // Spreads the layout's column shift over the steps between passes; the lower bound of 1 covers
    // a single pass. Needs the pass count from the constructor.
    m_nShift = Scaled(m_Layout.columnShift / std::max(m_nPassCount - 1, 1), s);
}

std::int32_t StepCheckPattern::GetPassFeed(int pass) {
    return pass >= 0 && pass < m_nPassCount ? m_nFeed : RowsPerPass();
}

std::int64_t StepCheckPattern::RowOf(int pass, int channel) const {
    // Each pass draws one feed higher than the one before, making up for the paper's advance, so
    // the lines of all passes level up when the feed is true.
    std::int64_t y = std::int64_t{LastRow(channel)} - std::int64_t{pass} * m_nFeed;
    if (Param().MachineSettings.PrintVer > 2) {
        // The head's own vertical error, held to a tenth of the feed.
        const std::int64_t tenth = m_nFeed / 10;
        y += std::min<std::int64_t>(tenth, GetRelativeVerErr(Param(), channel, 0)) - tenth;
    }
    return y;
}

void StepCheckPattern::DrawChannel(int pass, int channel) {
    if (!DrawsEntry(channel, m_Layout.entries) || !Transfer(channel))
        return;
    const std::int64_t y = RowOf(pass, channel);
    const std::int64_t w = m_nLineWidth, cd = m_nChannelDistance;
    if (m_nSplit < 2) {
        const int extra = Param().MachineSettings.NewTestPicNotUse == 0 ? 4 : 0;
        // Each channel owns two columns of width cd, and the same bundle is drawn in both.
        const std::int64_t x = 2 * std::int64_t{channel} * cd + std::int64_t{pass} * m_nShift;
        LineBundle(channel, y, extra, x, w);
        LineBundle(channel, y, extra, x + cd, w);
        return;
    }
    // Split: only the first and the last sub-steps print, the later ones moved right.
    const int h = m_nSubSteps;
    // With 13 passes and four sub-steps, passes 0 to 3 and 9 to 12 print and the ones between only
    // feed.
    if (pass >= h && pass < m_nPassCount - h)
        return;
    // Later passes move right by four fifths of the line width, 400 of 500 columns at scale 1, so
    // their lines still overlap the first ones by a fifth and can be compared.
    const std::int64_t x = std::int64_t{channel} * cd + (pass > h ? 4 * w / 5 : 0);
    LineBundle(channel, y, 2, x, w);
}

} // namespace testprint
