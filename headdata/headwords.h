#pragma once

// Head words of the current board generation: one word per nozzle slot and output column, bit c of the
// word carrying data channel c. 16-, 32- and 64-bit words are integers of that width, 24- and 48-bit
// words three and six bytes; every word is stored low byte first.
//
// This is the plain transpose of a channel table into head words, column by column and bit by bit.

#include "headdata/channeltable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace headdata {

// Where a nozzle of a head lands in the channel table.
struct SlotPlace {
    std::int64_t slot = 0;
    std::int32_t channelOffset = 0; // added to the head's data channel
};

// The slot of nozzle place f (the nozzle number plus the blank slots before the head) for a head model
// at output width `bitWidth`. The result may lie outside the table; callers check it.
SlotPlace SlotOfNozzlePlace(const std::string& headType, std::int64_t f, int bitWidth, int usbChannelsMode);

// Slots packed per output column. 16, 24 and 48 bits pack every slot of the table. At 32 and 64 bits
// the card takes the slots that the head model's nozzles can occupy: half the table for a two-row
// head that folds its second row onto the first slots, every slot otherwise, so that no nozzle the
// fill places falls outside the words.
std::int64_t PackedSlotsPerColumn(const std::string& headType, int bitWidth, std::int64_t preBlank,
                                  std::int64_t nozzles, std::int64_t postBlank);

// The shape of one pack call.
struct HeadWordLayout {
    int bitWidth = 16;            // W: bits per word = data channels of the card
    std::int64_t tableSlots = 0;  // S: slots of the table
    std::int64_t packedSlots = 0; // S': words per output column (the output stride)
    std::int64_t rowBytes = 0;    // R: bytes per table row
    std::int64_t passWidth = 0;   // w: bit columns of the pass
    int bitsPerPixel = 1;         // b: 1 or 2
    bool forward = true;          // column order
    bool pixelPairs = false;      // 32 and 64 bits with b 2 on the single-card slots
    bool interleave = false;      // column interleave: every byte yields half its columns
    int phase = 0;                // interleave phase (pass number mod 2)
};

// True when the layout describes a pack: a supported width, b 1 or 2 (pixel pairs only at 32 and 64
// bits with b 2), S' within S, and a pass width within the rows.
bool IsValidLayout(const HeadWordLayout& layout);

// Output bytes a pack of the layout writes at most: S' words per output column (2 x S' per pixel of
// the pixel-pair layout), for every column of the pass's whole source bytes. 0 for an invalid layout.
std::int64_t OutputBytesNeeded(const HeadWordLayout& layout);

// True when packing slots [firstSlot, firstSlot + slotCount) of `table` into `out` (`outBytes` bytes)
// stays inside both: a valid layout, the slots within S', and a table and an output as large as the
// layout needs.
bool PackArgumentsFit(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                      std::int64_t slotCount, const std::uint8_t* out, std::int64_t outBytes);

// Packs slots [firstSlot, firstSlot + slotCount) of `table` into `out` (`outBytes` bytes). False,
// writing nothing, when the layout is invalid, the slots lie outside S', or the table or the output
// is smaller than the layout needs.
bool PackHeadWords(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                   std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes);

// True when packing `window` into `out` stays inside both: a valid layout, the window's slots within S'
// and its byte columns within the pass, rows of at least its width, memory for all of them, and an
// output as large as the layout needs.
bool WindowArgumentsFit(const HeadWordLayout& layout, const TableWindow& window, const std::uint8_t* out,
                        std::int64_t outBytes);

// Packs the slots and byte columns that `window` holds into their words of `out`, as PackHeadWords
// packs them from the whole table; the other words are left as they are. False, writing nothing, when
// the arguments do not fit.
bool PackHeadWords(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                   std::int64_t outBytes);

// True when packing `rows` into `out` stays inside both: a valid layout, the slots within S' and the byte
// columns within the pass, a row pointer for each row of the slots, and an output as large as the layout
// needs.
bool RowsArgumentsFit(const HeadWordLayout& layout, const TableRows& rows, const std::uint8_t* out,
                      std::int64_t outBytes);

// Packs the slots and byte columns that `rows` holds into their words of `out`, as PackHeadWords packs
// them from the whole table. False, writing nothing, when the arguments do not fit.
bool PackHeadWords(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                   std::int64_t outBytes);

// The slots one worker of a pack takes.
struct SlotRange {
    std::int64_t first = 0;
    std::int64_t count = 0;
};

// Threads to run at once for `wanted` parts of a work: never more than the machine's `cores` (0, when
// the system cannot tell, counts as one).
int ThreadsForCores(int wanted, unsigned cores);

// The split of S' slots over `workers` workers, on slot boundaries: each of the first workers takes
// S' / workers slots and the last the rest. Two workers split an odd count with the larger half last.
std::vector<SlotRange> SplitSlots(std::int64_t packedSlots, int workers);
// The same split on multiples of `unit` slots (the last part takes the rest): fewer parts than workers
// when there are fewer units.
std::vector<SlotRange> SplitSlotsOn(std::int64_t packedSlots, int workers, std::int64_t unit);

} // namespace headdata
