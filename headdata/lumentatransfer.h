#pragma once

// The packer of the older board generation. Those boards take 16-bit head words only; each head owns
// one or two bits of the word (its merge masks), and every colour ORs its heads' bits straight from its
// pass rows into the shared output buffer, in a nozzle order fixed per machine layout (colours x heads
// per colour). There is no channel table and no worker. The feather bands are masked in place while a
// colour packs and their top rows put back afterwards.

#include "headdata/datatransfer.h"

#include <cstdint>

namespace headdata {

// The body of the packing slots a board generation does not have: it writes nothing and succeeds.
bool ReturnTrue();

} // namespace headdata

class CLumentaTransfer : public CDataTransfer {
public:
    // Packs this colour into the 16-bit words of `out` (ORed into what the engine cleared). The table
    // and the last argument are not used. True, also for a blank pass or a layout without a packer;
    // false, writing nothing, when the buffer set by SetOutputBufferBytes cannot hold the pass.
    bool PackPass16(std::uint8_t* out, int pass, PassChannelTable* table, std::int32_t varnishRows) override;
    bool PackPass32(std::uint8_t*, int, PassChannelTable*, std::int32_t) override {
        return headdata::ReturnTrue();
    }
    bool PackPass24(std::uint8_t*, int, PassChannelTable*, std::int32_t) override {
        return headdata::ReturnTrue();
    }
    bool PackPass48(std::uint8_t*, int, PassChannelTable*, std::int32_t) override {
        return headdata::ReturnTrue();
    }
    bool PackPass64(std::uint8_t*, int, PassChannelTable*, std::int32_t) override {
        return headdata::ReturnTrue();
    }
    bool PackPass32Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return headdata::ReturnTrue();
    }
    bool PackPass64Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return headdata::ReturnTrue();
    }

    // Bytes of each output buffer handed to PackPass16; the engine sets it when it sizes them.
    void SetOutputBufferBytes(std::int64_t bytes) { OutputBufferBytes = bytes; }
    // Bytes a pass of the current layout writes at most: PassWidth columns of the slots of a column.
    std::int64_t OutputBytesNeeded() const;

    // The layout packers: colours x heads per colour of the machine. `out` holds OutputBytesNeeded().
    void PackHeads4x2(std::uint8_t* out, int pass);
    void PackHeads6x2(std::uint8_t* out, int pass);
    void PackHeads4x3(std::uint8_t* out, int pass);
    void PackHeads5x2(std::uint8_t* out, int pass);

    // Masks the feather bands of this colour for `lines` lines in place, keeping their top rows in the
    // job's row stores; -1 when there is nothing to feather (no loader, a mode outside 1-3, no lines).
    int ApplyFeatherBands(int mode, int lines);
    // Puts the top rows of the bands back from the row stores.
    int RestoreFeatherBands(int mode, int lines);
    // The image part of the pass row at stack position p + o (through the row sets of the white
    // styles), or null when the position has no row.
    std::uint8_t* GetRowAtPosition(std::int64_t p, std::int64_t o);
    std::uint8_t* GetRowAtShiftedPosition(std::int64_t p, std::int64_t o);

private:
    enum class Layout { Heads4x2, Heads6x2, Heads4x3, Heads5x2 };
    // What one layout packer packs.
    struct Section {
        Layout layout = Layout::Heads4x2;
        bool twoChannel = true; // the two-channel mode packs too
        int nozzles = 0;        // nozzles 0 to nozzles - 1 of the single-channel mode
        bool reversed = false;  // nozzle order and column order turned round
    };
    struct Band {
        std::int64_t offset = 0;
        int store = 1;           // row store 1-3 that keeps the top rows
        bool keepBottom = false; // the bottom rows are kept (and put back) in row store 3 too
    };

    void PackSection(std::uint8_t* out, int pass, const Section& section);
    bool TestDot(const HeadChannel& head, std::int64_t e, int k, int pass) const;
    std::vector<Band> FeatherBands() const;
    std::vector<std::uint8_t>* StoreRow(int store, std::int64_t i);
    bool BandStoresHold(const Band& band, int lines);
    std::int64_t MaskRowBytes() const;
    // Words of one output column: the slots of a column times the words a slot takes.
    std::int64_t WordsPerColumn() const;

    std::int64_t OutputBufferBytes = 0;
};
