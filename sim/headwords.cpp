#include "sim/headwords.h"

#include <algorithm>

namespace sim {

namespace {

bool KnownWidth(int bits) {
    return bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

} // namespace

HeadWordsView::HeadWordsView(const HeadWordFormat& format, std::span<const std::uint8_t> bytes)
    : format_(format), bytes_(bytes), columnBytes_(format.slotsPerColumn * (format.bitWidth / 8)),
      columns_(static_cast<std::int64_t>(bytes.size()) / columnBytes_) {}

HeadWordsView ViewHeadWords(const HeadWordFormat& format, std::span<const std::uint8_t> bytes) {
    if (!KnownWidth(format.bitWidth) || format.slotsPerColumn <= 0)
        return {};
    const std::int64_t wordBytes = format.bitWidth / 8;
    if (format.slotsPerColumn > static_cast<std::int64_t>(bytes.size()) / wordBytes + 1)
        return {};
    return HeadWordsView(format, bytes);
}

std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const HeadWordsView& pass, const HeadWiring& head) {
    std::vector<std::vector<std::uint8_t>> rows(
        static_cast<std::size_t>(std::max(head.nozzles, 0)),
        std::vector<std::uint8_t>(static_cast<std::size_t>(pass.Columns())));
    for (int k = 0; k < head.nozzles; ++k)
        for (std::int64_t x = 0; x < pass.Columns(); ++x)
            rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(x)] =
                pass.Dot(head.firstSlot + k, head.channel, x) ? 1 : 0;
    return rows;
}

} // namespace sim
