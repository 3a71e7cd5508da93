#include "params/bitcopy.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

namespace params {

namespace {

// The stream position of the run's first bit from the buffer start, or nothing when the run does not
// lie wholly inside the buffer.
std::optional<std::uint64_t> RunStart(std::size_t size, std::size_t base, int offset, std::uint32_t count) {
    if (base > size)
        return std::nullopt;
    std::int64_t start = static_cast<std::int64_t>(base) * 8 + offset;
    if (start < 0 || static_cast<std::uint64_t>(start) + count > static_cast<std::uint64_t>(size) * 8)
        return std::nullopt;
    return static_cast<std::uint64_t>(start);
}

// Stream positions first..first+n-1 of a byte (first + n <= 8).
std::uint8_t RunMask(unsigned first, unsigned n) {
    return static_cast<std::uint8_t>((0xFF >> first) & ~(0xFF >> (first + n)));
}

void Merge(std::uint8_t& target, std::uint8_t bits, std::uint8_t mask) {
    target = static_cast<std::uint8_t>((target & ~mask) | (bits & mask));
}

// Same position within a byte (this covers the same position within a 32-bit unit too): the partial
// bytes at either end are merged through masks and the whole bytes between them copied at once.
void CopyAligned(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t srcBit, std::uint64_t dstBit,
                 std::uint64_t count) {
    std::size_t si = srcBit / 8;
    std::size_t di = dstBit / 8;
    unsigned k = static_cast<unsigned>(dstBit % 8);
    if (k != 0) {
        unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(8 - k, count));
        Merge(dst[di++], src[si++], RunMask(k, n));
        count -= n;
    }
    std::size_t whole = count / 8;
    std::memcpy(dst + di, src + si, whole);
    unsigned rest = static_cast<unsigned>(count % 8);
    if (rest != 0)
        Merge(dst[di + whole], src[si + whole], RunMask(0, rest));
}

// The `n` bits (1 to 8) from stream position `bit`, in the top bits of the result. Only the bytes that
// hold those bits are read.
std::uint8_t TakeBits(const std::uint8_t* src, std::uint64_t bit, unsigned n) {
    std::size_t i = bit / 8;
    unsigned shift = static_cast<unsigned>(bit % 8);
    unsigned window = static_cast<unsigned>(src[i]) << 8;
    if (shift + n > 8)
        window |= src[i + 1];
    return static_cast<std::uint8_t>((window << shift) >> 8);
}

// Different positions within a byte: each destination byte is put together from the two source bytes
// that hold its bits.
void CopyShifted(const std::uint8_t* src, std::uint8_t* dst, std::uint64_t srcBit, std::uint64_t dstBit,
                 std::uint64_t count) {
    while (count > 0) {
        unsigned k = static_cast<unsigned>(dstBit % 8);
        unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(8 - k, count));
        Merge(dst[dstBit / 8], static_cast<std::uint8_t>(TakeBits(src, srcBit, n) >> k), RunMask(k, n));
        srcBit += n;
        dstBit += n;
        count -= n;
    }
}

} // namespace

void CopyBits(BitSource source, int sourceBitOffset, BitTarget destination, int destinationBitOffset,
              std::uint32_t bitCount) {
    if (bitCount == 0)
        return;
    auto srcBit = RunStart(source.buffer.size(), source.base, sourceBitOffset, bitCount);
    auto dstBit = RunStart(destination.buffer.size(), destination.base, destinationBitOffset, bitCount);
    assert(srcBit && dstBit && "CopyBits run outside its buffer");
    if (!srcBit || !dstBit)
        return;
    if (*srcBit % 8 == *dstBit % 8)
        CopyAligned(source.buffer.data(), destination.buffer.data(), *srcBit, *dstBit, bitCount);
    else
        CopyShifted(source.buffer.data(), destination.buffer.data(), *srcBit, *dstBit, bitCount);
}

} // namespace params
