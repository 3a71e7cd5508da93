#include "headdata/maskrandom.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace headdata {

namespace {

// The fixed seed, or -1 for the clock.
std::atomic<int64_t> g_fixedSeed{-1};

} // namespace

namespace {

// Draws are made kLanes at a time: as many generators, each kLanes strides at a time, so that the vector
// units run several multiplications at once instead of waiting on one.
constexpr size_t kLanes = kDrawBatch;

// `count` (a multiple of kLanes) draws of every stride-th step from the state before the first.
void MakeDrawsPlain(uint16_t* out, size_t count, uint32_t before, uint32_t stride) {
    const MaskRandom::Steps next = MaskRandom::StepsOf(uint64_t{kLanes} * stride);
    uint32_t lane[kLanes];
    for (size_t l = 0; l < kLanes; ++l)
        lane[l] = MaskRandom::StepsOf(l * stride + 1).After(before);
    for (size_t k = 0; k < count; k += kLanes)
        for (size_t l = 0; l < kLanes; ++l) {
            out[k + l] = static_cast<uint16_t>(MaskRandom::DrawOf(lane[l]));
            lane[l] = next.After(lane[l]);
        }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void MakeDrawsAvx2(uint16_t* out, size_t count, uint32_t before,
                                                   uint32_t stride) {
    const MaskRandom::Steps next = MaskRandom::StepsOf(uint64_t{kLanes} * stride);
    constexpr int kVectors = kLanes / 8;
    __m256i lane[kVectors];
    for (int v = 0; v < kVectors; ++v) {
        alignas(32) uint32_t first[8];
        for (int l = 0; l < 8; ++l)
            first[l] = MaskRandom::StepsOf(static_cast<uint64_t>(8 * v + l) * stride + 1).After(before);
        lane[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
    }
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(next.multiplier));
    const __m256i increment = _mm256_set1_epi32(static_cast<int>(next.increment));
    const __m256i low15 = _mm256_set1_epi32(0x7FFF);
    for (size_t k = 0; k < count; k += kLanes)
        for (int v = 0; v < kVectors; v += 2) {
            const __m256i a = _mm256_and_si256(_mm256_srli_epi32(lane[v], 16), low15);
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(lane[v + 1], 16), low15);
            // the pack works within 128-bit halves: put the draws back in order
            const __m256i draws = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * v), draws);
            lane[v] = _mm256_add_epi32(_mm256_mullo_epi32(lane[v], multiplier), increment);
            lane[v + 1] = _mm256_add_epi32(_mm256_mullo_epi32(lane[v + 1], multiplier), increment);
        }
}
#endif

} // namespace

void MakeDrawsEvery(uint16_t* out, size_t count, uint32_t before, uint32_t stride, MaskUnit unit) {
#if defined(__x86_64__)
    if (unit != MaskUnit::Plain) {
        MakeDrawsAvx2(out, count, before, stride);
        return;
    }
#else
    (void)unit;
#endif
    MakeDrawsPlain(out, count, before, stride);
}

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
    MakeDrawsEvery(draws_.data() + end_, count, MaskRandom::StepsOf(end_).After(base_), 1, unit_);
    end_ += count;
}

std::vector<MaskUnit> MaskUnitsHere() {
    std::vector<MaskUnit> units{MaskUnit::Plain};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"))
        units.push_back(MaskUnit::Avx2);
    if (units.back() == MaskUnit::Avx2 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd"))
        units.push_back(MaskUnit::Avx512);
#endif
    return units;
}

MaskUnit WidestMaskUnit() {
    static const MaskUnit widest = MaskUnitsHere().back();
    return widest;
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
