#include "headdata/konicatransfer.h"

#include "headdata/fastpack.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <latch>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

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
    layout.phase = InterleavePass && InterleavePass->load() % 2 != 0 ? 1 : 0;
    return layout;
}

namespace {

using Clock = std::chrono::steady_clock;

// Workers of the pool run below the pass loop, as the sender does; a thread may always lower its own
// priority, so a refusal only leaves it at normal priority.
void LowerOwnPriority() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno == 0)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice + 1);
}

} // namespace

void CKonicaTransfer::PacingSleep(int ms) {
    if (!Pacing || ms <= 0)
        return;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const auto slept = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
    PacingMicros.fetch_add(slept.count());
}

namespace {

// The record handed to a packing worker: its slots, its index and whether it sleeps index x 20 ms before
// it reports (the column variants of the pool).
struct PackWorkerJob {
    headdata::SlotRange slots;
    int index = 0;
    bool staggered = false;
};

// The one hand-over of a worker: it counts itself done exactly once, and the call that waits on the latch
// goes on when the last one has.
void CountPackWorkerDone(std::latch& done) {
    done.count_down();
}

} // namespace

bool CKonicaTransfer::PackTable(const headdata::HeadWordLayout& layout, const PassChannelTable& table,
                                std::uint8_t* out) {
    // Checked once for the whole table, so that every part packs or none does.
    if (!headdata::PackArgumentsFit(layout, table, 0, layout.packedSlots, out, OutputBufferBytes))
        return false;
    switch (layout.bitWidth) {
    case 16:
        return PackTable16(layout, table, out);
    case 24:
        return PackTable24(layout, table, out);
    case 48:
        return PackTable48(layout, table, out);
    case 32:
        return layout.pixelPairs ? PackTable32Pairs(layout, table, out) : PackTable32(layout, table, out);
    default:
        return layout.pixelPairs ? PackTable64Pairs(layout, table, out) : PackTable64(layout, table, out);
    }
}

// 16, 24 and 48 bits: two halves, the second on a worker at normal priority while this thread packs the
// first.
bool CKonicaTransfer::PackTable16(const Layout& layout, const PassChannelTable& table, std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::Halves);
}
bool CKonicaTransfer::PackTable24(const Layout& layout, const PassChannelTable& table, std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::Halves);
}
bool CKonicaTransfer::PackTable48(const Layout& layout, const PassChannelTable& table, std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::Halves);
}

// 32 and 64 bits: the worker pool below normal priority, this thread only waits. The column variants
// start their workers 20 ms apart and let worker i sleep i x 20 ms before it reports; the pixel-pair
// variants start them at once and look every 50 ms whether all are done.
bool CKonicaTransfer::PackTable32(const Layout& layout, const PassChannelTable& table, std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::StaggeredPool);
}
bool CKonicaTransfer::PackTable64(const Layout& layout, const PassChannelTable& table, std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::StaggeredPool);
}
bool CKonicaTransfer::PackTable32Pairs(const Layout& layout, const PassChannelTable& table,
                                       std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::PolledPool);
}
bool CKonicaTransfer::PackTable64Pairs(const Layout& layout, const PassChannelTable& table,
                                       std::uint8_t* out) {
    return PackParts(layout, table, out, PartSplit::PolledPool);
}

template <typename Part>
bool CKonicaTransfer::RunParts(const std::vector<headdata::SlotRange>& parts, PartSplit split,
                               const Part& part) {
    if (parts.empty())
        return true;
    const bool halves = split == PartSplit::Halves;
    const std::size_t firstWorker = halves ? 1 : 0;
    std::latch done(static_cast<std::ptrdiff_t>(parts.size() - firstWorker));
    std::atomic<bool> failed{false};
    const auto packPart = [&](int index, const headdata::SlotRange& slots) {
        if (!part(index, slots))
            failed = true;
    };
    std::vector<std::thread> workers;
    for (std::size_t i = firstWorker; i < parts.size(); ++i) {
        const PackWorkerJob job{parts[i], static_cast<int>(i), split == PartSplit::StaggeredPool};
        const auto work = [&, job] {
            if (!halves)
                LowerOwnPriority();
            packPart(job.index, job.slots);
            if (job.staggered)
                PacingSleep(job.index * kWorkerPaceMs);
            CountPackWorkerDone(done);
        };
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            work(); // no thread to be had: the part is packed here, in the same order
        }
        if (job.staggered && i + 1 < parts.size())
            PacingSleep(kWorkerPaceMs);
    }
    if (halves)
        packPart(0, parts[0]);
    if (split == PartSplit::PolledPool && Pacing) {
        while (!done.try_wait())
            PacingSleep(kPollPaceMs);
    } else {
        done.wait();
    }
    for (auto& worker : workers)
        worker.join();
    return !failed;
}

int CKonicaTransfer::PartCount(PartSplit split) const {
    // Never more parts than cores, which would only take turns.
    return headdata::ThreadsForCores(split == PartSplit::Halves ? 2 : WorkerCount,
                                     std::thread::hardware_concurrency());
}

bool CKonicaTransfer::PackParts(const Layout& layout, const PassChannelTable& table, std::uint8_t* out,
                                PartSplit split) {
    // Parts end on slot boundaries, so each worker owns whole slots of every column.
    return RunParts(headdata::SplitSlots(layout.packedSlots, PartCount(split)), split,
                    [&](int, const headdata::SlotRange& slots) {
                        return headdata::PackHeadWordsFast(layout, table, slots.first, slots.count, out,
                                                           OutputBufferBytes);
                    });
}

CKonicaTransfer::PartSplit CKonicaTransfer::SplitOf(const Layout& layout) {
    if (layout.bitWidth == 16 || layout.bitWidth == 24 || layout.bitWidth == 48)
        return PartSplit::Halves;
    return layout.pixelPairs ? PartSplit::PolledPool : PartSplit::StaggeredPool;
}

bool CKonicaTransfer::FusedPixelPairs(int bitWidth, bool dual) const {
    // Two cards at 32 bits keep the columns whatever the pixel depth.
    return (bitWidth == 32 || bitWidth == 64) && UsesPixelPairs(BitsPerPixel) && !(dual && bitWidth == 32);
}

std::vector<headdata::SlotRange> CKonicaTransfer::FusedParts(const Layout& layout) const {
    return headdata::SplitSlotsOn(layout.packedSlots, PartCount(SplitOf(layout)),
                                  headdata::WindowSlotUnit(layout.bitWidth));
}

std::int64_t CKonicaTransfer::FusedWindowBytes(const Layout&) {
    return headdata::kWindowBytes;
}

std::int64_t CKonicaTransfer::FusedTableBytes(int bitWidth, bool dual) const {
    // The parts and the windows depend on the job (its heads, depth and workers), not on the pass.
    const Layout layout = WordLayout(bitWidth, FusedPixelPairs(bitWidth, dual));
    return static_cast<std::int64_t>(FusedParts(layout).size()) * FusedWindowBytes(layout);
}

bool CKonicaTransfer::FillAndPackPass(int bitWidth, std::span<CKonicaTransfer* const> colours, int pass,
                                      std::uint8_t* out0, PassChannelTable* table0, std::uint8_t* out1,
                                      PassChannelTable* table1) {
    if (!table0 || (out1 && !table1))
        return false;
    if (BlankPass)
        return true;
    const bool dual = out1 != nullptr;
    const Layout layout = WordLayout(bitWidth, FusedPixelPairs(bitWidth, dual));
    if (!headdata::IsValidLayout(layout))
        return false;
    const PartSplit split = SplitOf(layout);
    const auto parts = FusedParts(layout);
    const std::int64_t windowBytes = FusedWindowBytes(layout);
    PacingMicros = 0;
    const auto begin = Clock::now();
    bool packed = true;
    for (int card = 0; card < (dual ? 2 : 1) && packed; ++card) {
        const PassChannelTable& table = card == 0 ? *table0 : *table1;
        std::uint8_t* out = card == 0 ? out0 : out1;
        // Checked before any window, so that the pass packs whole or writes nothing.
        const std::int64_t needed = headdata::OutputBytesNeeded(layout);
        if (OutputBufferBytes < needed || (needed > 0 && !out)) {
            packed = false;
            break;
        }
        if (PassFills.size() < colours.size())
            PassFills.resize(colours.size());
        std::vector<headdata::ColourFill> colourFills;
        for (std::size_t c = 0; c < colours.size(); ++c)
            if (colours[c] && !colours[c]->BlankPass) {
                colours[c]->PlanChannelFill(pass, card, PassFills[c]);
                colourFills.push_back({colours[c], &PassFills[c]});
            }
        // Each part works in its own window of the table's memory, which the pass does not need whole;
        // a table too small for that gets scratch memory of its own.
        const auto count = static_cast<std::int64_t>(parts.size());
        std::vector<std::uint8_t> scratch;
        std::uint8_t* windows = table.Data;
        if (!windows || table.Bytes < count * windowBytes) {
            scratch.resize(static_cast<std::size_t>(count * windowBytes));
            windows = scratch.data();
        }
        packed = RunParts(parts, split, [&](int index, const headdata::SlotRange& slots) {
            return headdata::FillAndPackSlots(layout, colourFills, windows + index * windowBytes, windowBytes,
                                              slots.first, slots.count, out, OutputBufferBytes);
        });
    }
    LastTiming.packMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    LastTiming.pacingMs = static_cast<double>(PacingMicros.load()) / 1000.0;
    return packed;
}

namespace headdata {

std::int64_t WindowSlotUnit(int bitWidth) {
    return bitWidth > 0 ? 512 / std::gcd(bitWidth, 512) : 1;
}

namespace {

// Where the pack reads each of the `count` rows of a window whose copies are `noted`: rows a pass row holds
// as it stands are read there, rows nothing writes from `zeros`; the others are made in the scratch,
// row r at scratch + r x stride, and set in `made`. A made row that no copy writes whole is cleared for
// the window's `width` bytes.
void PointWindowRows(const WindowCopies& noted, std::size_t count, std::uint8_t* scratch, std::int64_t stride,
                     std::int64_t width, const std::uint8_t* zeros, std::vector<const std::uint8_t*>& rows,
                     std::vector<std::uint8_t>& made) {
    for (std::size_t r = 0; r < count; ++r) {
        made[r] = 0;
        if (noted.copies[r] == 0) {
            rows[r] = zeros;
        } else if (noted.copies[r] == 1 && noted.direct[r]) {
            rows[r] = noted.direct[r];
        } else {
            std::uint8_t* row = scratch + static_cast<std::int64_t>(r) * stride;
            if (!noted.whole[r])
                std::memset(row, 0, static_cast<std::size_t>(width));
            rows[r] = row;
            made[r] = 1;
        }
    }
}

} // namespace

bool FillAndPackSlots(const HeadWordLayout& layout, std::span<const ColourFill> fills, std::uint8_t* scratch,
                      std::int64_t scratchBytes, std::int64_t firstSlot, std::int64_t slotCount,
                      std::uint8_t* out, std::int64_t outBytes) {
    if (!IsValidLayout(layout) || firstSlot < 0 || slotCount < 0 ||
        firstSlot + slotCount > layout.packedSlots)
        return false;
    const std::int64_t W = layout.bitWidth;
    const std::int64_t sourceBytes = (layout.passWidth + 7) / 8;
    if (slotCount == 0 || sourceBytes == 0)
        return WindowArgumentsFit(layout, {}, out, outBytes);
    // Whole units of slots, as many as kWindowRows rows hold and at least one, where the scratch holds a
    // line of each of their rows; else fewer slots or narrower columns: every window packs the same
    // words, only the runs written at once differ.
    const std::int64_t unit = WindowSlotUnit(layout.bitWidth);
    std::int64_t slots = std::min(unit * std::max<std::int64_t>(kWindowRows / (unit * W), 1), slotCount);
    std::int64_t bytes = scratchBytes / (slots * W) / 64 * 64;
    if (bytes == 0) {
        slots = 1;
        bytes = scratchBytes / W / 16 * 16;
    }
    if (bytes == 0)
        bytes = scratchBytes / W;
    if (bytes <= 0 || !scratch)
        return false;
    bytes = std::min(bytes, sourceBytes);
    const auto rowCount = static_cast<std::size_t>(slots * W);
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(bytes));
    std::vector<const std::uint8_t*> rows(rowCount);
    std::vector<std::uint8_t> made(rowCount);
    WindowCopies noted;
    FastPackScratch packScratch;
    std::vector<std::vector<std::uint32_t>> orders(fills.size());
    std::vector<std::uint32_t> madeOrder;
    for (std::int64_t s = firstSlot; s < firstSlot + slotCount; s += slots) {
        const std::int64_t n = std::min(slots, firstSlot + slotCount - s);
        for (std::size_t c = 0; c < fills.size(); ++c)
            if (fills[c].fill)
                WindowCopyOrder(*fills[c].fill, s, n, orders[c]);
        for (std::int64_t j = 0; j < sourceBytes; j += bytes) {
            const TableWindow window{scratch, bytes, s, n, j, std::min(j + bytes, sourceBytes), scratchBytes};
            noted.copies.assign(rowCount, 0);
            noted.whole.assign(rowCount, 0);
            noted.direct.assign(rowCount, nullptr);
            for (const ColourFill& colour : fills)
                if (colour.fill)
                    NoteWindowCopies(*colour.fill, window, noted);
            PointWindowRows(noted, static_cast<std::size_t>(n * W), scratch, bytes,
                            window.EndByte - window.FirstByte, zeros.data(), rows, made);
            // Every colour fills the rows made here, in order.
            for (std::size_t c = 0; c < fills.size(); ++c) {
                if (!fills[c].packer || !fills[c].fill)
                    continue;
                madeOrder.clear();
                for (const std::uint32_t first : orders[c])
                    if (made[static_cast<std::size_t>(fills[c].fill->copies[first].tableRow - s * W)])
                        madeOrder.push_back(first);
                fills[c].packer->FillChannelWindow(*fills[c].fill, window, madeOrder);
            }
            const TableRows pointed{rows.data(), n * W, s, n, window.FirstByte, window.EndByte};
            if (!PackHeadWordsFast(layout, pointed, out, outBytes, packScratch))
                return false;
        }
    }
    return true;
}

} // namespace headdata

bool CKonicaTransfer::PackTables(const headdata::HeadWordLayout& layout, const PassChannelTable& table0,
                                 std::uint8_t* out0, const PassChannelTable* table1, std::uint8_t* out1) {
    PacingMicros = 0;
    const auto begin = Clock::now();
    bool packed = PackTable(layout, table0, out0);
    if (packed && table1)
        packed = PackTable(layout, *table1, out1);
    LastTiming.packMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    LastTiming.pacingMs = static_cast<double>(PacingMicros.load()) / 1000.0;
    return packed;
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
    return PackTables(WordLayout(bitWidth, pixelPairs), *table, out, nullptr, nullptr);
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
    return PackTables(WordLayout(bitWidth, pixelPairs), *table0, out0, table1, out1);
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
