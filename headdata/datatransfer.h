#pragma once

// The per-colour half of a job's data path: the pass rows of one colour, one byte row per nozzle
// position of every head of the colour, the record of each head of the colour and the geometry of a
// pass. Rows hold dots most significant bit first: bit column x is bit 7 - (x mod 8) of byte x / 8.
//
// The engine makes one packer per colour and calls Init once per job on its own thread; afterwards one
// thread at a time uses a packer (the packing routine's own workers only read its rows). The packer
// reads the settings the job was handed, never writes a setting.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct PrintParam;
struct FeatherSetting;
struct TaskRecord;
struct PassChannelTable;
class CLoadData;
class FeatherMaskPlane;

class CDataTransfer;

using MaskRowTable = std::vector<std::vector<std::uint8_t>>;

// The job's own feather masks (its FeatherMaskSet); a table the set lacks is null.
struct PackerJobMasks {
    const FeatherMaskPlane* MaskA = nullptr;
    const FeatherMaskPlane* MaskB = nullptr;
    std::array<const MaskRowTable*, 4> CwcMask{};
    const MaskRowTable* HalfMaskA = nullptr;
    const MaskRowTable* HalfMaskB = nullptr;
    // The three row stores of the older packer, one table per colour 0-9; null when not requested. The
    // older packer keeps its feather rows there while it packs.
    std::array<std::vector<MaskRowTable>*, 3> RowStores{};
    // Bytes of the feather mask rows the packers apply (the set's ZoneRowBytes); the pass loop may
    // narrow it between passes, so it is read at every pass. Null: no feather masks.
    const std::int32_t* RowBytes = nullptr;
};

// The engine's random pass-mask planes as the packers read them: one colour and one white plane per
// pass of the job's mask cycle, 3200 rows of 240 bytes, read with wrap-around indexes. The plane of
// the current pass and the row offset change pass by pass on the engine's side, so they are read
// through pointers at every pass; null pointers mean no planes.
struct PassMaskPlanes {
    static constexpr int kRows = 3200;
    static constexpr int kRowBytes = 240;

    const std::vector<std::vector<std::uint8_t>>* Colour = nullptr;
    const std::vector<std::vector<std::uint8_t>>* White = nullptr;
    const std::int32_t* PlaneIndex = nullptr;
    const std::int32_t* RowOffset = nullptr;
    const std::uint8_t* Built = nullptr; // nonzero when the engine built them for the job

    bool IsBuilt() const;
    // The 240 bytes of the current plane (the white one for kind 1) that pass row `row` reads, or null
    // when there is no such plane.
    const std::uint8_t* PlaneRow(std::int64_t row, int kind) const;
    // Byte `column` (wrapping at 240) of that plane row; 0xFF, keeping every dot, without a plane.
    std::uint8_t GetPassMaskByte(std::int64_t row, std::int64_t column, int kind) const;
};

// What the packer takes from the job: everything it reads of the engine comes through here.
struct PackerJob {
    const PrintParam* Param = nullptr;       // the settings the job runs with (null: the process-wide record)
    const FeatherSetting* Feather = nullptr; // the job's copy of the feather setting (null: no feathering)
    std::int32_t FeatherlessLines = 0;       // the job's m_nFeatherlessLines
    PackerJobMasks Masks;
    PassMaskPlanes PassMasks;
    // The pass loop's count of interleaved passes, set before each pass is packed; its parity picks the
    // columns a column-interleaved pass packs. Null: phase 0.
    const std::atomic<std::int32_t>* InterleavePass = nullptr;
};

using RowSet = std::vector<std::vector<std::uint8_t>>;

// One head (head group) of the colour.
struct HeadChannel {
    std::int32_t Colour = 0;
    std::int32_t Group = 0;
    std::int32_t HeadIndex = -1;
    std::int32_t GroupCount = 0;
    const PrintParam* Param = nullptr;
    const TaskRecord* Task = nullptr;
    CDataTransfer* Owner = nullptr;
    std::int32_t Nozzles = 0;
    std::int32_t Level = 0;
    std::int32_t YMultiple = 0;
    std::int32_t RowBase = 0;
    std::array<std::uint8_t, 8> BitMask{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    std::vector<std::int32_t> NozzleRow; // pass row of each nozzle; empty for a head the layout lacks
    std::int32_t NozzleRowCount = 0;
    std::int32_t FwdLow = 0, FwdHigh = 0;
    std::int32_t RevHigh = 0, RevLow = 0;
    std::int32_t CurFwdLow = -1, CurFwdHigh = -1, CurRevHigh = -1, CurRevLow = -1;
    std::int32_t BidiShift = 0;
    std::int32_t PositionBits = 0;
    std::int32_t ForwardError = 0;
    std::int32_t ReverseError = 0;
    std::uint8_t NoFirstMergeBit = 0;
    std::uint16_t SecondMergeMask = 0;
    std::uint16_t FirstMergeMask = 0;
    std::int32_t BitsPerPixel = 1;

    // Fills the record for head group `group` of colour `colour`. A group that HeadArrayOrder does not
    // place (HeadIndex -1) keeps no nozzle rows and reads no per-head list.
    void Setup(CDataTransfer* owner, const TaskRecord* task, int colour, int group, bool noLoader);
    int GetLevel() const;
    void SetHorizontalOffsets();
    void SetMergeMasks();
    // 1 when nozzle k's pass row has a dot at bit column `e` and the engine's pass mask lets it print at
    // mask column `x`; else 0. Columns outside the row give 0.
    int GetNozzleBit(std::int64_t e, std::int64_t x, int k) const;
};

class CDataTransfer {
public:
    static constexpr int kTableEntries = 512;
    static constexpr int kMergeBitEntries = 1024;
    static constexpr std::int64_t kRowSetLimitBytes = std::int64_t{1} << 32;

    CDataTransfer() = default;
    virtual ~CDataTransfer() = default;
    CDataTransfer(const CDataTransfer&) = delete;
    CDataTransfer& operator=(const CDataTransfer&) = delete;

    // The packing slots; the subclasses pack the rows into head words of each output width.
    virtual bool PackPass16(std::uint8_t* out, int pass, PassChannelTable* table,
                            std::int32_t varnishRows) = 0;
    virtual bool PackPass32(std::uint8_t* out, int pass, PassChannelTable* table,
                            std::int32_t varnishRows) = 0;
    virtual bool PackPass24(std::uint8_t* out, int pass, PassChannelTable* table,
                            std::int32_t varnishRows) = 0;
    virtual bool PackPass48(std::uint8_t* out, int pass, PassChannelTable* table,
                            std::int32_t varnishRows) = 0;
    virtual bool PackPass64(std::uint8_t* out, int pass, PassChannelTable* table,
                            std::int32_t varnishRows) = 0;
    virtual bool PackPass32Dual(std::uint8_t* out0, std::uint8_t* out1, int pass, PassChannelTable* table0,
                                PassChannelTable* table1, std::int32_t varnishRows) = 0;
    virtual bool PackPass64Dual(std::uint8_t* out0, std::uint8_t* out1, int pass, PassChannelTable* table0,
                                PassChannelTable* table1, std::int32_t varnishRows) = 0;

    // Lays out the colour's pass rows and head records for the job. False, with a line in "command.log",
    // when the task or the settings give no usable layout (no pass, no head, a size past its range, a
    // nozzle outside the rows); the engine then refuses the job.
    bool Init(const PackerJob& job, TaskRecord* task, CLoadData* loader, int colour, std::uint8_t jobFlag,
              double extraVerOffsetMm);

    std::int32_t GetColorLineOffset() const { return ColorLineOffset; }
    std::int32_t GetLastRowIndex() const { return LastRowIndex; }
    std::int32_t GetRowWidthBits() const { return RowWidthBits; }
    std::int32_t GetRowCount() const { return RowCount; }
    std::int32_t GetPassWidth() const { return PassWidth; }
    // Carriage travel in X pulses of a pass that skipped its blank columns.
    std::int32_t GetPrintedTravelPulses() const;
    // First pixel column of the pass counted from the carriage's start.
    std::int32_t GetPassStartColumn() const;
    // Carriage travel in X pulses of the current pass; consumes ExtraColumns.
    std::int32_t GetPassTravelPulses();
    void SetBlankChannel(std::int32_t blank) { BlankChannel = blank; }

    // Lays the head windows out for image lines of `imageBytes` bytes; ImageBytes and the rows stay.
    // False, changing nothing, for a count outside 0..ImageBytes (the rows were made for ImageBytes).
    bool SetImageRowBytes(std::int32_t imageBytes);

    // Drawing into the pass rows: column x counts bit columns from the image start. Dots outside the
    // rows are left out.
    void SetNozzleDots(int g, int x, int a, int b);
    void SetRowDots(int x, int a, int b);
    void SetNozzleDotsLevel(int g, int x, int a, int b, int level);
    void DrawNozzleLine(int g, int n, int a, int b);
    void DrawRowLine(int r, int a, int b);
    void DrawNozzleDashedLine(int g, int n, int a, int b, int m, int phase);
    void CopyBitmapToNozzles(int g, int x, int f, const std::uint8_t* src, int len, int count, int orBits);
    void CopyBitmapToRowGroups(int x, int base, const std::uint8_t* src, int len, int count, int orBits);
    void ClearRows();
    void SetStripRowRange(std::int32_t first, std::int32_t last);
    void FindInkedRowRange(std::int32_t& first, std::int32_t& last);
    void DrawStrip(int lines, int draw, int g, RowSet* rows);
    void DrawStripAlt(int lines, int draw, int g);
    void PrepareTestPass();

    // Advances the pass rows by `s` rows for the next pass: rows that stay under the heads move down by
    // exchanging row buffers (no row bytes are copied), the loader places the new lines (`a` lines the
    // last read delivered) into the freed rows, the strip is drawn, and with IgnoreBlank the head
    // windows narrow to the printed part. `k` nozzle pitches at the top stay in place. Returns the
    // result of the last placement call (0 without a loader).
    std::int32_t LoadNextPass(std::int32_t s, std::int32_t a, std::int32_t k);
    // Feed of a pass in feed-motor pulses, at least 0: n = -1 feeds PassLines without carry; any other
    // n is a line count, and the fraction of a pulse is carried to the next call.
    std::int32_t GetFeedPulses(std::int32_t n);
    // The same for the roller flat-bed set-up.
    std::int32_t GetRollerFeedPulses(std::int32_t n);
    // Whole Z pulses of a beam move of `mm`, at least 0; the fraction is dropped.
    std::int32_t MmToZPulses(double mm) const;
    double SetFeedOffsetMm(double mm) {
        FeedOffsetMm = mm;
        return FeedOffsetMm;
    }
    // Exchanges the buffers of rows j - s and j for j from lo + s up to hi - 1: rows [lo + s, hi) move
    // to [lo, hi - s) and the old rows [lo, lo + s) end up at [hi - s, hi). The range is clipped to the
    // set; a step outside 1 to hi - lo - 1 moves nothing.
    static void RotateRows(RowSet& rows, std::int64_t lo, std::int64_t hi, std::int64_t s);
    // Byte gaps before each of the six paper positions of a multi-copy job (entry 0 is 0); lists of the
    // settings shorter than six entries count as 0 past their ends.
    std::array<std::int32_t, 6> PaperPositionGapBytes(bool typesetForm) const;

    // The two feather masks of this colour and the job's tables; 0, changing nothing, without a feather
    // mask builder. `perChannel` takes the colour's own pair instead of the K pair.
    int SelectMasks(std::int32_t perChannel);
    // The nozzle-position ranges of the feather bands of height `a` for the head-row arrangement.
    void BuildFeatherBands(std::int32_t a);
    // 1 when the white row of `channel` carries oil (OilHeadIndexList), else 0.
    int IsOilRow(std::int32_t channel) const;

    // Position of nozzle `kHead` (head order) of a head at `level` with ink order `ink` in the colour's
    // whole head stack: the number the feather bands and the white styles count in.
    std::int64_t NozzlePosition(int kHead, int level, int ink) const;
    // The pass row that nozzle `kHead` of head group g (head h) copies for pass row `row`: Rows, or for
    // colour heads under white printing the second or third row set where the print style gives that
    // part of the stack to the colour printed over or under the white. Null for a row outside the sets.
    const std::vector<std::uint8_t>* SelectSourceRow(std::int32_t row, int kHead, int g, bool white,
                                                     int h) const;
    std::vector<std::uint8_t>* SelectSourceRow(std::int32_t row, int kHead, int g, bool white, int h);
    // ANDs the feather mask rows of the nozzle at (kHead, level, ink) into the image part of `row` for
    // pass `pass`, only in its bytes [lo, hi) when given; nothing without a row, without feather mask rows
    // or without bands.
    void ApplyFeatherRows(int kHead, int level, int ink, std::vector<std::uint8_t>* row, int pass,
                          std::int64_t lo = 0, std::int64_t hi = INT64_MAX) const;

    // Members, in the order of the packer record.
    std::int32_t ImageBytes = 0;
    std::int32_t LeftStripBytes = 0;
    std::int32_t RightStripBytes = 0;
    TaskRecord* Task = nullptr;
    const PrintParam* Param = nullptr;
    CLoadData* Loader = nullptr;
    std::int32_t WhiteShiftRows = 0;
    std::int32_t ImageWidthPixels = 0;
    std::int32_t YMultiple = 0;
    std::int32_t NozzlesPerHead = 0;
    std::int32_t RowsPerPassStep = 0;
    std::int32_t StripOn = 0;
    std::int32_t StripSide = 0;
    std::int32_t StripInkBytes = 0;
    std::int32_t StripAreaBytes = 0;
    std::int32_t RowCount = 0;
    std::int32_t ColorLineOffset = 0;
    std::int32_t BufferRowCount = 0;
    std::int32_t RowBufferBytes = 0;
    RowSet Rows;
    std::int32_t LastRowIndex = 0;
    std::int32_t ExtraRowCount = 0;
    RowSet SecondRows; // empty when the print style keeps one layer
    RowSet ThirdRows;
    std::int32_t WindowBase = 0;
    std::int32_t WindowBaseEnd = 0;
    std::int32_t HeadSpanBytes = 0;
    std::int32_t NegativeErrorBytes = 0;
    std::int32_t PositiveErrorBytes = 0;
    std::int32_t ImageStartByte = 0;
    std::int32_t LeftStripStartBit = -1;
    std::int32_t RightStripStartBit = -1;
    std::int32_t RowWidthBits = 0;
    std::int32_t PassLines = 0;
    double XDpi = 0;
    double YDpi = 0;
    double CaliXDpi = 0;
    double CaliYDpi = 0;
    double StepMicro = 0;
    std::int32_t StepLines = 0;
    double PulseMmX = 0;
    double PulseMmY = 0;
    double PulseMmZ = 0;
    double PulseMmS = 0;
    double FeedCarry = 0;
    std::vector<std::int32_t> BlankStartColumn;
    std::int32_t PrintedWidth = 0;
    std::array<std::uint8_t, 8> BitMask{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    double ExtraVerOffsetMm = 0;
    std::vector<HeadChannel> Heads;
    std::int32_t Colour = 0;
    std::uint8_t BlankPass = 0;
    std::int32_t Groups = 0;
    std::uint8_t Bidirectional = 0;
    std::uint8_t Forward = 1;
    std::uint8_t JobFlag = 0;
    std::int32_t Passes = 0;
    std::int32_t IgnoreBlank = 0;
    std::int32_t BlankLeftBytes = 0, BlankRightBytes = 0;
    std::uint8_t NextWindowBlank = 0;
    std::uint8_t ExtraColumnsPending = 0;
    std::vector<std::uint8_t> FirstPassOfGroup;
    std::int32_t ExtraColumns = 0;
    std::int32_t PassWidth = 0;
    std::int32_t MaxHeadLevel = 0;
    std::int32_t BitsPerPixel = 1;
    std::int32_t BlankChannel = 0;
    std::int32_t TwoWhiteRow8 = 0;
    std::int32_t TwoWhiteRow = 0;
    std::int32_t StripRowFirst = -1, StripRowLast = -1;
    double FeedOffsetMm = 0;
    std::vector<std::int32_t> BandAStart, BandAEnd, BandBStart, BandBEnd;
    std::vector<std::int32_t> HalfBandAStart, HalfBandAEnd, HalfBandBStart, HalfBandBEnd;
    std::int32_t MaskShift = 0;
    std::string HeadType;
    std::int32_t WhiteOverlap = 0;
    const FeatherMaskPlane* MaskA = nullptr;
    const FeatherMaskPlane* MaskB = nullptr;
    const MaskRowTable* JobMask1 = nullptr;
    const MaskRowTable* JobMask2 = nullptr;
    const MaskRowTable* JobMask3 = nullptr;
    const MaskRowTable* JobMask4 = nullptr;
    const MaskRowTable* JobMask5 = nullptr;
    const MaskRowTable* JobMask6 = nullptr;
    std::int32_t Third1 = 0, Third2 = 0, Third3 = 0;
    std::int32_t Fifth1 = 0, Fifth2 = 0, Fifth3 = 0, Fifth4 = 0, Fifth5 = 0;
    std::int32_t Quarter1 = 0, Quarter2 = 0, Quarter3 = 0, Quarter4 = 0;
    std::int32_t TotalNozzles = 0;
    std::int32_t Levels = 0;
    std::int32_t NozzlesPerLevel = 0;
    std::int32_t GroupsPerLevel = 0;
    std::int32_t WorkerCount = 0; // ROTATE_THREAD_NUM
    std::array<std::int32_t, kTableEntries> HeadIndexOfGroup{};
    std::array<std::int32_t, kTableEntries> IsPrintedTable{};
    std::array<std::int32_t, kMergeBitEntries> MergeBitTable{};
    std::array<std::int32_t, kTableEntries> InkOrderTable{};
    // One row set (rows and their handles) may not take more; a bigger one comes from damaged sizes,
    // not from a machine. Init refuses such a layout.
    std::int64_t RowSetLimitBytes = kRowSetLimitBytes;

    // The layout steps of Init, in their order.
    void SetResolutions();
    bool SetImageGeometry();
    bool InitHeadLayout();
    void LayOutRowWindows() { LayOutRowWindows(ImageBytes); }
    void LayOutRowWindows(std::int32_t imageBytes);
    PackerJobMasks JobMasks;  // the job's feather masks handed to Init
    PassMaskPlanes PassMasks; // the engine's random pass-mask planes handed to Init
    const std::atomic<std::int32_t>* InterleavePass = nullptr; // the job's interleave pass count
    std::int32_t JobFeatherMode = 0;  // the job's feather mode (its copy of the feather setting)
    std::int32_t JobFeatherLines = 0; // the job's feather line count of that mode
    // Index of the job's HoriPositiveErr / HoriNagetiveErr list.
    int CalibrationListIndex() const;

private:
    bool Refuse(const std::string& why) const;
    void SetSplitPoints();
    void CopyHeadTables();
    void SetStripStartBits();
    // Byte ranges of the colour's strip parts in a row for a strip side: left, then right; a part
    // that the layout lacks has count 0.
    struct StripPart {
        std::int64_t first = 0;
        std::int64_t count = 0;
    };
    std::array<StripPart, 2> StripParts(int side) const;
    void ClearStripParts(std::vector<std::uint8_t>& row, int side) const;
    void DrawStripRows(RowSet& rows, std::int64_t first, std::int64_t last, bool draw, bool inStripRange);
    void SetBit(std::vector<std::uint8_t>& row, std::int64_t column) const;
    std::vector<std::uint8_t>* NozzleRowOf(int g, int n);
    std::int32_t TravelPulses(std::int64_t columns) const;
    // Feed pulses from the step-table lists chosen for the pass (line and micro steps), the micro-step
    // unit and the pulse size.
    std::int32_t FeedPulsesFrom(const std::vector<std::int32_t>* lineSteps,
                                const std::vector<std::int32_t>* microSteps, double microUnit, double pulseMm,
                                std::int32_t n);
    std::int32_t PlaceNewLines(RowSet& rows, std::int32_t first, std::int32_t s, std::int32_t a,
                               std::int32_t sourceFile, std::int32_t whiteFlag);
    void UpdateBlankState();
    void UpdateHeadWindows();
    void AddFeatherBand(std::int32_t s, std::int32_t a);
    void AddHalfFeatherBand(std::int32_t half, std::int32_t a);
};

// Worker threads of the packing routines for a FullCPUMode value.
int PackingWorkerCount(int fullCpuMode);
