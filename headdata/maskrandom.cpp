/*
 * Makes long runs of the mask generator's draws by running 64 copies of it side by side, each
 * holding the state for one position of a batch and jumping a whole batch at a time. SteppedDraws
 * sets up these lanes and hands them to the plain, 256-bit or 512-bit loop, which give the same
 * draws and leave the same states behind. DrawStream refills its buffer through this path and
 * keeps its place as a start state plus a count. Apart from that, one process-wide generator is
 * seeded from the clock or from a fixed seed held in an atomic.
 */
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

// Has to stay a multiple of 32, because the 512-bit loop takes its vectors of 16 states in pairs.
constexpr size_t kLanes = kDrawBatch;

// A lane's draw is written before the lane moves on, since the lanes already hold the states of
// the coming batch. Batches are always finished, so a count that is no multiple of 64 would write
// past the end of `out`.
void MakePlain(uint32_t* lanes, MaskRandom::Steps next, uint16_t* out, size_t count) {
    for (size_t k = 0; k < count; k += kLanes)
        for (size_t l = 0; l < kLanes; ++l) {
            out[k + l] = static_cast<uint16_t>(MaskRandom::DrawOf(lanes[l]));
            lanes[l] = next.After(lanes[l]);
        }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void MakeAvx2(uint32_t* lanes, MaskRandom::Steps next, uint16_t* out,
                                              size_t count) {
    constexpr int kVectors = kLanes / 8;
    // The aligned loads and stores need `lanes` on a 32-byte boundary, which the alignas(64) of
    // lanes_ gives.
    __m256i lane[kVectors];
    for (int v = 0; v < kVectors; ++v)
        lane[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + 8 * v));
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(next.multiplier));
    const __m256i increment = _mm256_set1_epi32(static_cast<int>(next.increment));
    const __m256i low15 = _mm256_set1_epi16(0x7FFF);
    for (size_t k = 0; k < count; k += kLanes)
        for (int v = 0; v < kVectors; v += 2) {
            // the pack works within 128-bit halves: put the draws back in order
            const __m256i draws = _mm256_permute4x64_epi64(
                _mm256_packus_epi32(_mm256_srli_epi32(lane[v], 16), _mm256_srli_epi32(lane[v + 1], 16)),
                0xD8);
            // After the shift a value is at most 65535, so the unsigned pack does not clip it; bit
            // 15 is cleared afterwards, for 16 draws at once.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * v), _mm256_and_si256(draws, low15));
            lane[v] = _mm256_add_epi32(_mm256_mullo_epi32(lane[v], multiplier), increment);
            lane[v + 1] = _mm256_add_epi32(_mm256_mullo_epi32(lane[v + 1], multiplier), increment);
        }
    for (int v = 0; v < kVectors; ++v)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 8 * v), lane[v]);
}

// The intrinsics' headers start some vectors undefined, which GCC takes for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx2,avx512f,avx512bw"))) void MakeAvx512(uint32_t* lanes, MaskRandom::Steps next,
                                                                 uint16_t* out, size_t count) {
    constexpr int kVectors = kLanes / 16;
    __m512i lane[kVectors];
    for (int v = 0; v < kVectors; ++v)
        lane[v] = _mm512_load_si512(lanes + 16 * v);
    const __m512i multiplier = _mm512_set1_epi32(static_cast<int>(next.multiplier));
    const __m512i increment = _mm512_set1_epi32(static_cast<int>(next.increment));
    const __m512i low15 = _mm512_set1_epi16(0x7FFF);
    // the pack works within 128-bit lanes: put the draws back in order
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    for (size_t k = 0; k < count; k += kLanes)
        for (int v = 0; v < kVectors; v += 2) {
            // Packing leaves the groups of four draws as a0 b0 a1 b1 a2 b2 a3 b3; taking groups 0,
            // 2, 4, 6 and then 1, 3, 5, 7 puts a0-a3 before b0-b3.
            const __m512i draws =
                _mm512_permutexvar_epi64(order, _mm512_packus_epi32(_mm512_srli_epi32(lane[v], 16),
                                                                    _mm512_srli_epi32(lane[v + 1], 16)));
            _mm512_storeu_si512(out + k + 16 * v, _mm512_and_si512(draws, low15));
            lane[v] = _mm512_add_epi32(_mm512_mullo_epi32(lane[v], multiplier), increment);
            lane[v + 1] = _mm512_add_epi32(_mm512_mullo_epi32(lane[v + 1], multiplier), increment);
        }
    for (int v = 0; v < kVectors; ++v)
        _mm512_store_si512(lanes + 16 * v, lane[v]);
}
#pragma GCC diagnostic pop
#endif

} // namespace

// Lane l starts l x stride + 1 steps after `before`, and next_ jumps 64 strides. With stride 3 the
// lanes start at steps 1, 4, ... 190, and lane 0 goes on at step 193, just where lane 63 left off.
SteppedDraws::SteppedDraws(uint32_t before, uint32_t stride, MaskUnit unit)
    : next_(MaskRandom::StepsOf(uint64_t{kLanes} * stride)), unit_(unit) {
    const MaskRandom::Steps step = MaskRandom::StepsOf(stride);
    uint32_t state = MaskRandom::StepsOf(1).After(before);
    for (size_t l = 0; l < kLanes; ++l) {
        lanes_[l] = state;
        state = step.After(state);
    }
}

void SteppedDraws::Make(uint16_t* out, size_t count) {
#if defined(__x86_64__)
    if (unit_ == MaskUnit::Avx512) {
        MakeAvx512(lanes_.data(), next_, out, count);
        return;
    }
    if (unit_ == MaskUnit::Avx2) {
        MakeAvx2(lanes_.data(), next_, out, count);
        return;
    }
#endif
    MakePlain(lanes_.data(), next_, out, count);
}

void MakeDrawsEvery(uint16_t* out, size_t count, uint32_t before, uint32_t stride, MaskUnit unit) {
    SteppedDraws(before, stride, unit).Make(out, count);
}

// Reserve calls this only when fewer than n draws are unread, so want - end_ below cannot wrap.
// The unread draws move to the front and the vector may grow, so a pointer taken from Here()
// earlier is no longer valid.
void DrawStream::MakeMore(size_t n) {
    constexpr size_t kChunk = size_t{1} << 15;
    // the buffer restarts at the next draw
    base_ = MaskRandom::StepsOf(at_).After(base_);
    std::copy(draws_.begin() + static_cast<std::ptrdiff_t>(at_), draws_.begin() + static_cast<std::ptrdiff_t>(end_),
              draws_.begin());
    end_ -= at_;
    at_ = 0;
    const size_t want = std::max(n, kChunk);
    // Rounded up to whole batches: with 10 draws left and n of 100, 32758 are wanted and 32768 are
    // made.
    const size_t count = (want - end_ + kLanes - 1) / kLanes * kLanes;
    if (draws_.size() < end_ + count)
        draws_.resize(end_ + count);
    // The kept draws cover steps 1 to end_ after base_, so the new ones start from the state end_
    // steps on and the sequence has no seam.
    MakeDrawsEvery(draws_.data() + end_, count, MaskRandom::StepsOf(end_).After(base_), 1, unit_);
    end_ += count;
}

std::vector<MaskUnit> MaskUnitsHere() {
    std::vector<MaskUnit> units{MaskUnit::Plain};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        units.push_back(MaskUnit::Avx2);
    // the 512-bit road also counts and picks bits with the scalar units
    if (units.back() == MaskUnit::Avx2 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
        units.push_back(MaskUnit::Avx512);
#endif
    return units;
}

MaskUnit WidestMaskUnit() {
    // The processor is asked once; later calls return the stored answer.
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
    // Widened to 64 bits, the seed 0xFFFFFFFF stays 4294967295 and is not mistaken for the -1 that
    // means the clock.
    g_fixedSeed.store(seed);
}

void ReleaseMaskRandomSeed() {
    g_fixedSeed.store(-1);
}

} // namespace headdata
