#include "headdata/maskrandom.h"

#include <atomic>
#include <ctime>

namespace headdata {

namespace {

// The fixed seed, or -1 for the clock.
std::atomic<int64_t> g_fixedSeed{-1};

} // namespace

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
