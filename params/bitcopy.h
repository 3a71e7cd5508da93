#pragma once

// Bit runs between arbitrary bit positions of two buffers, for the head-data packer. Bit i of a buffer is
// bit 7 - (i mod 8) of byte i / 8: the most significant bit of each byte comes first.

#include <cstddef>
#include <cstdint>
#include <span>

namespace params {

// A buffer and the byte within it that bit offset 0 refers to. A negative offset addresses bits before
// that byte, so -1 is the least significant bit of the byte before it; callers that use negative offsets
// pass a base with room before it.
struct BitSource {
    std::span<const std::uint8_t> buffer;
    std::size_t base = 0;
};

struct BitTarget {
    std::span<std::uint8_t> buffer;
    std::size_t base = 0;
};

// Copies `bitCount` bits from `sourceBitOffset` of the source to `destinationBitOffset` of the destination,
// the same as copying them one by one in stream order; every destination bit outside the run keeps its
// value. A run that would reach outside either buffer is refused: an assertion in debug builds, nothing
// copied otherwise. Source and destination must not overlap.
void CopyBits(BitSource source, int sourceBitOffset, BitTarget destination, int destinationBitOffset,
              std::uint32_t bitCount);

} // namespace params
