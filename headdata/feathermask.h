#pragma once

// The feather mask generator: for a job's feather zone, one pair of complementary bit masks per ink
// channel (K, C/Lc, M/Lm, Y, W). Every dot of the zone is set in exactly one mask of a pair; the packers
// apply the first mask to the feather rows at one end of each head and the second to those at the
// other end, with a density that ramps across the zone.
//
// The random work is done on a tile of FeatherTileWidth dots a row, one byte a dot, so a build costs
// rows x 2048 whatever the image width; the packed tile is laid across each row of a mask when the
// mask is first read.
//
// One generator exists at a time (CreateFeatherMaskBuilder); it is built on the print thread before
// the first pass, and the packers' workers only read its masks afterwards.

#include "headdata/masklist.h"
#include "headdata/maskrandom.h"
#include "platform/largebuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int FeatherTileWidth = 2048;
// Bytes every feather mask row holds past the job's row width: the feather AND of the packers reads
// up to this far past the row, so every feather table of a job carries it.
constexpr int kFeatherRowSlack = 500;

// Mask pairs and decision planes in this order.
enum FeatherChannel { kFeatherK = 0, kFeatherC = 1, kFeatherM = 2, kFeatherY = 3, kFeatherW = 4 };
constexpr int kFeatherChannels = 5;

// One mask: `Rows()` rows of `RowBytes()` bytes, dots most significant bit first.
//
// A built mask is a small tile repeated across each row. The rows are laid out from the tile when a row
// is first asked for, so that the masks no packer selects never touch their memory: a fresh page costs
// far more than the work of filling it. A mask not built reads clear.
class FeatherMaskPlane {
public:
    FeatherMaskPlane() = default;
    // Zeroed; throws std::bad_alloc.
    FeatherMaskPlane(int rows, int rowBytes);
    // Only while no row is being read.
    FeatherMaskPlane(FeatherMaskPlane&& other) noexcept;
    FeatherMaskPlane& operator=(FeatherMaskPlane&& other) noexcept;

    int Rows() const { return rows_; }
    int RowBytes() const { return rowBytes_; }
    uint8_t* Row(int j) {
        Settle();
        return bytes_.data() + static_cast<size_t>(j) * rowBytes_;
    }
    const uint8_t* Row(int j) const {
        Settle();
        return bytes_.data() + static_cast<size_t>(j) * rowBytes_;
    }

    // Makes row j the tile's row j (`tileBytes` bytes of `tile`, which holds Rows() such rows, complemented
    // when `inverted`) repeated across the row, laid when a row is next asked for; no tile clears every
    // row. Only while no row is being read: several threads may then read rows at once.
    void LayLater(std::shared_ptr<const uint8_t> tile, int tileBytes, bool inverted);

private:
    void Settle() const {
        if (pending_.load(std::memory_order_acquire)) [[unlikely]]
            Lay();
    }
    void Lay() const;

    // The bytes, kept for the next mask of their size when the mask goes. They start uncleared: a mask
    // is cleared when first read, unless a build has laid it before.
    platform::LargeBuffer bytes_;
    int rows_ = 0;
    int rowBytes_ = 0;
    mutable std::atomic<bool> pending_{false};
    std::shared_ptr<const uint8_t> tile_;
    int tileBytes_ = 0;
    bool inverted_ = false;
};

// The values one channel was built with.
struct FeatherChannelValues {
    int32_t kind = 0;
    int32_t noise = 0;
    float startRatio = 0;
    float endRatio = 0;
    int32_t dotProportion = 0;
    int32_t bigX = 0;
    int32_t bigY = 0;
};

class CFeatherMaskBuilder {
public:
    // Masks of `rows` rows of rowWidthBytes + kFeatherRowSlack bytes, zeroed; negative sizes count as 0.
    // Draws come from `random`. Throws std::bad_alloc.
    CFeatherMaskBuilder(int rows, int rowWidthBytes, headdata::MaskRandom& random);

    // Fills the ten masks. kind: 0 random, 1 average, 2 cosine, 3 cubic, 4 wave, 5 big point (another
    // kind builds random); startRatio is the density at the last row of the zone, endRatio at row 0;
    // dotProportion 50 keeps the dots as drawn, below thins and above fills; noise moves big points.
    // A nonzero perChannel builds every channel from its entry 0-4 of `channels` instead, where a
    // kind outside 0-5 leaves the channel's dots all in its second mask. bitsPerDot is 1 or 2 (value 3
    // a dot); 8 gives 0xFF a dot; any other width leaves both masks of every pair clear.
    // False, with the masks as they were, when the working planes cannot be allocated.
    bool BuildFeatherMask(int bitsPerDot, int kind, float startRatio, float endRatio, int dotProportion,
                          int noise, int bigX, int bigY, int perChannel, const MaskChannelTables& channels);

    // Where the builds run: one of headdata::MaskUnitsHere, the widest here unless told otherwise. Every
    // unit builds the same masks and leaves the generator alike.
    void UseUnit(headdata::MaskUnit unit) { unit_ = unit; }

    const FeatherMaskPlane& FirstMask(int channel) const { return first_[channel]; }
    const FeatherMaskPlane& SecondMask(int channel) const { return second_[channel]; }
    // The job's wave and curve feathers draw their edges into the K pair themselves.
    FeatherMaskPlane& FirstMask(int channel) { return first_[channel]; }
    FeatherMaskPlane& SecondMask(int channel) { return second_[channel]; }
    // Nonzero when the last build took every channel's own values.
    int PerChannelFlag() const { return perChannel_; }

    int Rows() const { return rows_; }
    int RowBytes() const { return rowBytes_; }
    float StartRatio() const { return startRatio_; }
    float EndRatio() const { return endRatio_; }
    int DotProportion() const { return dotProportion_; }
    // The big point of the whole mask; the width reduced to a divisor of the tile by a big-point build.
    int BigX() const { return bigX_; }
    int BigY() const { return bigY_; }
    const FeatherChannelValues& Channel(int channel) const { return channels_[channel]; }

private:
    headdata::MaskRandom& random_;
    headdata::MaskUnit unit_ = headdata::WidestMaskUnit();
    std::array<FeatherMaskPlane, kFeatherChannels> first_;
    std::array<FeatherMaskPlane, kFeatherChannels> second_;
    float startRatio_ = 1.0f;
    float endRatio_ = 0.0f;
    int32_t dotProportion_ = 0;
    int32_t bigX_ = 2;
    int32_t bigY_ = 2;
    int32_t rows_ = 0;
    int32_t rowBytes_ = 0;
    int32_t perChannel_ = 0;
    std::array<FeatherChannelValues, kFeatherChannels> channels_{};
};

// Seeds the process-wide mask generator with the time and makes the process-wide builder on it, in
// place of any earlier one. False, with no builder, when its masks cannot be allocated.
bool CreateFeatherMaskBuilder(int rows, int rowWidthBytes);
// Frees the process-wide builder and its masks; nothing without one.
void DestroyFeatherMaskBuilder();
// The process-wide builder, or null.
CFeatherMaskBuilder* GetFeatherMaskBuilder();
