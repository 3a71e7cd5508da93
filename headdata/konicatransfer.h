#pragma once

// The packer of the current board generation. Every colour's packer first places its pass rows into
// the shared channel table (a slot called with the pass number); then one call on the first colour's
// packer (pass -1) packs the whole table into head words of the slot's width.

#include "headdata/channeltable.h"
#include "headdata/datatransfer.h"
#include "headdata/headwords.h"

#include <atomic>
#include <cstdint>

namespace headdata {

// The channel that output card `card` of `cardCount` gives a head on data channel `channel` of the
// set-up at output width `bitWidth`, or -1 when the head belongs to the other card. With two cards the
// second card takes the channels from W on; other widths place every head on both cards.
int CardChannel(int bitWidth, int cardCount, int card, int channel);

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
    void PacingSleep(int ms);

    static constexpr int kWorkerPaceMs = 20;
    static constexpr int kPollPaceMs = 50;

    std::int64_t OutputBufferBytes = 0;
    bool Pacing = true;
    std::atomic<std::int64_t> PacingMicros{0};
    PackTiming LastTiming;
};
