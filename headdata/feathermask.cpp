#include "headdata/feathermask.h"

#include "platform/largebuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define FEATHER_VECTOR 1
#define FEATHER_AVX512                                                                                       \
    __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512cd")))
#endif

using headdata::DrawStream;
using headdata::MaskRandom;
using headdata::MaskUnit;
using headdata::Modulo;

namespace {

constexpr int W = FeatherTileWidth;
constexpr float kStartCap = 0.995f;
// The masks of a zone are a few hundred megabytes on the widest machines; a zone asking for more comes
// from settings gone wrong and is refused like a failed allocation.
constexpr uint64_t kMaxMaskBytes = uint64_t{4} << 30;
// Draws are 0 .. 32767: a draw is below a limit of 32768 always.
constexpr int kDraws = MaskRandom::kMax + 1;

// The decision planes: one byte a dot over the tile, 1 for the first mask of the pair and 0 for the
// second. Held column by column, since most kinds decide a column at a time. The columns stand a
// cache line further apart than their rows need: zones are mostly a power of two rows high, and
// columns a power of two apart would share a few cache sets among them when a row is walked across.
// All planes and the room to turn one into rows are one large block, not cleared: a build writes every
// cell of a plane it builds before reading it and never reads the planes it leaves unbuilt (nor the
// columns' padding rows into anything it keeps).
class DecisionPlanes {
public:
    explicit DecisionPlanes(int rows)
        : rows_(rows), stride_((static_cast<size_t>(rows) + 63) / 64 * 64 + 64), size_(stride_ * W),
          bytes_(kFeatherChannels * size_ + (static_cast<size_t>(rows) + 7) / 8 * 8 * RowStride()),
          block_(bytes_, platform::LargeBuffer::Contents::Uncleared), first_(block_.data()) {}
    DecisionPlanes(const DecisionPlanes&) = delete;
    DecisionPlanes& operator=(const DecisionPlanes&) = delete;

    int Rows() const { return rows_; }
    // Bytes from a column to the next.
    size_t Stride() const { return stride_; }
    uint8_t* Column(int plane, int i) { return first_ + plane * size_ + static_cast<size_t>(i) * stride_; }
    void CopyPlane(int to, int from) { std::memcpy(Column(to, 0), Column(from, 0), size_); }

    // Room for a plane turned into rows: RowStride() bytes a row, the rows rounded up to eight.
    static constexpr size_t RowStride() { return W + 64; } // rows not a power of two apart
    uint8_t* RowScratch() { return first_ + kFeatherChannels * size_; }

private:
    int rows_;
    size_t stride_;
    size_t size_;
    size_t bytes_;
    platform::LargeBuffer block_;
    uint8_t* first_; // the first column, on a cache line
};

// What one builder call fills: the planes, the dot proportion each of them is adjusted with, and the unit
// it runs on.
struct PlaneSet {
    std::vector<int> planes;
    std::array<int, kFeatherChannels> proportion{};
    headdata::MaskUnit unit = headdata::MaskUnit::Plain;
};

// The ramps divide by the rows (or block rows) of the zone less one; a zone of one row has only its
// row 0 and takes the density of row 0.
int RampDivisor(int rows) {
    return std::max(rows - 1, 1);
}

// `v` truncated toward zero and held to lo .. hi (lo for NaN): ratios come from the operator's masks
// unchecked, and only their effect within the ramp matters.
int TruncatedIn(double v, int lo, int hi) {
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

// The draws u with floor(u x n / 32768) < k are exactly those below this (n > 0).
int DrawsScaledBelow(int64_t k, int64_t n) {
    if (k <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>((k * kDraws + n - 1) / n, kDraws));
}

// The rows near row 0 are thinned (p < 50) and those near the last row filled (p > 50): a set cell of
// row j is cleared by a draw c (the second of two) when c % 50 < 50 - p and c % rows > j; an empty cell
// is set by a draw c (one) when c % 50 < p - 50 and c % rows < j. The table holds, for every draw, the
// c % rows it compares with j, or a value no row compares with when the draw leaves the cell.
class DotAdjustment {
public:
    DotAdjustment(int p, int rows) : p_(p) {
        if (p == 50 || rows <= 0)
            return;
        const int acting = p < 50 ? 50 - p : p - 50;
        const int32_t idle = p < 50 ? -1 : INT32_MAX;
        // c % 50 and c % rows counted along rather than divided out
        int by50 = 0;
        int byRows = 0;
        for (int c = 0; c < kDraws; ++c) {
            row_[c] = by50 < acting ? byRows : idle;
            by50 = by50 == 49 ? 0 : by50 + 1;
            byRows = byRows == rows - 1 ? 0 : byRows + 1;
        }
    }
    bool Thins() const { return p_ < 50; }
    bool Fills() const { return p_ > 50; }
    // For a set cell of row j and its draw (thinning): whether the cell stays set.
    bool Keeps(int draw, int j) const { return row_[draw] <= j; }
    // For an empty cell of row j and its draw (filling): whether the cell is set.
    bool Sets(int draw, int j) const { return row_[draw] < j; }

private:
    int p_;
    std::array<int32_t, kDraws> row_{};
};

// Moves the dot at (i, j) of the plane turned into rows (DecisionPlanes::RowStride() bytes a row) into
// its first neighbour inside the plane going clockwise from direction `start` (upper-left, up,
// upper-right, right, lower-right, down, lower-left, left), swapping the two cells. Returns whether the
// dot went right.
bool MoveDot(uint8_t* cells, int rows, int j, int i, int start) {
    static constexpr int kDj[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int kDi[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    constexpr size_t kRow = DecisionPlanes::RowStride();
    for (int t = 0; t < 8; ++t) {
        const int dir = (start + t) % 8;
        const int nj = j + kDj[dir];
        const int ni = i + kDi[dir];
        if (nj >= 0 && nj < rows && ni >= 0 && ni < W) {
            std::swap(cells[static_cast<size_t>(j) * kRow + i], cells[static_cast<size_t>(nj) * kRow + ni]);
            return dir == 3;
        }
    }
    return false;
}

#if defined(FEATHER_VECTOR)

// The intrinsics' headers start some vectors undefined, which GCC takes for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The 512-bit road. Its loops take the same draws in the same order as the plain ones; they find where
// each cell's draws lie in the stream instead of stepping the generator cell by cell.

// Zones of 2 to 32766 rows: row numbers, their remainders and the rows past the last fit the 16-bit
// lanes. Other zones build on the plain road.
bool OnVectors(MaskUnit unit, int rows) {
    return unit == MaskUnit::Avx512 && rows >= 2 && rows <= 32766;
}

bool OnVectors(const PlaneSet& set, int rows) {
    return OnVectors(set.unit, rows);
}

// A divisor of 2 to 32767 for draws in 16-bit lanes: the quotient is the high half of draw x m shifted
// on, exact for every draw.
struct Divisor16 {
    explicit Divisor16(int divisor) : d(static_cast<uint16_t>(divisor)) {
        int bits = 0;
        while ((1 << bits) < divisor)
            ++bits;
        m = static_cast<uint16_t>(((uint32_t{1} << (15 + bits)) + divisor - 1) / divisor);
        shift = bits - 1;
    }
    uint16_t d;
    uint16_t m;
    int shift;
};

// The dot adjustment of DotAdjustment as the vector units compare it: a draw's value is its remainder by
// the rows when it acts; a thinned set cell of row j keeps when the value of its draw is below j + 1,
// a filled empty cell is set when it is below j. A draw that leaves the cell gives 0 when thinning,
// which every row passes, and 0xFFFF when filling, which none does.
struct AdjustValues {
    AdjustValues(int p, int rows)
        : thins(p < 50), acting(static_cast<uint16_t>(std::clamp(p < 50 ? 50 - p : p - 50, 0, 50))),
          idle(p < 50 ? 0 : 0xFFFF), by50(50), byRows(rows) {}
    bool thins;
    uint16_t acting; // draws whose remainder by 50 is below this act
    uint16_t idle;
    Divisor16 by50;
    Divisor16 byRows;
};

// `count` (a multiple of 32) values of the draws.
FEATHER_AVX512 void AdjustValuesOf(const uint16_t* draws, uint16_t* values, size_t count,
                                   const AdjustValues& a) {
    // in registers, since the stores could otherwise be taken to change them
    const __m512i acting = _mm512_set1_epi16(static_cast<short>(a.acting));
    const __m512i idle = _mm512_set1_epi16(static_cast<short>(a.idle));
    const __m512i m50 = _mm512_set1_epi16(static_cast<short>(a.by50.m));
    const __m512i d50 = _mm512_set1_epi16(static_cast<short>(a.by50.d));
    const __m128i shift50 = _mm_cvtsi32_si128(a.by50.shift);
    const __m512i mRows = _mm512_set1_epi16(static_cast<short>(a.byRows.m));
    const __m512i dRows = _mm512_set1_epi16(static_cast<short>(a.byRows.d));
    const __m128i shiftRows = _mm_cvtsi32_si128(a.byRows.shift);
    // zones are mostly a power of two rows high, whose remainder is the draw's low bits
    const bool twoPower = (a.byRows.d & (a.byRows.d - 1)) == 0;
    const __m512i lowBits = _mm512_set1_epi16(static_cast<short>(a.byRows.d - 1));
    for (size_t k = 0; k < count; k += 32) {
        const __m512i c = _mm512_loadu_si512(draws + k);
        const __m512i q50 = _mm512_srl_epi16(_mm512_mulhi_epu16(c, m50), shift50);
        const __mmask32 acts =
            _mm512_cmplt_epu16_mask(_mm512_sub_epi16(c, _mm512_mullo_epi16(q50, d50)), acting);
        const __m512i remainder =
            twoPower
                ? _mm512_and_si512(c, lowBits)
                : _mm512_sub_epi16(c, _mm512_mullo_epi16(
                                          _mm512_srl_epi16(_mm512_mulhi_epu16(c, mRows), shiftRows), dRows));
        _mm512_storeu_si512(values + k, _mm512_mask_blend_epi16(acts, idle, remainder));
    }
}

// The draws of every stride-th position of the generator after a start state (positions offset,
// offset + stride, ... numbered 0, 1, ...; position p takes the draw of the state p + 1 steps on) and
// their adjustment values, made ahead in a window that moves on as the positions are used.
class PositionDraws {
public:
    static constexpr size_t kWindow = 8192;

    PositionDraws(uint32_t start, uint32_t stride, uint32_t offset, const AdjustValues& values, MaskUnit unit)
        : start_(start), stride_(stride), offset_(offset), values_(values), unit_(unit), draws_(kWindow),
          adjust_(kWindow) {}

    // Makes positions [from, to) readable; `from` never goes back, and to - from is at most
    // kWindow - kDrawBatch.
    FEATHER_AVX512 void Cover(size_t from, size_t to) {
        if (to <= hi_)
            return;
        const size_t keep = from < hi_ ? hi_ - from : 0;
        if (keep > 0) {
            std::memmove(draws_.data(), draws_.data() + (from - lo_), keep * sizeof(uint16_t));
            std::memmove(adjust_.data(), adjust_.data() + (from - lo_), keep * sizeof(uint16_t));
        }
        lo_ = from;
        hi_ = from + keep;
        const size_t count = (kWindow - keep) / headdata::kDrawBatch * headdata::kDrawBatch;
        const uint32_t before =
            MaskRandom::StepsOf(uint64_t{offset_} + uint64_t{stride_} * hi_).After(start_);
        headdata::MakeDrawsEvery(draws_.data() + keep, count, before, stride_, unit_);
        AdjustValuesOf(draws_.data() + keep, adjust_.data() + keep, count, values_);
        hi_ += count;
    }
    const uint16_t* Values(size_t position) const { return adjust_.data() + (position - lo_); }

private:
    uint32_t start_;
    uint32_t stride_;
    uint32_t offset_;
    const AdjustValues& values_;
    MaskUnit unit_;
    std::vector<uint16_t> draws_;
    std::vector<uint16_t> adjust_;
    size_t lo_ = 0; // the position of draws_[0]
    size_t hi_ = 0; // the positions made end here
};

// AdjustPlanes: a thinned set cell takes the second of two draws, so the r-th set cell of a plane takes
// the draw at 2r + 1 from the plane's start; a filled empty cell takes one, the r-th the draw at r. The
// values of those draws are spread onto the cells that take them, 16 cells at a time.
FEATHER_AVX512 void AdjustPlanesAvx512(DecisionPlanes& d, const PlaneSet& set, MaskRandom& shared) {
    const int rows = d.Rows();
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i one = _mm_set1_epi8(1);
    uint32_t state = shared.State();
    for (int plane : set.planes) {
        const int p = set.proportion[plane];
        if (p == 50)
            continue;
        const AdjustValues values(p, rows);
        const bool thins = values.thins;
        PositionDraws stream(state, thins ? 2 : 1, thins ? 1 : 0, values, set.unit);
        size_t used = 0; // cells that took a draw
        for (int i = 0; i < W; ++i) {
            stream.Cover(used, used + static_cast<size_t>(rows) + 32);
            const uint16_t* const first = stream.Values(used);
            const uint16_t* v = first;
            uint8_t* column = d.Column(plane, i);
            for (int j0 = 0; j0 < rows; j0 += 16) {
                const __mmask16 valid =
                    rows - j0 >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (rows - j0)) - 1);
                const __m128i cells = _mm_maskz_loadu_epi8(valid, column + j0);
                const __mmask16 on = _mm_test_epi8_mask(cells, cells);
                const __mmask16 takes = thins ? on : static_cast<__mmask16>(valid & ~on);
                const __m512i taken = _mm512_maskz_expand_epi32(
                    takes, _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v))));
                const __m512i limit = _mm512_add_epi32(_mm512_set1_epi32(j0 + (thins ? 1 : 0)), lanes);
                const __mmask16 passes = _mm512_mask_cmplt_epi32_mask(takes, taken, limit);
                const __mmask16 result = thins ? passes : static_cast<__mmask16>(on | passes);
                _mm_mask_storeu_epi8(column + j0, valid, _mm_maskz_mov_epi8(result, one));
                v += std::popcount(static_cast<unsigned>(takes));
            }
            used += static_cast<size_t>(v - first);
        }
        state = MaskRandom::StepsOf(used * (thins ? 2 : 1)).After(state);
    }
    shared.Seed(state);
}

// DecideCells for a plane without adjustment: cell t of the plane (columns outer) takes draw t.
FEATHER_AVX512 uint32_t DecideEvenAvx512(DecisionPlanes& d, int plane, const std::vector<int>& below,
                                         uint32_t start, MaskUnit unit) {
    const int rows = d.Rows();
    std::vector<uint16_t> limit(static_cast<size_t>(rows) + 32);
    for (int j = 0; j < rows; ++j)
        limit[j] = static_cast<uint16_t>(below[j]);
    const __m256i one = _mm256_set1_epi8(1);
    DrawStream draws(MaskRandom(start), unit);
    for (int i = 0; i < W; ++i) {
        draws.Reserve(static_cast<size_t>(rows) + 32);
        const uint16_t* r = draws.Here();
        uint8_t* column = d.Column(plane, i);
        for (int j0 = 0; j0 < rows; j0 += 32) {
            const __mmask32 valid =
                rows - j0 >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << (rows - j0)) - 1);
            const __mmask32 on =
                _mm512_cmplt_epu16_mask(_mm512_loadu_si512(r + j0), _mm512_loadu_si512(limit.data() + j0));
            _mm256_mask_storeu_epi8(column + j0, valid, _mm256_maskz_mov_epi8(on, one));
        }
        draws.Take(static_cast<size_t>(rows));
    }
    return draws.State().State();
}

// The draws of a thinned or filled plane for DecideChainAvx512, made ahead in a window that moves on:
// when thinning, the draws of even positions and those of odd positions apart (numbered position / 2),
// so that the candidates of a cell lie side by side; when filling, every position. Beside the draws lie
// their adjustment values, a fixed distance on.
template <bool Thins> class ChainDraws {
public:
    static constexpr size_t kWindow = 16384;
    static constexpr uint32_t kHalves = Thins ? 2 : 1;
    static constexpr size_t kOdd = kWindow;              // from a draw to the draw of the other half
    static constexpr size_t kValues = kHalves * kWindow; // from a draw to its adjustment value

    ChainDraws(uint32_t start, const AdjustValues& values, MaskUnit unit)
        : values_(values), makers_{headdata::SteppedDraws(start, kHalves, unit),
                                   headdata::SteppedDraws(MaskRandom::StepsOf(1).After(start), kHalves,
                                                          unit)},
          buffer_(2 * kValues + 64) {}

    // Makes numbers [from, to) readable; `from` never goes back, and to - from is at most
    // kWindow - kDrawBatch.
    FEATHER_AVX512 void Cover(size_t from, size_t to) {
        if (to <= hi_)
            return;
        const size_t keep = from < hi_ ? hi_ - from : 0;
        for (size_t section = 0; keep > 0 && section < 2 * kHalves; ++section) {
            uint16_t* s = buffer_.data() + section * kWindow;
            std::memmove(s, s + (from - lo_), keep * sizeof(uint16_t));
        }
        lo_ = from;
        hi_ = from + keep;
        const size_t count = (kWindow - keep) / headdata::kDrawBatch * headdata::kDrawBatch;
        // the values a piece at a time, from draws just made
        constexpr size_t kPiece = 16 * headdata::kDrawBatch;
        for (uint32_t half = 0; half < kHalves; ++half)
            for (size_t at = 0; at < count; at += kPiece) {
                uint16_t* draws = buffer_.data() + half * kOdd + keep + at;
                const size_t n = std::min(kPiece, count - at);
                makers_[half].Make(draws, n);
                AdjustValuesOf(draws, draws + kValues, n, values_);
            }
        hi_ += count;
    }
    // The draw numbered `number` of the even half (or of every position).
    const uint16_t* At(size_t number) const { return buffer_.data() + (number - lo_); }

private:
    const AdjustValues& values_;
    std::array<headdata::SteppedDraws, 2> makers_; // the draws of even and of odd positions, or of all
    std::vector<uint16_t> buffer_;
    size_t lo_ = 0; // the number of the window's first draw
    size_t hi_ = 0; // the draws made end here
};

// Where the chain of a plane stands: c through a one-hot word over the candidates of the block.
struct ChainState {
    uint32_t h = 1;  // bit c - base
    size_t base = 0; // the block's first candidate: c at the block before's first cell
};

// N cells (1 to 8) of a column, the first of them of parity Parity, taking their draws from p on (their
// first candidate) and their limits from `limit` on (16 copies a row). A cell leaves in `out` the bit of
// its candidate when it draws more (it is set when thinning, empty when filling), else 0; the block
// leaves in `offset` where its draws start, counted from `first`. Moves p to the next block's first
// candidate.
template <bool Thins, int N, int Parity>
FEATHER_AVX512 __attribute__((always_inline)) inline void
DecideBlock(ChainState& st, const uint16_t*& p, const uint16_t* first, const uint16_t* limit, uint16_t* out,
            int32_t* offset) {
    using Draws = ChainDraws<Thins>;
    *offset = static_cast<int32_t>(p - first);
    const uint32_t shift = static_cast<uint32_t>(std::countr_zero(st.h)); // to the next block's base
    uint32_t h = st.h;
#pragma GCC unroll 8
    for (int u = 0; u < N; ++u) {
        const uint16_t* d = Thins ? p + ((Parity + u) & 1) * Draws::kOdd + ((Parity + u) >> 1) : p + u;
        const __m256i draw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i l = _mm256_load_si256(reinterpret_cast<const __m256i*>(limit + 16 * u));
        const uint32_t more = Thins ? _mm256_cmplt_epu16_mask(draw, l) : _mm256_cmpge_epu16_mask(draw, l);
        const uint32_t x = h & more;
        out[u] = static_cast<uint16_t>(x);
        h += x;
    }
    st.h = h >> shift;
    st.base += shift;
    p += (Thins ? (Parity + N) / 2 : N) + shift;
}

// The block of a column's last n cells, for n one of the R + 1 (1 to 7); nothing for any other n.
template <bool Thins, int Parity, int... R>
FEATHER_AVX512 __attribute__((always_inline)) inline void
DecideLastBlock(std::integer_sequence<int, R...>, int n, ChainState& st, const uint16_t*& p,
                const uint16_t* first, const uint16_t* limit, uint16_t* out, int32_t* offset) {
    ((n == R + 1 ? DecideBlock<Thins, R + 1, Parity>(st, p, first, limit, out, offset) : void()), ...);
}

// The chain through one column of rows cells whose first cell has parity Parity and whose draws start
// at `first`: a word a cell into `cells`, an offset a block of eight into `offsets`.
template <bool Thins, int Parity>
FEATHER_AVX512 __attribute__((always_inline)) inline void ChainColumn(ChainState& st, const uint16_t* first,
                                                                      int rows, const uint16_t* limits,
                                                                      uint16_t* cells, int32_t* offsets) {
    const uint16_t* p = first;
    const int whole = rows / 8 * 8;
    int j = 0;
    for (; j < whole; j += 8)
        DecideBlock<Thins, 8, Parity>(st, p, first, limits + 16 * static_cast<size_t>(j), cells + j,
                                      offsets + j / 8);
    DecideLastBlock<Thins, Parity>(std::make_integer_sequence<int, 7>{}, rows - whole, st, p, first,
                                   limits + 16 * static_cast<size_t>(j), cells + j, offsets + j / 8);
}

// A column's cells from its chain: a cell that drew more takes the adjustment value of its candidate's
// adjustment draw, 16 cells (two blocks) at a time. Their adjustment draws lie within 32 draws of each
// half from the first block's first candidate when thinning (a block moves on at most 12, a cell's own
// candidates up to 18 past it), within 64 draws when filling (a block moves on at most 16, a cell's up
// to 22), so that they are picked out of one or two registers.
template <bool Thins, int Parity>
FEATHER_AVX512 void AdjustedCells(const uint16_t* cells, const int32_t* offsets, int rows,
                                  const uint16_t* first, uint8_t* column) {
    using Draws = ChainDraws<Thins>;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i cell = _mm512_and_si512(lanes, _mm512_set1_epi32(7));
    // where a cell's candidates start in its block's draws, and the cells of the other half
    const __m512i start =
        Thins ? _mm512_srli_epi32(_mm512_add_epi32(cell, _mm512_set1_epi32(Parity)), 1) : cell;
    const __mmask16 odd = Thins ? (Parity == 0 ? __mmask16{0xAAAA} : __mmask16{0x5555}) : __mmask16{0};
    const __m256i rowLanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i one = _mm_set1_epi8(1);
    for (int j = 0; j < rows; j += 16) {
        const int n = std::min(16, rows - j);
        const __mmask16 valid = n == 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1);
        const __m256i x = _mm256_maskz_loadu_epi16(valid, cells + j);
        const int32_t o0 = offsets[j / 8];
        const int32_t o1 = n > 8 ? offsets[j / 8 + 1] : o0;
        // the candidate of each cell: the bit of its word
        const __m512i c =
            _mm512_sub_epi32(_mm512_set1_epi32(31), _mm512_lzcnt_epi32(_mm512_cvtepu16_epi32(x)));
        const __m512i block =
            _mm512_mask_blend_epi32(0xFF00, _mm512_setzero_si512(), _mm512_set1_epi32(o1 - o0));
        const __m512i index = _mm512_castsi256_si512(
            _mm512_cvtepi32_epi16(_mm512_add_epi32(_mm512_add_epi32(block, start), c)));
        const uint16_t* q = first + o0 + Draws::kValues + 1;
        __m512i value;
        if constexpr (Thins) {
            const __m512i even = _mm512_permutexvar_epi16(index, _mm512_loadu_si512(q));
            const __m512i other = _mm512_permutexvar_epi16(index, _mm512_loadu_si512(q + Draws::kOdd));
            value = _mm512_mask_blend_epi16(odd, even, other);
        } else {
            value = _mm512_permutex2var_epi16(_mm512_loadu_si512(q), index, _mm512_loadu_si512(q + 32));
        }
        // below j + 1 keeps, below j sets
        const __m256i limit =
            _mm256_add_epi16(rowLanes, _mm256_set1_epi16(static_cast<short>(j + (Thins ? 1 : 0))));
        const __mmask16 passes = _mm256_cmplt_epu16_mask(_mm512_castsi512_si256(value), limit);
        const __mmask16 more = _mm256_test_epi16_mask(x, x);
        const __mmask16 set =
            Thins ? static_cast<__mmask16>(more & passes) : static_cast<__mmask16>(~more | passes);
        _mm_mask_storeu_epi8(column + j, valid, _mm_maskz_mov_epi8(set, one));
    }
}

// DecideCells for a thinned (Thins) or filled plane. Cell t (columns outer) with c earlier cells that
// drew more (set cells when thinning, empty ones when filling) starts at draw position t + stride x c,
// stride 2 when thinning and 1 when filling; its adjustment draw is the one stride past it. So the only
// chain is c: for each cell the draws of 16 candidate values of c are compared at once, and a one-hot
// word follows c through them. The cells go in blocks of at most eight within a column, and a block's
// candidates start at c of the block before's first cell: at most 15 cells lie between, and that start is
// known a block ahead. The adjustments are picked afterwards, for the cells that drew more.
template <bool Thins>
FEATHER_AVX512 uint32_t DecideChainAvx512(DecisionPlanes& d, int plane, const std::vector<int>& below, int p,
                                          uint32_t start, MaskUnit unit) {
    using Draws = ChainDraws<Thins>;
    const int rows = d.Rows();
    // 16 copies of each row's limit, a row 32 bytes
    std::vector<uint16_t> limitRows(16 * static_cast<size_t>(rows) + 16);
    uint16_t* limits =
        reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(limitRows.data()) + 31) & ~uintptr_t{31});
    for (int j = 0; j < rows; ++j)
        std::fill_n(limits + 16 * static_cast<size_t>(j), 16, static_cast<uint16_t>(below[j]));
    std::vector<uint16_t> cells(static_cast<size_t>(rows) + 16);
    std::vector<int32_t> offsets(static_cast<size_t>(rows) / 8 + 2);
    const AdjustValues values(p, rows);
    Draws draws(start, values, unit);
    ChainState st;
    for (int i = 0; i < W; ++i) {
        const size_t t0 = static_cast<size_t>(i) * rows;
        const size_t from = t0 / Draws::kHalves + st.base;
        // the column's candidates, their adjustment draws and the pick's 64 draws past the last block
        draws.Cover(from, from + static_cast<size_t>(rows) / Draws::kHalves + static_cast<size_t>(rows) + 96);
        const uint16_t* first = draws.At(from);
        if (Thins && (t0 & 1) != 0) {
            ChainColumn<Thins, 1>(st, first, rows, limits, cells.data(), offsets.data());
            AdjustedCells<Thins, 1>(cells.data(), offsets.data(), rows, first, d.Column(plane, i));
        } else {
            ChainColumn<Thins, 0>(st, first, rows, limits, cells.data(), offsets.data());
            AdjustedCells<Thins, 0>(cells.data(), offsets.data(), rows, first, d.Column(plane, i));
        }
    }
    const size_t c = st.base + static_cast<size_t>(std::countr_zero(st.h));
    return MaskRandom::StepsOf(static_cast<uint64_t>(W) * rows + (Thins ? 2 : 1) * c).After(start);
}

FEATHER_AVX512 uint32_t DecidePlaneAvx512(DecisionPlanes& d, int plane, const std::vector<int>& below, int p,
                                          uint32_t start, MaskUnit unit) {
    if (p == 50)
        return DecideEvenAvx512(d, plane, below, start, unit);
    return p < 50 ? DecideChainAvx512<true>(d, plane, below, p, start, unit)
                  : DecideChainAvx512<false>(d, plane, below, p, start, unit);
}

// Cells from..to of a column, each taking one draw from r: set when it is below `below`. Returns the
// draws taken.
FEATHER_AVX512 size_t SingleDrawCellsAvx512(uint8_t* column, int from, int to, const uint16_t* r, int below) {
    const __m256i one = _mm256_set1_epi8(1);
    const __m512i limit = _mm512_set1_epi16(static_cast<short>(below));
    size_t at = 0;
    for (int j0 = from; j0 < to; j0 += 32) {
        const int n = std::min(32, to - j0);
        const __mmask32 valid = n == 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << n) - 1);
        const __mmask32 on = _mm512_cmplt_epu16_mask(_mm512_loadu_si512(r + at), limit);
        _mm256_mask_storeu_epi8(column + j0, valid, _mm256_maskz_mov_epi8(on, one));
        at += static_cast<size_t>(n);
    }
    return at;
}

// One column of the wave: cells above the band draw once and are sparse, cells of the band (o to
// o + w + 1) draw twice, the second draw placing the band's end, and cells below draw once and are dense.
FEATHER_AVX512 size_t WaveColumnAvx512(uint8_t* column, int rows, int o, int w, const uint16_t* r,
                                       int sparseBelow, int denseBelow, const Divisor16& band) {
    const __m128i one = _mm_set1_epi8(1);
    const int bandFrom = std::min(o, rows);
    const int bandTo = std::min(o + w + 2, rows);
    size_t at = SingleDrawCellsAvx512(column, 0, bandFrom, r, sparseBelow);
    // a pair of draws a 32-bit lane: the density draw below, the band's end above
    const __m512i high = _mm512_set1_epi32(static_cast<int>(uint32_t{band.m} << 16));
    const __m512i divisor = _mm512_set1_epi32(static_cast<int>(uint32_t{band.d} << 16));
    const __m128i shift = _mm_cvtsi32_si128(band.shift);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i sparse = _mm512_set1_epi32(sparseBelow);
    const __m512i dense = _mm512_set1_epi32(denseBelow);
    for (int j0 = bandFrom; j0 < bandTo; j0 += 16) {
        const int n = std::min(16, bandTo - j0);
        const __mmask16 valid = n == 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1);
        const __m512i pair = _mm512_loadu_si512(r + at);
        const __m512i q = _mm512_srl_epi16(_mm512_mulhi_epu16(pair, high), shift);
        const __m512i end = _mm512_srli_epi32(_mm512_sub_epi16(pair, _mm512_mullo_epi16(q, divisor)), 16);
        const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(j0 - o), lanes);
        const __m512i limit = _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(k, end), dense, sparse);
        const __mmask16 on = _mm512_cmplt_epi32_mask(_mm512_and_si512(pair, low16), limit);
        _mm_mask_storeu_epi8(column + j0, valid, _mm_maskz_mov_epi8(on, one));
        at += 2 * static_cast<size_t>(n);
    }
    return at + SingleDrawCellsAvx512(column, bandTo, rows, r + at, denseBelow);
}

// SpreadPlaneDots' sweep of one row: the set cells of 64 at a time draw whether they move; up to the
// first that moves, nothing changes but the draws taken.
FEATHER_AVX512 size_t SweepRowAvx512(uint8_t* cells, int rows, int j, const uint16_t* r, int movesBelow) {
    uint8_t* row = cells + static_cast<size_t>(j) * DecisionPlanes::RowStride();
    const __m512i below = _mm512_set1_epi16(static_cast<short>(movesBelow));
    size_t at = 0;
    for (int i0 = 0; i0 < W; i0 += 64) {
        const __m512i batch = _mm512_loadu_si512(row + i0);
        uint64_t on = _mm512_test_epi8_mask(batch, batch);
        while (on != 0) {
            const int n = std::popcount(on);
            uint64_t moves = _mm512_cmplt_epu16_mask(_mm512_loadu_si512(r + at), below) |
                             uint64_t{_mm512_cmplt_epu16_mask(_mm512_loadu_si512(r + at + 32), below)} << 32;
            if (n < 64)
                moves &= (uint64_t{1} << n) - 1;
            if (moves == 0) {
                at += static_cast<size_t>(n);
                break;
            }
            const int first = std::countr_zero(moves);
            const int i = i0 + std::countr_zero(_pdep_u64(uint64_t{1} << first, on));
            at += static_cast<size_t>(first) + 1;
            const bool right = MoveDot(cells, rows, j, i, r[at++] % 8);
            // the cells after it, as the move left them: only a dot moved right sets one of them (its
            // neighbour was set, or is now); the next batch is read from the row afresh
            const int next = i - i0 + 1;
            on = next == 64 ? 0 : (on & (~uint64_t{0} << next)) | (uint64_t{right} << next);
        }
    }
    return at;
}

// TransposeBytes on 512-bit vectors: 16 rows of 64 bytes, four blocks of 16 x 16 side by side, each
// block turned within its 128-bit lane; the unpacking leaves column bitrev(k) in register k.
FEATHER_AVX512 void Transpose16x64Avx512(const uint8_t* from, size_t fromStride, uint8_t* to,
                                         size_t toStride) {
    constexpr int kColumnOf[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    __m512i r[16];
    __m512i s[16];
    for (int i = 0; i < 16; ++i) {
        r[i] = _mm512_loadu_si512(from + static_cast<size_t>(i) * fromStride);
        // the callers go along the rows: their next lines, which the prefetchers lose among 16 rows
        _mm_prefetch(reinterpret_cast<const char*>(from + static_cast<size_t>(i) * fromStride + 256),
                     _MM_HINT_T0);
    }
    for (int i = 0; i < 8; ++i) {
        s[2 * i] = _mm512_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        s[2 * i + 1] = _mm512_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i)
        for (int h = 0; h < 2; ++h) {
            r[4 * i + h] = _mm512_unpacklo_epi16(s[4 * i + h], s[4 * i + 2 + h]);
            r[4 * i + 2 + h] = _mm512_unpackhi_epi16(s[4 * i + h], s[4 * i + 2 + h]);
        }
    for (int i = 0; i < 2; ++i)
        for (int h = 0; h < 4; ++h) {
            s[8 * i + h] = _mm512_unpacklo_epi32(r[8 * i + h], r[8 * i + 4 + h]);
            s[8 * i + 4 + h] = _mm512_unpackhi_epi32(r[8 * i + h], r[8 * i + 4 + h]);
        }
    for (int h = 0; h < 8; ++h) {
        r[h] = _mm512_unpacklo_epi64(s[h], s[8 + h]);
        r[8 + h] = _mm512_unpackhi_epi64(s[h], s[8 + h]);
    }
    for (int k = 0; k < 16; ++k) {
        uint8_t* column = to + static_cast<size_t>(kColumnOf[k]) * toStride;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column), _mm512_castsi512_si128(r[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + 16 * toStride),
                         _mm512_extracti32x4_epi32(r[k], 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + 32 * toStride),
                         _mm512_extracti32x4_epi32(r[k], 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + 48 * toStride),
                         _mm512_extracti32x4_epi32(r[k], 3));
    }
}

// PlaceEvenly for `Planes` rows, their pointers and the draws' in registers: the stores of the marks
// could otherwise be taken to change them. A longer interval's mark lies before its end, so inside the
// tile.
template <int Planes>
FEATHER_AVX512 void PlaceEvenlyAvx512(int count, uint8_t* const* rows, uint8_t mark, DrawStream& rng) {
    std::array<uint8_t*, Planes> row;
    std::copy_n(rows, Planes, row.begin());
    rng.Reserve(static_cast<size_t>(count) * Planes);
    const uint16_t* r = rng.Here();
    const uint16_t* const first = r;
    double step = static_cast<double>(W) / count;
    int q = 0;
    std::array<uint32_t, 2> lengths{0, 0};
    std::array<Modulo, 2> spans{Modulo(1), Modulo(1)};
    for (int k = 1; k <= count; ++k) {
        int b = static_cast<int>(k * step);
        if (b - q < 2) {
            if (q < W)
                for (int p = 0; p < Planes; ++p)
                    row[p][q] = mark;
            ++q;
            continue;
        }
        const auto length = static_cast<uint32_t>(b - q);
        const size_t slot = length & 1;
        if (lengths[slot] != length) {
            lengths[slot] = length;
            spans[slot] = Modulo(length);
        }
        const Modulo span = spans[slot];
#pragma GCC unroll 5
        for (int p = 0; p < Planes; ++p)
            row[p][q + static_cast<int>(span(r[p]))] = mark;
        r += Planes;
        q = b;
    }
    rng.Take(static_cast<size_t>(r - first));
}

// PackDecisionPlane for a plane turned into rows (DecisionPlanes::RowStride() bytes a row): eight bytes
// of the tile at a time from the row's cells, each byte's cells taken in reverse so that the first is its
// most significant dot.
template <int Bits>
FEATHER_AVX512 void PackRowsAvx512(const uint8_t* cells, int rows, int tileBytes, uint8_t* tile) {
    const __m512i reverse8 =
        _mm512_broadcast_i32x4(_mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
    const __m256i reverse4 =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    for (int j = 0; j < rows; ++j) {
        const uint8_t* row = cells + static_cast<size_t>(j) * DecisionPlanes::RowStride();
        uint8_t* out = tile + static_cast<size_t>(j) * tileBytes;
        if (Bits == 8) {
            // a cell of 1 is a byte of 0xFF
            for (int b = 0; b < tileBytes; b += 64) {
                const int n = std::min(64, tileBytes - b);
                const __mmask64 valid = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
                _mm512_mask_storeu_epi8(out + b, valid,
                                        _mm512_sub_epi8(_mm512_setzero_si512(), _mm512_loadu_si512(row + b)));
            }
            continue;
        }
        for (int b = 0; b < tileBytes; b += 8) {
            uint64_t word;
            if (Bits == 1) {
                const __m512i dots = _mm512_shuffle_epi8(_mm512_loadu_si512(row + 8 * b), reverse8);
                word = _cvtmask64_u64(_mm512_test_epi8_mask(dots, dots));
            } else {
                const __m256i dots = _mm256_shuffle_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * b)), reverse4);
                // a dot of value 3 at two bits
                word =
                    _pdep_u64(_cvtmask32_u32(_mm256_test_epi8_mask(dots, dots)), 0x5555555555555555ull) * 3;
            }
            std::memcpy(out + b, &word, static_cast<size_t>(std::min(8, tileBytes - b)));
        }
    }
}

// PackDecisionPlane on 512-bit vectors: for 64 rows at a time, the bytes of the tile at g .. g + 7 each
// gathered from their columns (a byte a row), then turned into one 8-byte word a row.
template <int Bits>
FEATHER_AVX512 void PackDecisionPlaneAvx512(DecisionPlanes& d, int plane, int tileBytes, uint8_t* tile) {
    constexpr int kPerByte = 8 / Bits;
    const int rows = d.Rows();
    alignas(64) uint64_t words[64];
    for (int g = 0; g < tileBytes; g += 8) {
        const int width = std::min(8, tileBytes - g);
        for (int j0 = 0; j0 < rows; j0 += 64) {
            // byte b of the tile for rows j0 .. j0 + 63; the rows past the zone read the columns' padding
            __m512i v[8];
            for (int b = 0; b < 8; ++b) {
                const uint8_t* column = d.Column(plane, (g + b) * kPerByte) + j0;
                if (Bits == 8) {
                    v[b] = _mm512_sub_epi8(_mm512_setzero_si512(), _mm512_loadu_si512(column));
                    continue;
                }
                __m512i byte = _mm512_setzero_si512();
                for (int k = 0; k < kPerByte; ++k) {
                    const __m512i cells = _mm512_loadu_si512(column + static_cast<size_t>(k) * d.Stride());
                    byte = _mm512_add_epi8(byte, byte);
                    if (Bits == 2)
                        byte = _mm512_add_epi8(byte, byte);
                    // a cell of 1 is a dot of value 1, or 3 at two bits
                    byte = _mm512_or_si512(
                        byte, Bits == 1 ? cells : _mm512_or_si512(cells, _mm512_add_epi8(cells, cells)));
                }
                v[b] = byte;
            }
            // eight rows of bytes into a word a row: pairs, fours, then eights, within each 128-bit lane
            __m512i p[8], q[8];
            for (int b = 0; b < 8; b += 2) {
                p[b] = _mm512_unpacklo_epi8(v[b], v[b + 1]);
                p[b + 1] = _mm512_unpackhi_epi8(v[b], v[b + 1]);
            }
            for (int b = 0; b < 8; b += 4)
                for (int h = 0; h < 2; ++h) {
                    q[b + h] = _mm512_unpacklo_epi16(p[b + h], p[b + 2 + h]);
                    q[b + 2 + h] = _mm512_unpackhi_epi16(p[b + h], p[b + 2 + h]);
                }
            // q[0..3] hold the bytes 0-3 of the words, q[4..7] the bytes 4-7; rows by lane: 16 x lane +
            // 0-3 (q0, q4), 8-11 (q1, q5), 4-7 (q2, q6), 12-15 (q3, q7)
            constexpr int kFirstRow[4] = {0, 8, 4, 12};
            for (int k = 0; k < 4; ++k) {
                const __m512i lo = _mm512_unpacklo_epi32(q[k], q[k + 4]);
                const __m512i hi = _mm512_unpackhi_epi32(q[k], q[k + 4]);
                alignas(64) uint64_t a[8], c[8];
                _mm512_store_si512(a, lo);
                _mm512_store_si512(c, hi);
                for (int lane = 0; lane < 4; ++lane) {
                    const int r = 16 * lane + kFirstRow[k];
                    words[r] = a[2 * lane];
                    words[r + 1] = a[2 * lane + 1];
                    words[r + 2] = c[2 * lane];
                    words[r + 3] = c[2 * lane + 1];
                }
            }
            const int n = std::min(64, rows - j0);
            uint8_t* out = tile + static_cast<size_t>(j0) * tileBytes + g;
            if (width == 8)
                for (int r = 0; r < n; ++r)
                    std::memcpy(out + static_cast<size_t>(r) * tileBytes, &words[r], 8);
            else
                for (int r = 0; r < n; ++r)
                    std::memcpy(out + static_cast<size_t>(r) * tileBytes, &words[r],
                                static_cast<size_t>(width));
        }
    }
}

#pragma GCC diagnostic pop

#else

bool OnVectors(MaskUnit, int) {
    return false;
}

bool OnVectors(const PlaneSet&, int) {
    return false;
}

#endif

// Adjusts the cells of a column already decided: a thinned set cell takes the second of two draws, a
// filled empty cell one; other cells take none. The draws are known from the cells, so they come
// from the stream.
void AdjustColumn(uint8_t* column, int rows, const DotAdjustment& adjust, DrawStream& draws) {
    draws.Reserve(2 * static_cast<size_t>(rows) + 1);
    const uint16_t* d = draws.Here();
    size_t at = 0;
    if (adjust.Thins()) {
        for (int j = 0; j < rows; ++j) {
            const int on = column[j];
            column[j] = static_cast<uint8_t>(on & static_cast<int>(adjust.Keeps(d[at + 1], j)));
            at += 2 * static_cast<size_t>(on);
        }
    } else {
        for (int j = 0; j < rows; ++j) {
            const int on = column[j];
            column[j] = static_cast<uint8_t>(on | static_cast<int>(adjust.Sets(d[at], j)));
            at += static_cast<size_t>(1 - on);
        }
    }
    draws.Take(at);
}

void AdjustPlanes(DecisionPlanes& d, const PlaneSet& set, MaskRandom& shared) {
    int rows = d.Rows();
#if defined(FEATHER_VECTOR)
    if (OnVectors(set, rows)) {
        AdjustPlanesAvx512(d, set, shared);
        return;
    }
#endif
    DrawStream draws(shared, set.unit);
    for (int plane : set.planes) {
        int p = set.proportion[plane];
        if (p == 50)
            continue;
        const auto adjust = std::make_unique<DotAdjustment>(p, rows);
        for (int i = 0; i < W; ++i)
            AdjustColumn(d.Column(plane, i), rows, *adjust, draws);
    }
    shared = draws.State();
}

// `below` where value < limit, else `otherwise`, without a branch: the choice follows a random draw,
// which no branch predictor foresees, and compilers turn the plain form back into a branch.
inline uint32_t PickBelow(uint64_t value, uint64_t limit, uint32_t below, uint32_t otherwise) {
#if defined(__x86_64__)
    uint32_t out;
    asm("movl %[otherwise], %[out]\n\tcmpq %[limit], %[value]\n\tcmovbl %[below], %[out]"
        : [out] "=&r"(out)
        : [value] "r"(value), [limit] "r"(limit), [below] "r"(below), [otherwise] "r"(otherwise)
        : "cc");
    return out;
#else
    return value < limit ? below : otherwise;
#endif
}

// Decides every cell of each plane (columns outer, rows inner): set when its draw is below
// below[j], then adjusted right after. A cell's draws follow from the draw before, so they stay one
// chain; it is kept short: the states after one, two and three draws are all made from the state
// before the cell, and the cell picks its next state without a branch.
void DecideCells(DecisionPlanes& d, const PlaneSet& set, MaskRandom& shared, const std::vector<int>& below) {
    constexpr MaskRandom::Steps k1 = MaskRandom::StepsOf(1);
    constexpr MaskRandom::Steps k2 = MaskRandom::StepsOf(2);
    constexpr MaskRandom::Steps k3 = MaskRandom::StepsOf(3);
    // The state after one draw shifted left by one, made beside it rather than from it: the draw's
    // bits on top, so that a draw is below b when this is below b << 17.
    constexpr MaskRandom::Steps kDrawOnTop{2 * k1.multiplier, 2 * k1.increment};
    const int rows = d.Rows();
#if defined(FEATHER_VECTOR)
    // a column's candidates must fit the window of the chain's draws
    if (OnVectors(set, rows) && rows <= 8000) {
        uint32_t state = shared.State();
        for (int plane : set.planes)
            state = DecidePlaneAvx512(d, plane, below, set.proportion[plane], state, set.unit);
        shared.Seed(state);
        return;
    }
#endif
    std::vector<uint64_t> limit(rows);
    for (int j = 0; j < rows; ++j)
        limit[j] = static_cast<uint64_t>(below[j]) << 17;
    uint32_t s = shared.State();
    for (int plane : set.planes) {
        const int p = set.proportion[plane];
        const auto adjust = std::make_unique<DotAdjustment>(p, rows);
        for (int i = 0; i < W; ++i) {
            uint8_t* column = d.Column(plane, i);
            if (adjust->Thins()) {
                for (int j = 0; j < rows; ++j) {
                    const uint32_t s1 = k1.After(s);
                    const uint32_t s3 = k3.After(s);
                    const uint64_t drawOnTop = kDrawOnTop.After(s);
                    const bool on = drawOnTop < limit[j];
                    const bool keeps = adjust->Keeps(MaskRandom::DrawOf(s3), j);
                    column[j] = static_cast<uint8_t>(on & keeps);
                    s = PickBelow(drawOnTop, limit[j], s3, s1);
                }
            } else if (adjust->Fills()) {
                for (int j = 0; j < rows; ++j) {
                    const uint32_t s1 = k1.After(s);
                    const uint32_t s2 = k2.After(s);
                    const uint64_t drawOnTop = kDrawOnTop.After(s);
                    const bool on = drawOnTop < limit[j];
                    const bool sets = adjust->Sets(MaskRandom::DrawOf(s2), j);
                    column[j] = static_cast<uint8_t>(on | sets);
                    s = PickBelow(drawOnTop, limit[j], s1, s2);
                }
            } else {
                for (int j = 0; j < rows; ++j) {
                    column[j] = uint64_t{kDrawOnTop.After(s)} < limit[j];
                    s = k1.After(s);
                }
            }
        }
    }
    shared.Seed(s);
}

void BuildRandom(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng) {
    int rows = d.Rows();
    std::vector<int> below(rows);
    for (int j = 0; j < rows; ++j) {
        int threshold = TruncatedIn(e * 10000.0f +
                                        static_cast<float>(j) * (s * 10000.0f - e * 10000.0f) /
                                            static_cast<float>(RampDivisor(rows)) +
                                        0.5,
                                    -1, 10001);
        below[j] = DrawsScaledBelow(threshold, 10000); // a draw scaled to 10000 below the threshold
    }
    DecideCells(d, set, rng, below);
}

// Cosine and cubic: a row density r(j); a cell is set when a draw scaled to R is at most R x r(j).
template <typename Curve>
void BuildCurveRamp(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng, Curve curve) {
    int rows = d.Rows();
    std::vector<int> below(rows);
    for (int j = 0; j < rows; ++j) {
        double limit = rows * (e + (s - e) * curve(static_cast<double>(j) / RampDivisor(rows)));
        // a scaled draw is at most the limit when it is below its floor plus one
        double atMost = std::floor(limit);
        int64_t k = !(atMost >= 0) ? 0 : atMost >= rows ? rows : static_cast<int64_t>(atMost) + 1;
        below[j] = DrawsScaledBelow(k, rows);
    }
    DecideCells(d, set, rng, below);
}

void BuildCosine(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng) {
    BuildCurveRamp(d, set, s, e, rng,
                   [](double t) { return 1.0 - (std::cos(t * std::numbers::pi) + 1.0) / 2.0; });
}

void BuildCubic(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng) {
    BuildCurveRamp(d, set, s, e, rng, [](double t) {
        double u = 2.0 * t - 1.0;
        return (u * u * u + 1.0) / 2.0;
    });
}

// Places `count` marks evenly over the tile rows, one a row, with a random offset inside each longer
// interval: one position draw per row there, the short intervals shared.
void PlaceEvenly(int count, uint8_t* const* rows, size_t planes, uint8_t mark, DrawStream& rng) {
    double step = static_cast<double>(W) / count;
    int q = 0;
    // the intervals of a row are mostly of two lengths, whose divisors are kept
    std::array<uint32_t, 2> lengths{0, 0};
    std::array<Modulo, 2> spans{Modulo(1), Modulo(1)};
    for (int k = 1; k <= count; ++k) {
        int b = static_cast<int>(k * step);
        if (b - q < 2) {
            if (q < W)
                for (size_t p = 0; p < planes; ++p)
                    rows[p][q] = mark;
            ++q;
        } else {
            const auto length = static_cast<uint32_t>(b - q);
            const size_t slot = length & 1;
            if (lengths[slot] != length) {
                lengths[slot] = length;
                spans[slot] = Modulo(length);
            }
            const Modulo span = spans[slot];
            rng.Reserve(planes);
            const uint16_t* r = rng.Here();
            for (size_t p = 0; p < planes; ++p) {
                const int at = q + static_cast<int>(span(r[p]));
                if (at < W)
                    rows[p][at] = mark;
            }
            rng.Take(planes);
            q = b;
        }
    }
}

void PlaceMarks(int count, uint8_t* const* rows, size_t planes, uint8_t mark, DrawStream& rng,
                MaskUnit unit) {
#if defined(FEATHER_VECTOR)
    if (unit == MaskUnit::Avx512) {
        switch (planes) {
        case 1:
            PlaceEvenlyAvx512<1>(count, rows, mark, rng);
            return;
        case 4:
            PlaceEvenlyAvx512<4>(count, rows, mark, rng);
            return;
        case 5:
            PlaceEvenlyAvx512<5>(count, rows, mark, rng);
            return;
        default:
            break;
        }
    }
#else
    (void)unit;
#endif
    PlaceEvenly(count, rows, planes, mark, rng);
}

// Writes the 8 x 8 bytes at `from` (rows `fromStride` apart) transposed to `to` (rows `toStride` apart).
void TransposeEight(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
    static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
    uint64_t x[8];
    for (int r = 0; r < 8; ++r)
        std::memcpy(&x[r], from + r * fromStride, 8);
    // swap the off-diagonal 4 x 4, then 2 x 2, then 1 x 1 blocks
    for (int r = 0; r < 4; ++r) {
        const uint64_t t = ((x[r] >> 32) ^ x[r + 4]) & 0x00000000FFFFFFFFull;
        x[r] ^= t << 32;
        x[r + 4] ^= t;
    }
    for (int r : {0, 1, 4, 5}) {
        const uint64_t t = ((x[r] >> 16) ^ x[r + 2]) & 0x0000FFFF0000FFFFull;
        x[r] ^= t << 16;
        x[r + 2] ^= t;
    }
    for (int r = 0; r < 8; r += 2) {
        const uint64_t t = ((x[r] >> 8) ^ x[r + 1]) & 0x00FF00FF00FF00FFull;
        x[r] ^= t << 8;
        x[r + 1] ^= t;
    }
    for (int c = 0; c < 8; ++c)
        std::memcpy(to + c * toStride, &x[c], 8);
}

// Writes the rows x columns bytes at `from` (rows fromStride apart) transposed to `to` (rows toStride
// apart): byte c of row r becomes byte r of row c. Rows and columns are multiples of eight.
void TransposeBytes(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, int rows,
                    int columns, MaskUnit unit) {
    int vectorRows = 0;
    int vectorColumns = 0;
#if defined(FEATHER_VECTOR)
    if (unit == MaskUnit::Avx512) {
        vectorRows = rows / 16 * 16;
        vectorColumns = columns / 64 * 64;
        for (int r = 0; r < vectorRows; r += 16)
            for (int c = 0; c < vectorColumns; c += 64)
                Transpose16x64Avx512(from + static_cast<size_t>(r) * fromStride + c, fromStride,
                                     to + static_cast<size_t>(c) * toStride + r, toStride);
    }
#else
    (void)unit;
#endif
    for (int r = 0; r < rows; r += 8)
        for (int c = r < vectorRows ? vectorColumns : 0; c < columns; c += 8)
            TransposeEight(from + static_cast<size_t>(r) * fromStride + c, fromStride,
                           to + static_cast<size_t>(c) * toStride + r, toStride);
}

// Average: an exact count of dots per row, evenly spaced, the row then rotated by a random offset.
// Rows are built into a band of kBand rows and then written into the columns, a cache line at a time.
void BuildAverage(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& shared) {
    constexpr int kBand = 64;
    constexpr size_t kBandRow = W + 64; // not a power of two apart, for the same reason as the columns
    int rows = d.Rows();
    size_t planes = set.planes.size();
    std::vector<std::array<uint8_t, W>> row(planes);
    std::vector<uint8_t*> rowData;
    for (auto& r : row)
        rowData.push_back(r.data());
    std::vector<uint8_t> band(planes * kBand * kBandRow);
    // A band goes into the columns whole; the rows past the zone's last one land in the columns' padding.
    auto flush = [&](int firstRow) {
        for (size_t p = 0; p < planes; ++p)
            TransposeBytes(band.data() + p * kBand * kBandRow, kBandRow,
                           d.Column(set.planes[p], 0) + firstRow, d.Stride(), kBand, W, set.unit);
    };
    DrawStream rng(shared, set.unit);
    for (int j = 0; j < rows; ++j) {
        if (j % kBand == 0 && j > 0)
            flush(j - kBand);
        uint8_t* bandRow = band.data() + static_cast<size_t>(j % kBand) * kBandRow;
        for (size_t p = 0; p < planes; ++p)
            std::memset(bandRow + p * kBand * kBandRow, 0, W);
        double x = (e + (s - e) * static_cast<double>(j) / RampDivisor(rows)) * W;
        x = std::isnan(x) ? 0 : std::clamp(x, -1.0, W + 1.0);
        int n = static_cast<int>(x);
        if (x - n > 0.5)
            ++n;
        n = std::min(n, W);
        if (n <= 0)
            continue;
        bool dots = x / W <= 0.5;
        int marks = dots ? n : W - n;
        for (auto& r : row)
            r.fill(dots ? 0 : 1);
        if (marks > 0)
            PlaceMarks(marks, rowData.data(), planes, dots ? 1 : 0, rng, set.unit);
        int offset = rng.Next() % W;
        for (size_t p = 0; p < planes; ++p) {
            uint8_t* to = bandRow + p * kBand * kBandRow;
            std::memcpy(to, row[p].data() + offset, W - offset);
            std::memcpy(to + W - offset, row[p].data(), offset);
        }
    }
    if (rows > 0)
        flush((rows - 1) / kBand * kBand);
    shared = rng.State();
    AdjustPlanes(d, set, shared);
}

// Wave: 5 % density on one side of a sine boundary, 95 % on the other, a random band between them.
// Built into the set's first plane and copied into the others before the adjustment.
void BuildWave(DecisionPlanes& d, const PlaneSet& set, int bitsPerDot, MaskRandom& shared) {
    DrawStream draws(shared, set.unit);
    int rows = d.Rows();
    int period = bitsPerDot == 2 ? 1024 : 512;
    int b = (rows + 1) / 8;
    int w = rows - 2 * b;
    // a draw scaled to 10000 is below 500 or 9500
    const int sparseBelow = DrawsScaledBelow(500, 10000);
    const int denseBelow = DrawsScaledBelow(9500, 10000);
    const Modulo band(static_cast<uint32_t>(w + 2));
    int first = set.planes.front();
    for (int i = 0; i < W; ++i) {
        double y = std::sin(2.0 * std::numbers::pi * i / period);
        int o = b + static_cast<int>(y * b);
        uint8_t* column = d.Column(first, i);
        // every cell draws its density; those inside the band draw where the band ends too
        draws.Reserve(2 * static_cast<size_t>(rows) + 64);
        const uint16_t* r = draws.Here();
#if defined(FEATHER_VECTOR)
        if (OnVectors(set, rows)) {
            draws.Take(WaveColumnAvx512(column, rows, o, w, r, sparseBelow, denseBelow, Divisor16(w + 2)));
            continue;
        }
#endif
        size_t at = 0;
        for (int j = 0; j < rows; ++j) {
            int k = j - o;
            int u = r[at];
            bool inBand = k >= 0 && k <= w + 1;
            bool sparse = k < 0 || (inBand && k < static_cast<int>(band(r[at + 1])));
            at += inBand ? 2 : 1;
            column[j] = u < (sparse ? sparseBelow : denseBelow) ? 1 : 0;
        }
        draws.Take(at);
    }
    for (int plane : set.planes)
        if (plane != first)
            d.CopyPlane(plane, first);
    shared = draws.State();
    AdjustPlanes(d, set, shared);
}

// Big point: blocks of x dots by y rows, set by block row with a ramped density. Returns the width
// used: the largest divisor of the tile width not above x.
int BuildBigPoint(DecisionPlanes& d, const PlaneSet& set, float s, float e, int x, int y,
                  MaskRandom& shared) {
    int rows = d.Rows();
    x = std::clamp(x, 1, W);
    y = std::max(y, 1);
    while (W % x != 0)
        --x;
    int blockRows = rows / y + (rows % y != 0 ? 1 : 0);
    int blockColumns = W / x;
    // A block is set unless its draw scaled to the block rows is past the row's limit: below[m] holds
    // the draws that set it (every draw for a limit that is not a number).
    std::vector<int> below(static_cast<size_t>(blockRows));
    for (int m = 0; m < blockRows; ++m) {
        double limit = blockRows * (e + (s - e) * static_cast<double>(m) / RampDivisor(blockRows));
        if (std::isnan(limit))
            below[m] = kDraws;
        else if (limit < 0)
            below[m] = 0;
        else
            below[m] = DrawsScaledBelow(
                static_cast<int64_t>(std::min<double>(std::floor(limit), blockRows)) + 1, blockRows);
    }
    std::vector<int> blockOfRow(static_cast<size_t>(rows));
    for (int j = 0; j < rows; ++j)
        blockOfRow[j] = j / y;
    const size_t planes = set.planes.size();
    std::vector<uint8_t> blocks(static_cast<size_t>(blockRows));
    std::vector<uint8_t> column(static_cast<size_t>(rows));
    DrawStream draws(shared, set.unit);
    // the draws go by block column, then block row, then plane; the columns of a block column are alike
    for (int bc = 0; bc < blockColumns; ++bc) {
        draws.Reserve(static_cast<size_t>(blockRows) * planes);
        const uint16_t* r = draws.Here();
        for (size_t p = 0; p < planes; ++p) {
            for (int m = 0; m < blockRows; ++m)
                blocks[m] = r[static_cast<size_t>(m) * planes + p] < below[m] ? 1 : 0;
            for (int j = 0; j < rows; ++j)
                column[j] = blocks[blockOfRow[j]];
            for (int i = bc * x; i < bc * x + x; ++i)
                std::copy_n(column.data(), rows, d.Column(set.planes[p], i));
        }
        draws.Take(static_cast<size_t>(blockRows) * planes);
    }
    shared = draws.State();
    AdjustPlanes(d, set, shared);
    return x;
}

// Calls pack with the bits a dot as a constant of 1, 2 or 8; other widths have no tile.
template <typename Pack> void WithTileBits(int bitsPerDot, Pack&& pack) {
    switch (bitsPerDot) {
    case 1:
        pack(std::integral_constant<int, 1>{});
        break;
    case 2:
        pack(std::integral_constant<int, 2>{});
        break;
    case 8:
        pack(std::integral_constant<int, 8>{});
        break;
    default:
        break; // no tile
    }
}

// The tiles the planes are packed into (see PackDecisionPlane), and those already packed.
struct Tiles {
    int bitsPerDot = 0;
    int tileBytes = 0;
    std::array<uint8_t*, kFeatherChannels> data{};
    std::array<bool, kFeatherChannels> packed{};
};

// Spreads every set dot of the plane, rows outer and columns inner: each draws whether it moves (a
// chance of noise in 200) and, when it does, its start direction, and moves into a neighbouring cell:
// the first one inside the plane going clockwise from the start direction (upper-left, up,
// upper-right, right, lower-right, down, lower-left, left). A dot moved right or down may be visited
// and moved again in the same sweep. Noise 0 does nothing, 1 to 7 act as 8.
//
// The sweep runs across the rows, so the plane is turned into rows for it, then packed into its tile
// from the rows on the vector road, or turned back into columns.
void SpreadPlaneDots(DecisionPlanes& d, const PlaneSet& set, int plane, int noise, MaskRandom& shared,
                     Tiles& tiles) {
    if (noise == 0)
        return;
    if (noise > 0 && noise < 8)
        noise = 8;
    const int movesBelow = DrawsScaledBelow(noise, 200);
    const int rows = d.Rows();
    const int groups = (rows + 7) / 8; // the columns' padding holds a whole last group
    constexpr size_t kRow = DecisionPlanes::RowStride();
    uint8_t* cells = d.RowScratch();
    TransposeBytes(d.Column(plane, 0), d.Stride(), cells, kRow, W, 8 * groups, set.unit);
    DrawStream draws(shared, set.unit);
    for (int j = 0; j < rows; ++j) {
        draws.Reserve(2 * static_cast<size_t>(W) + 64);
        const uint16_t* r = draws.Here();
#if defined(FEATHER_VECTOR)
        if (OnVectors(set, rows)) {
            draws.Take(SweepRowAvx512(cells, rows, j, r, movesBelow));
            continue;
        }
#endif
        size_t at = 0;
        uint8_t* row = cells + static_cast<size_t>(j) * kRow;
        for (int i = 0; i < W; ++i) {
            const int on = row[i];
            const int moves = on & static_cast<int>(r[at] < movesBelow);
            at += static_cast<size_t>(on);
            if (moves == 0) [[likely]]
                continue;
            MoveDot(cells, rows, j, i, r[at++] % 8);
        }
        draws.Take(at);
    }
    shared = draws.State();
#if defined(FEATHER_VECTOR)
    // packed from the rows at once rather than turned back into columns first
    uint8_t* tile = tiles.data[plane];
    if (OnVectors(set, rows) && tile) {
        WithTileBits(tiles.bitsPerDot, [&](auto bits) {
            PackRowsAvx512<decltype(bits)::value>(cells, rows, tiles.tileBytes, tile);
        });
        tiles.packed[plane] = true;
        return;
    }
#endif
    TransposeBytes(cells, kRow, d.Column(plane, 0), d.Stride(), 8 * groups, W, set.unit);
}

// The values one build of a plane set uses.
struct KindValues {
    int kind;
    float s;
    float e;
    int bigX;
    int bigY;
    int noise;
};

// Builds `set` by its kind; returns the big-point width used (or the given one for other kinds).
int BuildByKind(DecisionPlanes& d, const PlaneSet& set, const KindValues& v, Tiles& tiles, MaskRandom& rng) {
    const int bitsPerDot = tiles.bitsPerDot;
    switch (v.kind) {
    case 1:
        BuildAverage(d, set, v.s, v.e, rng);
        break;
    case 2:
        BuildCosine(d, set, v.s, v.e, rng);
        break;
    case 3:
        BuildCubic(d, set, v.s, v.e, rng);
        break;
    case 4:
        BuildWave(d, set, bitsPerDot, rng);
        break;
    case 5: {
        int x = BuildBigPoint(d, set, v.s, v.e, v.bigX, v.bigY, rng);
        for (int plane : set.planes)
            SpreadPlaneDots(d, set, plane, v.noise, rng, tiles);
        return x;
    }
    default:
        BuildRandom(d, set, v.s, v.e, rng);
        break;
    }
    return v.bigX;
}

// Bytes of the packed tile of a mask row: the 2048-dot tile, or as many dots as a row holds, 8 / a
// dots a byte; 0 for a width that leaves the masks clear.
int TileBytes(int bitsPerDot, int rowBytes) {
    if (bitsPerDot != 1 && bitsPerDot != 2 && bitsPerDot != 8)
        return 0;
    const int perByte = 8 / bitsPerDot;
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(rowBytes) * perByte, W)) / perByte;
}

// Packs a decision plane into `tile` (rows x tileBytes), most significant dot first: the dots of a byte
// come from neighbouring columns, combined a run of rows at a time and then stored down the tile. A
// run may read past the last row into the column's padding (a whole cache line at least), whose bytes
// only reach the bytes of rows past it.
template <int Bits> void PackDecisionPlaneOf(DecisionPlanes& d, int plane, int tileBytes, uint8_t* tile) {
    constexpr int kRun = 64;
    constexpr int kWords = kRun / 8;
    constexpr int kPerByte = 8 / Bits;
    constexpr uint64_t kValue = Bits == 8 ? 0xFF : (1u << Bits) - 1;
    constexpr uint64_t kEveryByte = 0x0101010101010101ull;
    constexpr int kGroup = 8; // bytes of the tile whose columns are packed down the whole plane together
    const int rows = d.Rows();
    // the columns of a group stay in the cache while their rows are packed, and so do the rows written
    for (int g = 0; g < tileBytes; g += kGroup)
        for (int j0 = 0; j0 < rows; j0 += kRun)
            for (int b = g; b < std::min(g + kGroup, tileBytes); ++b) {
                // eight rows a word: a cell of 0 or 1 times 255 is the byte's mask, which never carries
                uint64_t run[kWords] = {};
                for (int k = 0; k < kPerByte; ++k) {
                    const uint8_t* column = d.Column(plane, b * kPerByte + k) + j0;
                    const uint64_t dot = (kValue << ((kPerByte - 1 - k) * Bits)) * kEveryByte;
                    for (int w = 0; w < kWords; ++w) {
                        uint64_t cells;
                        std::memcpy(&cells, column + 8 * w, 8);
                        run[w] |= cells * 0xFF & dot;
                    }
                }
                const int n = std::min(kRun, rows - j0);
                uint8_t* out = tile + static_cast<size_t>(j0) * tileBytes + b;
                for (int r = 0; r < n; ++r)
                    out[static_cast<size_t>(r) * tileBytes] =
                        static_cast<uint8_t>(run[r / 8] >> (8 * (r % 8)));
            }
}

void PackDecisionPlane(DecisionPlanes& d, int plane, int bitsPerDot, int tileBytes, uint8_t* tile,
                       MaskUnit unit) {
#if defined(FEATHER_VECTOR)
    if (OnVectors(unit, d.Rows())) {
        WithTileBits(bitsPerDot, [&](auto bits) {
            PackDecisionPlaneAvx512<decltype(bits)::value>(d, plane, tileBytes, tile);
        });
        return;
    }
#else
    (void)unit;
#endif
    WithTileBits(bitsPerDot,
                 [&](auto bits) { PackDecisionPlaneOf<decltype(bits)::value>(d, plane, tileBytes, tile); });
}

// Rows are laid out by whichever reader asks first; one lock serves every mask, as each is laid once
// per build.
std::mutex g_layMutex;

std::unique_ptr<CFeatherMaskBuilder> g_builder;

} // namespace

FeatherMaskPlane::FeatherMaskPlane(int rows, int rowBytes)
    : rows_(std::max(rows, 0)), rowBytes_(std::max(rowBytes, 0)) {
    const size_t bytes = static_cast<size_t>(rows_) * rowBytes_;
    if (bytes == 0)
        return;
    bytes_ = platform::LargeBuffer(bytes, platform::LargeBuffer::Contents::Uncleared);
    pending_.store(true, std::memory_order_release); // no tile: cleared when first read
}

FeatherMaskPlane::FeatherMaskPlane(FeatherMaskPlane&& other) noexcept {
    *this = std::move(other);
}

FeatherMaskPlane& FeatherMaskPlane::operator=(FeatherMaskPlane&& other) noexcept {
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        rows_ = std::exchange(other.rows_, 0);
        rowBytes_ = std::exchange(other.rowBytes_, 0);
        pending_.store(other.pending_.exchange(false));
        tile_ = std::move(other.tile_);
        tileBytes_ = std::exchange(other.tileBytes_, 0);
        inverted_ = std::exchange(other.inverted_, false);
    }
    return *this;
}

void FeatherMaskPlane::LayLater(std::shared_ptr<const uint8_t> tile, int tileBytes, bool inverted) {
    tile_ = std::move(tile);
    tileBytes_ = tile_ ? std::clamp(tileBytes, 0, rowBytes_) : 0;
    inverted_ = inverted;
    pending_.store(rows_ > 0 && rowBytes_ > 0, std::memory_order_release);
}

void FeatherMaskPlane::Lay() const {
    std::lock_guard lock(g_layMutex);
    if (!pending_.load(std::memory_order_relaxed))
        return;
    const int tileBytes = tile_ ? tileBytes_ : 0;
    const auto flip = static_cast<uint8_t>(inverted_ ? 0xFF : 0);
    for (int j = 0; j < rows_; ++j) {
        uint8_t* row = bytes_.data() + static_cast<size_t>(j) * rowBytes_;
        if (tileBytes == 0) {
            std::memset(row, 0, static_cast<size_t>(rowBytes_));
            continue;
        }
        const uint8_t* packed = tile_.get() + static_cast<size_t>(j) * tileBytes;
        for (int k = 0; k < tileBytes; ++k)
            row[k] = static_cast<uint8_t>(packed[k] ^ flip);
        for (int at = tileBytes; at < rowBytes_; at += tileBytes)
            std::memcpy(row + at, row, static_cast<size_t>(std::min(tileBytes, rowBytes_ - at)));
    }
    pending_.store(false, std::memory_order_release);
}

CFeatherMaskBuilder::CFeatherMaskBuilder(int rows, int rowWidthBytes, MaskRandom& random)
    : random_(random), rows_(std::max(rows, 0)),
      rowBytes_(static_cast<int32_t>(
          std::min<int64_t>(std::max(rowWidthBytes, 0) + int64_t{kFeatherRowSlack}, INT32_MAX))) {
    if (static_cast<uint64_t>(rows_) * static_cast<uint64_t>(rowBytes_) * 2 * kFeatherChannels >
        kMaxMaskBytes)
        throw std::bad_alloc();
    for (int c = 0; c < kFeatherChannels; ++c) {
        first_[c] = FeatherMaskPlane(rows_, rowBytes_);
        second_[c] = FeatherMaskPlane(rows_, rowBytes_);
    }
}

bool CFeatherMaskBuilder::BuildFeatherMask(int bitsPerDot, int kind, float startRatio, float endRatio,
                                           int dotProportion, int noise, int bigX, int bigY, int perChannel,
                                           const MaskChannelTables& channels) {
    startRatio_ = startRatio;
    endRatio_ = endRatio;
    dotProportion_ = dotProportion;
    bigX_ = bigX;
    bigY_ = bigY;
    if (startRatio_ > kStartCap) {
        startRatio_ = kStartCap;
        endRatio_ = 1.0f - kStartCap;
    }
    perChannel_ = perChannel;
    for (int c = 0; c < kFeatherChannels; ++c) {
        FeatherChannelValues& v = channels_[c];
        v.kind = channels.spcMaskKind[c];
        v.noise = channels.spcNiose[c];
        v.startRatio = std::min(static_cast<float>(channels.spcStartPercent[c]) / 100.0f, kStartCap);
        v.endRatio = 1.0f - v.startRatio;
        v.dotProportion = channels.spcAddScale[c];
        v.bigX = channels.spcBigX[c];
        v.bigY = channels.spcBigY[c];
    }

    const int tileBytes = TileBytes(bitsPerDot, rowBytes_);
    const size_t tileSize = static_cast<size_t>(rows_) * tileBytes;
    std::unique_ptr<DecisionPlanes> planes;
    // the tiles of all channels one block, which goes when the last mask laying from it does; not
    // cleared, as the build writes every tile a mask lays from
    std::array<std::shared_ptr<uint8_t>, kFeatherChannels> tiles;
    try {
        planes = std::make_unique<DecisionPlanes>(rows_);
        if (tileSize > 0) {
            const size_t bytes = tileSize * kFeatherChannels;
            auto block =
                std::make_shared<platform::LargeBuffer>(bytes, platform::LargeBuffer::Contents::Uncleared);
            for (int c = 0; c < kFeatherChannels; ++c)
                tiles[c] = std::shared_ptr<uint8_t>(block, block->data() + c * tileSize);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    DecisionPlanes& d = *planes;
    Tiles packs;
    packs.bitsPerDot = bitsPerDot;
    packs.tileBytes = tileBytes;
    for (int c = 0; c < kFeatherChannels; ++c)
        packs.data[c] = tiles[c].get();
    MaskRandom rng = random_;
    std::array<bool, kFeatherChannels> built{}; // the other planes are unwritten and pack to clear tiles
    if (perChannel_ != 0) {
        for (int c = 0; c < kFeatherChannels; ++c) {
            FeatherChannelValues& v = channels_[c];
            if (v.kind < 0 || v.kind > 5)
                continue;
            built[c] = true;
            PlaneSet set{{c}, {}, unit_};
            set.proportion[c] = v.dotProportion;
            v.bigX =
                BuildByKind(d, set, {v.kind, v.startRatio, v.endRatio, v.bigX, v.bigY, v.noise}, packs, rng);
        }
    } else {
        bool allFive = kind < 2 || kind > 4; // cosine, cubic and wave leave W empty
        PlaneSet set{allFive ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 1, 2, 3}, {}, unit_};
        set.proportion.fill(dotProportion_);
        if (kind < 1 || kind > 5)
            set.proportion[kFeatherM] = 100 - dotProportion_;
        for (int plane : set.planes)
            built[plane] = true;
        bigX_ = BuildByKind(d, set, {kind, startRatio_, endRatio_, bigX_, bigY_, noise}, packs, rng);
    }
    for (int c = 0; c < kFeatherChannels; ++c) {
        if (tiles[c] && !built[c])
            std::memset(tiles[c].get(), 0, tileSize);
        else if (tiles[c] && !packs.packed[c])
            PackDecisionPlane(d, c, bitsPerDot, tileBytes, tiles[c].get(), unit_);
        first_[c].LayLater(tiles[c], tileBytes, false);
        second_[c].LayLater(tiles[c], tileBytes, true);
    }
    random_ = rng;
    return true;
}

bool CreateFeatherMaskBuilder(int rows, int rowWidthBytes) {
    g_builder.reset();
    headdata::SeedMaskRandomWithTime();
    try {
        g_builder = std::make_unique<CFeatherMaskBuilder>(rows, rowWidthBytes, headdata::ProcessMaskRandom());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void DestroyFeatherMaskBuilder() {
    g_builder.reset();
}

CFeatherMaskBuilder* GetFeatherMaskBuilder() {
    return g_builder.get();
}
