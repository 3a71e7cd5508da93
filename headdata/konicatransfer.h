#pragma once

// The packer of the current board generation. Every colour's packer first places its pass rows into
// the shared channel table (a slot called with the pass number); then one call on the first colour's
// packer (pass -1) packs the whole table into head words of the slot's width. The engine does both in
// one call instead (FillAndPackPass): a window of the table at a time, filled by every colour and packed
// while it is in the cache, so that the table is never written out whole and read back.

#include "headdata/channeltable.h"
#include "headdata/datatransfer.h"
#include "headdata/headwords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace headdata {

// The channel that output card `card` of `cardCount` gives a head on data channel `channel` of the
// set-up at output width `bitWidth`, or -1 when the head belongs to the other card. With two cards the
// second card takes the channels from W on; other widths place every head on both cards.
int CardChannel(int bitWidth, int cardCount, int card, int channel);

struct FillPlan;

// One nozzle's row copied into a card's channel table.
struct FillCopy {
    std::int64_t tableRow = 0; // slot x W + channel
    const std::vector<std::uint8_t>* source = nullptr;
    std::int64_t start = 0; // first bit column read from the source row
    std::int64_t shift = 0; // first bit column written in the table row
    std::int64_t count = 0; // bit columns copied
    std::int32_t row = 0;   // the pass row, for the pass masks
    std::int32_t kHead = 0;
    std::int32_t level = 0;
    std::int32_t ink = 0;
    std::int32_t order = 0; // place among the colour's copies as the plain fill makes them
    bool straight = false;  // nothing masks, feathers or clears the row: it is copied as it is
    bool clear = false;     // its image part is cleared (blank channel, cleared level, white style)
};

// One colour's fill of a pass into the table of one card, worked out once so that the table can be
// filled a window at a time: the copies by table row, those of one row in the order the plain fill
// makes them.
struct ChannelFill {
    ChannelFill();
    ~ChannelFill();
    ChannelFill(ChannelFill&&) noexcept;
    ChannelFill& operator=(ChannelFill&&) noexcept;

    std::unique_ptr<FillPlan> plan;
    int pass = 0;
    int bitWidth = 0;
    std::vector<FillCopy> copies;

    // Kept for the next pass: the slot places of the nozzle numbers for the layout they were worked out
    // for, and the memory of the sort.
    std::vector<SlotPlace> places;
    std::string placesHead;
    int placesWidth = -1;
    int placesUsb = -1;
    int placesPreBlank = -1;
    std::vector<std::int32_t> rowCounts;
    std::vector<FillCopy> sorted;
};

} // namespace headdata

class CKonicaTransfer : public CDataTransfer {
public:
    bool PackPass16(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass32(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass24(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass48(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass64(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass32Dual(std::uint8_t* out0, std::uint8_t* out1, int pass, PassChannelTable* table0,
                        PassChannelTable* table1, std::int32_t varnishRows) override;
    bool PackPass64Dual(std::uint8_t* out0, std::uint8_t* out1, int pass, PassChannelTable* table0,
                        PassChannelTable* table1, std::int32_t varnishRows) override;

    // Places this colour's rows of pass `pass` into the table of output card `card` (0 or 1).
    void FillChannelTable(PassChannelTable* table, int pass, int card);
    // The same fill worked out for windows: PlanChannelFill once a pass, then FillChannelWindow for each
    // window of the table, cleared beforehand, writes what FillChannelTable writes there.
    headdata::ChannelFill PlanChannelFill(int pass, int card) const;
    // The same into `fill`, whose memory is used again: a pass then allocates nothing.
    void PlanChannelFill(int pass, int card, headdata::ChannelFill& fill) const;
    void FillChannelWindow(const headdata::ChannelFill& fill, const TableWindow& window) const;
    // The same with the copies' order worked out beforehand by WindowCopyOrder for the window's slots.
    void FillChannelWindow(const headdata::ChannelFill& fill, const TableWindow& window,
                           std::span<const std::uint32_t> order) const;

    // Fills and packs pass `pass` of every packer in `colours` (this one first) into head words of
    // `bitWidth` bits on one card, or two with `out1` and `table1`, a cache-sized window of the table at
    // a time in the tables' memory: the same words as every colour's fill followed by the pack of
    // pass -1, without the whole table written out and read back. The engine's tables need not be
    // cleared for it. False when a pack fails or the arguments do not describe one.
    bool FillAndPackPass(int bitWidth, std::span<CKonicaTransfer* const> colours, int pass,
                         std::uint8_t* out0, PassChannelTable* table0, std::uint8_t* out1,
                         PassChannelTable* table1);
    // Bytes of each card's table FillAndPackPass works in at `bitWidth`, on two cards with `dual`: a
    // window for each of its workers, whatever the pass. Tables of this size are all a job whose colours
    // all pack this way needs; smaller ones make each pass take scratch memory of its own.
    std::int64_t FusedTableBytes(int bitWidth, bool dual) const;

    // The pass row of nozzle k of head group g (head h), or -1 when the nozzle has none; `kHead` gets the
    // nozzle's number in head order.
    std::int32_t GetNozzleRow(int g, int k, int h, int& kHead) const;
    // The table row of nozzle k of a head on data channel `channel` at width `bitWidth`, or null when the
    // head model places the nozzle outside the table (its slot or its channel).
    std::uint8_t* GetSlotRowAddress(int k, PassChannelTable& table, int bitWidth, int channel) const;
    // The first column of the pass in the row of nozzle k of head h, from `start`; never negative.
    std::int64_t ShiftKj4aStart(std::int64_t start, int h, int k, double xDpi) const;
    // True when the colour rows of head h are left empty for its level in the colour-white-colour
    // arrangements.
    bool LevelCleared(int head) const;
    // Stagger shift in bit columns of nozzle k of head group g for the head model.
    std::int64_t StaggerShift(int g, int k) const;

    // Bytes each output buffer handed to the slots holds; the engine sets it when it sizes them. A pack
    // that needs more writes nothing and fails.
    void SetOutputBufferBytes(std::int64_t bytes) { OutputBufferBytes = bytes; }
    std::int64_t GetOutputBufferBytes() const { return OutputBufferBytes; }

    // The pacing sleeps of the worker pool (staggered starts, sleeps before a worker reports, the polls of
    // the pixel-pair variants) are on unless switched off; they only add time.
    void SetPacing(bool on) { Pacing = on; }
    bool GetPacing() const { return Pacing; }
    // Wall time of the last pack call (pass -1) and the part of it the pacing sleeps took, summed over the
    // calling thread and the workers.
    struct PackTiming {
        double packMs = 0;
        double pacingMs = 0;
    };
    PackTiming GetLastPackTiming() const { return LastTiming; }

    // The shape of a pack of the current pass at `bitWidth`; `pixelPairs` for the pixel-pair layout.
    headdata::HeadWordLayout WordLayout(int bitWidth, bool pixelPairs) const;

private:
    bool PackSlot(int bitWidth, bool pixelPairs, std::uint8_t* out, int pass, PassChannelTable* table);
    bool PackDualSlot(int bitWidth, bool pixelPairs, std::uint8_t* out0, std::uint8_t* out1, int pass,
                      PassChannelTable* table0, PassChannelTable* table1);
    bool PackTables(const headdata::HeadWordLayout& layout, const PassChannelTable& table0,
                    std::uint8_t* out0, const PassChannelTable* table1, std::uint8_t* out1);
    using Layout = headdata::HeadWordLayout;
    bool PackTable(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable16(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable24(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable48(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable32(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable64(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable32Pairs(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    bool PackTable64Pairs(const Layout& layout, const PassChannelTable& table, std::uint8_t* out);
    // How a pack call splits the slots: two halves (one on this thread), or the worker pool with
    // staggered starts or with polls.
    enum class PartSplit { Halves, StaggeredPool, PolledPool };
    bool PackParts(const Layout& layout, const PassChannelTable& table, std::uint8_t* out, PartSplit split);
    // Runs `part` on each of `parts` (part index, slots) as a pack call of `split` runs its parts.
    template <typename Part>
    bool RunParts(const std::vector<headdata::SlotRange>& parts, PartSplit split, const Part& part);
    static PartSplit SplitOf(const Layout& layout);
    // The slot layout of a fused pass at `bitWidth`, the parts its workers take and the table memory
    // each part works in.
    bool FusedPixelPairs(int bitWidth, bool dual) const;
    std::vector<headdata::SlotRange> FusedParts(const Layout& layout) const;
    static std::int64_t FusedWindowBytes(const Layout& layout);
    int PartCount(PartSplit split) const;
    void PacingSleep(int ms);

    static constexpr int kWorkerPaceMs = 20;
    static constexpr int kPollPaceMs = 50;

    std::int64_t OutputBufferBytes = 0;
    bool Pacing = true;
    std::atomic<std::int64_t> PacingMicros{0};
    PackTiming LastTiming;
    std::vector<headdata::ChannelFill> PassFills; // the colours' plans of a fused pass, kept for the next
};

namespace headdata {

// Memory a fused fill and pack works in per thread: a window of the table this large stays in the core's
// second-level cache (1 MiB and more) while every colour fills the rows it makes there and the pack reads
// them, with room beside it for the pass rows streaming in and the pieces of the output columns. Twice as
// much leaves the window to the shared cache, where the pack's reads of it wait longer.
inline constexpr std::int64_t kWindowBytes = std::int64_t{768} << 10;
// Rows a window takes where its memory allows, in whole units of WindowSlotUnit: the packed runs of an
// output column are this many bits long, two lines, which the memory takes as fast as longer runs; the
// pass rows are read that many at a time, a line of each, which it serves well too.
inline constexpr std::int64_t kWindowRows = 1024;
// Slots a window takes at once: rows of whole 512-row blocks, so that each packed run is whole lines.
std::int64_t WindowSlotUnit(int bitWidth);

// The order in which a window of slots [firstSlot, firstSlot + slotCount) takes the copies of `fill`: the
// index of the first copy of each table row there, the rows by the address that copy reads. Worked out
// once for the windows of those slots.
void WindowCopyOrder(const ChannelFill& fill, std::int64_t firstSlot, std::int64_t slotCount,
                     std::vector<std::uint32_t>& order);

// What the copies of one colour's fill do to each row r of a window (counted from its first), noted
// beside those of the colours before it: copies[r] counts the copies that write into the window's byte
// columns (2 for two or more); whole[r] is set when a copy writes the row whole there, so that it need not
// be cleared beforehand; direct[r] is the pass row's byte that a copy would put, as it stands and on byte
// boundaries, at the window's first byte column of a row it writes whole, so that the pack can read the
// row there instead when that copy is its only one.
struct WindowCopies {
    std::vector<std::uint8_t> copies;
    std::vector<std::uint8_t> whole;
    std::vector<const std::uint8_t*> direct;
};
void NoteWindowCopies(const ChannelFill& fill, const TableWindow& window, WindowCopies& noted);

// One colour's part of a fused fill and pack.
struct ColourFill {
    const CKonicaTransfer* packer = nullptr;
    const ChannelFill* fill = nullptr;
};

// Fills and packs slots [firstSlot, firstSlot + slotCount) of one card's pass on the calling thread, a
// window of the table at a time in the `scratchBytes` at `scratch`: the rows of each window that a pass
// row holds as it stands are packed from the pass row, those nothing writes from zeros; the others are
// cleared, filled by every colour in order, and packed from the scratch. False when a pack fails or the
// scratch cannot hold a window.
bool FillAndPackSlots(const HeadWordLayout& layout, std::span<const ColourFill> fills, std::uint8_t* scratch,
                      std::int64_t scratchBytes, std::int64_t firstSlot, std::int64_t slotCount,
                      std::uint8_t* out, std::int64_t outBytes);

} // namespace headdata
