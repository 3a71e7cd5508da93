/*
 * Turns a channel table, in which a nozzle slot owns one row per data channel, into head words,
 * each gathering one bit column across all of a slot's channels. The head model decides which slot
 * a nozzle lands in, and its folding rule also sets how many slots a column carries. A pack first
 * checks the layout, then the source and output sizes, and only then runs one transpose loop
 * shared by whole tables, windows and row pointers. No state is kept between calls, and separate
 * slot ranges write separate words, so the split helpers can divide a pack among workers.
 */
#include "headdata/headwords.h"

#include <algorithm>

namespace headdata {

namespace {

// These two limits keep the size products below within 64 bits: 2^20 slots x 64 rows x 2^31 bytes
// is 2^57.
constexpr std::int64_t kMaxSlots = std::int64_t{1} << 20;
constexpr std::int64_t kMaxRowBytes = std::int64_t{1} << 31;
// The second nozzle row of a two-row head starts at this place and folds onto the first slots, one
// channel up.
constexpr std::int64_t kFoldedRowStart = 664;
// The odd nozzles of a head with interleaved rows take the slots from here on.
constexpr std::int64_t kOddRowSlots = 256;

bool IsEven(std::int64_t v) {
    // Comparing with 0 also works for negative places, where an odd value leaves -1 and not 1.
    return v % 2 == 0;
}

bool IsWordWidth(int bitWidth) {
    return bitWidth == 16 || bitWidth == 24 || bitWidth == 32 || bitWidth == 48 || bitWidth == 64;
}

std::int64_t SourceBytes(const HeadWordLayout& layout) {
    // A partly used last byte counts whole: a pass 13 columns wide reads 2 bytes.
    return (layout.passWidth + 7) / 8;
}

// The output column (the output pixel in the pixel-pair layout) of bit column 8 x byteColumn + bit, or -1
// when the column is not written (left out by the interleave phase, or before the first column in
// reverse order).
std::int64_t OutputPosition(const HeadWordLayout& layout, std::int64_t byteColumn, int bit) {
    const std::int64_t w = layout.passWidth;
    std::int64_t position = 0;
    std::int64_t last = 0;
    if (layout.pixelPairs) {
        const int pixelInByte = bit / 2;
        if (layout.interleave && pixelInByte % 2 != layout.phase)
            return -1;
        // With interleave a byte keeps two of its four pixels, so pixel 2 of byte 3 in phase 0
        // becomes output pixel 2 x 3 + 1 = 7.
        position = layout.interleave ? 2 * byteColumn + pixelInByte / 2 : 4 * byteColumn + pixelInByte;
        last = layout.interleave ? w / 4 - 1 : w / 2 - 1;
    } else if (layout.interleave) {
        // One bit a dot keeps every other column; two bits keep every other pixel with both its bits.
        const bool twoBits = layout.bitsPerPixel == 2;
        if ((twoBits ? (bit / 2) % 2 : bit % 2) != layout.phase)
            return -1;
        // Four columns remain per byte. In phase 0, one-bit dots keep bits 0, 2, 4 and 6, while
        // two-bit pixels keep bits 0, 1, 4 and 5, which become columns 0 to 3.
        position = 4 * byteColumn + (twoBits ? (bit / 4) * 2 + bit % 2 : bit / 2);
        last = w / 2 - 1;
    } else {
        position = 8 * byteColumn + bit;
        last = w - 1;
    }
    // Reverse order mirrors around the last real column, so the padding bits of a partial byte
    // fall below 0 and are dropped: at width 13, bit column 13 gives 12 - 13 = -1. Forward order
    // still writes them, which is why the output size counts whole bytes.
    const std::int64_t out = layout.forward ? position : last - position;
    return out < 0 ? -1 : out;
}

// The word that bit column 8 x byteColumn + bit of slot `slot` goes to, or -1 when it is not written.
std::int64_t OutputWordOf(const HeadWordLayout& layout, std::int64_t byteColumn, int bit, std::int64_t slot) {
    const std::int64_t out = OutputPosition(layout, byteColumn, bit);
    if (out < 0)
        return -1;
    if (layout.pixelPairs) {
        // Two words a slot, the pixel's second bit column first.
        const std::int64_t second = bit % 2 == 1 ? 0 : 1;
        return 2 * out * layout.packedSlots + 2 * slot + second;
    }
    return out * layout.packedSlots + slot;
}

} // namespace

SlotPlace SlotOfNozzlePlace(const std::string& headType, std::int64_t f, int bitWidth, int usbChannelsMode) {
    const bool usb16 = usbChannelsMode == 1 && bitWidth == 16;
    if (headType == "Polaris512") {
        // The two runs of 128 places interleave in pairs: places 0 and 1 take slots 0 and 1,
        // places 128 and 129 take slots 2 and 3, and places 2 and 3 take slots 4 and 5.
        std::int64_t s = 0;
        if (f < 128)
            s = IsEven(f) ? 2 * f : 2 * f - 1;
        else
            s = IsEven(f) ? 2 * f - 254 : 2 * f - 255;
        // Even places hold even slots here, so this swaps the two slots of each pair, for example
        // 4 and 5.
        if (usb16)
            s += IsEven(f) ? 1 : -1;
        return {s, 0};
    }
    if (headType == "SG1024-2C") {
        static constexpr std::int64_t kShift[4] = {3, 1, -1, -3};
        // Reverses each group of four: places 0, 1, 2, 3 go to slots 3, 2, 1, 0. The double
        // remainder keeps the index within 0 to 3 for a negative place too.
        return {f + kShift[((f % 4) + 4) % 4], 0};
    }
    // Place 700 shares slot 36 with place 36 but lies one channel higher, so the two rows do not
    // overwrite each other.
    if (headType == "Kyocera-KJ4A")
        return f < kFoldedRowStart ? SlotPlace{f, 0} : SlotPlace{f - kFoldedRowStart, 1};
    if (headType == "KM1024a")
        return {IsEven(f) ? f / 2 : kOddRowSlots + (f - 1) / 2, 0};
    if ((headType == "KM1024" || headType == "Xaar382") && usb16)
        return {IsEven(f) ? f + 1 : f - 1, 0};
    return {f, 0};
}

std::int64_t PackedSlotsPerColumn(const std::string& headType, int bitWidth, std::int64_t preBlank,
                                  std::int64_t nozzles, std::int64_t postBlank) {
    const std::int64_t slots = preBlank + nozzles + postBlank;
    if (slots <= 0)
        return 0;
    if ((bitWidth != 32 && bitWidth != 64) || headType != "Kyocera-KJ4A" || nozzles <= 0)
        return slots;
    // The highest slot a nozzle of the folded head takes, plus one.
    const std::int64_t firstPlace = preBlank;
    // Blank slots before the head push the second row further along: with 10 of them and 1328
    // nozzles the last place is 1337, the first row spans 664 slots, the folded one 1337 - 664 + 1
    // = 674, and the larger wins.
    const std::int64_t lastPlace = preBlank + nozzles - 1;
    std::int64_t span = 0;
    if (firstPlace < kFoldedRowStart)
        span = std::min(lastPlace, kFoldedRowStart - 1) + 1;
    if (lastPlace >= kFoldedRowStart)
        span = std::max(span, lastPlace - kFoldedRowStart + 1);
    // The clamp takes effect only with negative blank counts; its bounds are in order because
    // slots is positive here.
    return std::clamp<std::int64_t>(span, 0, slots);
}

int ThreadsForCores(int wanted, unsigned cores) {
    // Clamping before the cast keeps the value within int and gives the next clamp an upper bound
    // of at least 1.
    const auto limit = static_cast<int>(std::clamp<unsigned>(cores, 1, 1024));
    return std::clamp(wanted, 1, limit);
}

std::vector<SlotRange> SplitSlots(std::int64_t packedSlots, int workers) {
    std::vector<SlotRange> ranges;
    if (workers <= 0 || packedSlots < 0)
        return ranges;
    const std::int64_t each = packedSlots / workers;
    for (int i = 0; i < workers - 1; ++i)
        ranges.push_back({i * each, each});
    // The last range absorbs the remainder: 10 slots over 4 workers give 2, 2, 2 and 4. With fewer
    // slots than workers the earlier ranges are empty.
    ranges.push_back({each * (workers - 1), packedSlots - each * (workers - 1)});
    return ranges;
}

std::vector<SlotRange> SplitSlotsOn(std::int64_t packedSlots, int workers, std::int64_t unit) {
    if (unit <= 1)
        return SplitSlots(packedSlots, workers);
    // A partial unit counts as one, so 100 slots in units of 32 make 4 units.
    const std::int64_t units = (std::max<std::int64_t>(packedSlots, 0) + unit - 1) / unit;
    auto ranges =
        SplitSlots(units, static_cast<int>(std::clamp<std::int64_t>(units, 1, std::max(workers, 1))));
    // The clamp above raised the worker count to at least one, so the empty result that SplitSlots
    // gives for no workers is restored here.
    if (workers <= 0)
        ranges.clear();
    for (auto& r : ranges) {
        r.first *= unit;
        // Relies on first being scaled already. For 100 slots, unit 32 and 3 workers, the last
        // part starts at 64 and is cut from 64 slots to 36.
        r.count = std::max<std::int64_t>(std::min(r.first + r.count * unit, packedSlots) - r.first, 0);
    }
    return ranges;
}

bool IsValidLayout(const HeadWordLayout& layout) {
    if (!IsWordWidth(layout.bitWidth))
        return false;
    if (layout.bitsPerPixel != 1 && layout.bitsPerPixel != 2)
        return false;
    if (layout.pixelPairs && (layout.bitsPerPixel != 2 || (layout.bitWidth != 32 && layout.bitWidth != 64)))
        return false;
    if (layout.tableSlots < 0 || layout.tableSlots > kMaxSlots)
        return false;
    if (layout.packedSlots < 0 || layout.packedSlots > layout.tableSlots)
        return false;
    if (layout.rowBytes < 0 || layout.rowBytes > kMaxRowBytes)
        return false;
    // The row size is bounded just above, so the product cannot overflow.
    if (layout.passWidth < 0 || layout.passWidth > 8 * layout.rowBytes)
        return false;
    return layout.phase == 0 || layout.phase == 1;
}

std::int64_t OutputBytesNeeded(const HeadWordLayout& layout) {
    // An invalid layout and an empty pack both give 0, so the argument checks test the layout
    // themselves before using this size.
    if (!IsValidLayout(layout))
        return 0;
    std::int64_t words = 0;
    if (layout.pixelPairs)
        words = SourceBytes(layout) * (layout.interleave ? 2 : 4) * 2 * layout.packedSlots;
    else
        words = SourceBytes(layout) * (layout.interleave ? 4 : 8) * layout.packedSlots;
    return words * (layout.bitWidth / 8);
}

bool PackArgumentsFit(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                      std::int64_t slotCount, const std::uint8_t* out, std::int64_t outBytes) {
    if (!IsValidLayout(layout))
        return false;
    if (firstSlot < 0 || slotCount < 0 || firstSlot + slotCount > layout.packedSlots)
        return false;
    // Slot s owns rows s x bitWidth onwards, so the table must reach the end of the last slot
    // asked for, even when the first one is not 0.
    const std::int64_t tableNeeded = (firstSlot + slotCount) * layout.bitWidth * layout.rowBytes;
    if (table.Bytes < tableNeeded || (tableNeeded > 0 && table.Data == nullptr))
        return false;
    // Even a few slots need the full output size, because their words recur in every output
    // column.
    const std::int64_t outNeeded = OutputBytesNeeded(layout);
    return outBytes >= outNeeded && (outNeeded == 0 || out != nullptr);
}

namespace {

// The plain transpose of slots [firstSlot, firstSlot + slotCount) and byte columns [firstByte, endByte),
// byte column j of table row r at rowAt(r, j).
template <typename RowAt>
void PackPlain(const HeadWordLayout& layout, std::int64_t firstSlot, std::int64_t slotCount,
               std::int64_t firstByte, std::int64_t endByte, RowAt rowAt, std::uint8_t* out) {
    const int W = layout.bitWidth;
    const int wordBytes = W / 8;
    for (std::int64_t j = firstByte; j < endByte; ++j) {
        for (std::int64_t s = firstSlot; s < firstSlot + slotCount; ++s) {
            for (int bit = 0; bit < 8; ++bit) {
                const std::int64_t word = OutputWordOf(layout, j, bit, s);
                if (word < 0)
                    continue;
                std::uint64_t value = 0;
                // Row c supplies bit c of the word, and the leftmost column of a byte is its
                // highest bit. The 64-bit one is needed for channels from 31 up.
                for (int c = 0; c < W; ++c)
                    if (*rowAt(s * W + c, j) & (0x80u >> bit))
                        value |= std::uint64_t{1} << c;
                std::uint8_t* dest = out + word * wordBytes;
                // Writing single bytes serves 3- and 6-byte words as well, and depends on neither
                // the host's byte order nor the alignment of the output.
                for (int k = 0; k < wordBytes; ++k)
                    dest[k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
    }
}

} // namespace

bool PackHeadWords(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                   std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes) {
    if (!PackArgumentsFit(layout, table, firstSlot, slotCount, out, outBytes))
        return false;
    const std::int64_t R = layout.rowBytes;
    PackPlain(
        layout, firstSlot, slotCount, 0, SourceBytes(layout),
        [&](std::int64_t row, std::int64_t j) { return table.Data + row * R + j; }, out);
    return true;
}

bool WindowArgumentsFit(const HeadWordLayout& layout, const TableWindow& window, const std::uint8_t* out,
                        std::int64_t outBytes) {
    if (!IsValidLayout(layout))
        return false;
    if (window.FirstSlot < 0 || window.SlotCount < 0 ||
        window.FirstSlot + window.SlotCount > layout.packedSlots)
        return false;
    if (window.FirstByte < 0 || window.FirstByte > window.EndByte || window.EndByte > SourceBytes(layout))
        return false;
    // A shorter stride would make neighbouring rows of the window overlap.
    if (window.Stride < window.EndByte - window.FirstByte || window.Stride > kMaxRowBytes)
        return false;
    const std::int64_t needed = window.SlotCount * layout.bitWidth * window.Stride;
    if (window.Bytes < needed || (needed > 0 && window.Data == nullptr))
        return false;
    const std::int64_t outNeeded = OutputBytesNeeded(layout);
    return outBytes >= outNeeded && (outNeeded == 0 || out != nullptr);
}

bool PackHeadWords(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                   std::int64_t outBytes) {
    if (!WindowArgumentsFit(layout, window, out, outBytes))
        return false;
    // The transpose numbers rows over the whole table, but the window's memory starts at its own
    // first slot. With first slot 32 at 16 bits, row 515 is the window's row 3.
    const std::int64_t firstRow = window.FirstSlot * layout.bitWidth;
    PackPlain(
        layout, window.FirstSlot, window.SlotCount, window.FirstByte, window.EndByte,
        [&](std::int64_t row, std::int64_t j) {
            return window.Data + (row - firstRow) * window.Stride + (j - window.FirstByte);
        },
        out);
    return true;
}

bool RowsArgumentsFit(const HeadWordLayout& layout, const TableRows& rows, const std::uint8_t* out,
                      std::int64_t outBytes) {
    if (!IsValidLayout(layout))
        return false;
    if (rows.FirstSlot < 0 || rows.SlotCount < 0 || rows.FirstSlot + rows.SlotCount > layout.packedSlots)
        return false;
    if (rows.FirstByte < 0 || rows.FirstByte > rows.EndByte || rows.EndByte > SourceBytes(layout))
        return false;
    const std::int64_t needed = rows.SlotCount * layout.bitWidth;
    if (rows.RowCount < needed || (needed > 0 && rows.Rows == nullptr))
        return false;
    // Null row pointers matter only when there are columns to read. The length of a row cannot be
    // checked here: the caller must keep EndByte - FirstByte bytes readable behind each pointer.
    if (rows.EndByte > rows.FirstByte)
        for (std::int64_t r = 0; r < needed; ++r)
            if (!rows.Rows[r])
                return false;
    const std::int64_t outNeeded = OutputBytesNeeded(layout);
    return outBytes >= outNeeded && (outNeeded == 0 || out != nullptr);
}

bool PackHeadWords(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                   std::int64_t outBytes) {
    if (!RowsArgumentsFit(layout, rows, out, outBytes))
        return false;
    // Each pointer already stands at column FirstByte, hence the subtraction in the accessor. Rows
    // are only read, so several entries may point at the same memory, such as a shared row of
    // zeros.
    const std::int64_t firstRow = rows.FirstSlot * layout.bitWidth;
    PackPlain(
        layout, rows.FirstSlot, rows.SlotCount, rows.FirstByte, rows.EndByte,
        [&](std::int64_t row, std::int64_t j) { return rows.Rows[row - firstRow] + (j - rows.FirstByte); },
        out);
    return true;
}

} // namespace headdata
