#include "headdata/feathermask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

using headdata::DrawStream;
using headdata::MaskRandom;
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
class DecisionPlanes {
public:
    explicit DecisionPlanes(int rows)
        : rows_(rows), stride_((static_cast<size_t>(rows) + 63) / 64 * 64 + 64), size_(stride_ * W) {
        for (auto& p : cells_)
            p = platform::LargeBuffer(size_);
    }
    int Rows() const { return rows_; }
    // Bytes from a column to the next.
    size_t Stride() const { return stride_; }
    uint8_t* Column(int plane, int i) { return cells_[plane].data() + static_cast<size_t>(i) * stride_; }
    uint8_t& At(int plane, int i, int j) { return Column(plane, i)[j]; }
    void CopyPlane(int to, int from) { std::memcpy(cells_[to].data(), cells_[from].data(), size_); }

    // Room for a plane turned into rows: RowStride() bytes a row, the rows rounded up to eight.
    static constexpr size_t RowStride() { return W + 64; } // rows not a power of two apart
    uint8_t* RowScratch() {
        if (rowScratch_.size() == 0)
            rowScratch_ = platform::LargeBuffer((static_cast<size_t>(rows_) + 7) / 8 * 8 * RowStride());
        return rowScratch_.data();
    }

private:
    int rows_;
    size_t stride_;
    size_t size_;
    std::array<platform::LargeBuffer, kFeatherChannels> cells_;
    platform::LargeBuffer rowScratch_;
};

// What one builder call fills: the planes, and the dot proportion each of them is adjusted with.
struct PlaneSet {
    std::vector<int> planes;
    std::array<int, kFeatherChannels> proportion{};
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
        for (int c = 0; c < kDraws; ++c) {
            bool acts = p < 50 ? c % 50 < 50 - p : c % 50 < p - 50;
            row_[c] = acts ? c % rows : p < 50 ? -1 : INT32_MAX;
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
    DrawStream draws(shared);
    int rows = d.Rows();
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

// Places `count` marks evenly over the tile with a random offset inside each longer interval: one
// position draw per plane there, the short intervals shared. `mark(plane, position)` sets the mark.
template <typename Mark> void PlaceEvenly(int count, size_t planes, DrawStream& rng, Mark mark) {
    double step = static_cast<double>(W) / count;
    int q = 0;
    for (int k = 1; k <= count; ++k) {
        int b = static_cast<int>(k * step);
        if (b - q < 2) {
            for (size_t p = 0; p < planes; ++p)
                mark(p, q);
            ++q;
        } else {
            const Modulo span(static_cast<uint32_t>(b - q));
            for (size_t p = 0; p < planes; ++p)
                mark(p, q + static_cast<int>(span(static_cast<uint32_t>(rng.Next()))));
            q = b;
        }
    }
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

// Average: an exact count of dots per row, evenly spaced, the row then rotated by a random offset.
// Rows are built into a band of kBand rows and then written into the columns, a cache line at a time.
void BuildAverage(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& shared) {
    constexpr int kBand = 64;
    constexpr size_t kBandRow = W + 64; // not a power of two apart, for the same reason as the columns
    int rows = d.Rows();
    size_t planes = set.planes.size();
    std::vector<std::array<uint8_t, W>> row(planes);
    std::vector<uint8_t> band(planes * kBand * kBandRow);
    // A band goes into the columns eight rows by eight columns at a time; the rows past the zone's
    // last one land in the columns' padding.
    auto flush = [&](int firstRow) {
        for (size_t p = 0; p < planes; ++p)
            for (int i = 0; i < W; i += 8)
                for (int r = 0; r < kBand; r += 8)
                    TransposeEight(band.data() + (p * kBand + r) * kBandRow + i, kBandRow,
                                   d.Column(set.planes[p], i) + firstRow + r, d.Stride());
    };
    DrawStream rng(shared);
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
            PlaceEvenly(marks, planes, rng, [&](size_t p, int at) {
                if (at >= 0 && at < W)
                    row[p][at] = dots ? 1 : 0;
            });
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
    DrawStream draws(shared);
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
        draws.Reserve(2 * static_cast<size_t>(rows));
        const uint16_t* r = draws.Here();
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
    MaskRandom rng = shared;
    int rows = d.Rows();
    x = std::clamp(x, 1, W);
    y = std::max(y, 1);
    while (W % x != 0)
        --x;
    int blockRows = rows / y + (rows % y != 0 ? 1 : 0);
    int blockColumns = W / x;
    for (int bc = 0; bc < blockColumns; ++bc)
        for (int m = 0; m < blockRows; ++m) {
            double limit = blockRows * (e + (s - e) * static_cast<double>(m) / RampDivisor(blockRows));
            for (int plane : set.planes) {
                if (rng.Scaled(blockRows) > limit)
                    continue;
                int rowEnd = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m) * y + y, rows));
                for (int i = bc * x; i < bc * x + x; ++i)
                    std::memset(&d.At(plane, i, m * y), 1, static_cast<size_t>(rowEnd - m * y));
            }
        }
    shared = rng;
    AdjustPlanes(d, set, shared);
    return x;
}

// Spreads every set dot of the plane, rows outer and columns inner: each draws whether it moves (a
// chance of noise in 200) and, when it does, its start direction, and moves into a neighbouring cell:
// the first one inside the plane going clockwise from the start direction (upper-left, up,
// upper-right, right, lower-right, down, lower-left, left). A dot moved right or down may be visited
// and moved again in the same sweep. Noise 0 does nothing, 1 to 7 act as 8.
//
// The sweep runs across the rows, so the plane is turned into rows for it and back afterwards.
void SpreadPlaneDots(DecisionPlanes& d, int plane, int noise, MaskRandom& shared) {
    static constexpr int kDj[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int kDi[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    if (noise == 0)
        return;
    if (noise > 0 && noise < 8)
        noise = 8;
    const int movesBelow = DrawsScaledBelow(noise, 200);
    const int rows = d.Rows();
    const int groups = (rows + 7) / 8; // the columns' padding holds a whole last group
    constexpr size_t kRow = DecisionPlanes::RowStride();
    uint8_t* cells = d.RowScratch();
    for (int i = 0; i < W; i += 8)
        for (int g = 0; g < groups; ++g)
            TransposeEight(d.Column(plane, i) + 8 * g, d.Stride(), cells + 8 * g * kRow + i, kRow);
    DrawStream draws(shared);
    for (int j = 0; j < rows; ++j) {
        draws.Reserve(2 * static_cast<size_t>(W));
        const uint16_t* r = draws.Here();
        size_t at = 0;
        uint8_t* row = cells + static_cast<size_t>(j) * kRow;
        for (int i = 0; i < W; ++i) {
            const int on = row[i];
            const int moves = on & static_cast<int>(r[at] < movesBelow);
            at += static_cast<size_t>(on);
            if (moves == 0) [[likely]]
                continue;
            const int start = r[at++] % 8;
            for (int t = 0; t < 8; ++t) {
                const int dir = (start + t) % 8;
                const int nj = j + kDj[dir];
                const int ni = i + kDi[dir];
                if (nj >= 0 && nj < rows && ni >= 0 && ni < W) {
                    std::swap(row[i], cells[static_cast<size_t>(nj) * kRow + ni]);
                    break;
                }
            }
        }
        draws.Take(at);
    }
    shared = draws.State();
    for (int i = 0; i < W; i += 8)
        for (int g = 0; g < groups; ++g)
            TransposeEight(cells + 8 * g * kRow + i, kRow, d.Column(plane, i) + 8 * g, d.Stride());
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
int BuildByKind(DecisionPlanes& d, const PlaneSet& set, const KindValues& v, int bitsPerDot,
                MaskRandom& rng) {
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
            SpreadPlaneDots(d, plane, v.noise, rng);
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
// run may read past the last row into the column's padding (a whole cache line at least).
template <int Bits> void PackDecisionPlaneOf(DecisionPlanes& d, int plane, int tileBytes, uint8_t* tile) {
    constexpr int kRun = 64;
    constexpr int kWords = kRun / 8;
    constexpr int kPerByte = 8 / Bits;
    constexpr uint64_t kValue = Bits == 8 ? 0xFF : (1u << Bits) - 1;
    constexpr uint64_t kEveryByte = 0x0101010101010101ull;
    const int rows = d.Rows();
    for (int b = 0; b < tileBytes; ++b)
        for (int j0 = 0; j0 < rows; j0 += kRun) {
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
                out[static_cast<size_t>(r) * tileBytes] = static_cast<uint8_t>(run[r / 8] >> (8 * (r % 8)));
        }
}

void PackDecisionPlane(DecisionPlanes& d, int plane, int bitsPerDot, int tileBytes, uint8_t* tile) {
    switch (bitsPerDot) {
    case 1:
        PackDecisionPlaneOf<1>(d, plane, tileBytes, tile);
        break;
    case 2:
        PackDecisionPlaneOf<2>(d, plane, tileBytes, tile);
        break;
    case 8:
        PackDecisionPlaneOf<8>(d, plane, tileBytes, tile);
        break;
    default:
        break; // no tile
    }
}

// Rows are laid out by whichever reader asks first; one lock serves every mask, as each is laid once
// per build.
std::mutex g_layMutex;

std::unique_ptr<CFeatherMaskBuilder> g_builder;

} // namespace

FeatherMaskPlane::FeatherMaskPlane(int rows, int rowBytes)
    : bytes_(static_cast<size_t>(std::max(rows, 0)) * std::max(rowBytes, 0)), rows_(std::max(rows, 0)),
      rowBytes_(std::max(rowBytes, 0)) {}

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

void FeatherMaskPlane::LayLater(std::shared_ptr<const std::vector<uint8_t>> tile, int tileBytes,
                                bool inverted) {
    tile_ = std::move(tile);
    tileBytes_ = tile_ ? std::clamp(tileBytes, 0, rowBytes_) : 0;
    inverted_ = inverted;
    pending_.store(rows_ > 0 && rowBytes_ > 0, std::memory_order_release);
}

void FeatherMaskPlane::Lay() const {
    std::lock_guard lock(g_layMutex);
    if (!pending_.load(std::memory_order_relaxed))
        return;
    const int tileBytes = tile_ && tile_->size() >= static_cast<size_t>(rows_) * tileBytes_ ? tileBytes_ : 0;
    const auto flip = static_cast<uint8_t>(inverted_ ? 0xFF : 0);
    for (int j = 0; j < rows_; ++j) {
        uint8_t* row = bytes_.data() + static_cast<size_t>(j) * rowBytes_;
        if (tileBytes == 0) {
            std::memset(row, 0, static_cast<size_t>(rowBytes_));
            continue;
        }
        const uint8_t* packed = tile_->data() + static_cast<size_t>(j) * tileBytes;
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
    std::unique_ptr<DecisionPlanes> planes;
    std::array<std::shared_ptr<std::vector<uint8_t>>, kFeatherChannels> tiles;
    try {
        planes = std::make_unique<DecisionPlanes>(rows_);
        if (tileBytes > 0 && rows_ > 0)
            for (auto& tile : tiles)
                tile = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rows_) * tileBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DecisionPlanes& d = *planes;
    MaskRandom rng = random_;
    if (perChannel_ != 0) {
        for (int c = 0; c < kFeatherChannels; ++c) {
            FeatherChannelValues& v = channels_[c];
            if (v.kind < 0 || v.kind > 5)
                continue;
            PlaneSet set{{c}, {}};
            set.proportion[c] = v.dotProportion;
            v.bigX = BuildByKind(d, set, {v.kind, v.startRatio, v.endRatio, v.bigX, v.bigY, v.noise},
                                 bitsPerDot, rng);
        }
    } else {
        bool allFive = kind < 2 || kind > 4; // cosine, cubic and wave leave W empty
        PlaneSet set{allFive ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 1, 2, 3}, {}};
        set.proportion.fill(dotProportion_);
        if (kind < 1 || kind > 5)
            set.proportion[kFeatherM] = 100 - dotProportion_;
        bigX_ = BuildByKind(d, set, {kind, startRatio_, endRatio_, bigX_, bigY_, noise}, bitsPerDot, rng);
    }
    for (int c = 0; c < kFeatherChannels; ++c) {
        if (tiles[c])
            PackDecisionPlane(d, c, bitsPerDot, tileBytes, tiles[c]->data());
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
