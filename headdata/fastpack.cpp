#include "headdata/fastpack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace headdata {

#if defined(__SSE2__)

namespace {

static_assert(std::endian::native == std::endian::little, "head words are stored low byte first");

// Byte columns of a row read per step, and per tile: a tile walks every slot before the next tile, so
// that the output lines of its columns fill while they are still cached.
constexpr std::int64_t kStepBytes = 16;
constexpr std::int64_t kTileBytes = 64;

// Where the bit columns of one source byte go. The columns a byte keeps are ranked in order; the n-th
// kept column (pixel) of byte j is output column (pixel) perByte x j + n, counted down from `last` in
// reverse order.
struct ByteMap {
    struct Column {
        int bit = 0;    // bit column within the byte, 0 = most significant
        int rank = 0;   // position among the byte's kept columns (pixels)
        int second = 0; // pixel pairs: 1 for the word of the pixel's first bit column
    };
    std::array<Column, 8> kept{};
    int count = 0;
    std::int64_t perByte = 8;
    std::int64_t last = 0;
    std::int64_t columnWords = 0; // words of one output column (pixel)
    int slotWords = 1;            // words of one slot within a column
    bool forward = true;
};

ByteMap MapOf(const HeadWordLayout& l) {
    ByteMap m;
    m.forward = l.forward;
    if (l.pixelPairs) {
        const int pixelsKept = l.interleave ? 2 : 4;
        m.perByte = pixelsKept;
        m.last = l.passWidth / (l.interleave ? 4 : 2) - 1;
        m.columnWords = 2 * l.packedSlots;
        m.slotWords = 2;
        int rank = 0;
        for (int pixel = 0; pixel < 4; ++pixel) {
            if (l.interleave && pixel % 2 != l.phase)
                continue;
            m.kept[m.count++] = {2 * pixel + 1, rank, 0};
            m.kept[m.count++] = {2 * pixel, rank, 1};
            ++rank;
        }
        return m;
    }
    m.columnWords = l.packedSlots;
    m.perByte = l.interleave ? 4 : 8;
    m.last = (l.interleave ? l.passWidth / 2 : l.passWidth) - 1;
    for (int bit = 0; bit < 8; ++bit) {
        const int unit = l.bitsPerPixel == 2 ? bit / 2 : bit; // two bits a dot keep whole pixels
        if (l.interleave && unit % 2 != l.phase)
            continue;
        m.kept[m.count] = {bit, m.count, 0};
        ++m.count;
    }
    return m;
}

template <int W> void StoreWord(std::uint8_t* dest, std::uint64_t v) {
    if constexpr (W == 16) {
        const auto t = static_cast<std::uint16_t>(v);
        std::memcpy(dest, &t, 2);
    } else if constexpr (W == 24 || W == 32) {
        const auto t = static_cast<std::uint32_t>(v);
        std::memcpy(dest, &t, W / 8);
    } else {
        std::memcpy(dest, &v, W / 8);
    }
}

// Turns 16 rows of 16 bytes so that vector k holds byte k of every row (row r in byte r).
void Transpose16(__m128i (&a)[16]) {
    __m128i b[16];
    for (int i = 0; i < 8; ++i) {
        b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    // b[8h + i]: pairs of rows 2i, 2i + 1 for columns 8h .. 8h + 7
    __m128i c[16];
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 4; ++i) {
            c[8 * h + i] = _mm_unpacklo_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
            c[8 * h + 4 + i] = _mm_unpackhi_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
        }
    // c[4q + i]: rows 4i .. 4i + 3 for columns 4q .. 4q + 3
    __m128i d[16];
    for (int q = 0; q < 4; ++q)
        for (int p = 0; p < 2; ++p) {
            d[4 * q + 2 * p] = _mm_unpacklo_epi32(c[4 * q + 2 * p], c[4 * q + 2 * p + 1]);
            d[4 * q + 2 * p + 1] = _mm_unpackhi_epi32(c[4 * q + 2 * p], c[4 * q + 2 * p + 1]);
        }
    // d[4q + 2p + h]: rows 8p .. 8p + 7 for columns 4q + 2h, 4q + 2h + 1
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h) {
            a[4 * q + 2 * h] = _mm_unpacklo_epi64(d[4 * q + h], d[4 * q + 2 + h]);
            a[4 * q + 2 * h + 1] = _mm_unpackhi_epi64(d[4 * q + h], d[4 * q + 2 + h]);
        }
}

struct PackJob {
    const std::uint8_t* table = nullptr;
    std::int64_t rowBytes = 0;
    std::int64_t sourceBytes = 0;
    std::uint8_t* out = nullptr;
    ByteMap map;
};

// Words of up to sixteen byte columns of one slot: words[k][bit].
using StepWords = std::uint64_t[kStepBytes][8];

// Reads `n` byte columns from column j of `lanes` rows (R bytes apart) and adds their bits to `words` as
// channels 16 x block onwards.
void TransposeBlock(const std::uint8_t* first, std::int64_t rowBytes, int lanes, std::int64_t j, int n,
                    int block, StepWords& words) {
    __m128i v[16];
    const bool whole = j + kStepBytes <= rowBytes;
    for (int r = 0; r < 16; ++r) {
        if (r >= lanes) {
            v[r] = _mm_setzero_si128();
            continue;
        }
        const std::uint8_t* p = first + r * rowBytes + j;
        if (whole) {
            v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            // The last step of a row that ends within 16 bytes: never read past the row.
            alignas(16) std::uint8_t part[kStepBytes] = {};
            std::memcpy(part, p, static_cast<std::size_t>(n));
            v[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
        }
    }
    Transpose16(v);
    const int shift = 16 * block;
    for (int k = 0; k < n; ++k) {
        __m128i x = v[k];
        for (int bit = 0; bit < 8; ++bit) {
            const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(x)));
            words[k][bit] = block == 0 ? bits : words[k][bit] | bits << shift;
            x = _mm_add_epi8(x, x);
        }
    }
}

template <int W>
void StoreStep(const PackJob& job, std::int64_t slot, std::int64_t j, int n, const StepWords& words) {
    const ByteMap& m = job.map;
    const std::int64_t slotWord = slot * m.slotWords;
    for (int k = 0; k < n; ++k) {
        const std::int64_t base = m.perByte * (j + k);
        for (int i = 0; i < m.count; ++i) {
            const ByteMap::Column& c = m.kept[static_cast<std::size_t>(i)];
            const std::int64_t column = m.forward ? base + c.rank : m.last - base - c.rank;
            if (column < 0)
                continue;
            const std::int64_t word = column * m.columnWords + slotWord + c.second;
            StoreWord<W>(job.out + word * (W / 8), words[k][c.bit]);
        }
    }
}

template <int W> void PackSlots(const PackJob& job, std::int64_t firstSlot, std::int64_t slotCount) {
    constexpr int kBlocks = (W + 15) / 16;
    const std::int64_t R = job.rowBytes;
    StepWords words;
    for (std::int64_t tile = 0; tile < job.sourceBytes; tile += kTileBytes) {
        const std::int64_t tileEnd = std::min(tile + kTileBytes, job.sourceBytes);
        for (std::int64_t s = firstSlot; s < firstSlot + slotCount; ++s) {
            const std::uint8_t* rows = job.table + s * W * R;
            for (std::int64_t j = tile; j < tileEnd; j += kStepBytes) {
                const int n = static_cast<int>(std::min(kStepBytes, tileEnd - j));
                for (int block = 0; block < kBlocks; ++block)
                    TransposeBlock(rows + 16 * block * R, R, std::min(16, W - 16 * block), j, n, block,
                                   words);
                StoreStep<W>(job, s, j, n, words);
            }
        }
    }
}

} // namespace

bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes) {
    if (!PackArgumentsFit(layout, table, firstSlot, slotCount, out, outBytes))
        return false;
    if (slotCount == 0 || layout.passWidth == 0)
        return true;
    const PackJob job{table.Data, layout.rowBytes, (layout.passWidth + 7) / 8, out, MapOf(layout)};
    switch (layout.bitWidth) {
    case 16:
        PackSlots<16>(job, firstSlot, slotCount);
        break;
    case 24:
        PackSlots<24>(job, firstSlot, slotCount);
        break;
    case 32:
        PackSlots<32>(job, firstSlot, slotCount);
        break;
    case 48:
        PackSlots<48>(job, firstSlot, slotCount);
        break;
    default:
        PackSlots<64>(job, firstSlot, slotCount);
        break;
    }
    return true;
}

#else

// Without the vector unit the plain transpose is the only one.
bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes) {
    return PackHeadWords(layout, table, firstSlot, slotCount, out, outBytes);
}

#endif

} // namespace headdata
