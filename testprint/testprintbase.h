#pragma once

// The print engine of a test pattern. It keeps the job skeleton of CPrint (packers, output buffers,
// sender and monitor) and replaces the loading of image rows by program code: in every pass each
// pattern class draws its figure into the rows of each channel through DrawChannel, and the base packs
// the pass, converts the pattern's feed (GetPassFeed) into motor steps and hands the pass to the sender.
//
// Of the engine base the class uses only: its constructor and Print, the pass-loop slots, Param(), the
// packers, ClearPassBuffers, WaitForPrintResume, SendJobSettings, the start of the boards' print
// (passloop::StartPrint, which moves through MoveToPrintStart), SnapPassOrPause and HandOverPass, and
// through the base's test-print interface (TestJob) the task it prints, the feather setting, the refusal
// of a pattern that cannot be laid out and the hand-over of the filled output buffer. Everything else it
// derives from the task and the settings it was made with.

#include "engine/print.h"
#include "testprint/drawvalues.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CDataTransfer;
struct TaskRecord;

namespace testprint {

// Entries of the colour-order table.
enum Colour { K = 0, C = 1, M = 2, Y = 3, Lc = 4, Lm = 5, W1 = 6, W2 = 7, W3 = 8, W4 = 9 };

struct TestPassSnapshot;
// Sees every pass once it is drawn (and laid out), before it is packed.
using PassObserver = std::function<void(const TestPassSnapshot&)>;
// A glyph bitmap: height x width bytes, line after line; line i lands on nozzle (first nozzle + i).
using GlyphBitmap = std::vector<std::uint8_t>;

// One glyph font file beside the program: equally sized cells, no header. Open for the life of the
// pattern; a file that could not be opened reads blank cells.
struct GlyphFont {
    std::filesystem::path path;
    std::ifstream file;
    std::int32_t width = 0;  // bytes of a cell line
    std::int32_t height = 0; // lines of a cell
    bool IsOpen() const { return file.is_open(); }
    // `bytes` bytes from byte `offset` of the file into `out`; false (and `out` zeroed) when the file is
    // not open or holds fewer bytes there.
    bool Read(std::int64_t offset, std::uint8_t* out, std::int64_t bytes);
};

// What every pattern constructor takes: the main frame, the factory's task, the X scale and the X start
// of the first pass, and the settings the test runs on (they outlive the pattern).
struct PatternContext {
    machine::FrameServices* frame = nullptr;
    TaskRecord* task = nullptr;
    double scale = 1.0;
    std::int32_t xStart = 0;
    const PrintParam* param = nullptr;
    // For reviews and tests: sees each pass as drawn; the engine parts replace the sender (none: the
    // product's); without pacing the fixed pauses between passes are left out.
    PassObserver observer;
    engine::EngineParts parts;
    bool pacing = true;
    // Where the glyph fonts are read; empty: the program folder.
    std::filesystem::path fontFolder;
    // How long a wait for the sender or the boards may last before the job is given up.
    int waitLimitMs = 60000;
    engine::MonitorWaits monitorWaits{};
    // The clock of the printed date and time; empty: the system's.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// The string-table text `id` in the operator's language with %1, %2 ... replaced by `args`: what a test
// print that refuses its settings tells the operator.
std::string RefusalText(int id, std::initializer_list<std::string> args);

class CTestPrintBase : public engine::CPrint {
public:
    // GetPassFeed's answer for the Y-motor calibration move of YMotorMoveLength millimetres. It is a
    // value of its own, so that no computed feed can ask for it by accident.
    static constexpr std::int32_t kYMotorMoveFeed = std::numeric_limits<std::int32_t>::min();
    static constexpr int kHeadLevels = 8;

    explicit CTestPrintBase(const PatternContext& context);
    ~CTestPrintBase() override;

    // The pass-loop slots: RunPasses is the test pass loop, the others end at once.
    bool RunPasses(std::int32_t& resultA, std::int32_t& resultB) override;
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    int GetPassCount() override { return m_nPassCount; }

    // Draws pass `pass`'s figure for `channel` into that channel's rows (which were just cleared), and
    // where a pattern says so into the rows of other channels. Nothing in the base.
    virtual void DrawChannel(int pass, int channel);
    // The feed in nozzle rows between pass `pass` and the next: 0 for none, kYMotorMoveFeed for the
    // Y-motor move. The same answer every time for a pass. 0 in the base.
    virtual std::int32_t GetPassFeed(int pass);

    // Nozzle rows to feed-motor steps on the flat bed (the roll-feed form on roller machines), and the
    // roll-feed form itself. 0 for no feed, a negative feed or a pulse size of 0.
    std::int32_t FeedToSteps(std::int32_t rows);
    std::int32_t RollFeedToSteps(std::int32_t rows);
    // Limits the colour strip to the rows that hold a dot in any channel, widened by 10 rows (and by 50
    // more when that leaves fewer than 100).
    void SetStripRowsFromInk();
    // The drawing of pass `pass`: each channel's rows cleared and drawn in channel order, then the strip
    // rows. The pass loop and a dry run both draw through it.
    void DrawPass(int pass);
    // A dry run without a device: PrepareWithoutDevice plans the passes and makes the packers (false when
    // they cannot be made for the task); then DrawPassWithoutDevice draws and lays out each pass, in
    // order, as the pass loop would. DrawWithoutDevice runs all of it, handing each pass to `observer`.
    bool PrepareWithoutDevice();
    TestPassSnapshot DrawPassWithoutDevice(int pass);
    bool DrawWithoutDevice(const PassObserver& observer);
    // The pass as drawn now, for the observer.
    TestPassSnapshot Snapshot(int pass, std::int32_t feedRows, std::int32_t feedSteps);

    // Glyphs (each returned bitmap belongs to the caller). A cell index that lies outside its font reads
    // a blank cell.
    // The signed-number cell of +magnitude (positive not 0) or -magnitude, -20 .. +20.
    GlyphBitmap ReadNumberGlyph(std::uint8_t positive, int magnitude);
    static constexpr int kDigitBytes = 2;
    // The small digit 0 .. 9 (kDigitBytes x 12 bytes).
    GlyphBitmap ReadDigitGlyph(int digit);
    // The text cell of `character` (codes 32 .. 127) in `font`, of width x height bytes.
    GlyphBitmap ReadAsciiGlyph(int character, GlyphFont& font, int width, int height);
    // The label of channel c (its colour name) with the number `number`; `rowStep` spaces the numbers
    // of white channels that share a name (the patterns pass 2).
    GlyphBitmap GetChannelLabelGlyph(int channel, int number, int rowStep);
    // The label of white channel `white` (0 for W1) with the number `number`.
    GlyphBitmap GetWhiteLabelGlyph(int white, int number);
    // Text into one channel: the characters from the last to the first, the last at column x and each
    // earlier one a cell further right (so the text reads backwards), first line on nozzle n. Size 0, 1
    // or 2 (any other value 2); `orBits` ORs instead of replacing.
    void DrawAsciiText(int channel, int group, std::string_view text, int x, int n, int size, int orBits);
    // The date ("%Y-%m-%d") at (x, n) and the time ("%H:%M:%S") one text line further.
    void DrawDateTime(int channel, int group, int x, int n, int size, int orBits);
    // The value in small digits, first digit at column x; a minus sign prints as the digit 0.
    void DrawDecimalNumber(int channel, int group, int value, int x, int n);
    // Width (bytes) and height (lines) of a text glyph of size 0, 1 or 2 (any other value 2).
    std::int32_t AsciiGlyphWidth(int size) const;
    std::int32_t AsciiGlyphHeight(int size) const;
    // Width (bytes) and height (lines) of a channel label and of a signed-number cell.
    std::int32_t LabelWidth() const { return m_LabelCell[0]; }
    std::int32_t LabelHeight() const { return m_LabelCell[1]; }
    std::int32_t NumberWidth() const { return m_NumberCell[0]; }
    std::int32_t NumberHeight() const { return m_NumberCell[1]; }

    // Drawing primitives shared by the families; each reads the layout values below, which the calling
    // pattern sets first. `channel` is the channel whose call draws (and whose rows take the figure).
    void DrawHoriScale(int channel, int group);
    // The white-offset verniers of W1 at scale sets 0 (group 0) and 1 (group 1), bands A and B.
    void DrawHoriReferenceScalesA(int channel);
    void DrawHoriReferenceScalesB(int channel);
    void DrawLeanCheckLines(int channel);
    // The skew unit of the skew checks (m_Lean): a line over every nozzle of head group g at column x,
    // and with LeanBlockWidth k > 0 its side blocks: k columns from x - 4k, 2k from x - 4k - 5 LeanUnit,
    // k from x + 3k and 2k from x + 3k + 4 LeanUnit.
    void DrawLeanUnit(int channel, int group, std::int64_t x);
    void DrawBidiGroupBars(int channel);
    void DrawBidiChannelBars(int channel);
    // The bars of every head row; `step` spaces the side-block bars (the bits a dot of two-bit rows).
    void DrawBidiAllRowBars(int channel, int step = 1);
    void DrawBidiChannelMarks(int channel);
    void DrawBidiChannelMarksAlt(int channel);
    void DrawBidiMarksCwc(int channel, int kind);
    void DrawBidiMarksCwcAlt(int channel, int kind);
    void DrawBidiLabels(int channel);
    void DrawBidiLabelsCwc(int channel);
    // A bidirectional mark of channel c on head group g at column a: a line on both bands, and
    // MarkWidth columns on both from a - 5 MarkWidth and from a + 4 MarkWidth, every `step`-th set.
    void DrawBidiMarkAt(int channel, int group, std::int64_t a, NozzleBand first, NozzleBand second,
                        int step = 1);
    void DrawChannelLabel(int channel, int group, int x, int nozzle);
    // A bidirectional reference bar of channel c (head group 0) at column a over the bar band, and a pair
    // of ticks of channel c, group g over two bands; with MarkWidth a side stripe each way, set every
    // `step` columns.
    void BidiBar(int c, std::int64_t a, int step = 1);
    void BidiMark(int c, int g, std::int64_t a, NozzleBand first, NozzleBand second, int step);
    // Into channel c on head group g: the label (labelChannel, labelGroup) with its first line on nozzle
    // n and its first byte at column x, replacing the bytes under it, or OR-ed into them with `orIn`
    // (rowStep as GetChannelLabelGlyph takes it); the signed-number glyph of `value` the same way.
    void Label(int c, int labelChannel, int labelGroup, int g, std::int64_t x, int nozzle, int rowStep = 2,
               bool orIn = false);
    void Number(int c, int value, int g, std::int64_t x, int nozzle);
    // Lines x .. x + BlockWidth on nozzles f .. l (counted over all head groups, divided by GroupNo) of
    // channel c, group g; label (d, e) in its middle when d is 0 or more.
    void DrawLabelledBlock(int x, int f, int l, int c, int g, int d, int e);
    // The same with the nozzles divided by GroupNo x (GroupNo / (maximum head level + 1)).
    void DrawLabelledBlockByGroup(int x, int f, int l, int c, int g, int d, int e);
    // DrawLabelledBlockByGroup, the divided nozzles halved once more on a single-group layout.
    void DrawLabelledBlockByLevel(int x, int f, int l, int c, int g, int d, int e);
    // Sets the bands of the horizontal scales from `rows` (ascending by nozzle count): the row of
    // HeadHoleNo, else of the largest listed count below it. Below the smallest the pattern cannot be
    // laid out: the operator is told and the job is refused (false).
    bool SetHoriBands(std::span<const HoriBandRow> rows);
    // The same for the bidirectional bands (m_Bidi), from rows of the band table.
    bool SetBidiBands(std::span<const BidiBandRow> rows);
    // Tells the operator that the pattern has no layout for the head size (the log names `what`) and
    // refuses the job; false.
    bool RefuseHeadSize(std::string_view what);

    // The nozzle-check staircase of channel c on head group g at StairStartX (m_Stairs); the Rem form
    // also puts the nozzles past the last multiple of four on the steps.
    void DrawJetHoleStairs(int channel, int group);
    void DrawJetHoleStairsRem(int channel, int group);
    // The same at the channel's figure column, on a fixed head group.
    void DrawJetHoleStairsRow0(int channel);
    void DrawJetHoleStairsRow1(int channel);
    void DrawJetHoleStairsRow2(int channel);
    void DrawJetHoleStairsRow3(int channel);
    void DrawJetHoleStairsRow4(int channel);
    void DrawJetHoleStairsRow5(int channel);
    void DrawJetHoleStairsRemRow0(int channel);
    void DrawJetHoleStairsRemRow1(int channel);
    void DrawJetHoleStairsRemRow2(int channel);
    void DrawJetHoleStairsRemRow3(int channel);
    void DrawJetHoleStairsRemRow4(int channel);
    void DrawJetHoleStairsRemRow5(int channel);
    void DrawJetHoleStairsRemRow6(int channel);
    void DrawJetHoleStairsRemRow7(int channel);
    // The column step from one channel's staircase to the next.
    std::int32_t StairsFigurePitch() const;
    // The staircase alone, from column x on head group g of channel c: four steps `width` columns wide and
    // `gap` apart, step k (nozzles k, k + 4 ...) the k-th from the right; with `remainder` the nozzles past
    // the last multiple of four print on the steps too.
    void DrawJetHoleSteps(int channel, int group, std::int64_t x, std::int64_t width, std::int64_t gap,
                          bool remainder);
    // The drop-level figure that follows a staircase of `stepWidth` columns, from column x (every nozzle):
    // for a head type of `levelHeads` a full, a first-bit and a second-bit block of a third of four steps
    // each (held to whole dots), for any other a full and a second-bit block of two steps each; with
    // `levelLines` one-column lines of drop levels 0, 1 and 2 after them; then the label of (channel,
    // labelGroup) centred on the blocks.
    void DrawDropLevelFigure(int channel, int group, std::int64_t x, std::int64_t stepWidth,
                             std::span<const std::string_view> levelHeads, bool levelLines, int labelGroup);

    // The vertical test's block figure (m_VertBlock): the K blocks with every channel's block between
    // them and the rule under them, every channel's block beside them, and on the odd head groups a third
    // section (only while the head levels leave a group over, unless `thirdAlways`). `rows` head groups
    // of each kind take the figure: 0, 2, 4 ... and 1, 3, 5 ...
    void DrawVertTestBlocks(int channel);
    void DrawVertTestBlocksThreeRows(int channel);
    void DrawVertTestBlocksRows(int channel, int rows, bool thirdAlways);
    // One block of the figure at column x on head group g with label (labelChannel, labelGroup), and the
    // rule under the blocks of head group g from x1 to x2.
    void DrawVertBlock(int channel, int group, std::int64_t x, int labelChannel, int labelGroup);
    // The block's lines alone, and its label alone (on the group it is asked for, which need not be the
    // block's).
    void DrawVertBlockLines(int channel, int group, std::int64_t x);
    void DrawVertBlockLabel(int channel, int group, std::int64_t x, int labelChannel, int labelGroup);
    void DrawVertBlockRule(int channel, int group, std::int64_t x1, std::int64_t x2);
    // A section of the figure on head group g from column x0: the K channel's `kBlocks` blocks 2 block
    // steps apart (label (K, g)), or the block of any other channel between K's blocks (label
    // (channel, labelGroup)), overlapping them by BlockOverlap.
    void DrawInterleavedBlocks(int channel, int group, std::int64_t x0, int kBlocks, int labelGroup);
    // The vertical staircase of the channel (m_VertStair); the LastChannel form only for the offset white
    // channel of five or seven channels.
    void DrawVertStairs(int channel);
    void DrawVertStairsLastChannel(int channel);
    // The staircase at the channel's column whatever the layout: no channel is left out.
    void DrawVertStairsEveryChannel(int channel);
    // The vertical-correction tick groups and the numbered ruler (m_Tick).
    void DrawVertCorrectTicks(int channel);
    void DrawVertCorrectRuler(int channel);
    // The ladder of a head size: `rungsOf` names the size whose rungs to take (128 or larger); 0:
    // HeadHoleNo.
    void SetLadderForHead(std::int32_t width, std::int32_t overlap, int rungsOf = 0);
    // The usual line blocks of the vertical test (m_VertBlock): 7 lines 8 nozzles apart on `small` heads,
    // else 10 lines 13 apart, from nozzle 5; blocks 400 columns wide overlapping by 150 from column 0,
    // sections 300 apart, labels centred in 400.
    void SetVertBlocks(bool small);
    // The rungs of a level block at column x on head group g, `thickness` nozzles each (m_Ladder), and its
    // label; the block is both.
    void DrawLadderRungs(int channel, int group, std::int64_t x, int thickness);
    void DrawLadderLabel(int channel, int group, std::int64_t x, int labelChannel, int labelGroup);
    void DrawLadderBlock(int channel, int group, std::int64_t x, int thickness, int labelChannel,
                         int labelGroup);
    // The position marks of an offset white row at fixed columns: K, C, M and Y on their last nozzle, W1
    // on nozzle 0, each on head groups 0 and 1.
    void DrawPositionMarks(int channel);
    // The horizontal check's blocks (m_Check): the upper and lower block of channel c on group g at
    // column x, and reference block i of channel 0 (group 0) labelled (d, e).
    void DrawUpperCheckBlock(int x, int c, int g);
    void DrawLowerCheckBlock(int x, int c, int g);
    void DrawCheckReference(int i, int d, int e);

    // What the pattern classes read of the job.
    TaskRecord& Task() const { return *m_pTestTask; }
    // The packer of channel c (0 .. ColorNo - 1) once Print made them; null before and past the channels.
    CDataTransfer* Transfer(int c) const;
    int ChannelCount() const;
    int GroupCount() const { return m_nGroupCount; }
    int BitsPerPixel() const { return m_nTestBits; }
    const std::string& HeadType() const { return m_strTestHeadType; }
    std::int32_t XStart() const { return m_nXStart; }
    double XScale() const { return m_dXScale; }
    machine::FrameServices* Frame() const { return m_pTestFrame; }

    // Members the pattern classes read (their constructors set the pass count).
    std::int32_t m_nPassCount = 0;
    double m_dMmPerPulseY = 0;
    // Channels of K, C, M, Y, Lc, Lm, W1, W2, W3, W4 in the head layout.
    std::array<std::int32_t, 10> m_ColorOrder{};
    std::vector<std::int32_t> m_LevelChannels;  // channels whose group-0 head has no vertical offset
    std::vector<std::int32_t> m_OffsetChannels; // the others
    std::int32_t m_nHeadCount = 0;
    std::int32_t m_nMaxHeadLevel = 0;
    std::int32_t m_nColorChannels = 0;
    std::int32_t m_nWhiteHeadPos = 0;
    // List L: the heads at level L that have a second merge bit.
    std::array<std::vector<std::int32_t>, kHeadLevels> m_HeadLevelLists;
    std::int32_t m_nSubFeedCount = 1;
    std::int32_t m_nSecondFeed = 0;
    std::array<std::int32_t, 2> m_LabelCell{};  // width in bytes, height in lines
    std::array<std::int32_t, 2> m_NumberCell{}; // width in bytes, height in lines
    std::int32_t VernierStep = 1;
    // Layout values of the primitives.
    HoriScaleParams m_Hori;
    LeanParams m_Lean;
    BidiParams m_Bidi;
    std::int32_t BlockWidth = 0;
    CheckBlockPlan m_Check;
    StairsParams m_Stairs;
    VertBlockParams m_VertBlock;
    VertStairParams m_VertStair;
    TickParams m_Tick;
    LadderParams m_Ladder;
    // Free for a pattern to keep the label glyph it draws; the base never reads it.
    std::vector<std::uint8_t> m_ScratchGlyph;

private:
    CTestPrintBase(const PatternContext& context, std::unique_ptr<engine::PackerProvider> owned);
    void OpenGlyphFonts(const std::filesystem::path& folder);
    // Cell `index` of `font` into a bitmap of the cell's size; blank for a closed font or an index the
    // file does not hold.
    GlyphBitmap ReadCell(GlyphFont& font, std::int64_t index);
    GlyphFont& TextFont(int size);
    // A label: the number cell `number` of the colour label font beside name cell `nameCell` of
    // `nameFont`.
    GlyphBitmap ComposeLabel(GlyphFont& nameFont, int nameCell, int number);
    // The W1 verniers at scale sets 0 and 1 on band A (0) or B (1).
    void DrawWhiteVerniers(int channel, int band);
    // The figure pieces of the primitives, into channel c.
    void Bars(int c, int g, std::int64_t x, std::int64_t count, NozzleBand band, int step = 1);
    void ScalePair(int c, int g, std::int64_t x, NozzleBand band);
    void ScaleMarks(int c, int g, std::int64_t x, NozzleBand band);
    void StairsFigure(int c, int g, bool remainder);
    void StairsAtRow(int c, int g, bool remainder);
    void RowLines(int c, std::int64_t first, std::int64_t last, std::int64_t step, std::int64_t x1,
                  std::int64_t x2);
    void VertStairsFigure(int c);
    void SetVertStairsColumn(int c);
    void BidiChannelMarks(int c, NozzleBand first, NozzleBand second);
    void BidiMarksCwc(int c, int kind, NozzleBand first, NozzleBand second);
    bool IsWhite(int channel) const;
    void DrawBlock(int x, int f, int l, int c, int g, int d, int e, int divisor);
    bool PackerTakesOutput() const;
    bool PackPass(int pass);
    // Waits for the sender to free an output buffer: false on an abort, a lost machine or when the
    // bound passes (the job is given up then).
    bool WaitForFreeBuffer(int sliceMs, bool pump);
    void FillPassRecord(int pass, std::int32_t width, std::int32_t steps);
    void FlipDirections();
    bool StartBoards();
    void WritePassTime(int pass, double t0, double t1, double t2) const;
    // Feed of `rows` nozzle rows in millimetres; false without a resolution to convert them.
    bool FeedMm(std::int32_t rows, double& mm) const;

    TaskRecord* m_pTestTask = nullptr;
    machine::FrameServices* m_pTestFrame = nullptr;
    int m_nGroupCount = 0;
    int m_nTestBits = 1;
    std::string m_strTestHeadType;
    std::int32_t m_nXStart = 0;
    double m_dXScale = 1.0;
    PassObserver m_observer;
    bool m_bPacing = true;
    int m_nWaitLimitMs = 0;
    std::unique_ptr<engine::PackerProvider> m_ownedPackers;

    // The glyph fonts: colour labels, white labels, signed numbers, small digits and the three text
    // sizes; the label's number and name parts (bytes).
    GlyphFont m_ColorLabelFont;
    GlyphFont m_WhiteLabelFont;
    GlyphFont m_NumberFont;
    GlyphFont m_DigitFont;
    std::array<GlyphFont, 3> m_TextFonts;
    std::int32_t m_nLabelNumberWidth = 0;
    std::int32_t m_nLabelNameWidth = 0;
    std::function<std::chrono::system_clock::time_point()> m_Clock;
};

// The head arrangement a pattern is drawn for, and the nozzle rows of one channel over all its head groups.
inline const HeadArrangementRecord& Heads(const CTestPrintBase& p) {
    return p.Param().MachineSettings.HeadArrangement;
}
inline std::int64_t ChannelRows(const CTestPrintBase& p) {
    return std::int64_t{Heads(p).HeadHoleNo} * Heads(p).GroupNo;
}
// Entry i of a settings list, or -1 outside it.
inline std::int32_t EntryOrNone(const IntList& list, std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)] : -1;
}

} // namespace testprint
