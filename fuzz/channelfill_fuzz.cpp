// Placing a colour's pass rows into a channel table with settings, task values, pass rows, feather
// masks, pass-mask planes and pass windows as the files, the operator and the stream give them.

#include "fuzz/packerinput.h"
#include "headdata/feathermask.h"
#include "headdata/konicatransfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The engine's planes are large; one set serves every run, with a damaged (short) plane among them.
const std::vector<std::vector<std::uint8_t>>& Planes(std::uint8_t seed) {
    static std::vector<std::vector<std::uint8_t>> planes = [] {
        std::vector<std::vector<std::uint8_t>> p(3, std::vector<std::uint8_t>(PassMaskPlanes::kRows * 240));
        p[2].resize(1000);
        return p;
    }();
    std::fill_n(planes[0].begin(), 256, seed);
    return planes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    fuzzing::PackerJobInput input(in);
    TaskRecord& task = input.task;
    std::int32_t planeIndex = in.Int(), rowOffset = in.Int();
    std::uint8_t built = static_cast<std::uint8_t>(in.Small() & 1);
    const auto& planes = Planes(static_cast<std::uint8_t>(in.Small()));
    const auto cwcRows = static_cast<std::size_t>(in.Small() & 0x1F);
    const auto cwcBytes = static_cast<std::size_t>(in.Small() & 0xFF);
    MaskRowTable cwc(cwcRows, std::vector<std::uint8_t>(cwcBytes, 0x5A));
    PackerJob& job = input.job;
    job.Masks.CwcMask = {&cwc, nullptr, &cwc, nullptr};
    job.Masks.HalfMaskA = &cwc;
    job.PassMasks = {&planes, &planes, &planeIndex, &rowOffset, &built};

    static int loaderStand;
    CLoadData* loader = in.Small() & 1 ? reinterpret_cast<CLoadData*>(&loaderStand) : nullptr;
    CKonicaTransfer packer;
    packer.RowSetLimitBytes = 32 << 20;
    const int colour = in.Small();
    const auto jobFlag = static_cast<std::uint8_t>(in.Small() & 1);
    if (!packer.Init(job, &task, loader, colour, jobFlag, 0))
        return 0;
    packer.MaskA = input.maskA.get();
    packer.MaskB = input.maskB.get();
    packer.WhiteOverlap = in.Small() & 1;
    packer.BlankChannel = in.Small() & 1;
    packer.PassWidth = in.Medium();
    packer.Forward = static_cast<std::uint8_t>(in.Small() & 1);
    for (auto& head : packer.Heads) {
        head.CurFwdLow = in.Medium();
        head.CurRevHigh = in.Medium();
    }
    // Row contents from the rest of the input.
    const std::uint8_t fill = static_cast<std::uint8_t>(in.Small());
    for (RowSet* set : {&packer.Rows, &packer.SecondRows, &packer.ThirdRows})
        for (auto& row : *set)
            std::fill(row.begin(), row.end(), fill);

    const std::int64_t tableBytes = std::int64_t{in.Medium() & 0x7FFF} * 64;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
    PassChannelTable view{table.data(), tableBytes};
    const int pass = in.Medium();
    packer.FillChannelTable(&view, pass, 0);
    packer.FillChannelTable(&view, pass, 1);
    return 0;
}
