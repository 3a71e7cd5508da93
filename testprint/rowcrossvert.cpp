/*
 * Prints the vertical check: thick and thin line blocks on pass 0, staircases on the passes after
 * it. The channel count and the white head position select one of three forms, and the form's
 * FigureRows entry tells which head groups print the blocks. The constructor needs the sizes from
 * SetSizes before LastColumn can measure the row, while PlanPasses adds the line values that
 * depend on the head size. LastColumn repeats the layout of the drawing methods, so moving a block
 * means changing both.
 */
#include "testprint/rowcross.h"

#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>
#include <utility>

namespace testprint {

namespace {

// The lines of the blocks by head size; a size between two rows takes the smaller (256 and up alike).
struct VertLines {
    int nozzles;
    std::int32_t linePitch, lineCount;   // thin lines from nozzle 5
    std::int32_t thickPitch, thickCount; // thick lines from nozzle 3
};
// Must stay in ascending order of nozzles, because PlanPasses keeps the last row that fits. A
// 192-nozzle head gets the 128 row; a head below 128 nozzles is refused.
constexpr VertLines kVertLines[] = {{128, 8, 7, 15, 4}, {256, 13, 10, 25, 6}};

// The head groups of each form of the figure: where the K channel's reference thick blocks stand and how
// many there are, where each channel's own thick block stands and which group carries its label, which
// group takes the second thin row and how many K blocks a thin row has.
struct FigureRows {
    int referenceGroup;
    int extraReference; // N + this many reference blocks
    int ownGroups[2];   // -1: none
    int ownLabelGroup;
    int secondRowGroup;
    int kThinBlocks; // N + this many K blocks a thin row
};
constexpr FigureRows kFormA{0, 0, {1, -1}, 1, 1, -1};
constexpr FigureRows kFormB{0, 1, {1, -1}, 1, 1, 0};
constexpr FigureRows kFormC{1, 1, {3, 2}, 2, 2, 0};

const FigureRows& RowsOf(CRowCrossVertTest::Form form) {
    switch (form) {
    case CRowCrossVertTest::Form::A:
        return kFormA;
    case CRowCrossVertTest::Form::B:
        return kFormB;
    case CRowCrossVertTest::Form::C:
        break;
    }
    return kFormC;
}

} // namespace

CRowCrossVertTest::CRowCrossVertTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& h = Heads(*this);
    Task().ColorOffsetFlag = 0;
    // Only form A has a third pass. In the other forms a single head group prints the block figure
    // alone, with no staircase.
    m_nPassCount = FigureForm() == Form::A ? 3 : (h.GroupNo == 1 ? 1 : 2);
    static constexpr std::pair<int, int> kWidths[] = {{4, 900}, {5, 1200}, {6, 1250}, {7, 1300}};
    for (const auto& [colours, base] : kWidths)
        if (h.ColorNo == colours)
            Task().BytesPerLine = Scaled(base, XScale());
    if (h.GroupNo == 1)
        Task().BytesPerLine /= 2;
    // LastColumn measures with these sizes, so they must be set first.
    SetSizes();
    const std::int64_t last = LastColumn();
    Task().BytesPerLine = ToInt(std::max<std::int64_t>(Task().BytesPerLine, last / 8 + 1));
}

// Five or seven channels give A when the white heads are offset and B when they are in line; any
// other channel count gives C.
CRowCrossVertTest::Form CRowCrossVertTest::FigureForm() const {
    const auto& h = Heads(*this);
    if (h.ColorNo != 5 && h.ColorNo != 7)
        return Form::C;
    return h.WhiteHeadVerPos != 0 ? Form::A : Form::B;
}

void CRowCrossVertTest::SetSizes() {
    const double s = XScale();
    m_VertBlock.BlocksStartX = 0;
    m_VertBlock.BlockWidth = Scaled(300, s);
    m_VertBlock.BlockOverlap = Scaled(100, s);
    m_VertBlock.SectionGap = Scaled(200, s);
    m_VertBlock.LabelField = Scaled(400, s);
    m_nThickOverlap = Scaled(150, s);
    // The ladder takes the same width and overlap that ThickStep uses, which keeps the drawn
    // blocks and the column arithmetic together.
    m_Ladder.Width = m_VertBlock.LabelField;
    m_Ladder.Overlap = m_nThickOverlap;
    m_VertStair.StepCount = 8;
    m_VertStair.StepWidth = Scaled(100, s);
    m_VertStair.StepOverlap = Scaled(30, s);
    m_VertStair.SolidWidth = Scaled(400, s);
    m_VertStair.ChannelGap = Scaled(200, s);
}

void CRowCrossVertTest::PlanPasses() {
    const int nozzles = Heads(*this).HeadHoleNo;
    const VertLines* lines = nullptr;
    for (const VertLines& row : kVertLines)
        if (row.nozzles <= nozzles)
            lines = &row;
    if (!lines) {
        RefuseHeadSize("line values");
        return;
    }
    m_VertBlock.LineFirstNozzle = 5;
    m_VertBlock.LinePitch = lines->linePitch;
    m_VertBlock.LineCount = lines->lineCount;
    m_Ladder.FirstNozzle = 3;
    m_Ladder.RungPitch = lines->thickPitch;
    m_Ladder.RungCount = lines->thickCount;
    // Places the label below the last thick line: 2 + 15 * 4 + 3 = 65 for the 128 row, 155 for the
    // 256 row.
    m_Ladder.LabelNozzle = 2 + lines->thickPitch * lines->thickCount + 3;
}

std::int64_t CRowCrossVertTest::ThickStep() const {
    return std::int64_t{m_VertBlock.LabelField} - m_nThickOverlap;
}

// The first column after the thick blocks and a gap. For four channels at scale 1 the step is 250,
// the thick blocks end at 9 * 250 + 150 = 2400, and the thin rows start at 2600.
std::int64_t CRowCrossVertTest::ThinStart() const {
    const std::int64_t n = Heads(*this).ColorNo;
    return m_VertBlock.SectionGap + ThickStep() * (2 * n + 1) + m_nThickOverlap + m_VertBlock.BlocksStartX;
}

// Room for 2n - 1 overlapping blocks: four channels at scale 1 give 100 + 7 * 200 = 1500 columns.
std::int64_t CRowCrossVertTest::ThinRowLength() const {
    const std::int64_t n = Heads(*this).ColorNo;
    return m_VertBlock.BlockOverlap +
           (2 * n - 1) * (std::int64_t{m_VertBlock.BlockWidth} - m_VertBlock.BlockOverlap);
}

std::int64_t CRowCrossVertTest::LastColumn() const {
    const auto& h = Heads(*this);
    const VertBlockParams& v = m_VertBlock;
    const std::int64_t n = h.ColorNo, d = std::int64_t{v.BlockWidth} - v.BlockOverlap;
    const std::int64_t glyph = 8 * std::int64_t{LabelWidth()};
    const Form form = FigureForm();
    const FigureRows& rows = RowsOf(form);
    // A row's rule, or the label of its last K block where that reaches further.
    auto rowEnd = [&](std::int64_t start, std::int64_t kBlocks) {
        const std::int64_t lastBlock = start + 2 * std::max<std::int64_t>(kBlocks - 1, 0) * d;
        return std::max(start + ThinRowLength(), lastBlock + (v.LabelField - glyph) / 2 + glyph - 1);
    };
    if (form != Form::A && h.GroupNo == 1)
        return rowEnd(0, n);
    const std::int64_t kBlocks = n + rows.kThinBlocks;
    std::int64_t last = rowEnd(ThinStart(), kBlocks);
    // The second row counts only if its head group exists. Carrying on the four-channel example
    // with four groups, it starts at 2600 + 1500 + 200 = 4300 and ends at 5800, so the row needs
    // at least 726 bytes.
    if (rows.secondRowGroup < h.GroupNo)
        last = std::max(last, rowEnd(ThinStart() + ThinRowLength() + v.SectionGap, kBlocks));
    if (form == Form::A) // the edge lines, at fixed columns
        last = std::max<std::int64_t>(last, h.GroupNo >= 2 ? 4600 : 2100);
    // The staircases can reach further than the blocks. At scale 1 one channel takes 8 * 70 + 200
    // + 400 = 1160 columns, and the last one needs no gap after it.
    if (m_nPassCount >= 2 && n > 0) {
        const VertStairParams& s = m_VertStair;
        const std::int64_t step = std::int64_t{s.StepWidth} - s.StepOverlap;
        const std::int64_t pitch = step * s.StepCount + s.ChannelGap + s.SolidWidth;
        last = std::max(last, (n - 1) * pitch + step * s.StepCount + s.SolidWidth - 1);
    }
    return last;
}

void CRowCrossVertTest::DrawThickBlocks(int a, Form form) {
    const FigureRows& rows = RowsOf(form);
    const std::int64_t p = ThickStep(), x0 = m_VertBlock.BlocksStartX;
    const int k = m_ColorOrder[K];
    // K's reference blocks are labelled on head group 0 whichever group prints them.
    if (a == k)
        for (std::int64_t i = 0; i < Heads(*this).ColorNo + rows.extraReference; ++i) {
            DrawLadderRungs(a, rows.referenceGroup, x0 + 2 * i * p, 3);
            DrawLadderLabel(a, 0, x0 + 2 * i * p, k, 0);
        }
    // K's reference blocks stand on even steps and a channel's own block on the odd step between
    // two of them. At scale 1 channel 1 lands on column 750, between the references at 500 and
    // 1000.
    const std::int64_t own = x0 + (2 * std::int64_t{a} + 1) * p;
    for (const int g : rows.ownGroups)
        if (g >= 0)
            DrawLadderRungs(a, g, own, 2);
    DrawLadderLabel(a, rows.ownLabelGroup, own, a, rows.ownLabelGroup);
}

void CRowCrossVertTest::DrawThinRows(int a, Form form) {
    const FigureRows& rows = RowsOf(form);
    const int kBlocks = Heads(*this).ColorNo + rows.kThinBlocks, h = rows.secondRowGroup;
    const std::int64_t b = ThinStart(), c = ThinRowLength(), second = b + c + m_VertBlock.SectionGap;
    DrawInterleavedBlocks(a, 0, b, kBlocks, 0);
    DrawInterleavedBlocks(a, h, second, kBlocks, h);
    DrawVertBlockRule(a, 0, b, b + c);
    DrawVertBlockRule(a, h, second, second + c);
}

void CRowCrossVertTest::DrawBlockFigure(int a) {
    const int colours = Heads(*this).ColorNo;
    const Form form = FigureForm();
    // Form A is settled before the group count is looked at, so its edge lines print whatever the
    // number of groups.
    if (form == Form::A) {
        // The offset white row prints only its edge lines.
        if (a != m_ColorOrder[W1]) {
            DrawThickBlocks(a, form);
            DrawThinRows(a, form);
        }
        DrawPositionMarks(a);
        return;
    }
    // With a single head group there are no thick blocks and no second row; the thin row moves to
    // column 0, as LastColumn assumes.
    if (GroupCount() == 1) {
        DrawInterleavedBlocks(a, 0, 0, colours, 0);
        DrawVertBlockRule(a, 0, 0, ThinRowLength());
        return;
    }
    DrawThickBlocks(a, form);
    DrawThinRows(a, form);
}

void CRowCrossVertTest::DrawChannel(int pass, int channel) {
    if (pass == 0)
        DrawBlockFigure(channel);
    else if (pass == 1)
        DrawVertStairs(channel);
    else if (pass == 2)
        DrawVertStairsLastChannel(channel);
}

std::int32_t CRowCrossVertTest::GetPassFeed(int pass) {
    const std::int64_t rows = std::int64_t{Heads(*this).HeadHoleNo} * Heads(*this).GroupNo;
    // The full height of the head groups, plus 10 rows of space below the block figure: 1034 after
    // pass 0 for four groups of 256 nozzles, 1024 after the others.
    return ToInt(rows + (pass == 0 ? 10 : 0));
}

} // namespace testprint
