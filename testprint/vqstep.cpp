/*
 * Lays out five patterns for judging the media feed between passes. Three of them hand constant
 * tables to shared step patterns and add no drawing of their own; the other two draw here, on the
 * K, C and M channels. Those two fix their feed and pass count in the constructor, and DrawChannel
 * then counts on that same feed: a mark meant to meet one printed n passes earlier is drawn n
 * feeds lower in row number. Feed, pass count and drawing therefore have to change together.
 */
#include "testprint/vqstep.h"

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/patternmath.h"

#include <algorithm>

namespace testprint {

namespace {

constexpr StepVernierPass kVqVernierPasses[] = {
    {kStepKCM, false, StepFeed::Step},
    {kStepKCM, true, StepFeed::None},
};

constexpr StepLineRow kVqVernierLines[] = {
    {128, 0, 12, 8}, {256, 1, 15, 6}, {256, 0, 20, 10}, {512, 0, 12, 10}, {0, 0, 10, 6},
};

// C and M stand below K only where the head is tall enough to carry three figures.
constexpr StepVernierLayout kVqVernier{kVqVernierPasses, kVqVernierLines, 512, true,
                                       StepNumberPlace::GroupShare};

std::int32_t VqBlocksWidth(const CTestPrintBase& p) {
    return Scaled(1000, p.XScale());
}

constexpr StepBlocksLayout kVqBlocks{0, 500, 500, 2, &VqBlocksWidth};

std::int32_t VqCheckWidth(const CTestPrintBase& p) {
    const int colours = p.Param().MachineSettings.HeadArrangement.ColorNo;
    if (IsOneOf(colours, {4, 6, 8, 10}))
        return Scaled(750, p.XScale());
    if (colours == 5)
        return Scaled(850, p.XScale());
    if (colours == 7)
        return Scaled(1100, p.XScale());
    // Any other colour count keeps the row width the task already has.
    return p.Task().BytesPerLine;
}

constexpr StepCheckLayout kVqCheck{kStepKCM, 350, true, true, true, true, &VqCheckWidth};

// The position of `channel` among K, C and M; -1 for another channel.
int EntryOf(const std::array<std::int32_t, 10>& order, int channel) {
    for (int e = 0; e < 3; ++e)
        if (order[static_cast<std::size_t>(e)] == channel)
            return e;
    return -1;
}

} // namespace

CVqStepTest::CVqStepTest(const PatternContext& context) : StepVernierPattern(context, kVqVernier) {}

CVqStepSmartTest::CVqStepSmartTest(const PatternContext& context) : StepBlocksPattern(context, kVqBlocks) {}

CVqStepCheck::CVqStepCheck(const PatternContext& context) : StepCheckPattern(context, kVqCheck) {}

// --- lines over the whole media width ---

CVqStepFullCheck::CVqStepFullCheck(const PatternContext& context) : StepPatternBase(context) {
    const auto& m = Param().MachineSettings;
    const std::int64_t rows = RowsPerPass(), mode = PassMode();
    std::int64_t feed = rows / mode;
    // The option shortens the feed by integer division, dropping remainders: 1024 rows in pass
    // mode 4 give 256, which becomes 128, 85 or 51 for options 2, 3 and 4.
    switch (m.Calibration.StepCheckOption) {
    case 2:
        feed /= 2;
        break;
    case 3:
        feed /= 3;
        break;
    case 4:
        feed /= 5;
        break;
    default:
        break;
    }
    m_nFeed = ToInt(feed);
    // This count stays when the bed length or the resolution is not positive, since no length per
    // pass can be worked out then.
    m_nPassCount = 200;
    // The passes that cover the bed's length, the feed being a pass height over the pass mode.
    const double passMm = m.RealPrinterResolution > 0 ? static_cast<double>(rows) / m.RealPrinterResolution *
                                                            25.4 / static_cast<double>(mode)
                                                      : 0.0;
    // For example, 1024 rows at 720 dpi in pass mode 4 advance about 9.03 mm, so a 3000 mm bed
    // takes about 332 passes.
    if (m.MaxVerticalLength > 0 && passMm > 0)
        m_nPassCount = Scaled(m.MaxVerticalLength / passMm, 1.0);
}

void CVqStepFullCheck::PlanPasses() {
    const double s = XScale(), x = Task().PrintXResolution;
    m_nLineWidth = Scaled(x * 40 / 25.4, s);  // 40 mm
    m_nBlockPitch = Scaled(x * 64 / 25.4, s); // 64 mm
    // The passes of one cycle share out the gap between two blocks plus 30 dots, so the last one
    // runs into the next block. At 360 dpi and scale 1 the gap is about 907 - 567 = 340 dots; in
    // pass mode 4 each pass moves 370 / 3 = 123 dots, and the fourth starts at 369.
    m_nShift =
        Scaled(static_cast<double>((std::int64_t{m_nBlockPitch} - m_nLineWidth + 30) / (PassMode() - 1)), s);
}

// A pass index outside the plan feeds a whole pass height instead of the step.
std::int32_t CVqStepFullCheck::GetPassFeed(int pass) {
    return pass >= 0 && pass < m_nPassCount ? m_nFeed : RowsPerPass();
}

void CVqStepFullCheck::DrawChannel(int pass, int channel) {
    const int entry = EntryOf(m_ColorOrder, channel);
    if (entry < 0 || m_nBlockPitch < 1)
        return;
    const CDataTransfer* t = Transfer(channel);
    if (!t)
        return;
    const std::int64_t mode = PassMode();
    const std::int64_t last = LastRow(channel);
    // The sideways shift starts again after each cycle of PassMode() passes.
    const std::int64_t x0 = (pass % mode) * m_nShift;
    // Blocks past the rows' image part, and lines above the rows, would not print.
    const std::int64_t columns = std::min<std::int64_t>(std::int64_t{Task().BytesPerLine}, t->ImageBytes) * 8;
    const std::int64_t blocks = std::min((std::int64_t{Task().BytesPerLine} * 8 - 200) / m_nBlockPitch,
                                         std::max<std::int64_t>(columns - x0, 0) / m_nBlockPitch + 1);
    // Line i falls on the media line begun i passes earlier, so pass 0 draws one line, pass 1 two,
    // and so on up to the pass mode. Without this limit the first passes would draw lines that no
    // earlier pass had begun.
    std::int64_t lines = std::min<std::int64_t>(pass + 1, mode);
    // Keeps every line's row at 0 or above. With a zero feed all lines would share one row, so one
    // is enough, and the division is avoided.
    lines = m_nFeed > 0 ? std::min(lines, std::max<std::int64_t>(last - 20, 0) / m_nFeed + 1)
                        : std::min<std::int64_t>(lines, 1);
    // Blocks by six: two for K, two for C, two for M.
    for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < blocks; ++j)
            if ((j % 6) / 2 == entry)
                LineBundle(channel, last - i * m_nFeed - 20, 0, x0 + j * m_nBlockPitch, m_nLineWidth);
}

// --- one figure per centimetre of the flat bed ---

CVqStepWholeFlat::CVqStepWholeFlat(const PatternContext& context) : StepPatternBase(context) {
    const auto& m = Param().MachineSettings;
    const double s = XScale();
    // Rows in one centimetre, rounded down: 720 dpi gives 283. Heads under 512 nozzles take half
    // of that, 141, so two feeds make up about a centimetre.
    std::int64_t feed = static_cast<std::int64_t>(Task().PrintYResolution * 0.3937007874015748);
    if (m.HeadArrangement.HeadHoleNo < 512)
        feed /= 2;
    m_nFeed = ToInt(std::max<std::int64_t>(feed, 0));
    m_nLine = Scaled(300, s);
    m_nGap = Scaled(100, s);
    m_nOverlap = Scaled(30, s);
    // Room for three figures of two overlapping lines, two gaps and 20 spare bytes, which also
    // cover the left offset of DrawChannel. At scale 1 this is 1910 / 8 + 20 = 258 bytes, or 2064
    // dots; M's figure ends at dot 1440 + 570 = 2010.
    Task().BytesPerLine = ToInt((6 * std::int64_t{m_nLine} + 2 * m_nGap - 3 * m_nOverlap) / 8 + 20);
    // One pass per 10 mm plus one: a 3000 mm bed gives 1 + 292 = 293. A bed too short for this
    // would go negative and is held at no passes.
    const std::int64_t passes = 1 + static_cast<std::int64_t>((m.MaxVerticalLength - 72) / 10.0);
    m_nPassCount = ToInt(std::max<std::int64_t>(passes, 0));
}

std::int32_t CVqStepWholeFlat::GetPassFeed(int) {
    return m_nFeed;
}

void CVqStepWholeFlat::Figure(int channel, std::int64_t x, std::int64_t barX, std::int64_t y) {
    if (CDataTransfer* t = Transfer(channel))
        t->SetRowDots(ToInt(barX), ToInt(y - 40), ToInt(y + 40));
    for (int k = -2; k <= 2; ++k)
        LineBundle(channel, y + 20 * k, 0, x, m_nLine);
}

void CVqStepWholeFlat::DrawChannel(int pass, int channel) {
    const int entry = EntryOf(m_ColorOrder, channel);
    if (entry < 0)
        return;
    // Distance from one channel's figure to the next, 670 dots at scale 1, so K, C and M start at
    // 100, 770 and 1440.
    const std::int64_t figure = 2 * std::int64_t{m_nLine} + m_nGap - m_nOverlap;
    const std::int64_t x0 = entry * figure + Scaled(100, XScale());
    const std::int64_t y1 = std::int64_t{LastRow(channel)} - 80;
    // The first figure of a centimetre, then the second of the centimetre before, fed by one step.
    if (pass < m_nPassCount - 1) {
        Figure(channel, x0, x0, y1);
        DrawDecimalNumber(channel, 0, pass, ToInt(x0 - 8 * kDigitBytes - 50), 40);
    }
    // The second half starts one overlap before the first half ends and has its bar at the far
    // right. Drawn one feed lower in row number, its lines continue those of the pass before when
    // the feed is right. The last pass draws this half alone, to complete the final figure.
    if (pass >= 1) {
        const std::int64_t x2 = x0 + m_nLine - m_nOverlap;
        Figure(channel, x2, x2 + m_nLine, y1 - m_nFeed);
    }
}

} // namespace testprint
