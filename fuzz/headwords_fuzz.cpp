// Head word packing from settings and table contents as files give them: any output width, slot and
// blank counts, row and pass widths, pixel depth, order and interleave phase, and any table bytes.

#include "fuzz/fuzzinput.h"
#include "headdata/headwords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds raw input values to the two slot calculations, then fills a layout, asks how many output
// bytes it needs and packs the remaining input as table bytes into a buffer of exactly that size.
// No result is compared; the run looks for crashes and for reads or writes outside the two
// buffers.
const char* const kHeadTypes[] = {"KM1024a", "Kyocera-KJ4A", "Polaris512", "SG1024-2C", "KM1024", "KM512i"};
constexpr std::int64_t kOutputCap = std::int64_t{1} << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    const std::string head = kHeadTypes[static_cast<std::uint32_t>(in.Int()) % 6];
    const std::int32_t f = in.Int();
    const int width = in.Small();
    (void)headdata::SlotOfNozzlePlace(head, f, width, in.Small());
    const std::int32_t pre = in.Int();
    const std::int32_t nozzles = in.Int();
    const std::int32_t post = in.Int();
    (void)headdata::PackedSlotsPerColumn(head, width, pre, nozzles, post);

    headdata::HeadWordLayout layout;
    layout.bitWidth = width;
    layout.tableSlots = in.Small();
    layout.packedSlots = in.Small();
    layout.rowBytes = in.Small();
    layout.passWidth = in.Small() * 4;
    layout.bitsPerPixel = in.Small();
    const std::int32_t flags = in.Int();
    layout.forward = flags & 1;
    layout.pixelPairs = flags & 2;
    layout.interleave = flags & 4;
    // The remainder keeps the sign, so negative flags give a phase of -1 or -2 as well as 0 to 2.
    layout.phase = (flags >> 3) % 3;
    const std::int64_t needed = headdata::OutputBytesNeeded(layout);
    // Must come before the allocation: a negative need cast to size_t would ask for an enormous
    // buffer. The cap is 4 MiB.
    if (needed < 0 || needed > kOutputCap)
        return 0;
    std::vector<std::uint8_t> table(in.data, in.data + in.size);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
    const PassChannelTable view{table.data(), static_cast<std::int64_t>(table.size())};
    // The shift binds before the mask, giving 0 to 127. The count passed below can turn negative:
    // 10 packed slots with first 20 give -10.
    const std::int64_t first = flags >> 8 & 0x7F;
    (void)headdata::PackHeadWords(layout, view, first, layout.packedSlots - first, out.data(), needed);
    return 0;
}
