#include "engine/randompassmasks.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_VECTOR_MASKS 1
#define ENGINE_AVX2 __attribute__((target("avx2")))
#define ENGINE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace engine {

namespace {

using headdata::MaskRandom;

// The pass counts the fills tell apart: every dot draws its pass and its thickness, one of four passes
// also the subset of the others that the thickness may add it to.
enum class Kind { Two, Four, Any };

constexpr int DrawsPerDot(int passes) {
    return passes == 4 ? 3 : 2;
}

struct FillJob {
    const std::vector<std::uint8_t*>& colour;
    const std::vector<std::uint8_t*>& white;
    int size;
    int bitsPerDot;
    PassMaskThickness t;
    MaskRandom start;

    int Passes() const { return static_cast<int>(colour.size()); }
    // Steps from `start` to the state that gives draw `draw` of the dot at byte i of position p.
    std::uint64_t StepsTo(int p, int i, int draw) const {
        return (static_cast<std::uint64_t>(p) * size + i) * DrawsPerDot(Passes()) + draw + 1;
    }
};

// Bytes [from, size) as the draws have always gone to the dots, one generator a position.
void FillPlain(const FillJob& job, int from) {
    const int passes = job.Passes();
    // The three other passes of each pass of four, ascending, and the subsets of them a draw of 0-6
    // selects: {a}, {b}, {c}, {a, b}, {a, c}, {b, c}, {a, b, c}.
    static constexpr int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    static constexpr int kSubset[7] = {1, 2, 4, 3, 5, 6, 7};
    const int positions = 8 / job.bitsPerDot;
    const int dotBits = job.bitsPerDot == 2 ? 0xC0 : 0x80;
    std::array<MaskRandom, 8> generators;
    for (int p = 0; p < positions; ++p) {
        generators[p] = job.start;
        generators[p].Skip(job.StepsTo(p, from, -1));
    }
    const auto& colour = job.colour;
    const auto& white = job.white;
    const PassMaskThickness& t = job.t;
    for (int i = from; i < job.size; ++i) {
        for (int k = 0; k < passes; ++k)
            colour[k][i] = white[k][i] = 0;
        for (int position = 0; position < positions; ++position) {
            MaskRandom& rng = generators[position];
            const auto mask = static_cast<std::uint8_t>(dotBits >> (position * job.bitsPerDot));
            const int q = static_cast<int>(rng.Scaled(passes));
            colour[q][i] |= mask;
            white[q][i] |= mask;
            const int g = static_cast<int>(rng.Scaled(100)) + 1;
            if (passes == 2) {
                const int o = 1 - q;
                if (g < t.white2)
                    white[o][i] |= mask;
                if (g < t.colour2)
                    colour[o][i] |= mask;
            } else if (passes == 4) {
                const int subset = kSubset[rng.Scaled(7)];
                const bool toWhite = g < t.white4;
                const bool toColour = g < t.colour4;
                if (!toWhite && !toColour)
                    continue;
                for (int s = 0; s < 3; ++s) {
                    if ((subset >> s & 1) == 0)
                        continue;
                    const int p = kOthers[q][s];
                    if (toWhite)
                        white[p][i] |= mask;
                    if (toColour)
                        colour[p][i] |= mask;
                }
            }
        }
    }
}

#if defined(ENGINE_VECTOR_MASKS)

// The vector fills go through the bytes a run at a time, a lane a byte. The generators of a position's
// draws run a lane a dot and step over the other lanes' dots. A lane holds the run's byte of up to four
// planes, plane k in byte k: a dot of pass q is its bits shifted by 8q, and a shift past the lane leaves
// nothing.

// The thickness draw g (1-100) is below a threshold t when its bits in the high half of the state are
// not above this limit: (draw x 100) >> 15 < t - 1 holds for the draws up to
// ceil((t - 1) x 32768 / 100) - 1. A draw is below any threshold over 100 and below none under 2.
int ThicknessLimit(int threshold) {
    const int below = std::clamp(threshold, 1, 101) - 1;
    return ((below * 32768 + 99) / 100 - 1) * 65536;
}

// The bits of the dot at a position; the subsets of the passes other than a dot's own that the draw of
// 0-6 selects, {a}, {b}, {c}, {a, b}, {a, c}, {b, c}, {a, b, c}, as those bits in the bytes of the
// first three passes.
constexpr int DotBits(int bitsPerDot, int position) {
    return (bitsPerDot == 2 ? 0xC0 : 0x80) >> (position * bitsPerDot);
}
constexpr std::array<int, 8> SubsetBytes(int dot) {
    return {dot, dot << 8, dot << 16, dot * 0x0101, dot * 0x010001, dot * 0x010100, dot * 0x010101, 0};
}

// What the runs of kLanes bytes start from: the states that give each draw of each position's dots,
// lane by lane, the step of a generator from one run to the next, and the thickness limits.
template <int kLanes, int kPositions, int kDraws> struct Runs {
    alignas(64) std::uint32_t states[kPositions][kDraws][kLanes];
    alignas(32) std::array<int, 8> subsets[kPositions];
    MaskRandom::Steps step = MaskRandom::StepsOf(std::uint64_t{kLanes} * kDraws);
    int colourLimit, whiteLimit;

    explicit Runs(const FillJob& job) {
        for (int p = 0; p < kPositions; ++p) {
            subsets[p] = SubsetBytes(DotBits(job.bitsPerDot, p));
            for (int d = 0; d < kDraws; ++d)
                for (int l = 0; l < kLanes; ++l)
                    states[p][d][l] = MaskRandom::StepsOf(job.StepsTo(p, l, d)).After(job.start.State());
        }
        const bool four = job.Passes() == 4;
        colourLimit = ThicknessLimit(four ? job.t.colour4 : job.t.colour2);
        whiteLimit = ThicknessLimit(four ? job.t.white4 : job.t.white2);
    }
};

// Bytes i .. i + 7 of the first `count` of four planes, from lanes of one byte each.
ENGINE_AVX2 inline void StorePlanes(__m256i lanes, std::uint8_t* const* to, int count, int i) {
    const __m256i byPlane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                             12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i planes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, byPlane),
                                                       _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i low = _mm256_castsi256_si128(planes);
    const __m128i high = _mm256_extracti128_si256(planes, 1);
    const __m128i runs[4] = {low, _mm_unpackhi_epi64(low, low), high, _mm_unpackhi_epi64(high, high)};
    for (int k = 0; k < count; ++k)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to[k] + i), runs[k]);
}

// A draw's value times n over 32768, in the high half of the lane: the high half of the 16-bit product
// of the draw (the state's high half less its top bit) and 2n.
ENGINE_AVX2 inline __m256i Scaled(__m256i state, __m256i twiceN) {
    return _mm256_mulhi_epu16(_mm256_and_si256(state, _mm256_set1_epi32(0x7FFF0000)), twiceN);
}

// 8 x the pass of a dot, from the state of its pass draw: of two or four passes the draw's top one or
// two bits.
template <Kind kKind> ENGINE_AVX2 inline __m256i PassShift(__m256i state, __m256i twicePasses) {
    if constexpr (kKind == Kind::Two)
        return _mm256_and_si256(_mm256_srli_epi32(state, 27), _mm256_set1_epi32(8));
    else if constexpr (kKind == Kind::Four)
        return _mm256_and_si256(_mm256_srli_epi32(state, 26), _mm256_set1_epi32(0x18));
    else
        return _mm256_srli_epi32(Scaled(state, twicePasses), 13);
}

// Eight bytes a step.
template <int kBits, Kind kKind> ENGINE_AVX2 void FillAvx2(const FillJob& job, int end) {
    constexpr int kLanes = 8;
    constexpr int kPositions = 8 / kBits;
    constexpr int kDraws = kKind == Kind::Four ? 3 : 2;
    const int passes = job.Passes();
    const Runs<kLanes, kPositions, kDraws> runs(job);
    __m256i state[kPositions][kDraws];
    __m256i dot[kPositions], dotBoth[kPositions], subsets[kPositions];
    for (int p = 0; p < kPositions; ++p) {
        for (int d = 0; d < kDraws; ++d)
            state[p][d] = _mm256_load_si256(reinterpret_cast<const __m256i*>(runs.states[p][d]));
        dot[p] = _mm256_set1_epi32(DotBits(kBits, p));
        dotBoth[p] = _mm256_set1_epi32(DotBits(kBits, p) * 0x0101);
        subsets[p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(runs.subsets[p].data()));
    }
    const __m256i stepMul = _mm256_set1_epi32(static_cast<int>(runs.step.multiplier));
    const __m256i stepAdd = _mm256_set1_epi32(static_cast<int>(runs.step.increment));
    const __m256i passScale = _mm256_set1_epi16(static_cast<short>(2 * passes));
    const __m256i seven = _mm256_set1_epi16(14);
    const __m256i drawBits = _mm256_set1_epi32(0x7FFF0000);
    const __m256i colourLimit = _mm256_set1_epi32(runs.colourLimit);
    const __m256i whiteLimit = _mm256_set1_epi32(runs.whiteLimit);
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i zero = _mm256_setzero_si256();
    std::uint8_t* const* colour = job.colour.data();
    std::uint8_t* const* white = job.white.data();

    for (int i = 0; i < end; i += kLanes) {
        __m256i shift[kPositions];
        __m256i colourBytes = zero, whiteBytes = zero;
#pragma GCC unroll 8
        for (int p = 0; p < kPositions; ++p) {
            shift[p] = PassShift<kKind>(state[p][0], passScale);
            if constexpr (kKind != Kind::Any) {
                const __m256i own = _mm256_sllv_epi32(dot[p], shift[p]);
                const __m256i g = _mm256_and_si256(state[p][1], drawBits);
                __m256i others = dotBoth[p];
                if constexpr (kKind == Kind::Four) {
                    // the subset's three bytes spread over the passes other than the dot's own
                    const __m256i h = _mm256_srli_epi32(Scaled(state[p][2], seven), 16);
                    const __m256i subset = _mm256_permutevar8x32_epi32(subsets[p], h);
                    const __m256i from = _mm256_sllv_epi32(ones, shift[p]);
                    others = _mm256_or_si256(_mm256_andnot_si256(from, subset),
                                             _mm256_slli_epi32(_mm256_and_si256(from, subset), 8));
                }
                const __m256i toColour = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, colourLimit), others);
                const __m256i toWhite = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, whiteLimit), others);
                colourBytes = _mm256_or_si256(colourBytes, _mm256_or_si256(own, toColour));
                whiteBytes = _mm256_or_si256(whiteBytes, _mm256_or_si256(own, toWhite));
            }
            for (int d = 0; d < kDraws; ++d)
                state[p][d] = _mm256_add_epi32(_mm256_mullo_epi32(state[p][d], stepMul), stepAdd);
        }
        if constexpr (kKind == Kind::Two) {
            std::uint8_t* const both[4] = {colour[0], colour[1], white[0], white[1]};
            StorePlanes(_mm256_or_si256(colourBytes, _mm256_slli_epi32(whiteBytes, 16)), both, 4, i);
        } else if constexpr (kKind == Kind::Four) {
            StorePlanes(colourBytes, colour, 4, i);
            StorePlanes(whiteBytes, white, 4, i);
        } else {
            // four planes at a time; the white planes are the colour ones
            for (int first = 0; first < passes; first += 4) {
                const __m256i back = _mm256_set1_epi32(8 * first);
                __m256i bytes = zero;
#pragma GCC unroll 8
                for (int p = 0; p < kPositions; ++p)
                    bytes =
                        _mm256_or_si256(bytes, _mm256_sllv_epi32(dot[p], _mm256_sub_epi32(shift[p], back)));
                const int count = std::min(4, passes - first);
                StorePlanes(bytes, colour + first, count, i);
                StorePlanes(bytes, white + first, count, i);
            }
        }
    }
}

// The 512-bit intrinsics of some compilers start their results from an undefined vector, which their
// own warnings then take for an uninitialised one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Bytes i .. i + 15 of the first `count` of four planes, from lanes of one byte each.
ENGINE_AVX512 inline void StorePlanes(__m512i lanes, std::uint8_t* const* to, int count, int i) {
    const __m512i byPlane =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m512i planes =
        _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15),
                                 _mm512_shuffle_epi8(lanes, byPlane));
    const __m128i runs[4] = {_mm512_extracti32x4_epi32(planes, 0), _mm512_extracti32x4_epi32(planes, 1),
                             _mm512_extracti32x4_epi32(planes, 2), _mm512_extracti32x4_epi32(planes, 3)};
    for (int k = 0; k < count; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[k] + i), runs[k]);
}

ENGINE_AVX512 inline __m512i Scaled(__m512i state, __m512i twiceN) {
    return _mm512_mulhi_epu16(_mm512_and_si512(state, _mm512_set1_epi32(0x7FFF0000)), twiceN);
}

template <Kind kKind> ENGINE_AVX512 inline __m512i PassShift(__m512i state, __m512i twicePasses) {
    if constexpr (kKind == Kind::Two)
        return _mm512_and_si512(_mm512_srli_epi32(state, 27), _mm512_set1_epi32(8));
    else if constexpr (kKind == Kind::Four)
        return _mm512_and_si512(_mm512_srli_epi32(state, 26), _mm512_set1_epi32(0x18));
    else
        return _mm512_srli_epi32(Scaled(state, twicePasses), 13);
}

// The same fill sixteen bytes a step, the thickness decisions in mask registers.
template <int kBits, Kind kKind> ENGINE_AVX512 void FillAvx512(const FillJob& job, int end) {
    constexpr int kLanes = 16;
    constexpr int kPositions = 8 / kBits;
    constexpr int kDraws = kKind == Kind::Four ? 3 : 2;
    const int passes = job.Passes();
    const Runs<kLanes, kPositions, kDraws> runs(job);
    __m512i state[kPositions][kDraws];
    __m512i dot[kPositions], dotBoth[kPositions], subsets[kPositions];
    for (int p = 0; p < kPositions; ++p) {
        for (int d = 0; d < kDraws; ++d)
            state[p][d] = _mm512_load_si512(runs.states[p][d]);
        dot[p] = _mm512_set1_epi32(DotBits(kBits, p));
        dotBoth[p] = _mm512_set1_epi32(DotBits(kBits, p) * 0x0101);
        subsets[p] = _mm512_castsi256_si512(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(runs.subsets[p].data())));
    }
    const __m512i stepMul = _mm512_set1_epi32(static_cast<int>(runs.step.multiplier));
    const __m512i stepAdd = _mm512_set1_epi32(static_cast<int>(runs.step.increment));
    const __m512i passScale = _mm512_set1_epi16(static_cast<short>(2 * passes));
    const __m512i seven = _mm512_set1_epi16(14);
    const __m512i drawBits = _mm512_set1_epi32(0x7FFF0000);
    const __m512i colourLimit = _mm512_set1_epi32(runs.colourLimit);
    const __m512i whiteLimit = _mm512_set1_epi32(runs.whiteLimit);
    const __m512i ones = _mm512_set1_epi32(-1);
    const __m512i zero = _mm512_setzero_si512();
    std::uint8_t* const* colour = job.colour.data();
    std::uint8_t* const* white = job.white.data();

    for (int i = 0; i < end; i += kLanes) {
        __m512i shift[kPositions];
        __m512i colourBytes = zero, whiteBytes = zero;
#pragma GCC unroll 8
        for (int p = 0; p < kPositions; ++p) {
            shift[p] = PassShift<kKind>(state[p][0], passScale);
            if constexpr (kKind != Kind::Any) {
                const __m512i own = _mm512_sllv_epi32(dot[p], shift[p]);
                const __m512i g = _mm512_and_si512(state[p][1], drawBits);
                __m512i others = dotBoth[p];
                if constexpr (kKind == Kind::Four) {
                    const __m512i h = _mm512_srli_epi32(Scaled(state[p][2], seven), 16);
                    const __m512i subset = _mm512_permutexvar_epi32(h, subsets[p]);
                    const __m512i from = _mm512_sllv_epi32(ones, shift[p]);
                    others = _mm512_or_si512(_mm512_andnot_si512(from, subset),
                                             _mm512_slli_epi32(_mm512_and_si512(from, subset), 8));
                }
                colourBytes = _mm512_or_si512(colourBytes, own);
                whiteBytes = _mm512_or_si512(whiteBytes, own);
                colourBytes = _mm512_mask_or_epi32(colourBytes, _mm512_cmple_epi32_mask(g, colourLimit),
                                                   colourBytes, others);
                whiteBytes = _mm512_mask_or_epi32(whiteBytes, _mm512_cmple_epi32_mask(g, whiteLimit),
                                                  whiteBytes, others);
            }
            for (int d = 0; d < kDraws; ++d)
                state[p][d] = _mm512_add_epi32(_mm512_mullo_epi32(state[p][d], stepMul), stepAdd);
        }
        if constexpr (kKind == Kind::Two) {
            std::uint8_t* const both[4] = {colour[0], colour[1], white[0], white[1]};
            StorePlanes(_mm512_or_si512(colourBytes, _mm512_slli_epi32(whiteBytes, 16)), both, 4, i);
        } else if constexpr (kKind == Kind::Four) {
            StorePlanes(colourBytes, colour, 4, i);
            StorePlanes(whiteBytes, white, 4, i);
        } else {
            for (int first = 0; first < passes; first += 4) {
                const __m512i back = _mm512_set1_epi32(8 * first);
                __m512i bytes = zero;
#pragma GCC unroll 8
                for (int p = 0; p < kPositions; ++p)
                    bytes =
                        _mm512_or_si512(bytes, _mm512_sllv_epi32(dot[p], _mm512_sub_epi32(shift[p], back)));
                const int count = std::min(4, passes - first);
                StorePlanes(bytes, colour + first, count, i);
                StorePlanes(bytes, white + first, count, i);
            }
        }
    }
}

#pragma GCC diagnostic pop

// The fill of bytes [0, end) on `unit`, by the kind of pass count.
template <int kBits> void FillVector(const FillJob& job, int end, PassMaskUnit unit) {
    const int passes = job.Passes();
    const bool wide = unit == PassMaskUnit::Avx512;
    if (passes == 2)
        wide ? FillAvx512<kBits, Kind::Two>(job, end) : FillAvx2<kBits, Kind::Two>(job, end);
    else if (passes == 4)
        wide ? FillAvx512<kBits, Kind::Four>(job, end) : FillAvx2<kBits, Kind::Four>(job, end);
    else
        wide ? FillAvx512<kBits, Kind::Any>(job, end) : FillAvx2<kBits, Kind::Any>(job, end);
}

#endif

} // namespace

std::vector<PassMaskUnit> PassMaskUnitsHere() {
    std::vector<PassMaskUnit> units{PassMaskUnit::Plain};
#if defined(ENGINE_VECTOR_MASKS)
    if (__builtin_cpu_supports("avx2"))
        units.push_back(PassMaskUnit::Avx2);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw"))
        units.push_back(PassMaskUnit::Avx512);
#endif
    return units;
}

void FillRandomPassMasks(const std::vector<std::uint8_t*>& colour, const std::vector<std::uint8_t*>& white,
                         int size, int bitsPerDot, const PassMaskThickness& t, headdata::MaskRandom& rng) {
    static const PassMaskUnit widest = PassMaskUnitsHere().back();
    FillRandomPassMasks(colour, white, size, bitsPerDot, t, rng, widest);
}

void FillRandomPassMasks(const std::vector<std::uint8_t*>& colour, const std::vector<std::uint8_t*>& white,
                         int size, int bitsPerDot, const PassMaskThickness& t, headdata::MaskRandom& rng,
                         PassMaskUnit unit) {
    const int passes = static_cast<int>(colour.size());
    if (passes < 1 || white.size() != colour.size() || size < 1)
        return;
    const int bits = bitsPerDot == 2 ? 2 : 1;
    const FillJob job{colour, white, size, bits, t, rng};
    int done = 0;
#if defined(ENGINE_VECTOR_MASKS)
    // The vector units scale a draw by twice the pass count in 16 bits.
    if (unit != PassMaskUnit::Plain && passes < 0x8000) {
        done = size / 16 * 16;
        bits == 2 ? FillVector<2>(job, done, unit) : FillVector<1>(job, done, unit);
    }
#else
    (void)unit;
#endif
    FillPlain(job, done);
    rng.Skip(static_cast<std::uint64_t>(size) * (8 / bits) * DrawsPerDot(passes));
}

} // namespace engine
