/*
 * Prints a nozzle check in one pass: each placed head draws a staircase of its nozzles, followed
 * by a label or, when IsDebug is set, by a block or drop-level figure and, in some modes,
 * crosshairs. The constructor derives the sizes from the scale, the bits a dot and IsDebug, and
 * from them the line width, so sizes and drawing code must agree. DrawChannel asks PlaceFigure for
 * each group's position and hands it to DrawFigure; the reference head in that placement serves
 * DrawCrosshairs. The header channel also draws the text header.
 */
#include "testprint/eightcolorjethole.h"

#include "headdata/datatransfer.h"
#include "params/headlayout.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"
#include "testprint/stairs.h"

#include <algorithm>
#include <string_view>

namespace testprint {

namespace {

constexpr std::string_view kProductName = "Quillon";
constexpr std::string_view kTestName = "Nozzle test";
constexpr int kHeaderFirstNozzle = 20;

// Entry i of a per-head list; -1 past its end.
// Raised to the next even column: with two bits a dot a one-column line then covers one whole dot.
std::int64_t Even(std::int64_t x) {
    return x % 2 != 0 ? x + 1 : x;
}

} // namespace

CEightColorJetHoleTest::CEightColorJetHoleTest(const PatternContext& context) : CTestPrintBase(context) {
    const auto& m = Param().MachineSettings;
    const auto& h = m.HeadArrangement;
    const double s = XScale();
    Task().ColorOffsetFlag = 0;
    m_nPassCount = 1;
    m_nDebug = Param().SystemSettings.IsDebug;
    m_nBits = std::max(BitsPerPixel(), 1);
    m_nLevels = std::clamp(m_nMaxHeadLevel, 0, kHeadLevels - 1) + 1;
    m_nLevelGroups = h.GroupNo / m_nLevels;
    m_nColours = h.ColorNo - h.WhiteColorNo;
    const std::int64_t b = m_nBits, lw = LabelWidth();
    m_nStep = ToInt((m_nDebug == 0 ? Scaled(80, s) : Scaled(60, s)) * b);
    m_nStepGap = ToInt(Scaled(2, s) * b);
    m_nBlock = m_nDebug == 0 ? 0 : ToInt(Scaled(240, s) * b);
    // Without debug the label stands in the space after the steps, so the spacing is the label's
    // width and a fifth more. The other modes put the label within the figure and need room for
    // other marks.
    m_nSpacing = m_nDebug == 0 ? Scaled(8.0 * static_cast<double>(lw), 1.2)
                               : ToInt((m_nDebug == 1 ? Scaled(80, s) : Scaled(40, s)) * b);
    // The same sum as in DrawFigure, which starts the block after three gaps and four steps. At
    // scale 1 and one bit a dot this is 3 x 2 + 4 x 80 = 326 columns without debug and 6 + 240 +
    // 240 = 486 with it.
    m_nFigure = ToInt(3 * std::int64_t{m_nStepGap} + 4 * std::int64_t{m_nStep} + m_nBlock);
    m_nSlot = ToInt(std::int64_t{m_nFigure} + m_nSpacing);
    m_nCross = Scaled(50, s);

    // The header's texts are built whole, whatever their length; a byte the text font has no glyph
    // for prints as a blank cell.
    m_strResolution = FormatInt(Task().PrintXResolution) + "x" + FormatInt(Task().PrintYResolution) + "dpi";
    m_strHead = m.CurrentPrinter.HeadManufacturer + " " + m.CurrentPrinter.OneDropVol;
    // The header gets a column of its own at the left, drawn by group 0, when there is one level
    // or in CWC mode. Otherwise it goes to the first group of level 1: PlaceFigure moves the odd
    // levels right by m_nLevelGroups slots, which leaves those columns free there, and the header
    // width stays 0.
    const bool ownColumn = m_nMaxHeadLevel == 0 || Cwc();
    m_nHeaderGroup = ownColumn ? 0 : m_nLevelGroups;
    if (ownColumn) {
        const std::int64_t w0 = 8 * std::int64_t{AsciiGlyphWidth(0)},
                           w1 = 8 * std::int64_t{AsciiGlyphWidth(1)};
        const std::int64_t widest = std::max({static_cast<std::int64_t>(kTestName.size()) * w0,
                                              static_cast<std::int64_t>(kProductName.size()) * w1,
                                              static_cast<std::int64_t>(m_strResolution.size()) * w0,
                                              static_cast<std::int64_t>(m_strHead.size()) * w0});
        m_nHeaderWidth = ToInt(widest + 8);
    }

    // The widest row of figures, the header, the crosshairs and the shifted level.
    std::int64_t longest = 0;
    for (const auto& list : m_HeadLevelLists)
        longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(list.size()));
    const std::int64_t n = m_nLevelGroups, u = m_nFigure, ps = m_nSpacing, slot = m_nSlot;
    std::int64_t figures = std::max<std::int64_t>(longest, n * h.ColorNo);
    std::int64_t total = 0;
    if (h.WhiteHeadVerPos == 0) {
        total = figures * u + (figures - 1) * ps + m_nCross * b + m_nHeaderWidth + n * slot;
    } else {
        // White rows placed apart from the colours reuse their columns, so the wider of the two
        // kinds counts. With eight rows, two of them white, and two groups a level, 16 figures
        // become 16 - 2 x 2 = 12.
        figures -= std::min(h.WhiteColorNo, m_nColours) * n;
        total = figures * u + (figures - 1) * ps + n * slot;
    }
    // The last figure has no spacing after it, so its label needs this extra room.
    if (m_nDebug == 0)
        total += Scaled(8.0 * static_cast<double>(lw), 1.5);
    // A layout without a figure keeps the factory's width.
    if (figures >= 1)
        Task().BytesPerLine = ToInt(total / 8 + 10);
}

bool CEightColorJetHoleTest::Cwc() const {
    return Param().MachineSettings.HeadArrangement.PrintHeadRowCWCMode == 1;
}

// The product is the full height of all groups' nozzles, and it saturates so that extreme settings
// cannot wrap around.
std::int32_t CEightColorJetHoleTest::GetPassFeed(int pass) {
    const auto& m = Param().MachineSettings;
    if (pass != 0 || m.PrintVer != 5)
        return 0;
    return SaturatingProduct(m.HeadArrangement.HeadHoleNo, m.HeadArrangement.GroupNo);
}

// DrawChannel draws a figure when x is not negative, so the empty results returned here rely on a
// negative default x in Placement.
CEightColorJetHoleTest::Placement CEightColorJetHoleTest::PlaceFigure(int c, int g) const {
    const auto& h = Param().MachineSettings.HeadArrangement;
    const int n = m_nLevelGroups, k = m_nColours;
    if (n < 1 || g < 0 || g >= n * m_nLevels)
        return {};
    const int v = g / n, j = g % n;
    const std::int64_t slot = m_nSlot, hw = m_nHeaderWidth;
    const int head = GetHeadIndex(Param(), c, g);
    if (head < 0)
        return {};
    if (Cwc()) {
        // Colour, white, colour: the white row's figures start at the left like the colour rows'.
        if (v == 0 && c < k)
            return {(std::int64_t{c} * n + j) * slot + hw, 0, 0};
        if (v == 1 && c >= k)
            return {(std::int64_t{c - k} * n + j) * slot + hw, k, 2};
        if (v == 2 && c < k)
            return {(std::int64_t{c} * n + j) * slot + hw, 0, 4};
        // In this mode a head of the wrong kind for its level, or of a level above 2, gets no
        // figure. The fixed reference groups 0, 2 and 4 are the first groups of their levels when
        // a level has two groups.
        return {};
    }
    if (GetMergePartner(Param(), head) < 0)
        return {};
    const bool whiteRow = h.WhiteHeadVerPos != 0 && c >= k;
    // With two groups a level, channel 3 and group 5 give v = 2 and j = 1, so the figure stands in
    // slot 3 x 2 + 1 = 7. Group 3 lies in level 1 and moves two slots on, to slot 9.
    std::int64_t x = (std::int64_t{whiteRow ? c - k : c} * n + j) * slot + hw;
    if (v % 2 == 1)
        x += n * slot;
    // The reference is the first group of the same level, in row 0 or, for a separately placed
    // white row, in the first white row.
    return {x, whiteRow ? k : 0, v * n};
}

void CEightColorJetHoleTest::DrawChannel(int pass, int channel) {
    if (pass != 0)
        return;
    for (int g = 0; g < m_nLevelGroups * m_nLevels; ++g)
        if (const Placement at = PlaceFigure(channel, g); at.x >= 0)
            DrawFigure(channel, g, at);
    if (channel == HeaderChannel())
        DrawHeader();
}

void CEightColorJetHoleTest::DrawFigure(int c, int g, const Placement& at) {
    CDataTransfer* t = Transfer(c);
    if (!t)
        return;
    const int holes = Param().MachineSettings.HeadArrangement.HeadHoleNo;
    const std::int64_t ws = m_nStep, gs = m_nStepGap, bk = m_nBlock;
    DrawJetHoleSteps(c, g, at.x, ws, gs, true);
    const std::int64_t s0 = at.x + 3 * gs + 4 * ws;
    // White rows are labelled two groups lower in CWC mode, the same correction
    // CEightColorTestHori makes.
    const int labelGroup = Cwc() && c >= m_nColours ? g - 2 : g;
    const int nozzle = holes / 2 - LabelHeight() / 2;
    if (m_nDebug == 0) {
        Label(c, c, labelGroup, g, s0, nozzle);
        return;
    }
    // At one bit a dot a solid block of all nozzles follows the steps, with the label centred on
    // its columns. With more bits a drop-level figure takes its place, and the crosshairs are then
    // drawn for IsDebug 1 alone.
    if (m_nBits == 1) {
        for (int i = 0; i < holes; ++i)
            t->DrawNozzleLine(g, i, ToInt(s0), ToInt(s0 + bk - 1));
        DrawCrosshairs(c, g, at, s0 + bk - 1 + 2 * gs);
        Label(c, c, labelGroup, g, s0 + (bk - 8 * std::int64_t{LabelWidth()}) / 2, nozzle);
        return;
    }
    DrawDropLevelFigure(c, g, s0, ws, kDropLevelHeadTypes, m_nDebug == 1, labelGroup);
    if (m_nDebug == 1)
        DrawCrosshairs(c, g, at, s0 + 4 * ws + 48 + gs);
}

void CEightColorJetHoleTest::DrawCrosshairs(int c, int g, const Placement& at, std::int64_t x0) {
    const PrintParam& p = Param();
    const int head = GetHeadIndex(p, c, g);
    // Heads whose IsPrinted entry is not 1 and heads without a merge partner get no crosshairs,
    // though in CWC mode such a head can still have its figure.
    if (head < 0 || EntryOrNone(p.MachineSettings.HeadArrangement.IsPrinted, head) != 1 ||
        GetMergePartner(p, head) < 0)
        return;
    const std::int64_t holes = p.MachineSettings.HeadArrangement.HeadHoleNo, size = m_nCross;
    const bool even = m_nBits >= 2;
    auto column = [even](std::int64_t x) { return even ? Even(x) : x; };
    const std::int64_t x1 = x0 + size * m_nBits - 1;
    const std::int64_t centre = column((x0 + x1) / 2);
    const std::int64_t xa = column(x0 + (x1 - x0) / 4), xb = column(x0 + 3 * (x1 - x0) / 4);
    // Half a mark and five nozzles are kept free at each end. With 512 nozzles and a size of 50,
    // first is 30 and pitch 113, so the centres are 30, 143, 256, 369 and 482 and the marks reach
    // from nozzle 5 to nozzle 506.
    const std::int64_t first = size / 2 + 5, pitch = (holes - 2 * first) / 4;
    // The head's crosshairs and the same ones in its reference head: the two heads' vertical alignment
    // reads off how they meet.
    const std::pair<int, int> targets[] = {{c, g}, {at.referenceChannel, at.referenceGroup}};
    for (const auto& [channel, group] : targets) {
        CDataTransfer* t = Transfer(channel);
        // A target without transfer data is skipped by itself, so the other head's marks are still
        // drawn.
        if (!t)
            continue;
        for (int k = 0; k < 5; ++k) {
            const std::int64_t y = first + k * pitch, y0 = y - size / 2, y1 = y + size / 2 - 1;
            // The box around the centre runs from a quarter to three quarters of the mark: for
            // nozzles 5 to 54 it spans 17 to 41.
            const std::int64_t ya = y0 + (y1 - y0) / 4, yb = y0 + 3 * (y1 - y0) / 4;
            t->DrawNozzleLine(group, ToInt(y), ToInt(x0), ToInt(x1));
            t->SetNozzleDots(group, ToInt(centre), ToInt(y0), ToInt(y1));
            t->DrawNozzleLine(group, ToInt(ya), ToInt(xa), ToInt(xb));
            t->DrawNozzleLine(group, ToInt(yb), ToInt(xa), ToInt(xb));
            t->SetNozzleDots(group, ToInt(xa), ToInt(ya), ToInt(yb));
            t->SetNozzleDots(group, ToInt(xb), ToInt(ya), ToInt(yb));
        }
    }
}

// Each line moves n on by the height of the glyphs just drawn. The first line uses the font of
// size 1 and so advances by that height, the rest by the small one; a line added or resized must
// keep this pairing.
void CEightColorJetHoleTest::DrawHeader() {
    const int c = HeaderChannel(), g = m_nHeaderGroup;
    const int small = AsciiGlyphHeight(0);
    int n = kHeaderFirstNozzle;
    DrawAsciiText(c, g, kProductName, 0, n, 1, 0);
    n += AsciiGlyphHeight(1);
    DrawAsciiText(c, g, kTestName, 0, n, 0, 0);
    n += small;
    DrawAsciiText(c, g, m_strResolution, 0, n, 0, 0);
    n += small;
    DrawAsciiText(c, g, m_strHead, 0, n, 0, 0);
    n += small;
    DrawAsciiText(c, g, "Bit:" + FormatInt(m_nBits), 0, n, 0, 0); // "Bit:%d", the bits a dot
    n += small;
    DrawDateTime(c, g, 0, n, 0, 0);
}

} // namespace testprint
