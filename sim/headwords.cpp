#include "sim/headwords.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::int64_t kMaxDots = std::int64_t{1} << 31;

bool KnownWidth(int bits) {
    return bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

} // namespace

UnpackedPass::UnpackedPass(int bitWidth, std::int64_t slots, std::int64_t columns)
    : channels_(bitWidth), slots_(slots), columns_(columns),
      dots_(static_cast<std::size_t>(slots * bitWidth * columns), 0) {}

bool UnpackedPass::Dot(std::int64_t slot, int channel, std::int64_t column) const {
    if (slot < 0 || slot >= slots_ || channel < 0 || channel >= channels_ || column < 0 || column >= columns_)
        return false;
    return dots_[static_cast<std::size_t>((slot * channels_ + channel) * columns_ + column)] != 0;
}

void UnpackedPass::Set(std::int64_t slot, int channel, std::int64_t column) {
    dots_[static_cast<std::size_t>((slot * channels_ + channel) * columns_ + column)] = 1;
}

UnpackedPass UnpackHeadWords(const HeadWordFormat& format, std::span<const std::uint8_t> bytes) {
    if (!KnownWidth(format.bitWidth) || format.slotsPerColumn <= 0)
        return {};
    const std::int64_t wordBytes = format.bitWidth / 8;
    if (format.slotsPerColumn > static_cast<std::int64_t>(bytes.size()) / wordBytes + 1)
        return {};
    const std::int64_t columnBytes = format.slotsPerColumn * wordBytes;
    const std::int64_t columns = static_cast<std::int64_t>(bytes.size()) / columnBytes;
    if (columns * format.slotsPerColumn * format.bitWidth > kMaxDots)
        return {};
    UnpackedPass pass(format.bitWidth, format.slotsPerColumn, columns);
    ForEachHeadDot(format, bytes,
                   [&pass](std::int64_t slot, int channel, std::int64_t column) { pass.Set(slot, channel, column); });
    return pass;
}

std::vector<std::vector<std::uint8_t>> HeadNozzleDots(const UnpackedPass& pass, const HeadWiring& head) {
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
