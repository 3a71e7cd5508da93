/*
 * Turns packed print data back into dots for each nozzle. ViewHeadWords checks a word format and
 * lays a view of columns over the bytes; HeadNozzleDots then reads that view through a list of
 * wires, each a slot and a channel. For the older boards, the format and the wires both come from
 * one layout, and the two must agree on its slot numbering.
 */
#include "sim/headwords.h"

#include <algorithm>

namespace sim {

namespace {

bool KnownWidth(int bits) {
    return bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

// The nozzle orders of the older boards, by the layouts they know.
enum class OlderOrder { None, FourByTwo, SixByTwo, FourByThree };

OlderOrder OrderOf(const OlderHeadLayout& l) {
    if (l.nozzles <= 0 || l.boardVersion > 2)
        return OlderOrder::None;
    if ((l.colours == 4 || l.colours == 6) && l.groups == 1)
        return OlderOrder::FourByTwo;
    if (l.groups == 2 && l.colours == 4)
        return OlderOrder::FourByTwo;
    if (l.groups == 2 && (l.colours == 6 || l.colours == 5))
        return OlderOrder::SixByTwo;
    if (l.groups == 3 && l.colours == 4)
        return OlderOrder::FourByThree;
    return OlderOrder::None;
}

// Heads of 128 nozzles spread over two words a slot: even nozzles in the odd words, odd ones two back.
std::int64_t Spread128(std::int64_t k, std::int64_t at) {
    // With at = k, nozzles 0, 1, 2, 3 land in words 1, 0, 5, 4, leaving 2, 3, 6, 7 free; at = k +
    // 1 fills exactly those, so two heads can interleave.
    return k % 2 == 0 ? 2 * at + 1 : 2 * at - 2;
}

std::int64_t FoursTurned(std::int64_t k) {
    // Nozzles 0, 1, 2, 3 go to slots 1, 3, 0, 2, and each further four repeats this.
    static constexpr std::int64_t kStep[4] = {1, 2, -2, -1};
    return k + kStep[k % 4];
}

std::int64_t PairsSwapped(std::int64_t k) {
    return k % 2 == 0 ? k + 1 : k - 1;
}

// The slot of nozzle k of head `group` of a one-bit head.
std::int64_t OneBitSlot(const OlderHeadLayout& l, OlderOrder order, int group, std::int64_t k) {
    const bool spread = l.nozzles == 128;
    switch (order) {
    case OlderOrder::FourByTwo:
        if (spread)
            return Spread128(k, k);
        return l.boardVersion == 1 ? FoursTurned(k) : k;
    case OlderOrder::SixByTwo:
        return spread ? Spread128(k, k + group) : FoursTurned(k);
    case OlderOrder::FourByThree:
        if (l.boardVersion == 1)
            return PairsSwapped(k);
        // Group 2 takes the same slots as group 0; only the channel can tell them apart.
        return spread ? Spread128(k, group < 2 ? k + group : k) : k;
    case OlderOrder::None:
        break;
    }
    // OlderHeadWires returns before calling this for an unknown order, so no wire gets -1.
    return -1;
}

} // namespace

HeadWordsView::HeadWordsView(const HeadWordFormat& format, std::span<const std::uint8_t> bytes)
    : format_(format), bytes_(bytes), columnBytes_(format.slotsPerColumn * (format.bitWidth / 8)),
      columns_(static_cast<std::int64_t>(bytes.size()) / columnBytes_) {}

HeadWordsView ViewHeadWords(const HeadWordFormat& format, std::span<const std::uint8_t> bytes) {
    if (!KnownWidth(format.bitWidth) || format.slotsPerColumn <= 0)
        return {};
    const std::int64_t wordBytes = format.bitWidth / 8;
    // Bounding the slots by the data keeps the column size from overflowing. The extra one still
    // admits data just short of a column, which gives zero columns; a partial last column is
    // dropped too.
    if (format.slotsPerColumn > static_cast<std::int64_t>(bytes.size()) / wordBytes + 1)
        return {};
    return HeadWordsView(format, bytes);
}

std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const HeadWordsView& pass, const HeadWiring& head) {
    std::vector<NozzleWire> wires(static_cast<std::size_t>(std::max(head.nozzles, 0)));
    for (int k = 0; k < head.nozzles; ++k)
        wires[static_cast<std::size_t>(k)] = {head.firstSlot + k, head.channel};
    return HeadNozzleDots(pass, wires);
}

std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const HeadWordsView& pass,
                                                      std::span<const NozzleWire> nozzles) {
    std::vector<std::vector<std::uint8_t>> rows(
        nozzles.size(), std::vector<std::uint8_t>(static_cast<std::size_t>(pass.Columns())));
    for (std::size_t k = 0; k < nozzles.size(); ++k)
        for (std::int64_t x = 0; x < pass.Columns(); ++x)
            rows[k][static_cast<std::size_t>(x)] = pass.Dot(nozzles[k].slot, nozzles[k].channel, x) ? 1 : 0;
    return rows;
}

// An unknown layout gives 0 slots, which ViewHeadWords answers with an empty view.
std::int64_t OlderSlotsPerColumn(const OlderHeadLayout& layout) {
    const OlderOrder order = OrderOf(layout);
    if (order == OlderOrder::None)
        return 0;
    if (layout.twoBits)
        return layout.nozzles / 2;
    // Only the pair swap of the first four-by-three boards keeps one word a slot for 128 nozzles.
    const bool spread =
        layout.nozzles == 128 && !(order == OlderOrder::FourByThree && layout.boardVersion == 1);
    return std::int64_t{layout.nozzles} * (spread ? 2 : 1);
}

HeadWordFormat OlderWordFormat(const OlderHeadLayout& layout, bool forward) {
    // Reversal flips the direction for one-bit heads only, matching OlderHeadWires, which ignores
    // it for two-bit ones.
    return {16, OlderSlotsPerColumn(layout), forward != (layout.reversed && !layout.twoBits)};
}

std::vector<NozzleWire> OlderHeadWires(const OlderHeadLayout& layout, int group, int firstBit,
                                       int secondBit) {
    const OlderOrder order = OrderOf(layout);
    if (order == OlderOrder::None)
        return {};
    const std::int64_t n = layout.nozzles;
    std::vector<NozzleWire> wires(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        NozzleWire& wire = wires[static_cast<std::size_t>(k)];
        if (layout.twoBits) {
            // Two neighbouring nozzles share a slot, the even one on secondBit and the odd one on
            // firstBit. On version 1, nozzles 0 and 1 read slot 1, and 2 and 3 read slot 0.
            const std::int64_t pair = k / 2;
            wire = {layout.boardVersion == 1 ? PairsSwapped(pair) : pair, k % 2 == 0 ? secondBit : firstBit};
        } else {
            // A reversed head is counted from its far end before the slot order applies: of 128
            // nozzles, nozzle 0 is looked up as 127.
            wire = {OneBitSlot(layout, order, group, layout.reversed ? n - 1 - k : k), secondBit};
        }
    }
    return wires;
}

} // namespace sim
