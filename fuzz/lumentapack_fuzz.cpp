// The older boards' packer with settings, task values, pass rows, feather masks, row stores and pass
// windows as the files, the operator and the stream give them.

#include "fuzz/packerinput.h"
#include "headdata/feathermask.h"
#include "headdata/lumentatransfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Builds a job and its row stores from the input, prepares the packer, then packs into a buffer of
// exactly the size the packer was told. A job that Init refuses ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    fuzzing::PackerJobInput input(in);
    TaskRecord& task = input.task;
    // Row stores of any shape: missing colours, too few or too short rows.
    const auto storeColours = static_cast<std::size_t>(in.Small() & 0xF);
    const auto storeRows = static_cast<std::size_t>(in.Small() & 0x3F);
    const auto storeBytes = static_cast<std::size_t>(in.Small() & 0xFF);
    // Any dimension may be zero, and the largest store set holds 15 * 63 * 255 = 240975 bytes.
    std::vector<MaskRowTable> stores(storeColours,
                                     MaskRowTable(storeRows, std::vector<std::uint8_t>(storeBytes)));
    PackerJob& job = input.job;
    const bool secondStore = in.Small() & 1;
    // The job only points at stores, so the vector must outlive the packing. The middle entry may
    // be null.
    job.Masks.RowStores = {&stores, secondStore ? &stores : nullptr, &stores};

    // Gives a non-null address only; no CLoadData object lies behind it.
    static int loaderStand;
    CLoadData* loader = in.Small() & 1 ? reinterpret_cast<CLoadData*>(&loaderStand) : nullptr;
    CLumentaTransfer packer;
    // 32 << 20 is 33554432 bytes. It is set before Init so that the limit already holds there.
    packer.RowSetLimitBytes = 32 << 20;
    if (!packer.Init(job, &task, loader, in.Small(), 0, 0))
        return 0;
    packer.PassWidth = in.Medium() & 0x3FF;
    packer.Forward = static_cast<std::uint8_t>(in.Small() & 1);
    for (auto& head : packer.Heads) {
        head.CurFwdLow = in.Medium();
        head.CurRevHigh = in.Medium();
    }
    const std::uint8_t fill = static_cast<std::uint8_t>(in.Small());
    for (auto& row : packer.Rows)
        std::fill(row.begin(), row.end(), fill);

    const std::int64_t needed = packer.OutputBytesNeeded();
    // Half the inputs get the full size, the others up to 255 bytes less, but never below zero:
    // 100 needed less 200 gives 0.
    const std::int64_t bytes =
        in.Small() & 1 ? needed : std::max<std::int64_t>(needed - (in.Small() & 0xFF), 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes));
    packer.SetOutputBufferBytes(bytes);
    const int pass = in.Small();
    packer.PackPass16(out.data(), pass, nullptr, 0);
    // Packs again with pass -1, over the same buffer.
    packer.PackPass16(out.data(), -1, nullptr, 0);
    const std::int64_t position = in.Int();
    packer.GetRowAtPosition(position, in.Int());
    return 0;
}
