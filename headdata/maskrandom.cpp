#include "headdata/maskrandom.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace headdata {

namespace {

// The fixed seed, or -1 for the clock.
std::atomic<int64_t> g_fixedSeed{-1};

} // namespace

namespace {

constexpr size_t kLanes = 16;

// `count` (a multiple of kLanes) draws from the state before the first: kLanes generators, each kLanes
// steps at a time. The same loop compiled for the vector units the processor may have.
__attribute__((always_inline)) inline void MakeDrawsOf(uint16_t* out, size_t count, uint32_t before) {
    constexpr MaskRandom::Steps kStride = MaskRandom::StepsOf(kLanes);
    uint32_t lane[kLanes];
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = MaskRandom::StepsOf(l + 1).After(before);
    for (size_t k = 0; k < count; k += kLanes)
        for (size_t l = 0; l < kLanes; ++l) {
            out[k + l] = static_cast<uint16_t>((lane[l] >> 16) & 0x7FFF);
            lane[l] = lane[l] * kStride.multiplier + kStride.increment;
        }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void MakeDrawsAvx2(uint16_t* out, size_t count, uint32_t before) {
    MakeDrawsOf(out, count, before);
}
#endif

void MakeDraws(uint16_t* out, size_t count, uint32_t before) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        MakeDrawsAvx2(out, count, before);
        return;
    }
#endif
    MakeDrawsOf(out, count, before);
}

} // namespace

void DrawStream::MakeMore(size_t n) {
    constexpr size_t kChunk = size_t{1} << 15;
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
    MakeDraws(draws_.data() + end_, count, MaskRandom::StepsOf(end_).After(base_));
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
