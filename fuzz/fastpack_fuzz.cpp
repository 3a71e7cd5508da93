// The fast head-word transpose against the plain one on layouts and table bytes as files and settings
// give them: both refuse the same arguments, and where they pack they write the same bytes, from the
// table and from row pointers into it (a difference stops the program).

#include "fuzz/fuzzinput.h"
#include "headdata/fastpack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidths[] = {16, 24, 32, 48, 64};
constexpr std::int64_t kOutputCap = std::int64_t{1} << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    headdata::HeadWordLayout layout;
    const std::int32_t width = in.Int();
    // Mostly a width of the card, sometimes any value.
    layout.bitWidth = width >= 0 && width < 250 ? kWidths[width % 5] : width;
    layout.tableSlots = in.Small();
    layout.packedSlots = in.Small();
    layout.rowBytes = in.Medium() % 600;
    layout.passWidth = in.Medium() % 4800;
    layout.bitsPerPixel = in.Small();
    const std::int32_t flags = in.Int();
    layout.forward = flags & 1;
    layout.pixelPairs = flags & 2;
    layout.interleave = flags & 4;
    layout.phase = (flags >> 3) % 3;
    const std::int64_t first = (flags >> 8) & 0x7F;
    const std::int64_t count = ((flags >> 16) & 0xFF) - 8;
    const std::int64_t needed = headdata::OutputBytesNeeded(layout);
    if (needed < 0 || needed > kOutputCap)
        return 0;
    std::vector<std::uint8_t> table(in.data, in.data + in.size);
    const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
    // The output is as large as the layout needs, or one byte short.
    const std::int64_t outBytes = needed - ((flags >> 24) & 1);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(needed), 0x3C), fast(plain);
    const bool plainPacked = headdata::PackHeadWords(layout, view, first, count, plain.data(), outBytes);
    const bool fastPacked = headdata::PackHeadWordsFast(layout, view, first, count, fast.data(), outBytes);
    if (plainPacked != fastPacked || plain != fast)
        std::abort();
    // The same slots read through row pointers, as the fused pack reads pass rows where they lie.
    if (plainPacked && count > 0) {
        std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(count * layout.bitWidth));
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r] =
                table.data() + (first * layout.bitWidth + static_cast<std::int64_t>(r)) * layout.rowBytes;
        const TableRows pointed{
            rows.data(), static_cast<std::int64_t>(rows.size()), first, count, 0, (layout.passWidth + 7) / 8};
        std::vector<std::uint8_t> viaRows(static_cast<std::size_t>(needed), 0x3C);
        headdata::FastPackScratch scratch;
        if (!headdata::PackHeadWordsFast(layout, pointed, viaRows.data(), outBytes, scratch) ||
            viaRows != plain)
            std::abort();
    }
    return 0;
}
