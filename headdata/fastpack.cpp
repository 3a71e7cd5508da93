#include "headdata/fastpack.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HEADDATA_VECTOR_PACK 1
#define HEADDATA_AVX2 __attribute__((target("avx2")))
#define HEADDATA_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#define HEADDATA_WIDE __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi,gfni")))
#endif

namespace headdata {

#if defined(HEADDATA_VECTOR_PACK)

namespace {

static_assert(std::endian::native == std::endian::little, "head words are stored low byte first");

// Byte columns of a row read per step.
constexpr std::int64_t kStepBytes = 16;
// Rows of a block. Output columns lie a power of two apart, so writing a few rows' words in place at a
// time makes the cache sets fight; a block's words of each column are gathered in a small staging area
// first and leave it as one run of bytes per column (two columns' words per pixel).
constexpr std::int64_t kBlockRows = 1024;
// Staging of one source byte: 8 columns, or 4 pixels of two words, of a block.
constexpr std::int64_t kStageBytes = 8 * kBlockRows / 8 + kBlockRows / 4; // and a spare entry
// A block reads hundreds of rows side by side, more streams than the hardware follows: the lines a few
// steps ahead are asked for, once per line, a quarter of the rows at each of a line's four steps. They
// come to the second-level cache: a line of every row of a block is more than the first level holds.
constexpr std::int64_t kPrefetchBytes = 256;
// Most bytes of whole column pieces a window's step gathers before they leave for the output.
constexpr std::int64_t kMaxPieceStage = std::int64_t{4} << 20;
// The 256- and 512-bit units without the affine step go through the rows 512 at a time: a column's
// bits of those rows are one line of the output, gathered whole and stored past the caches. A block
// reads no more rows than the address translation keeps at hand (some processors keep 1536 pages), and
// its lines of the rows stay in the second-level cache from one step to the next.
constexpr std::int64_t kLineRows = 512;
constexpr std::int64_t kLineBytes = kLineRows / 8;
// The line units read a whole line of each row at a visit and ask for the line two further on: by the
// time they come back for it a block's other rows have passed.
constexpr std::int64_t kLinePrefetchBytes = 128;
// Groups of 64 rows of a block. A group's turn leaves the 8 bytes of each of its bit columns (its
// fragments) in order, 4 KB; the lines of a block are then gathered from the fragments of its groups.
constexpr int kLineGroups = static_cast<int>(kLineRows / 64);

} // namespace

// The turned rows and staging areas of a block, and the staged column pieces of a window's step.
struct FastPackScratch::Memory {
    alignas(64) __m128i turned[kBlockRows];
    alignas(64) std::uint8_t stage[kStageBytes];
    alignas(64) std::uint8_t stages[kStepBytes * kStageBytes];
    // the line units' turned rows and the fragments of a block, as 512- or 256-bit vectors
    union {
        struct {
            __m512i turned512[64];
            __m512i fragments512[kLineGroups][64];
        };
        struct {
            __m256i turned256[64];
            __m256i fragments256[kLineGroups][64];
        };
    };
    std::vector<std::uint8_t> pieces;
    std::vector<const std::uint8_t*> rows; // of a table or window whose rows lie a stride apart
};

namespace {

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
    int entries = 0; // staging entries of a byte: kept columns, or kept pixels
    std::int64_t perByte = 8;
    std::int64_t last = 0;
    std::int64_t columnWords = 0; // words of one output column (pixel)
    bool forward = true;
};

ByteMap MapOf(const HeadWordLayout& l) {
    ByteMap m;
    m.forward = l.forward;
    if (l.pixelPairs) {
        m.perByte = l.interleave ? 2 : 4;
        m.last = l.passWidth / (l.interleave ? 4 : 2) - 1;
        m.columnWords = 2 * l.packedSlots;
        for (int pixel = 0; pixel < 4; ++pixel) {
            if (l.interleave && pixel % 2 != l.phase)
                continue;
            m.kept[static_cast<std::size_t>(m.count++)] = {2 * pixel + 1, m.entries, 0};
            m.kept[static_cast<std::size_t>(m.count++)] = {2 * pixel, m.entries, 1};
            ++m.entries;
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
        m.kept[static_cast<std::size_t>(m.count)] = {bit, m.count, 0};
        ++m.count;
    }
    m.entries = m.count;
    return m;
}

struct PackJob {
    const std::uint8_t* const* rows = nullptr; // rows[r]: byte column firstByte of row firstRow + r
    std::int64_t sourceBytes = 0;
    std::int64_t firstRow = 0;
    std::int64_t firstByte = 0;
    std::int64_t endByte = 0; // byte columns [firstByte, endByte) are packed
    std::int64_t readEnd = 0; // a row's memory ends before this byte column
    bool prefetch = true;     // rows read from memory: their lines are asked for ahead
    bool pieces = false;      // a window: its steps' column pieces are gathered whole
    std::uint8_t* out = nullptr;
    ByteMap map;
    std::int64_t columnBytes = 0; // output bytes of one column (pixel)
    int wordBytes = 0;
    int pairWidth = 0;           // W in the pixel-pair layout, else 0
    std::int64_t entryBytes = 0; // staging bytes of one column (pixel) of a block
    int pairShift = 0;           // log2 of pairWidth
    // Offset of each bit column's words among the staging entries of its byte; a column the layout
    // leaves out goes to a spare entry that is never copied out.
    std::array<std::int64_t, 8> stageOffset{};
    std::int64_t stageStride = kStageBytes; // from one byte's staging entries to the next's
};

// The staging offsets of the job's bit columns for entries of `entryBytes`.
void SetStageOffsets(PackJob& job, std::int64_t entryBytes) {
    job.entryBytes = entryBytes;
    job.stageOffset.fill(job.map.entries * job.entryBytes);
    for (int i = 0; i < job.map.count; ++i) {
        const auto& c = job.map.kept[static_cast<std::size_t>(i)];
        job.stageOffset[static_cast<std::size_t>(c.bit)] = c.rank * job.entryBytes + c.second * job.wordBytes;
    }
}

// Where the words of the group of rows from row `rowInBlock` of the block go within a byte's staging
// entries. In the column layout the rows of all slots follow one another in a column's words, so they
// are one run of bytes; in the pixel-pair layout each slot's word has the other column's word beside it.
inline std::int64_t GroupOffset(const PackJob& job, std::int64_t rowInBlock) {
    if (job.pairShift == 0)
        return rowInBlock >> 3;
    const std::int64_t slot = rowInBlock >> job.pairShift;
    return slot * 2 * job.wordBytes + ((rowInBlock - (slot << job.pairShift)) >> 3);
}

// The masks of a last group of fewer rows than a vector holds.
template <typename Mask>
inline void StagePartial(const PackJob& job, std::uint8_t* at, std::int64_t rows, const Mask (&masks)[8]) {
    for (int bit = 0; bit < 8; ++bit)
        std::memcpy(at + job.stageOffset[static_cast<std::size_t>(bit)], &masks[bit],
                    static_cast<std::size_t>(rows / 8));
}

// Byte column j of table row `row`.
inline const std::uint8_t* RowAt(const PackJob& job, std::int64_t row, std::int64_t j) {
    return job.rows[row - job.firstRow] + (j - job.firstByte);
}

// Reads 16 bytes from column j of a row, or the `n` bytes left when the row ends within 16 bytes (never
// past the row).
inline __m128i LoadRow(const std::uint8_t* p, bool whole, int n) {
    if (whole)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    alignas(16) std::uint8_t part[kStepBytes] = {};
    std::memcpy(part, p, static_cast<std::size_t>(n));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}

// Turns 16 rows of 16 bytes so that vector k holds byte k of every row (row r in byte r); the 256-bit
// form does the same in each of its halves. Spelled once for both vector widths: the 256-bit steps must
// be compiled inside a function that may use them.
#define HEADDATA_TRANSPOSE16(V, a, unpack)                                                                   \
    do {                                                                                                     \
        V b_[16], c_[16], d_[16];                                                                            \
        for (int i = 0; i < 8; ++i) {                                                                        \
            b_[i] = unpack##lo_epi8(a[2 * i], a[2 * i + 1]);                                                 \
            b_[i + 8] = unpack##hi_epi8(a[2 * i], a[2 * i + 1]);                                             \
        }                                                                                                    \
        /* b_[8h + i]: rows 2i, 2i + 1 for columns 8h .. 8h + 7 */                                           \
        for (int h = 0; h < 2; ++h)                                                                          \
            for (int i = 0; i < 4; ++i) {                                                                    \
                c_[8 * h + i] = unpack##lo_epi16(b_[8 * h + 2 * i], b_[8 * h + 2 * i + 1]);                  \
                c_[8 * h + 4 + i] = unpack##hi_epi16(b_[8 * h + 2 * i], b_[8 * h + 2 * i + 1]);              \
            }                                                                                                \
        /* c_[4q + i]: rows 4i .. 4i + 3 for columns 4q .. 4q + 3 */                                         \
        for (int q = 0; q < 4; ++q)                                                                          \
            for (int p = 0; p < 2; ++p) {                                                                    \
                d_[4 * q + 2 * p] = unpack##lo_epi32(c_[4 * q + 2 * p], c_[4 * q + 2 * p + 1]);              \
                d_[4 * q + 2 * p + 1] = unpack##hi_epi32(c_[4 * q + 2 * p], c_[4 * q + 2 * p + 1]);          \
            }                                                                                                \
        /* d_[4q + 2p + h]: rows 8p .. 8p + 7 for columns 4q + 2h, 4q + 2h + 1 */                            \
        for (int q = 0; q < 4; ++q)                                                                          \
            for (int h = 0; h < 2; ++h) {                                                                    \
                a[4 * q + 2 * h] = unpack##lo_epi64(d_[4 * q + h], d_[4 * q + 2 + h]);                       \
                a[4 * q + 2 * h + 1] = unpack##hi_epi64(d_[4 * q + h], d_[4 * q + 2 + h]);                   \
            }                                                                                                \
    } while (false)

// Turns byte columns j .. j + n - 1 of the `rows` rows of a block from row `block`, 16 rows at a time:
// turned[16g + k] holds byte j + k of rows block + 16g .. block + 16g + 15.
void TurnBlockSse2(const PackJob& job, std::int64_t block, std::int64_t rows, std::int64_t j, int n,
                   __m128i* turned) {
    const bool whole = j + kStepBytes <= job.readEnd;
    const std::int64_t line = j & ~std::int64_t{63};
    const bool prefetch = job.prefetch && line + kPrefetchBytes < job.sourceBytes;
    const int quarter = static_cast<int>((j / kStepBytes) & 3);
    for (std::int64_t g = 0; g < rows; g += 16) {
        const std::int64_t lanes = std::min<std::int64_t>(16, rows - g);
        __m128i* v = turned + g;
        for (int i = 0; i < 16; ++i) {
            if (i >= lanes) {
                v[i] = _mm_setzero_si128();
                continue;
            }
            if (prefetch && (i & 3) == quarter)
                _mm_prefetch(reinterpret_cast<const char*>(RowAt(job, block + g + i, line) + kPrefetchBytes),
                             _MM_HINT_T1);
            v[i] = LoadRow(RowAt(job, block + g + i, j), whole, n);
        }
        HEADDATA_TRANSPOSE16(__m128i, v, _mm_unpack);
    }
}

// Stages the eight bit columns of byte k of a turned block: a vector's byte signs are one bit column of
// its rows.
void StageByteSse2(const PackJob& job, const __m128i* turned, std::int64_t rows, int k, std::uint8_t* stage) {
    std::int64_t offset[8];
    std::copy(job.stageOffset.begin(), job.stageOffset.end(), offset);
    const std::int64_t whole = rows / 16 * 16;
    for (std::int64_t g = 0; g < whole; g += 16) {
        std::uint8_t* at = stage + GroupOffset(job, g);
        __m128i x = turned[g + k];
#pragma GCC unroll 8
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(x));
            std::memcpy(at + offset[bit], &mask, 2);
            x = _mm_add_epi8(x, x);
        }
    }
    if (whole < rows) {
        std::uint16_t masks[8];
        __m128i x = turned[whole + k];
        for (int bit = 0; bit < 8; ++bit) {
            masks[bit] = static_cast<std::uint16_t>(_mm_movemask_epi8(x));
            x = _mm_add_epi8(x, x);
        }
        StagePartial(job, stage + GroupOffset(job, whole), rows - whole, masks);
    }
}

// The same 32 rows at a time: rows g .. g + 15 in the lower half of each vector, g + 16 .. g + 31 in the
// upper, so that one mask holds a bit column of 32 rows; turned[g / 2 + k] for rows from block + g.
HEADDATA_AVX2 void TurnBlockAvx2(const PackJob& job, std::int64_t block, std::int64_t rows, std::int64_t j,
                                 int n, __m256i* turned) {
    const bool whole = j + kStepBytes <= job.readEnd;
    // The lines ahead are asked for a quarter of the rows per step, so that the requests of a line's four
    // steps are spread over them instead of all rows asking at once and queueing for the miss buffers.
    const std::int64_t line = j & ~std::int64_t{63};
    const bool prefetch = job.prefetch && line + kPrefetchBytes < job.sourceBytes;
    const std::int64_t quarter = (j / kStepBytes) & 3;
    for (std::int64_t g = 0; g < rows; g += 32) {
        const std::int64_t lanes = std::min<std::int64_t>(32, rows - g);
        __m256i* v = turned + g / 2;
        if (prefetch)
            for (std::int64_t i = quarter; i < lanes; i += 4)
                _mm_prefetch(reinterpret_cast<const char*>(RowAt(job, block + g + i, line) + kPrefetchBytes),
                             _MM_HINT_T1);
        if (whole && lanes == 32) {
            for (int i = 0; i < 16; ++i)
                v[i] = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowAt(job, block + g + i, j)))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowAt(job, block + g + i + 16, j))), 1);
        } else {
            for (int i = 0; i < 16; ++i) {
                const __m128i lo =
                    i < lanes ? LoadRow(RowAt(job, block + g + i, j), whole, n) : _mm_setzero_si128();
                const __m128i hi = i + 16 < lanes ? LoadRow(RowAt(job, block + g + i + 16, j), whole, n)
                                                  : _mm_setzero_si128();
                v[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
            }
        }
        HEADDATA_TRANSPOSE16(__m256i, v, _mm256_unpack);
    }
}

// Whole groups of a layout that keeps every column of a byte: the staging offsets are known here.
template <int kPairWidth>
HEADDATA_AVX2 void StageEveryColumnAvx2(const __m256i* turned, std::int64_t whole, int k,
                                        std::uint8_t* stage) {
    constexpr std::int64_t kEntryBytes = kPairWidth == 0 ? kBlockRows / 8 : kBlockRows / 4;
    for (std::int64_t g = 0; g < whole; g += 32) {
        std::uint8_t* at = stage + g / 8;
        if constexpr (kPairWidth != 0)
            at = stage + (g / kPairWidth) * 2 * (kPairWidth / 8) + (g % kPairWidth) / 8;
        __m256i x = turned[g / 2 + k];
#pragma GCC unroll 8
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
            // pixel pairs: the word of a pixel's second column first, then that of its first
            const std::int64_t offset = kPairWidth == 0
                                            ? bit * kEntryBytes
                                            : (bit / 2) * kEntryBytes + (bit % 2 == 0 ? kPairWidth / 8 : 0);
            std::memcpy(at + offset, &mask, 4);
            x = _mm256_add_epi8(x, x);
        }
    }
}

HEADDATA_AVX2 void StageByteAvx2(const PackJob& job, const __m256i* turned, std::int64_t rows, int k,
                                 std::uint8_t* stage) {
    std::int64_t offset[8];
    std::copy(job.stageOffset.begin(), job.stageOffset.end(), offset);
    const std::int64_t whole = rows / 32 * 32;
    if (job.map.count == 8) {
        if (job.pairWidth == 0)
            StageEveryColumnAvx2<0>(turned, whole, k, stage);
        else if (job.pairWidth == 32)
            StageEveryColumnAvx2<32>(turned, whole, k, stage);
        else
            StageEveryColumnAvx2<64>(turned, whole, k, stage);
    }
    for (std::int64_t g = job.map.count == 8 ? whole : 0; g < whole; g += 32) {
        std::uint8_t* at = stage + GroupOffset(job, g);
        __m256i x = turned[g / 2 + k];
#pragma GCC unroll 8
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
            std::memcpy(at + offset[bit], &mask, 4);
            x = _mm256_add_epi8(x, x);
        }
    }
    if (whole < rows) {
        std::uint32_t masks[8];
        __m256i x = turned[whole / 2 + k];
        for (int bit = 0; bit < 8; ++bit) {
            masks[bit] = static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
            x = _mm256_add_epi8(x, x);
        }
        StagePartial(job, stage + GroupOffset(job, whole), rows - whole, masks);
    }
}

// The 512-bit intrinsics of some compilers start their results from an undefined vector, which their
// own warnings then take for an uninitialised one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Rows the 512-bit unit takes at once: eight groups of 64.
constexpr std::int64_t kWideRows = 512;

// Byte b of each qword selects bit column b (most significant first) in the affine step.
constexpr long long kColumnSelect = 0x0102040810204080LL;

// After the affine step byte 8q + b of a vector is bit column b of the 8 rows of group q ^ 1; the
// permutation gathers each column's eight groups into its own qword.
struct GroupsToColumns {
    alignas(64) std::uint8_t index[64];
    constexpr GroupsToColumns() : index() {
        for (int b = 0; b < 8; ++b)
            for (int g = 0; g < 8; ++g)
                index[8 * b + g] = static_cast<std::uint8_t>(8 * (g ^ 1) + b);
    }
};
constexpr GroupsToColumns kGroupsToColumns;

// Transposes 8 x 8 qwords: y[b] qword m is z[m] qword b.
HEADDATA_AVX512 inline void TransposeQwords(const __m512i* z, __m512i* y) {
    __m512i u[8];
    for (int i = 0; i < 4; ++i) {
        u[2 * i] = _mm512_unpacklo_epi64(z[2 * i], z[2 * i + 1]);
        u[2 * i + 1] = _mm512_unpackhi_epi64(z[2 * i], z[2 * i + 1]);
    }
    for (int e = 0; e < 2; ++e) {
        const __m512i v0 = _mm512_shuffle_i64x2(u[e], u[2 + e], 0x88);
        const __m512i v1 = _mm512_shuffle_i64x2(u[e], u[2 + e], 0xDD);
        const __m512i w0 = _mm512_shuffle_i64x2(u[4 + e], u[6 + e], 0x88);
        const __m512i w1 = _mm512_shuffle_i64x2(u[4 + e], u[6 + e], 0xDD);
        y[e] = _mm512_shuffle_i64x2(v0, w0, 0x88);
        y[4 + e] = _mm512_shuffle_i64x2(v0, w0, 0xDD);
        y[2 + e] = _mm512_shuffle_i64x2(v1, w1, 0x88);
        y[6 + e] = _mm512_shuffle_i64x2(v1, w1, 0xDD);
    }
}

// Stages 512 rows of the 16 byte columns from column j, from row `chunk` of the block: each byte column
// k into its own staging area, stages + k x kStageBytes. Rows are read 16 bytes of four rows to a vector
// and turned within its 128-bit lanes; one affine step in the Galois field then turns the bits of each
// group of 8 rows, a byte permutation and a qword transpose leave each bit column's words as one run.
HEADDATA_WIDE void StageWide(const PackJob& job, std::int64_t block, std::int64_t chunk, std::int64_t j,
                             std::uint8_t* stages) {
    const __m512i select = _mm512_set1_epi64(kColumnSelect);
    const __m512i gather = _mm512_load_si512(kGroupsToColumns.index);
    const std::int64_t line = j & ~std::int64_t{63};
    const bool prefetch = job.prefetch && line + kPrefetchBytes < job.sourceBytes;
    const int quarter = static_cast<int>((j / kStepBytes) & 3);
    alignas(64) __m512i columns[kStepBytes][8]; // [byte column][group of 64 rows]
    for (int m = 0; m < 8; ++m) {
        const std::int64_t first = block + chunk + 64 * m;
        __m512i a[16];
        // Lane l of a[i] holds row 16 l + 15 - i: the affine step takes a qword's rows last first.
        for (int i = 0; i < 16; ++i) {
            const std::int64_t row = first + 15 - i;
            if (prefetch && (i & 3) == quarter)
                for (int l = 0; l < 4; ++l)
                    _mm_prefetch(
                        reinterpret_cast<const char*>(RowAt(job, row + 16 * l, line) + kPrefetchBytes),
                        _MM_HINT_T1);
            const auto lane = [&](int l) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowAt(job, row + 16 * l, j)));
            };
            __m512i v = _mm512_castsi128_si512(lane(0));
            v = _mm512_inserti32x4(v, lane(1), 1);
            v = _mm512_inserti32x4(v, lane(2), 2);
            a[i] = _mm512_inserti32x4(v, lane(3), 3);
        }
        HEADDATA_TRANSPOSE16(__m512i, a, _mm512_unpack);
        for (int k = 0; k < 16; ++k)
            columns[k][m] = _mm512_permutexvar_epi8(gather, _mm512_gf2p8affine_epi64_epi8(select, a[k], 0));
    }
    const int wordBytes = job.wordBytes;
    for (int k = 0; k < 16; ++k) {
        __m512i y[8];
        TransposeQwords(columns[k], y);
        std::uint8_t* stage = stages + k * job.stageStride;
        if (job.pairWidth == 0) {
            for (int b = 0; b < 8; ++b)
                _mm512_storeu_si512(stage + job.stageOffset[static_cast<std::size_t>(b)] + chunk / 8, y[b]);
            continue;
        }
        // Pixel pairs: each slot's word of the pixel's second bit column, then that of its first.
        const __m512i low = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
        const __m512i high = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
        for (int pixel = 0; pixel < 4; ++pixel) {
            const __m512i second = y[2 * pixel + 1], firstColumn = y[2 * pixel];
            const __m512i lo = wordBytes == 4 ? _mm512_unpacklo_epi32(second, firstColumn)
                                              : _mm512_unpacklo_epi64(second, firstColumn);
            const __m512i hi = wordBytes == 4 ? _mm512_unpackhi_epi32(second, firstColumn)
                                              : _mm512_unpackhi_epi64(second, firstColumn);
            std::uint8_t* at = stage + job.stageOffset[static_cast<std::size_t>(2 * pixel + 1)] + chunk / 4;
            _mm512_storeu_si512(at, _mm512_permutex2var_epi64(lo, low, hi));
            _mm512_storeu_si512(at + 64, _mm512_permutex2var_epi64(lo, high, hi));
        }
    }
}

#pragma GCC diagnostic pop

// Copies one staged run to its output column: whole blocks as vectors, the last block as it comes.
inline void CopyRun(std::uint8_t* dest, const std::uint8_t* from, std::int64_t bytes) {
    if (bytes % 16 != 0) {
        std::memcpy(dest, from, static_cast<std::size_t>(bytes));
        return;
    }
    // Whole lines go straight to memory: nothing reads them before the card takes them, and they need
    // not be fetched before they are overwritten.
    if (bytes % 64 == 0 && reinterpret_cast<std::uintptr_t>(dest) % 64 == 0) {
        for (std::int64_t i = 0; i < bytes; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dest + i),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
        return;
    }
    for (std::int64_t i = 0; i < bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
}

// Where FlushStage puts a byte's staged entries: straight into the output columns, or into a staging of
// whole column pieces (each `pieceBytes`, from row `pieceRow` on) that leaves for the output once a step
// of 16 bytes is done.
struct FlushTarget {
    std::uint8_t* pieces = nullptr; // null: the output
    std::int64_t pieceBytes = 0;
    std::int64_t pieceRow = 0;
    std::int64_t stride = 0; // from one byte's pieces to the next's, with a spare piece for left-out columns
};

// The offset within an output column (pixel) of the words of the rows from `row` on.
inline std::int64_t InColumn(const PackJob& job, std::int64_t row) {
    return job.pairWidth == 0 ? row / 8 : (row / job.pairWidth) * 2 * job.wordBytes;
}

// Copies the staged entries of source byte j to their output columns (pixels), or, for byte k of a step,
// to its pieces.
void FlushStage(const PackJob& job, std::int64_t block, std::int64_t rows, std::int64_t j, int k,
                const std::uint8_t* stage, const FlushTarget& target) {
    const ByteMap& m = job.map;
    const std::int64_t bytes = job.pairWidth == 0 ? rows / 8 : rows / 4;
    if (target.pieces) {
        const std::int64_t inPiece = InColumn(job, block - target.pieceRow);
        for (int e = 0; e < m.entries; ++e)
            std::memcpy(target.pieces + k * target.stride + e * target.pieceBytes + inPiece,
                        stage + e * job.entryBytes, static_cast<std::size_t>(bytes));
        return;
    }
    const std::int64_t inColumn = InColumn(job, block);
    const std::int64_t base = m.perByte * j;
    for (int e = 0; e < m.entries; ++e) {
        const std::int64_t position = m.forward ? base + e : m.last - base - e;
        // In reverse order the columns of the pass's last byte may fall before column 0.
        if (position < 0)
            continue;
        std::uint8_t* dest = job.out + position * job.columnBytes + inColumn;
        const std::uint8_t* from = stage + e * job.entryBytes;
        CopyRun(dest, from, bytes);
    }
}

// CopyRun of whole lines with the 512-bit unit: a line a store.
HEADDATA_WIDE void StreamLines(std::uint8_t* dest, const std::uint8_t* from, std::int64_t bytes) {
    for (std::int64_t i = 0; i < bytes; i += 64)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dest + i), _mm512_load_si512(from + i));
}

// Copies the pieces of the `n` bytes of a step from source byte j to their output columns: in the
// column layout of a whole column each, the step's columns then follow one another in the output.
void FlushPieces(const PackJob& job, std::int64_t j, int n, const FlushTarget& target, bool wide) {
    const ByteMap& m = job.map;
    const std::int64_t inColumn = InColumn(job, target.pieceRow);
    const bool lines = wide && target.pieceBytes % 64 == 0 && job.columnBytes % 64 == 0 &&
                       reinterpret_cast<std::uintptr_t>(job.out + inColumn) % 64 == 0;
    for (int k = 0; k < n; ++k) {
        const std::int64_t base = m.perByte * (j + k);
        for (int e = 0; e < m.entries; ++e) {
            const std::int64_t position = m.forward ? base + e : m.last - base - e;
            if (position < 0)
                continue;
            std::uint8_t* dest = job.out + position * job.columnBytes + inColumn;
            const std::uint8_t* from = target.pieces + k * target.stride + e * target.pieceBytes;
            if (lines)
                StreamLines(dest, from, target.pieceBytes);
            else
                CopyRun(dest, from, target.pieceBytes);
        }
    }
}

// Turns and stages the `rows` rows of a block from row `block` for the `n` bytes from byte column j, and
// flushes each byte's entries.
void PackStep(const PackJob& job, const PackJob* pieceJob, std::int64_t block, std::int64_t rows,
              std::int64_t j, int n, FastPackUnit unit, const FlushTarget& target,
              FastPackScratch::Memory& m) {
    __m128i* turned = m.turned;
    std::uint8_t* stage = m.stage;
    std::uint8_t* stages = m.stages;
    const bool avx2 = unit != FastPackUnit::Sse2;
    const std::int64_t wide = unit == FastPackUnit::Wide ? rows / kWideRows * kWideRows : 0;
    // Whole chunks of a window go straight into their pieces.
    if (pieceJob && wide == rows && n == kStepBytes) {
        std::uint8_t* at = target.pieces + InColumn(job, block - target.pieceRow);
        for (std::int64_t chunk = 0; chunk < wide; chunk += kWideRows)
            StageWide(*pieceJob, block, chunk, j, at);
        return;
    }
    if (wide > 0 && n == kStepBytes) {
        for (std::int64_t chunk = 0; chunk < wide; chunk += kWideRows)
            StageWide(job, block, chunk, j, stages);
        // the rows past the last whole chunk as the 256-bit unit stages them
        if (wide < rows) {
            TurnBlockAvx2(job, block + wide, rows - wide, j, n, reinterpret_cast<__m256i*>(turned));
            for (int k = 0; k < n; ++k)
                StageByteAvx2(job, reinterpret_cast<const __m256i*>(turned), rows - wide, k,
                              stages + k * kStageBytes + GroupOffset(job, wide));
        }
        for (int k = 0; k < n; ++k)
            FlushStage(job, block, rows, j + k, k, stages + k * kStageBytes, target);
        return;
    }
    if (avx2)
        TurnBlockAvx2(job, block, rows, j, n, reinterpret_cast<__m256i*>(turned));
    else
        TurnBlockSse2(job, block, rows, j, n, turned);
    for (int k = 0; k < n; ++k) {
        if (avx2)
            StageByteAvx2(job, reinterpret_cast<const __m256i*>(turned), rows, k, stage);
        else
            StageByteSse2(job, turned, rows, k, stage);
        FlushStage(job, block, rows, j + k, k, stage, target);
    }
}

// (The 512-bit intrinsics' warnings as above.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The line units read 64 rows at a time, each row's eight bytes from byte column j0 + 8q a 64 x 64 bit
// matrix (row r, bit p of its little-endian qword) in lane q of the vectors: six rounds of block swaps
// turn it, after which the vector of row p holds in lane q the 64 bits of bit p's column, row r at bit r
// (a fragment of that column's line). Bit p is bit 7 - p mod 8 of byte j0 + 8q + p / 8, so the columns
// come out in an order of their own that the gathering of the lines follows. A round is shifts and logic
// within each lane: it takes no shuffles.
constexpr std::uint64_t kSwapMasks[] = {0x5555555555555555, 0x3333333333333333, 0x0F0F0F0F0F0F0F0F,
                                        0x00FF00FF00FF00FF, 0x0000FFFF0000FFFF, 0x00000000FFFFFFFF};

// Swaps bit p + s of `a` (row r) with bit p of `b` (row r + s), for every p whose bit s is clear.
template <int kShift> HEADDATA_AVX512 inline void SwapBlocks512(__m512i& a, __m512i& b) {
    const __m512i mask =
        _mm512_set1_epi64(static_cast<long long>(kSwapMasks[std::countr_zero(unsigned{kShift})]));
    // (a >> s ^ b) & mask
    const __m512i t = _mm512_ternarylogic_epi64(_mm512_srli_epi64(a, kShift), b, mask, 0x28);
    b = _mm512_xor_si512(b, t);
    a = _mm512_xor_si512(a, _mm512_slli_epi64(t, kShift));
}

// The rounds of 8 rows v[0..7] that lie `kRowStep` rows apart: blocks of 4, 2 and 1 times kRowStep.
template <int kRowStep> HEADDATA_AVX512 inline void SwapEight512(__m512i* v) {
    for (int i = 0; i < 4; ++i)
        SwapBlocks512<4 * kRowStep>(v[i], v[i + 4]);
    for (int i : {0, 1, 4, 5})
        SwapBlocks512<2 * kRowStep>(v[i], v[i + 2]);
    for (int i : {0, 2, 4, 6})
        SwapBlocks512<kRowStep>(v[i], v[i + 1]);
}

// Turns the 64 rows from rp[0] for the `bytes` (up to 64) byte columns from `at` of each: fragments[p]
// gets row p of the turned matrices. Each row is read a line at a time, bytes past `bytes` as zeros, and
// its line `ahead` further on is asked for on the way (none when `ahead` is negative).
HEADDATA_AVX512 void TurnGroup512(const std::uint8_t* const* rp, std::int64_t at, int bytes,
                                  std::int64_t ahead, __m512i* turned, __m512i* fragments) {
    const __mmask64 readable = bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    for (int m = 0; m < 8; ++m) {
        __m512i v[8];
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* row = rp[8 * m + i];
            if (ahead >= 0)
                _mm_prefetch(reinterpret_cast<const char*>(row + ahead), _MM_HINT_T1);
            v[i] = _mm512_maskz_loadu_epi8(readable, row + at);
        }
        SwapEight512<1>(v);
        for (int i = 0; i < 8; ++i)
            turned[8 * m + i] = v[i];
    }
    for (int i = 0; i < 8; ++i) {
        __m512i v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = turned[i + 8 * k];
        SwapEight512<8>(v);
        for (int k = 0; k < 8; ++k)
            fragments[i + 8 * k] = v[k];
    }
}

// The same on the 256-bit unit for 32 byte columns, all readable: four lanes.
template <int kShift> HEADDATA_AVX2 inline void SwapBlocks256(__m256i& a, __m256i& b) {
    const __m256i mask =
        _mm256_set1_epi64x(static_cast<long long>(kSwapMasks[std::countr_zero(unsigned{kShift})]));
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(a, kShift), b), mask);
    b = _mm256_xor_si256(b, t);
    a = _mm256_xor_si256(a, _mm256_slli_epi64(t, kShift));
}

template <int kRowStep> HEADDATA_AVX2 inline void SwapEight256(__m256i* v) {
    for (int i = 0; i < 4; ++i)
        SwapBlocks256<4 * kRowStep>(v[i], v[i + 4]);
    for (int i : {0, 1, 4, 5})
        SwapBlocks256<2 * kRowStep>(v[i], v[i + 2]);
    for (int i : {0, 2, 4, 6})
        SwapBlocks256<kRowStep>(v[i], v[i + 1]);
}

HEADDATA_AVX2 void TurnGroup256(const std::uint8_t* const* rp, std::int64_t at, std::int64_t ahead,
                                __m256i* turned, __m256i* fragments) {
    for (int m = 0; m < 8; ++m) {
        __m256i v[8];
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* row = rp[8 * m + i];
            if (ahead >= 0)
                _mm_prefetch(reinterpret_cast<const char*>(row + ahead), _MM_HINT_T1);
            v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + at));
        }
        SwapEight256<1>(v);
        for (int i = 0; i < 8; ++i)
            turned[8 * m + i] = v[i];
    }
    for (int i = 0; i < 8; ++i) {
        __m256i v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = turned[i + 8 * k];
        SwapEight256<8>(v);
        for (int k = 0; k < 8; ++k)
            fragments[i + 8 * k] = v[k];
    }
}

// Where the lines of a block go: the offset of the block's rows in each output column (pixel) and the
// bytes they take there; whole lines of 512 rows on line boundaries are stored past the caches.
struct LineTarget {
    std::int64_t inColumn = 0;
    std::int64_t bytes = 0;
    bool stream = false;
};

LineTarget LineTargetOf(const PackJob& job, std::int64_t block, std::int64_t rows) {
    LineTarget t;
    t.inColumn = InColumn(job, block);
    t.bytes = job.pairWidth == 0 ? rows / 8 : rows / 4;
    t.stream = rows == kLineRows && job.columnBytes % 64 == 0 &&
               reinterpret_cast<std::uintptr_t>(job.out + t.inColumn) % 64 == 0;
    return t;
}

// The rank among its byte's kept columns (pixels) of each bit column of a byte, -1 for one the layout
// leaves out; for pixel pairs the pixel's second bit column names the pixel and its first none.
struct ColumnPlaces {
    std::array<std::int8_t, 8> rank{};
    std::array<std::int8_t, 8> firstOfPair{}; // pixel pairs: the pixel's first bit column
};

ColumnPlaces ColumnPlacesOf(const PackJob& job) {
    ColumnPlaces p;
    p.rank.fill(-1);
    const ByteMap& m = job.map;
    for (int i = 0; i < m.count; i += job.pairWidth == 0 ? 1 : 2) {
        const auto& c = m.kept[static_cast<std::size_t>(i)];
        p.rank[static_cast<std::size_t>(c.bit)] = static_cast<std::int8_t>(c.rank);
        if (job.pairWidth != 0)
            p.firstOfPair[static_cast<std::size_t>(c.bit)] =
                static_cast<std::int8_t>(m.kept[static_cast<std::size_t>(i + 1)].bit);
    }
    return p;
}

// Where the lines of the n byte columns from j go: bit b of byte j + k to base[b] + k x step, for k below
// end[b]. end[b] is 0 for a bit column the layout leaves out, and in reverse order stops before the
// columns of the pass's last byte that fall before column 0.
struct ChunkColumns {
    std::array<std::uint8_t*, 8> base{};
    std::array<int, 8> end{};
    std::int64_t step = 0;
};

ChunkColumns ChunkColumnsOf(const PackJob& job, const ColumnPlaces& p, const LineTarget& t, std::int64_t j,
                            int n) {
    ChunkColumns c;
    const ByteMap& m = job.map;
    c.step = (m.forward ? 1 : -1) * m.perByte * job.columnBytes;
    for (std::size_t b = 0; b < 8; ++b) {
        const int rank = p.rank[b];
        const std::int64_t position = m.forward ? m.perByte * j + rank : m.last - m.perByte * j - rank;
        if (rank < 0 || position < 0)
            continue;
        c.base[b] = job.out + position * job.columnBytes + t.inColumn;
        c.end[b] = m.forward ? n : static_cast<int>(std::min<std::int64_t>(n, position / m.perByte + 1));
    }
    return c;
}

// What the gathering of a chunk's lines needs, copied where it runs: its stores of bytes could otherwise
// be taken to change the job's fields and have them read again for every line.
struct LineChunk {
    ChunkColumns columns;
    std::int64_t bytes = 0; // of each line's column (pixel)
    int wordBytes = 0;
    bool pairs = false;
    bool stream = false;
    const void* fragments = nullptr; // of the block's groups
};

LineChunk LineChunkOf(const PackJob& job, const LineTarget& t, const ChunkColumns& columns,
                      const void* fragments) {
    return {columns, t.bytes, job.wordBytes, job.pairWidth != 0, t.stream, fragments};
}

// Stores one column's (pixel's) line of a block: whole lines past the caches, else the block's bytes.
// For pixel pairs `line` is the pixel's second bit column and `first` its first.
HEADDATA_AVX512 inline void PutLine512(const LineChunk& c, std::uint8_t* dest, __m512i line, __m512i first) {
    __m512i second = line;
    if (c.pairs) {
        const __m512i lo =
            c.wordBytes == 4 ? _mm512_unpacklo_epi32(line, first) : _mm512_unpacklo_epi64(line, first);
        const __m512i hi =
            c.wordBytes == 4 ? _mm512_unpackhi_epi32(line, first) : _mm512_unpackhi_epi64(line, first);
        line = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi);
        second = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi);
    }
    if (c.stream) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dest), line);
        if (c.pairs)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(dest + 64), second);
        return;
    }
    alignas(64) std::uint8_t bytes[2 * kLineBytes];
    _mm512_store_si512(bytes, line);
    _mm512_store_si512(bytes + 64, second);
    std::memcpy(dest, bytes, static_cast<std::size_t>(c.bytes));
}

// Gathers the lines of the chunk's groups' fragments and stores them: fragment p of the groups, turned as
// 8 x 8 qwords, gives the lines of bit p's columns in its eight lanes.
HEADDATA_AVX512 void StoreLines512(const LineChunk& chunk) {
    const LineChunk c = chunk;
    const auto* fragments = static_cast<const __m512i(*)[64]>(c.fragments);
    for (int p = 0; p < 64; p += 2) {
        __m512i y[2][8];
        for (int h = 0; h < 2; ++h) {
            __m512i z[8];
            for (int g = 0; g < 8; ++g)
                z[g] = fragments[g][p + h];
            TransposeQwords(z, y[h]);
        }
        // Bits p and p + 1 are a pixel's two bit columns, p + 1 its first.
        for (int h = 0; h < 2; ++h) {
            const auto b = static_cast<std::size_t>(7 - (p + h) % 8);
            if (c.columns.end[b] <= p / 8)
                continue; // a column the layout leaves out has no place
            std::uint8_t* dest = c.columns.base[b] + p / 8 * c.columns.step;
            for (int q = 0, k = p / 8; k < c.columns.end[b]; ++q, k += 8, dest += 8 * c.columns.step)
                PutLine512(c, dest, y[h][q], y[1 - h][q]);
        }
    }
}

#pragma GCC diagnostic pop

// Pixel pairs: each slot's word of the pixel's second bit column, then that of its first, for the 128
// bytes of two lines (`wordBytes` 4 or 8); `pair` gets them.
HEADDATA_AVX2 void MergePair256(const std::uint8_t* second, const std::uint8_t* first, int wordBytes,
                                std::uint8_t* pair) {
    for (int h = 0; h < 2; ++h) {
        const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(second + 32 * h));
        const __m256i f = _mm256_load_si256(reinterpret_cast<const __m256i*>(first + 32 * h));
        const __m256i lo = wordBytes == 4 ? _mm256_unpacklo_epi32(s, f) : _mm256_unpacklo_epi64(s, f);
        const __m256i hi = wordBytes == 4 ? _mm256_unpackhi_epi32(s, f) : _mm256_unpackhi_epi64(s, f);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pair + 64 * h),
                           _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(pair + 64 * h + 32),
                           _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

HEADDATA_AVX2 void StoreLines256(const LineChunk& chunk) {
    const LineChunk c = chunk;
    const auto* fragments = static_cast<const __m256i(*)[64]>(c.fragments);
    alignas(64) std::uint8_t lines[2][4][kLineBytes];
    alignas(64) std::uint8_t pair[2 * kLineBytes];
    for (int p = 0; p < 64; p += 2) {
        // Four lanes of four groups at a time, a 4 x 4 transpose of qwords.
        for (int h = 0; h < 2; ++h)
            for (int quad = 0; quad < 2; ++quad) {
                __m256i r[4];
                for (int g = 0; g < 4; ++g)
                    r[g] = fragments[4 * quad + g][p + h];
                const __m256i t0 = _mm256_unpacklo_epi64(r[0], r[1]), t1 = _mm256_unpackhi_epi64(r[0], r[1]);
                const __m256i t2 = _mm256_unpacklo_epi64(r[2], r[3]), t3 = _mm256_unpackhi_epi64(r[2], r[3]);
                __m256i* at[4];
                for (int q = 0; q < 4; ++q)
                    at[q] = reinterpret_cast<__m256i*>(lines[h][q] + 32 * quad);
                _mm256_store_si256(at[0], _mm256_permute2x128_si256(t0, t2, 0x20));
                _mm256_store_si256(at[1], _mm256_permute2x128_si256(t1, t3, 0x20));
                _mm256_store_si256(at[2], _mm256_permute2x128_si256(t0, t2, 0x31));
                _mm256_store_si256(at[3], _mm256_permute2x128_si256(t1, t3, 0x31));
            }
        for (int h = 0; h < 2; ++h) {
            const auto b = static_cast<std::size_t>(7 - (p + h) % 8);
            if (c.columns.end[b] <= p / 8)
                continue; // a column the layout leaves out has no place
            std::uint8_t* dest = c.columns.base[b] + p / 8 * c.columns.step;
            for (int q = 0, k = p / 8; k < c.columns.end[b]; ++q, k += 8, dest += 8 * c.columns.step) {
                const std::uint8_t* line = lines[h][q];
                if (c.pairs) {
                    MergePair256(line, lines[1 - h][q], c.wordBytes, pair);
                    line = pair;
                }
                if (!c.stream) {
                    std::memcpy(dest, line, static_cast<std::size_t>(c.bytes));
                    continue;
                }
                for (std::int64_t a = 0; a < c.bytes; a += 32)
                    _mm256_stream_si256(reinterpret_cast<__m256i*>(dest + a),
                                        _mm256_load_si256(reinterpret_cast<const __m256i*>(line + a)));
            }
        }
    }
}

// Packs rows [firstRow, endRow) on the 256- or 512-bit unit a block of 512 rows at a time, each block over
// every byte column of the job, 64 (or 32) at a time: every group of 64 rows of the block is turned, then
// the lines are gathered. What the groups cannot take (rows short of a group, and on the 256-bit unit byte
// columns short of 32) goes through the turn and staging of PackStep.
void PackLines(const PackJob& job, std::int64_t firstRow, std::int64_t endRow, FastPackUnit unit,
               FastPackScratch::Memory& memory) {
    const bool wide = unit == FastPackUnit::Avx512;
    const ColumnPlaces places = ColumnPlacesOf(job);
    for (std::int64_t block = firstRow; block < endRow; block += kLineRows) {
        const std::int64_t rows = std::min(kLineRows, endRow - block);
        const std::int64_t lineRows = rows / 64 * 64;
        const int groups = static_cast<int>(lineRows / 64);
        const LineTarget target = LineTargetOf(job, block, lineRows);
        const std::uint8_t* const* rp = job.rows + (block - job.firstRow);
        // the lines of a block short of 512 rows gather zeros for the groups it lacks
        if (groups < kLineGroups && wide)
            std::memset(static_cast<void*>(memory.fragments512[groups]), 0,
                        sizeof memory.fragments512[0] * static_cast<std::size_t>(kLineGroups - groups));
        else if (groups < kLineGroups)
            std::memset(static_cast<void*>(memory.fragments256[groups]), 0,
                        sizeof memory.fragments256[0] * static_cast<std::size_t>(kLineGroups - groups));
        for (std::int64_t j = job.firstByte; j < job.endByte;) {
            const std::int64_t left = job.endByte - j;
            const int bytes = static_cast<int>(wide ? std::min<std::int64_t>(64, left) : left >= 32 ? 32 : 0);
            if (bytes == 0 || groups == 0) {
                const int n = static_cast<int>(std::min(kStepBytes, left));
                PackStep(job, nullptr, block, rows, j, n, FastPackUnit::Avx2, {}, memory);
                j += n;
                continue;
            }
            const std::int64_t line = j & ~std::int64_t{63};
            const std::int64_t ahead = job.prefetch && line + kLinePrefetchBytes < job.sourceBytes
                                           ? line + kLinePrefetchBytes - job.firstByte
                                           : -1;
            for (int g = 0; g < groups; ++g) {
                if (wide)
                    TurnGroup512(rp + 64 * g, j - job.firstByte, bytes, ahead, memory.turned512,
                                 memory.fragments512[g]);
                else
                    TurnGroup256(rp + 64 * g, j - job.firstByte, ahead, memory.turned256,
                                 memory.fragments256[g]);
            }
            const ChunkColumns columns = ChunkColumnsOf(job, places, target, j, bytes);
            if (wide)
                StoreLines512(LineChunkOf(job, target, columns, memory.fragments512));
            else
                StoreLines256(LineChunkOf(job, target, columns, memory.fragments256));
            for (std::int64_t step = j; step < j + bytes && lineRows < rows; step += kStepBytes)
                PackStep(job, nullptr, block + lineRows, rows - lineRows, step,
                         static_cast<int>(std::min(kStepBytes, j + bytes - step)), FastPackUnit::Avx2, {},
                         memory);
            j += bytes;
        }
    }
    // The streamed lines reach memory before whoever waits for this part reads them.
    _mm_sfence();
}

// Table rows of slots follow one another (row slot x W + channel), and so do the bits of a column's
// words, so the rows of a run of slots are packed without regard to where one slot ends. A block's rows
// are turned 16 byte columns at a time; then each byte's columns are gathered in the staging area and
// leave it as one run per column.
//
// The whole table goes block by block, each block over every byte column. A window goes 16 byte columns
// at a time over all its rows: the pieces of those columns are gathered whole first, so that they reach
// the output as long runs, one after the other.
void PackRows(const PackJob& job, std::int64_t firstRow, std::int64_t endRow, FastPackUnit unit,
              FastPackScratch::Memory& memory) {
    if (unit == FastPackUnit::Avx2 || unit == FastPackUnit::Avx512) {
        PackLines(job, firstRow, endRow, unit, memory);
        return;
    }
    std::vector<std::uint8_t>& pieces = memory.pieces;
    const std::int64_t pieceBytes = InColumn(job, endRow - firstRow);
    const std::int64_t stride = (job.map.entries + 1) * pieceBytes;
    const std::int64_t stepBytes = kStepBytes * stride;
    if (job.pieces && stepBytes <= kMaxPieceStage) {
        if (static_cast<std::int64_t>(pieces.size()) < stepBytes + 64)
            pieces.resize(static_cast<std::size_t>(stepBytes + 64));
        // aligned for the vector copies of CopyRun
        const auto address = reinterpret_cast<std::uintptr_t>(pieces.data());
        std::uint8_t* aligned = pieces.data() + ((64 - address % 64) % 64);
        const FlushTarget target{aligned, pieceBytes, firstRow, stride};
        PackJob pieceJob = job;
        SetStageOffsets(pieceJob, pieceBytes);
        pieceJob.stageStride = stride;
        for (std::int64_t j = job.firstByte; j < job.endByte; j += kStepBytes) {
            const int n = static_cast<int>(std::min(kStepBytes, job.endByte - j));
            for (std::int64_t block = firstRow; block < endRow; block += kBlockRows)
                PackStep(job, &pieceJob, block, std::min(kBlockRows, endRow - block), j, n, unit, target,
                         memory);
            FlushPieces(job, j, n, target, unit == FastPackUnit::Wide);
        }
    } else {
        for (std::int64_t block = firstRow; block < endRow; block += kBlockRows) {
            const std::int64_t rows = std::min(kBlockRows, endRow - block);
            for (std::int64_t j = job.firstByte; j < job.endByte; j += kStepBytes)
                PackStep(job, nullptr, block, rows, j,
                         static_cast<int>(std::min(kStepBytes, job.endByte - j)), unit, {}, memory);
        }
    }
    // The streamed lines reach memory before whoever waits for this part reads them.
    _mm_sfence();
}

// Packs slots [firstSlot, firstSlot + slotCount) of the table's rows at `rows` (row firstSlot x W first)
// for byte columns [firstByte, endByte), each row readable before byte column `readEnd`; arguments checked.
// Rows read from memory are asked for a few lines ahead; a window's step gathers whole column pieces.
void PackPointedRows(const HeadWordLayout& layout, const std::uint8_t* const* rows, std::int64_t firstSlot,
                     std::int64_t slotCount, std::int64_t firstByte, std::int64_t endByte,
                     std::int64_t readEnd, bool prefetch, bool pieces, std::uint8_t* out, FastPackUnit unit,
                     FastPackScratch::Memory& memory) {
    PackJob job;
    job.rows = rows;
    job.sourceBytes = (layout.passWidth + 7) / 8;
    job.firstRow = firstSlot * layout.bitWidth;
    job.firstByte = firstByte;
    job.endByte = endByte;
    job.readEnd = readEnd;
    job.prefetch = prefetch;
    job.pieces = pieces;
    job.out = out;
    job.map = MapOf(layout);
    job.wordBytes = layout.bitWidth / 8;
    job.columnBytes = job.map.columnWords * job.wordBytes;
    job.pairWidth = layout.pixelPairs ? layout.bitWidth : 0;
    job.pairShift = job.pairWidth == 0 ? 0 : std::countr_zero(static_cast<unsigned>(job.pairWidth));
    SetStageOffsets(job, job.pairWidth == 0 ? kBlockRows / 8 : kBlockRows / 4);
    PackRows(job, job.firstRow, job.firstRow + slotCount * layout.bitWidth, unit, memory);
}

// Packs slots [firstSlot, firstSlot + slotCount) of `window`, whose arguments were checked. The whole
// table is read from memory; a window is in the cache already.
void PackWindow(const HeadWordLayout& layout, const TableWindow& window, std::int64_t firstSlot,
                std::int64_t slotCount, std::uint8_t* out, FastPackUnit unit,
                FastPackScratch::Memory& memory) {
    const bool whole = window.FirstSlot == 0 && window.FirstByte == 0 && window.Stride == layout.rowBytes;
    const std::int64_t W = layout.bitWidth;
    auto& rows = memory.rows;
    rows.resize(static_cast<std::size_t>(slotCount * W));
    for (std::int64_t r = 0; r < slotCount * W; ++r)
        rows[static_cast<std::size_t>(r)] =
            window.Data + ((firstSlot - window.FirstSlot) * W + r) * window.Stride;
    PackPointedRows(layout, rows.data(), firstSlot, slotCount, window.FirstByte, window.EndByte,
                    window.FirstByte + window.Stride, whole, !whole, out, unit, memory);
}

} // namespace

std::vector<FastPackUnit> FastPackUnitsHere() {
    std::vector<FastPackUnit> units{FastPackUnit::Sse2};
    if (__builtin_cpu_supports("avx2"))
        units.push_back(FastPackUnit::Avx2);
    const bool avx512 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw");
    if (avx512)
        units.push_back(FastPackUnit::Avx512);
    if (avx512 && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni"))
        units.push_back(FastPackUnit::Wide);
    return units;
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes) {
    return PackHeadWordsFast(layout, table, firstSlot, slotCount, out, outBytes, DefaultFastPackUnit());
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes, FastPackUnit unit) {
    if (!PackArgumentsFit(layout, table, firstSlot, slotCount, out, outBytes))
        return false;
    if (slotCount == 0 || layout.passWidth == 0)
        return true;
    const std::int64_t sourceBytes = (layout.passWidth + 7) / 8;
    const TableWindow whole{table.Data, layout.rowBytes, 0, firstSlot + slotCount, 0, sourceBytes};
    FastPackScratch scratch;
    PackWindow(layout, whole, firstSlot, slotCount, out, unit, scratch.Get());
    return true;
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes) {
    return PackHeadWordsFast(layout, window, out, outBytes, DefaultFastPackUnit());
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit) {
    FastPackScratch scratch;
    return PackHeadWordsFast(layout, window, out, outBytes, unit, scratch);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch& scratch) {
    return PackHeadWordsFast(layout, window, out, outBytes, DefaultFastPackUnit(), scratch);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit, FastPackScratch& scratch) {
    if (!WindowArgumentsFit(layout, window, out, outBytes))
        return false;
    if (window.SlotCount == 0 || window.EndByte == window.FirstByte)
        return true;
    PackWindow(layout, window, window.FirstSlot, window.SlotCount, out, unit, scratch.Get());
    return true;
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch& scratch) {
    return PackHeadWordsFast(layout, rows, out, outBytes, DefaultFastPackUnit(), scratch);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit unit, FastPackScratch& scratch) {
    if (!RowsArgumentsFit(layout, rows, out, outBytes))
        return false;
    if (rows.SlotCount == 0 || rows.EndByte == rows.FirstByte)
        return true;
    PackPointedRows(layout, rows.Rows, rows.FirstSlot, rows.SlotCount, rows.FirstByte, rows.EndByte,
                    rows.EndByte, true, true, out, unit, scratch.Get());
    return true;
}

#else

// Without a vector unit of ours the plain transpose is the only one.
std::vector<FastPackUnit> FastPackUnitsHere() {
    return {FastPackUnit::Plain};
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes) {
    return PackHeadWords(layout, table, firstSlot, slotCount, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const PassChannelTable& table, std::int64_t firstSlot,
                       std::int64_t slotCount, std::uint8_t* out, std::int64_t outBytes, FastPackUnit) {
    return PackHeadWords(layout, table, firstSlot, slotCount, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes) {
    return PackHeadWords(layout, window, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit) {
    return PackHeadWords(layout, window, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch&) {
    return PackHeadWords(layout, window, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableWindow& window, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit, FastPackScratch&) {
    return PackHeadWords(layout, window, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackScratch&) {
    return PackHeadWords(layout, rows, out, outBytes);
}

bool PackHeadWordsFast(const HeadWordLayout& layout, const TableRows& rows, std::uint8_t* out,
                       std::int64_t outBytes, FastPackUnit, FastPackScratch&) {
    return PackHeadWords(layout, rows, out, outBytes);
}

struct FastPackScratch::Memory {};

#endif

namespace {

std::atomic<FastPackUnit>& DefaultUnit() {
    static std::atomic<FastPackUnit> unit{FastPackUnitsHere().back()};
    return unit;
}

constexpr const char* kUnitNames[] = {"plain", "sse2", "avx2", "avx512", "wide"};

} // namespace

FastPackUnit DefaultFastPackUnit() {
    return DefaultUnit().load(std::memory_order_relaxed);
}

bool SetDefaultFastPackUnit(FastPackUnit unit) {
    const auto here = FastPackUnitsHere();
    if (std::find(here.begin(), here.end(), unit) == here.end())
        return false;
    DefaultUnit().store(unit, std::memory_order_relaxed);
    return true;
}

const char* FastPackUnitName(FastPackUnit unit) {
    return kUnitNames[static_cast<int>(unit)];
}

bool FastPackUnitNamed(const std::string& name, FastPackUnit& unit) {
    for (int u = 0; u < static_cast<int>(std::size(kUnitNames)); ++u)
        if (name == kUnitNames[u]) {
            unit = static_cast<FastPackUnit>(u);
            return true;
        }
    return false;
}

FastPackScratch::FastPackScratch() = default;
FastPackScratch::~FastPackScratch() = default;
FastPackScratch::FastPackScratch(FastPackScratch&&) noexcept = default;
FastPackScratch& FastPackScratch::operator=(FastPackScratch&&) noexcept = default;

FastPackScratch::Memory& FastPackScratch::Get() {
    if (!memory_)
        memory_.reset(new Memory()); // zeroed once, as the staging of a new thread was
    return *memory_;
}

} // namespace headdata
