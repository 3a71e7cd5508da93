#pragma once

// What the simulated heads make of the print data a pass takes from the card. The data are head words:
// one word per nozzle slot and output column, bit c of a word firing data channel c, words of 16, 24,
// 32, 48 or 64 bits stored low byte first, the slots of one column one after the other. A head of the
// current board generation sits on one data channel and takes its nozzles from consecutive slots; a
// head of the older generation takes its nozzles from the slots its machine layout gives them, on one
// or two bits of 16-bit words.

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct HeadWordFormat {
    int bitWidth = 16;               // bits per word: the card's data channels
    std::int64_t slotsPerColumn = 0; // words per output column
    bool forward = true;             // false: the columns arrive last column first
};

// The dots of one pass, read from its head words where they lie: the bytes must outlive the view.
class HeadWordsView {
public:
    HeadWordsView() = default;
    std::int64_t Columns() const { return columns_; }
    std::int64_t Slots() const { return format_.slotsPerColumn; }
    int Channels() const { return format_.bitWidth; }
    // 0 outside the pass.
    bool Dot(std::int64_t slot, int channel, std::int64_t column) const {
        if (slot < 0 || slot >= format_.slotsPerColumn || channel < 0 || channel >= format_.bitWidth ||
            column < 0 || column >= columns_)
            return false;
        const std::int64_t out = format_.forward ? column : columns_ - 1 - column;
        const std::uint8_t byte = bytes_[static_cast<std::size_t>(
            out * columnBytes_ + slot * (format_.bitWidth / 8) + channel / 8)];
        return (byte >> (channel % 8) & 1) != 0;
    }

private:
    friend HeadWordsView ViewHeadWords(const HeadWordFormat& format, std::span<const std::uint8_t> bytes);
    HeadWordsView(const HeadWordFormat& format, std::span<const std::uint8_t> bytes);

    HeadWordFormat format_{};
    std::span<const std::uint8_t> bytes_;
    std::int64_t columnBytes_ = 0;
    std::int64_t columns_ = 0;
};

// The view of the whole columns of `bytes`; a partial column at the end is left out. An unknown width or
// no slots gives an empty pass.
HeadWordsView ViewHeadWords(const HeadWordFormat& format, std::span<const std::uint8_t> bytes);

// The same without holding the pass: `dot(slot, channel, column)` for every dot that fires, column by
// column in the order they arrive. The number of whole columns; 0 for an unknown width or no slots.
template <typename Dot>
std::int64_t ForEachHeadDot(const HeadWordFormat& format, std::span<const std::uint8_t> bytes, Dot dot);

// Where a head takes its nozzles from.
struct HeadWiring {
    int channel = 0;
    std::int64_t firstSlot = 0;
    int nozzles = 0;
};

// Where one nozzle takes its dots from: a slot of the column and a data channel (bit) of its word.
struct NozzleWire {
    std::int64_t slot = 0;
    int channel = 0;
};

// The dots of every nozzle of a head, one row (a byte per column) per nozzle; nozzles outside the pass's
// slots or channels stay empty.
std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const HeadWordsView& pass, const HeadWiring& head);
std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const HeadWordsView& pass,
                                                      std::span<const NozzleWire> nozzles);

// The older board generation's heads. Their boards take 16-bit words whatever the card could carry. A
// head owns one bit of the word, or two: then its even nozzles fire from one bit (the second) and its
// odd ones from the other (the first), a pair of nozzles a slot. Where its nozzles lie among the slots of
// a column follows the machine's layout, colours by heads per colour; those boards know only some.
struct OlderHeadLayout {
    int colours = 0;
    int groups = 0;  // heads per colour
    int nozzles = 0; // of a head
    int boardVersion = 2;
    bool twoBits = false;
    // One-bit heads of the five-by-two layout printing white in its second style: nozzle order and
    // columns turned round.
    bool reversed = false;
};

// Words of one column of the layout; 0 for a layout those boards do not have.
std::int64_t OlderSlotsPerColumn(const OlderHeadLayout& layout);
// How the layout's words read for a pass that runs `forward`.
HeadWordFormat OlderWordFormat(const OlderHeadLayout& layout, bool forward);
// The wires of the nozzles of head `group` of a colour, its bits `firstBit` and `secondBit` (only the
// second for heads of one bit); nozzle k's wire is entry k. Empty for a layout those boards do not have.
std::vector<NozzleWire> OlderHeadWires(const OlderHeadLayout& layout, int group, int firstBit, int secondBit);

template <typename Dot>
std::int64_t ForEachHeadDot(const HeadWordFormat& format, std::span<const std::uint8_t> bytes, Dot dot) {
    const int width = format.bitWidth;
    if ((width != 16 && width != 24 && width != 32 && width != 48 && width != 64) ||
        format.slotsPerColumn <= 0)
        return 0;
    const std::int64_t wordBytes = width / 8;
    const std::int64_t columnBytes = format.slotsPerColumn * wordBytes;
    const std::int64_t columns = static_cast<std::int64_t>(bytes.size()) / columnBytes;
    for (std::int64_t out = 0; out < columns; ++out) {
        const std::int64_t column = format.forward ? out : columns - 1 - out;
        const std::uint8_t* word = bytes.data() + out * columnBytes;
        for (std::int64_t slot = 0; slot < format.slotsPerColumn; ++slot, word += wordBytes)
            for (std::int64_t b = 0; b < wordBytes; ++b)
                for (unsigned bits = word[b]; bits != 0; bits &= bits - 1)
                    dot(slot, static_cast<int>(8 * b + __builtin_ctz(bits)), column);
    }
    return columns;
}

} // namespace sim
