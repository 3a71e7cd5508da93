#include "headdata/maskrandom.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace headdata {

namespace {

// The fixed seed, or -1 for the clock.
std::atomic<int64_t> g_fixedSeed{-1};

} // namespace

void DrawStream::MakeMore(size_t n) {
    constexpr size_t kLanes = 16;
    constexpr size_t kChunk = size_t{1} << 15;
    constexpr MaskRandom::Steps kStride = MaskRandom::StepsOf(kLanes);
    // the buffer restarts at the next draw
    base_ = MaskRandom::StepsOf(at_).After(base_);
    std::copy(draws_.begin() + static_cast<std::ptrdiff_t>(at_), draws_.begin() + static_cast<std::ptrdiff_t>(end_),
              draws_.begin());
    end_ -= at_;
    at_ = 0;
    const size_t want = std::max(n, kChunk);
    const size_t count = (want - end_ + kLanes - 1) / kLanes * kLanes;
    if (draws_.size() < end_ + count)
        draws_.resize(end_ + count);
    // kLanes generators from the draw after the last one made, each kLanes steps at a time
    const uint32_t last = MaskRandom::StepsOf(end_).After(base_);
    uint32_t lane[kLanes];
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = MaskRandom::StepsOf(l + 1).After(last);
    uint16_t* out = draws_.data() + end_;
    for (size_t k = 0; k < count; k += kLanes)
        for (size_t l = 0; l < kLanes; ++l) {
            out[k + l] = static_cast<uint16_t>(MaskRandom::DrawOf(lane[l]));
            lane[l] = lane[l] * kStride.multiplier + kStride.increment;
        }
    end_ += count;
}

MaskRandom& ProcessMaskRandom() {
    static MaskRandom generator;
    return generator;
}

void SeedMaskRandomWithTime() {
    const int64_t fixed = g_fixedSeed.load();
    ProcessMaskRandom().Seed(fixed >= 0 ? static_cast<uint32_t>(fixed)
                                        : static_cast<uint32_t>(std::time(nullptr)));
}

void FixMaskRandomSeed(uint32_t seed) {
    g_fixedSeed.store(seed);
}

void ReleaseMaskRandomSeed() {
    g_fixedSeed.store(-1);
}

} // namespace headdata
