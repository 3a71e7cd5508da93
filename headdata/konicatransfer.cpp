#include "headdata/konicatransfer.h"

#include "machine/flags.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace headdata {

int CardChannel(int bitWidth, int cardCount, int card, int channel) {
    if (cardCount < 2 || (bitWidth != 32 && bitWidth != 64))
        return channel;
    const bool secondCard = channel >= bitWidth;
    if (secondCard != (card == 1))
        return -1;
    return secondCard ? channel - bitWidth : channel;
}

} // namespace headdata

namespace {

bool UsesPixelPairs(int bitsPerPixel) {
    return bitsPerPixel == 2;
}

} // namespace

headdata::HeadWordLayout CKonicaTransfer::WordLayout(int bitWidth, bool pixelPairs) const {
    headdata::HeadWordLayout layout;
    layout.bitWidth = bitWidth;
    if (Param) {
        const auto& h = Param->MachineSettings.HeadArrangement;
        layout.tableSlots = std::int64_t{h.PreBlankHoleNo} + h.HeadHoleNo + h.PostBlankHoleNo;
        layout.packedSlots = headdata::PackedSlotsPerColumn(HeadType, bitWidth, h.PreBlankHoleNo,
                                                            h.HeadHoleNo, h.PostBlankHoleNo);
    }
    layout.rowBytes = RowWidthBits / 8;
    layout.passWidth = PassWidth;
    layout.bitsPerPixel = BitsPerPixel;
    layout.forward = Forward == 1;
    layout.pixelPairs = pixelPairs;
    layout.interleave = Task && Task->InterpolationIndex != 0;
    layout.phase = machine::InterleavePassNumber.load() % 2 != 0 ? 1 : 0;
    return layout;
}

bool CKonicaTransfer::PackTable(const headdata::HeadWordLayout& layout, const PassChannelTable& table,
                                std::uint8_t* out) {
    // Checked once for the whole table, so that every part packs or none does.
    if (!headdata::PackHeadWords(layout, table, 0, 0, out, OutputBufferBytes))
        return false;
    // 16, 24 and 48 bits: two halves, the second on a worker; 32 and 64 bits: the worker pool. The
    // workers write disjoint slots; joining them is the one hand-over of the call.
    const bool halves = layout.bitWidth == 16 || layout.bitWidth == 24 || layout.bitWidth == 48;
    const auto parts = headdata::SplitSlots(layout.packedSlots, halves ? 2 : std::max(WorkerCount, 1));
    std::vector<std::thread> workers;
    std::vector<char> packed(parts.size(), 0);
    for (std::size_t i = halves ? 1 : 0; i < parts.size(); ++i)
        workers.emplace_back([&, i] {
            packed[i] = headdata::PackHeadWords(layout, table, parts[i].first, parts[i].count, out,
                                                OutputBufferBytes);
        });
    if (halves)
        packed[0] =
            headdata::PackHeadWords(layout, table, parts[0].first, parts[0].count, out, OutputBufferBytes);
    for (auto& worker : workers)
        worker.join();
    return std::all_of(packed.begin(), packed.end(), [](char ok) { return ok != 0; });
}

bool CKonicaTransfer::PackSlot(int bitWidth, bool pixelPairs, std::uint8_t* out, int pass,
                               PassChannelTable* table) {
    if (!table)
        return false;
    if (BlankPass)
        return true;
    if (pass >= 0) {
        FillChannelTable(table, pass, 0);
        return true;
    }
    return PackTable(WordLayout(bitWidth, pixelPairs), *table, out);
}

bool CKonicaTransfer::PackDualSlot(int bitWidth, bool pixelPairs, std::uint8_t* out0, std::uint8_t* out1,
                                   int pass, PassChannelTable* table0, PassChannelTable* table1) {
    if (!table0)
        return false;
    if (BlankPass)
        return true;
    // The second card's table is as much a part of the call as the first's.
    if (!table1)
        return false;
    if (pass >= 0) {
        FillChannelTable(table0, pass, 0);
        FillChannelTable(table1, pass, 1);
        return true;
    }
    const headdata::HeadWordLayout layout = WordLayout(bitWidth, pixelPairs);
    return PackTable(layout, *table0, out0) && PackTable(layout, *table1, out1);
}

bool CKonicaTransfer::PackPass16(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t) {
    return PackSlot(16, false, out, pass, table);
}

bool CKonicaTransfer::PackPass24(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t) {
    return PackSlot(24, false, out, pass, table);
}

bool CKonicaTransfer::PackPass48(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t) {
    return PackSlot(48, false, out, pass, table);
}

bool CKonicaTransfer::PackPass32(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t) {
    return PackSlot(32, UsesPixelPairs(BitsPerPixel), out, pass, table);
}

bool CKonicaTransfer::PackPass64(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t) {
    return PackSlot(64, UsesPixelPairs(BitsPerPixel), out, pass, table);
}

bool CKonicaTransfer::PackPass32Dual(std::uint8_t* out0, std::uint8_t* out1, int pass,
                                     PassChannelTable* table0, PassChannelTable* table1, std::int32_t) {
    // Two cards at 32 bits keep the column layout whatever the pixel depth.
    return PackDualSlot(32, false, out0, out1, pass, table0, table1);
}

bool CKonicaTransfer::PackPass64Dual(std::uint8_t* out0, std::uint8_t* out1, int pass,
                                     PassChannelTable* table0, PassChannelTable* table1, std::int32_t) {
    return PackDualSlot(64, UsesPixelPairs(BitsPerPixel), out0, out1, pass, table0, table1);
}
