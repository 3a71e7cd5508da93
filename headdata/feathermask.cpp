#include "headdata/feathermask.h"

#include <algorithm>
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

using headdata::MaskRandom;

namespace {

constexpr int W = FeatherTileWidth;
constexpr float kStartCap = 0.995f;
// The masks of a zone are a few hundred megabytes on the widest machines; a zone asking for more comes
// from settings gone wrong and is refused like a failed allocation.
constexpr uint64_t kMaxMaskBytes = uint64_t{4} << 30;

// The decision planes: one byte a dot over the tile, 1 for the first mask of the pair and 0 for the
// second. Held column by column, since most kinds decide a column at a time.
class DecisionPlanes {
public:
    explicit DecisionPlanes(int rows) : rows_(rows), size_(static_cast<size_t>(rows) * W) {
        for (auto& p : cells_)
            p = platform::LargeBuffer(size_);
        // the dot adjustment takes draws modulo the rows for every cell; a draw is below 32768
        for (int c = 0; rows > 0 && c <= MaskRandom::kMax; ++c)
            modRows_[c] = static_cast<uint16_t>(c % rows);
    }
    int Rows() const { return rows_; }
    uint8_t* Column(int plane, int i) { return cells_[plane].data() + static_cast<size_t>(i) * rows_; }
    uint8_t& At(int plane, int i, int j) { return Column(plane, i)[j]; }
    void CopyPlane(int to, int from) { std::memcpy(cells_[to].data(), cells_[from].data(), size_); }
    int ModRows(int draw) const { return modRows_[draw]; }

private:
    int rows_;
    size_t size_;
    std::array<platform::LargeBuffer, kFeatherChannels> cells_;
    std::array<uint16_t, MaskRandom::kMax + 1> modRows_{};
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

// Thins (p < 50) the rows near row 0 or fills (p > 50) the rows near the last row.
inline void AdjustDot(uint8_t& cell, int j, const DecisionPlanes& d, int p, MaskRandom& rng) {
    if (p < 50) {
        if (cell) {
            int c = rng.NextButOne();
            if (c % 50 < 50 - p && d.ModRows(c) > j)
                cell = 0;
        }
    } else if (p > 50 && !cell) {
        int c = rng.Next();
        if (c % 50 < p - 50 && d.ModRows(c) < j)
            cell = 1;
    }
}

// The hot loops draw from a local copy of the generator and hand its state back when they end: the
// byte writes into the planes may alias anything, so a generator reached through a reference would be
// stored and reloaded at every draw.

void AdjustPlanes(DecisionPlanes& d, const PlaneSet& set, MaskRandom& shared) {
    MaskRandom rng = shared;
    int rows = d.Rows();
    for (int plane : set.planes) {
        int p = set.proportion[plane];
        if (p == 50)
            continue;
        for (int i = 0; i < W; ++i) {
            uint8_t* column = d.Column(plane, i);
            for (int j = 0; j < rows; ++j)
                AdjustDot(column[j], j, d, p, rng);
        }
    }
    shared = rng;
}

// Decides every cell of each plane by `rule` (columns outer, rows inner), adjusting it right after.
template <typename Rule>
void DecideCells(DecisionPlanes& d, const PlaneSet& set, MaskRandom& shared, Rule rule) {
    MaskRandom rng = shared;
    int rows = d.Rows();
    for (int plane : set.planes) {
        int p = set.proportion[plane];
        for (int i = 0; i < W; ++i) {
            uint8_t* column = d.Column(plane, i);
            for (int j = 0; j < rows; ++j) {
                column[j] = rule(j, rng) ? 1 : 0;
                if (p != 50)
                    AdjustDot(column[j], j, d, p, rng);
            }
        }
    }
    shared = rng;
}

void BuildRandom(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng) {
    int rows = d.Rows();
    std::vector<int> threshold(rows);
    for (int j = 0; j < rows; ++j)
        threshold[j] = TruncatedIn(e * 10000.0f +
                                       static_cast<float>(j) * (s * 10000.0f - e * 10000.0f) /
                                           static_cast<float>(RampDivisor(rows)) +
                                       0.5,
                                   -1, 10001);
    DecideCells(d, set, rng, [&](int j, MaskRandom& r) { return r.Scaled(10000) < threshold[j]; });
}

// Cosine and cubic: a row density r(j); a cell is set when a draw scaled to R is at most R x r(j).
template <typename Curve>
void BuildCurveRamp(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng, Curve curve) {
    int rows = d.Rows();
    std::vector<double> limit(rows);
    for (int j = 0; j < rows; ++j)
        limit[j] = rows * (e + (s - e) * curve(static_cast<double>(j) / RampDivisor(rows)));
    DecideCells(d, set, rng, [&](int j, MaskRandom& r) { return r.Scaled(rows) <= limit[j]; });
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
template <typename Mark> void PlaceEvenly(int count, size_t planes, MaskRandom& rng, Mark mark) {
    double step = static_cast<double>(W) / count;
    int q = 0;
    for (int k = 1; k <= count; ++k) {
        int b = static_cast<int>(k * step);
        if (b - q < 2) {
            for (size_t p = 0; p < planes; ++p)
                mark(p, q);
            ++q;
        } else {
            for (size_t p = 0; p < planes; ++p)
                mark(p, q + rng.Next() % (b - q));
            q = b;
        }
    }
}

// Average: an exact count of dots per row, evenly spaced, the row then rotated by a random offset.
// Rows are built into a band of kBand rows and then written into the columns, a cache line at a time.
void BuildAverage(DecisionPlanes& d, const PlaneSet& set, float s, float e, MaskRandom& rng) {
    constexpr int kBand = 64;
    int rows = d.Rows();
    size_t planes = set.planes.size();
    std::vector<std::array<uint8_t, W>> row(planes);
    std::vector<uint8_t> band(planes * kBand * W);
    auto flush = [&](int firstRow, int count) {
        for (size_t p = 0; p < planes; ++p)
            for (int i = 0; i < W; ++i) {
                uint8_t* column = d.Column(set.planes[p], i) + firstRow;
                const uint8_t* from = band.data() + p * kBand * W + i;
                for (int r = 0; r < count; ++r)
                    column[r] = from[static_cast<size_t>(r) * W];
            }
    };
    for (int j = 0; j < rows; ++j) {
        if (j % kBand == 0 && j > 0)
            flush(j - kBand, kBand);
        uint8_t* bandRow = band.data() + static_cast<size_t>(j % kBand) * W;
        for (size_t p = 0; p < planes; ++p)
            std::memset(bandRow + p * kBand * W, 0, W);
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
            uint8_t* to = bandRow + p * kBand * W;
            std::memcpy(to, row[p].data() + offset, W - offset);
            std::memcpy(to + W - offset, row[p].data(), offset);
        }
    }
    if (rows > 0)
        flush((rows - 1) / kBand * kBand, (rows - 1) % kBand + 1);
    AdjustPlanes(d, set, rng);
}

// Wave: 5 % density on one side of a sine boundary, 95 % on the other, a random band between them.
// Built into the set's first plane and copied into the others before the adjustment.
void BuildWave(DecisionPlanes& d, const PlaneSet& set, int bitsPerDot, MaskRandom& shared) {
    MaskRandom rng = shared;
    int rows = d.Rows();
    int period = bitsPerDot == 2 ? 1024 : 512;
    int b = (rows + 1) / 8;
    int w = rows - 2 * b;
    int first = set.planes.front();
    for (int i = 0; i < W; ++i) {
        double y = std::sin(2.0 * std::numbers::pi * i / period);
        int o = b + static_cast<int>(y * b);
        uint8_t* column = d.Column(first, i);
        for (int j = 0; j < rows; ++j) {
            int k = j - o;
            int u = static_cast<int>(rng.Scaled(10000));
            bool sparse = k < 0 || (k <= w + 1 && k < rng.Next() % (w + 2));
            column[j] = u < (sparse ? 500 : 9500) ? 1 : 0;
        }
    }
    for (int plane : set.planes)
        if (plane != first)
            d.CopyPlane(plane, first);
    shared = rng;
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
                    for (int j = m * y; j < rowEnd; ++j)
                        d.At(plane, i, j) = 1;
            }
        }
    shared = rng;
    AdjustPlanes(d, set, shared);
    return x;
}

// Moves the dot at (i, j), with a chance of noise in 200, into a neighbouring cell: the first one
// inside the plane going clockwise from a random start direction (upper-left, up, upper-right, right,
// lower-right, down, lower-left, left).
inline void SpreadDot(DecisionPlanes& d, int plane, int i, int j, int noise, MaskRandom& rng) {
    static constexpr int kDj[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int kDi[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    if (rng.Scaled(200) >= noise)
        return;
    int start = rng.Next() % 8;
    for (int t = 0; t < 8; ++t) {
        int dir = (start + t) % 8;
        int nj = j + kDj[dir];
        int ni = i + kDi[dir];
        if (nj >= 0 && nj < d.Rows() && ni >= 0 && ni < W) {
            std::swap(d.At(plane, i, j), d.At(plane, ni, nj));
            return;
        }
    }
}

// Spreads every set dot of the plane, rows outer and columns inner; a dot moved right or down may be
// visited and moved again in the same sweep. Noise 0 does nothing, 1 to 7 act as 8.
void SpreadPlaneDots(DecisionPlanes& d, int plane, int noise, MaskRandom& shared) {
    if (noise == 0)
        return;
    if (noise > 0 && noise < 8)
        noise = 8;
    MaskRandom rng = shared;
    for (int j = 0; j < d.Rows(); ++j)
        for (int i = 0; i < W; ++i)
            if (d.At(plane, i, j))
                SpreadDot(d, plane, i, j, noise, rng);
    shared = rng;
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

// Packs a decision plane into `tile` (rows x tileBytes, zeroed), most significant dot first, column by
// column: the tile stays in the cache.
void PackDecisionPlane(DecisionPlanes& d, int plane, int bitsPerDot, int tileBytes, uint8_t* tile) {
    const int rows = d.Rows();
    const int perByte = 8 / bitsPerDot;
    const int value = bitsPerDot == 1 ? 0x01 : bitsPerDot == 2 ? 0x03 : 0xFF;
    const int dots = tileBytes * perByte;
    for (int i = 0; i < dots; ++i) {
        const uint8_t* column = d.Column(plane, i);
        const auto bit = static_cast<uint8_t>(value << ((perByte - 1 - i % perByte) * bitsPerDot));
        uint8_t* out = tile + i / perByte;
        for (int j = 0; j < rows; ++j)
            out[static_cast<size_t>(j) * tileBytes] |= bit & static_cast<uint8_t>(-column[j]);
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
