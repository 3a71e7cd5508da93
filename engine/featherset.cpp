#include "engine/featherset.h"

#include "headdata/feathercurve.h"
#include "headdata/feathermask.h"
#include "headdata/masklist.h"
#include "headdata/maskrandom.h"
#include "params/logwriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_VECTOR_FEATHER 1
#define ENGINE_AVX2 __attribute__((target("avx2")))
#define ENGINE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace engine {

namespace {

MaskRowTable MakeTable(int rows, int rowBytes) {
    return MaskRowTable(static_cast<std::size_t>(rows),
                        std::vector<std::uint8_t>(static_cast<std::size_t>(rowBytes) + kFeatherRowSlack));
}

using headdata::MaskRandom;
using headdata::Modulo;

// Draws of the process-wide generator, made ahead for the loop and stored back when it is done.
class Draws : public headdata::DrawStream {
public:
    Draws() : DrawStream(headdata::ProcessMaskRandom()) {}
    ~Draws() { headdata::ProcessMaskRandom() = State(); }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;
};

const char* ModeText(int kind) {
    switch (kind) {
    case 0:
        return ",  Mode: Random";
    case 1:
        return ",  Mode: Average";
    case 2:
        return ",  Mode: Cos";
    case 3:
        return ",  Mode: Sqrt";
    case 4:
        return ",  Mode: Image";
    default:
        return "";
    }
}

// How the dots of a zone are decided, dot column by dot column in column order and row by row down each
// column. Column d has an edge e: its rows above e are "on", those from e + span down "off", and each row
// j between takes the next draw and is on where j - e is below the draw mod `span`. The random splits are
// the columns of edge 0 and span rows + 1, which draw for every row; in the splits that pass over
// repeats, a row whose first draw equals the draw of the row before (0 before the zone's first row)
// takes the next draw instead.
//
// The draws of a column run on from those of the column before, so the state before any row of a column
// is known from the state before the column: a block of columns is decided at once, row by row, one lane
// a column, each lane stepping its own copy of the generator. A repeat delays the columns after it: they
// are then decided again from states moved on by the repeats their lanes met, until every lane's count
// of repeats stands (a delay of a draw or two moves few of them). A row's decisions come out as bits of
// whole bytes, and every byte of a row is written once, to each table that takes the dots on and,
// complemented, to each one that takes them off. The blocks of a band of columns take turns a few rows at
// a time, so that the rows' cache lines are whole before they leave the cache.
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

constexpr int kBandColumns = 512;
constexpr int kRowsAtOnce = 32;
constexpr int kMaxLanes = 128;

// The rows of the tables a zone is decided into: row j of table k at [k * rows + j].
struct Targets {
    int rows = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t*> on, off;
};

Targets TargetsOf(FeatherMaskPlane& on, FeatherMaskPlane& off, int rowBytes) {
    Targets t{on.Rows(), rowBytes, {}, {}};
    for (int j = 0; j < t.rows; ++j) {
        t.on.push_back(on.Row(j));
        t.off.push_back(off.Row(j));
    }
    return t;
}

Targets TargetsOf(std::initializer_list<MaskRowTable*> on, std::initializer_list<MaskRowTable*> off, int rows,
                  int rowBytes) {
    Targets t{rows, rowBytes, {}, {}};
    for (auto [tables, rowsOf] : {std::pair{on, &t.on}, std::pair{off, &t.off}})
        for (MaskRowTable* table : tables)
            for (int j = 0; j < rows; ++j)
                rowsOf->push_back((*table)[j].data());
    return t;
}

// Where a block of columns goes: its bytes from `at` on, `bytes` of them inside the rows.
struct Sink {
    std::uint8_t* const* on;
    std::uint8_t* const* off;
    std::size_t onRows, offRows; // rows of every table together
    std::size_t rows;
    int at;
    int bytes;
};

// Row j of a block, from its decided bytes: to every table that takes the dots on, complemented to the
// others.
void PutPart(const Sink& to, int j, const std::uint8_t* on, const std::uint8_t* off, std::size_t n) {
    for (std::size_t k = static_cast<std::size_t>(j); k < to.onRows; k += to.rows)
        std::memcpy(to.on[k] + to.at, on, n);
    for (std::size_t k = static_cast<std::size_t>(j); k < to.offRows; k += to.rows)
        std::memcpy(to.off[k] + to.at, off, n);
}

// The same from the words of a row; a whole block word by word from registers (a word read back from the
// stack whole after it went there in parts waits for every store before it, out to memory).
template <typename Word, int kWords> inline void Put(const Sink& to, int j, const Word (&on)[kWords]) {
    constexpr int kBytes = static_cast<int>(sizeof(Word)) * kWords;
    if (to.bytes != kBytes) [[unlikely]] {
        Word part[kWords], off[kWords];
        for (int k = 0; k < kWords; ++k) {
            part[k] = on[k];
            off[k] = static_cast<Word>(~on[k]);
        }
        PutPart(to, j, reinterpret_cast<const std::uint8_t*>(part), reinterpret_cast<const std::uint8_t*>(off),
                static_cast<std::size_t>(to.bytes));
        return;
    }
    for (std::size_t k = static_cast<std::size_t>(j); k < to.onRows; k += to.rows)
        for (int w = 0; w < kWords; ++w)
            std::memcpy(to.on[k] + to.at + w * sizeof(Word), &on[w], sizeof(Word));
    for (std::size_t k = static_cast<std::size_t>(j); k < to.offRows; k += to.rows)
        for (int w = 0; w < kWords; ++w) {
            const auto off = static_cast<Word>(~on[w]);
            std::memcpy(to.off[k] + to.at + w * sizeof(Word), &off, sizeof(Word));
        }
}

// One lane a column of a block. A lane's place is its dot's bit in the block's bytes of a row taken as one
// little-endian number (`LaneOfColumn`); units that cannot keep that order in their registers load the
// lanes in their own, and keep them in `saved` between the calls for the rows of a block.
struct Lanes {
    alignas(64) std::uint32_t state[kMaxLanes]; // the state before the draw of the first row
    alignas(64) std::int32_t t[kMaxLanes];      // that row less the column's edge
    alignas(64) std::uint16_t previous[kMaxLanes];
    alignas(64) std::int32_t repeats[kMaxLanes]; // out after the last row: the draws passed over
    alignas(64) std::byte saved[20 * 64];
};

// Dots are most significant bit first: column c of a block is the lane of its bit, the lanes of a byte in
// the reverse order of its dots.
constexpr int LaneOfColumn(int c, int dotsPerByte) {
    return (c & ~(dotsPerByte - 1)) | (dotsPerByte - 1 - (c & (dotsPerByte - 1)));
}

struct Rule {
    int rows;
    int span;
    Modulo modulo;
    // The divisor-free modulo in 16-bit steps for a span of 2 to 32767: with b the bits of span - 1, the
    // quotient is draw x m >> (15 + b), m = ceil(2^(15 + b) / span), which fits 16 bits.
    std::uint16_t m16 = 0;
    int shift16 = 0; // b - 1: the high half of the product is draw x m >> 16

    Rule(int rows_, int span_) : rows(rows_), span(span_), modulo(static_cast<std::uint32_t>(span_)) {
        if (span < 2 || span > MaskRandom::kMax)
            return;
        int bits = 0;
        while ((1 << bits) < span)
            ++bits;
        m16 = static_cast<std::uint16_t>(((std::uint64_t{1} << (15 + bits)) + span - 1) / span);
        shift16 = bits - 1;
    }
};

constexpr MaskRandom::Steps kStep = MaskRandom::StepsOf(1);

// Bit i of a byte at bit 2i.
constexpr auto kSpreadBits = [] {
    std::array<std::uint16_t, 256> spread{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            spread[static_cast<std::size_t>(b)] |= static_cast<std::uint16_t>((b >> i & 1) << (2 * i));
    return spread;
}();

// Rows from .. end - 1 of a block of 64 columns on plain code.
template <int kBits, bool kRepeats>
void DecidePlain(Lanes& lanes, const Rule& rule, const Sink to, int from, int end) {
    constexpr int kLanes = 64;
    std::uint32_t state[kLanes], previous[kLanes];
    std::int32_t t[kLanes], repeats[kLanes];
    for (int p = 0; p < kLanes; ++p) {
        state[p] = lanes.state[p];
        t[p] = lanes.t[p];
        previous[p] = lanes.previous[p];
        repeats[p] = from == 0 ? 0 : lanes.repeats[p];
    }
    const Modulo modulo = rule.modulo;
    for (int j = from; j < end; ++j) {
        std::uint8_t isOn[kLanes];
        for (int p = 0; p < kLanes; ++p) {
            state[p] = kStep.After(state[p]);
            std::uint32_t draw = state[p] >> 16 & 0x7FFF;
            if constexpr (kRepeats) {
                if (draw == previous[p]) {
                    state[p] = kStep.After(state[p]);
                    draw = state[p] >> 16 & 0x7FFF;
                    ++repeats[p];
                }
                previous[p] = draw;
            }
            isOn[p] = t[p] < static_cast<std::int32_t>(modulo(draw)) ? 1 : 0;
            ++t[p];
        }
        std::uint64_t on[kBits] = {};
        for (int g = 0; g < kLanes / 8; ++g) {
            // eight cells of 0 or 1 to the bits of a byte, the first cell lowest
            std::uint64_t cells;
            std::memcpy(&cells, isOn + 8 * g, 8);
            const auto bits = static_cast<std::uint8_t>(cells * 0x0102040810204080ull >> 56);
            if constexpr (kBits == 1)
                on[0] |= std::uint64_t{bits} << (8 * g);
            else
                on[g / 4] |= std::uint64_t{kSpreadBits[bits]} * 3 << (16 * (g % 4));
        }
        Put(to, j, on);
    }
    for (int p = 0; p < kLanes; ++p) {
        lanes.state[p] = state[p];
        lanes.t[p] = t[p];
        lanes.previous[p] = static_cast<std::uint16_t>(previous[p]);
        lanes.repeats[p] = repeats[p];
    }
}

#if defined(ENGINE_VECTOR_FEATHER)

// The 512-bit intrinsics of some compilers start their results from an undefined vector, which their
// own warnings then take for an uninitialised one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The draws of two vectors of states as one of 16-bit words: word 2i from lane i of `even`, word 2i + 1
// from lane i of `odd`.
ENGINE_AVX512 inline __m512i DrawWords(__m512i even, __m512i odd) {
    const __m512i low = _mm512_srli_epi32(even, 16);
    const __m512i high = _mm512_and_si512(odd, _mm512_set1_epi32(0x7FFF0000));
    return _mm512_ternarylogic_epi32(low, high, _mm512_set1_epi32(0x7FFF), 0xEC); // low & c | high
}

ENGINE_AVX512 inline __m512i Step(__m512i s) {
    return _mm512_add_epi32(_mm512_mullo_epi32(s, _mm512_set1_epi32(static_cast<int>(kStep.multiplier))),
                            _mm512_set1_epi32(static_cast<int>(kStep.increment)));
}

// Rows from .. end - 1 of a block of 128 columns on 512-bit vectors: four of 32 words, the lanes in their
// place.
template <int kBits, bool kRepeats>
ENGINE_AVX512 void DecideAvx512(Lanes& lanes, const Rule& rule, const Sink to, int from, int end) {
    constexpr int kVectors = 4;
    __m512i even[kVectors], odd[kVectors], t[kVectors], previous[kVectors], repeats[kVectors];
    auto* saved = reinterpret_cast<__m512i*>(lanes.saved);
    for (int v = 0; v < kVectors; ++v) {
        if (from == 0) {
            alignas(64) std::uint32_t e[16], o[16];
            alignas(64) std::int16_t tw[32];
            for (int i = 0; i < 16; ++i) {
                e[i] = lanes.state[32 * v + 2 * i];
                o[i] = lanes.state[32 * v + 2 * i + 1];
            }
            for (int w = 0; w < 32; ++w)
                tw[w] = static_cast<std::int16_t>(lanes.t[32 * v + w]);
            even[v] = _mm512_load_si512(e);
            odd[v] = _mm512_load_si512(o);
            t[v] = _mm512_load_si512(tw);
            if constexpr (kRepeats) {
                previous[v] = _mm512_load_si512(lanes.previous + 32 * v);
                repeats[v] = _mm512_setzero_si512();
            }
        } else {
            even[v] = _mm512_load_si512(saved + 5 * v);
            odd[v] = _mm512_load_si512(saved + 5 * v + 1);
            t[v] = _mm512_load_si512(saved + 5 * v + 2);
            if constexpr (kRepeats) {
                previous[v] = _mm512_load_si512(saved + 5 * v + 3);
                repeats[v] = _mm512_load_si512(saved + 5 * v + 4);
            }
        }
    }
    const __m512i m = _mm512_set1_epi16(static_cast<short>(rule.m16));
    const __m512i span = _mm512_set1_epi16(static_cast<short>(rule.span));
    const __m512i one = _mm512_set1_epi16(1);
    const __m128i shift = _mm_cvtsi32_si128(rule.shift16);
    for (int j = from; j < end; ++j) {
        __mmask32 isOn[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            even[v] = Step(even[v]);
            odd[v] = Step(odd[v]);
            __m512i draw = DrawWords(even[v], odd[v]);
            if constexpr (kRepeats) {
                const __mmask32 again = _mm512_cmpeq_epi16_mask(draw, previous[v]);
                if (again) [[unlikely]] {
                    const __m512i words = _mm512_movm_epi16(again);
                    even[v] = _mm512_mask_mov_epi32(
                        even[v], _mm512_test_epi32_mask(words, _mm512_set1_epi32(0xFFFF)), Step(even[v]));
                    odd[v] = _mm512_mask_mov_epi32(
                        odd[v], _mm512_test_epi32_mask(words, _mm512_set1_epi32(~0xFFFF)), Step(odd[v]));
                    draw = DrawWords(even[v], odd[v]);
                    repeats[v] = _mm512_mask_add_epi16(repeats[v], again, repeats[v], one);
                }
                previous[v] = draw;
            }
            const __m512i q = _mm512_srl_epi16(_mm512_mulhi_epu16(draw, m), shift);
            const __m512i r = _mm512_sub_epi16(draw, _mm512_mullo_epi16(q, span));
            isOn[v] = _mm512_cmplt_epi16_mask(t[v], r);
            t[v] = _mm512_add_epi16(t[v], one);
        }
        std::uint64_t on[kVectors * kBits / 2];
        for (int v = 0; v < kVectors; v += 2)
            if constexpr (kBits == 1)
                on[v / 2] = _cvtmask64_u64(_mm512_kunpackd(isOn[v + 1], isOn[v]));
            else
                for (int h = 0; h < 2; ++h)
                    on[v + h] = _cvtmask64_u64(_mm512_movepi8_mask(_mm512_movm_epi16(isOn[v + h])));
        Put(to, j, on);
    }
    for (int v = 0; v < kVectors; ++v) {
        if (end == rule.rows) {
            if constexpr (!kRepeats)
                continue;
            alignas(64) std::int16_t counts[32];
            _mm512_store_si512(counts, repeats[v]);
            for (int w = 0; w < 32; ++w)
                lanes.repeats[32 * v + w] = counts[w];
        } else {
            _mm512_store_si512(saved + 5 * v, even[v]);
            _mm512_store_si512(saved + 5 * v + 1, odd[v]);
            _mm512_store_si512(saved + 5 * v + 2, t[v]);
            if constexpr (kRepeats) {
                _mm512_store_si512(saved + 5 * v + 3, previous[v]);
                _mm512_store_si512(saved + 5 * v + 4, repeats[v]);
            }
        }
    }
}

#pragma GCC diagnostic pop

ENGINE_AVX2 inline __m256i DrawWords(__m256i even, __m256i odd) {
    return _mm256_and_si256(_mm256_blend_epi16(_mm256_srli_epi32(even, 16), odd, 0xAA), _mm256_set1_epi16(0x7FFF));
}

ENGINE_AVX2 inline __m256i Step(__m256i s) {
    return _mm256_add_epi32(_mm256_mullo_epi32(s, _mm256_set1_epi32(static_cast<int>(kStep.multiplier))),
                            _mm256_set1_epi32(static_cast<int>(kStep.increment)));
}

// Word w of vector v on 256-bit vectors: at one bit a dot the two vectors' compares are packed to bytes,
// which interleaves their halves.
template <int kBits> constexpr int Avx2Lane(int v, int w) {
    return kBits == 1 ? (w & 7) + 8 * v + 16 * (w >> 3) : 16 * v + w;
}

// Rows from .. end - 1 of a block of 32 columns on 256-bit vectors: two of 16 words.
template <int kBits, bool kRepeats>
ENGINE_AVX2 void DecideAvx2(Lanes& lanes, const Rule& rule, const Sink to, int from, int end) {
    constexpr int kVectors = 2;
    __m256i even[kVectors], odd[kVectors], t[kVectors], previous[kVectors], repeats[kVectors];
    auto* saved = reinterpret_cast<__m256i*>(lanes.saved);
    for (int v = 0; v < kVectors; ++v) {
        if (from == 0) {
            alignas(32) std::uint32_t e[8], o[8];
            alignas(32) std::int16_t tw[16], pw[16];
            for (int i = 0; i < 8; ++i) {
                e[i] = lanes.state[Avx2Lane<kBits>(v, 2 * i)];
                o[i] = lanes.state[Avx2Lane<kBits>(v, 2 * i + 1)];
            }
            for (int w = 0; w < 16; ++w) {
                tw[w] = static_cast<std::int16_t>(lanes.t[Avx2Lane<kBits>(v, w)]);
                pw[w] = static_cast<std::int16_t>(lanes.previous[Avx2Lane<kBits>(v, w)]);
            }
            even[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(e));
            odd[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(o));
            t[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tw));
            if constexpr (kRepeats) {
                previous[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pw));
                repeats[v] = _mm256_setzero_si256();
            }
        } else {
            even[v] = _mm256_load_si256(saved + 5 * v);
            odd[v] = _mm256_load_si256(saved + 5 * v + 1);
            t[v] = _mm256_load_si256(saved + 5 * v + 2);
            if constexpr (kRepeats) {
                previous[v] = _mm256_load_si256(saved + 5 * v + 3);
                repeats[v] = _mm256_load_si256(saved + 5 * v + 4);
            }
        }
    }
    const __m256i m = _mm256_set1_epi16(static_cast<short>(rule.m16));
    const __m256i span = _mm256_set1_epi16(static_cast<short>(rule.span));
    const __m256i one = _mm256_set1_epi16(1);
    const __m128i shift = _mm_cvtsi32_si128(rule.shift16);
    for (int j = from; j < end; ++j) {
        __m256i isOn[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            even[v] = Step(even[v]);
            odd[v] = Step(odd[v]);
            __m256i draw = DrawWords(even[v], odd[v]);
            if constexpr (kRepeats) {
                const __m256i again = _mm256_cmpeq_epi16(draw, previous[v]);
                if (!_mm256_testz_si256(again, again)) [[unlikely]] {
                    even[v] = _mm256_blendv_epi8(even[v], Step(even[v]),
                                                 _mm256_srai_epi32(_mm256_slli_epi32(again, 16), 16));
                    odd[v] = _mm256_blendv_epi8(odd[v], Step(odd[v]), _mm256_srai_epi32(again, 16));
                    draw = DrawWords(even[v], odd[v]);
                    repeats[v] = _mm256_sub_epi16(repeats[v], again);
                }
                previous[v] = draw;
            }
            const __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(draw, m), shift);
            const __m256i r = _mm256_sub_epi16(draw, _mm256_mullo_epi16(q, span));
            isOn[v] = _mm256_cmpgt_epi16(r, t[v]);
            t[v] = _mm256_add_epi16(t[v], one);
        }
        std::uint32_t on[kBits];
        if constexpr (kBits == 1) {
            on[0] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(isOn[0], isOn[1])));
        } else {
            on[0] = static_cast<std::uint32_t>(_mm256_movemask_epi8(isOn[0]));
            on[1] = static_cast<std::uint32_t>(_mm256_movemask_epi8(isOn[1]));
        }
        Put(to, j, on);
    }
    for (int v = 0; v < kVectors; ++v) {
        if (end == rule.rows) {
            if constexpr (!kRepeats)
                continue;
            alignas(32) std::int16_t counts[16];
            _mm256_store_si256(reinterpret_cast<__m256i*>(counts), repeats[v]);
            for (int w = 0; w < 16; ++w)
                lanes.repeats[Avx2Lane<kBits>(v, w)] = counts[w];
        } else {
            _mm256_store_si256(saved + 5 * v, even[v]);
            _mm256_store_si256(saved + 5 * v + 1, odd[v]);
            _mm256_store_si256(saved + 5 * v + 2, t[v]);
            if constexpr (kRepeats) {
                _mm256_store_si256(saved + 5 * v + 3, previous[v]);
                _mm256_store_si256(saved + 5 * v + 4, repeats[v]);
            }
        }
    }
}

#endif

using DecideRows = void (*)(Lanes&, const Rule&, Sink, int, int);

struct Decider {
    DecideRows decide;
    int lanes; // columns a block
};

template <int kBits, bool kRepeats> Decider DeciderOf(PassMaskUnit unit, const Rule& rule) {
#if defined(ENGINE_VECTOR_FEATHER)
    // The vector units take the rows less the edges in 16-bit words.
    if (rule.m16 != 0 && std::int64_t{rule.rows} + rule.span <= 0x7FFF) {
        if (unit == PassMaskUnit::Avx512)
            return {DecideAvx512<kBits, kRepeats>, 128};
        if (unit == PassMaskUnit::Avx2)
            return {DecideAvx2<kBits, kRepeats>, 32};
    }
#else
    (void)unit;
    (void)rule;
#endif
    return {DecidePlain<kBits, kRepeats>, 64};
}

// The affine maps of n steps of the generator, n = 0 .. count - 1, forward or back.
std::vector<MaskRandom::Steps> StepsUpTo(std::size_t count, bool back) {
    const MaskRandom::Steps one = back ? MaskRandom::StepsOf((std::uint64_t{1} << 32) - 1) : kStep;
    std::vector<MaskRandom::Steps> steps(count);
    for (std::size_t n = 1; n < count; ++n)
        steps[n] = {one.multiplier * steps[n - 1].multiplier, one.After(steps[n - 1].increment)};
    return steps;
}

// Decides every dot column of a zone (see above) from the process-wide generator, which is left after the
// draws the columns took.
template <typename EdgeOf>
void DecideColumns(const Targets& out, int bitsPerDot, int span, bool skipRepeats, EdgeOf edgeOf,
                   PassMaskUnit unit) {
    const int rows = out.rows;
    const int dotsPerByte = 8 / bitsPerDot;
    const std::int64_t dots = std::int64_t{out.rowBytes} * dotsPerByte;
    if (rows <= 0 || dots <= 0)
        return;
    const Rule rule(rows, span);
    const Decider decider = bitsPerDot == 2
                                ? (skipRepeats ? DeciderOf<2, true>(unit, rule) : DeciderOf<2, false>(unit, rule))
                                : (skipRepeats ? DeciderOf<1, true>(unit, rule) : DeciderOf<1, false>(unit, rule));
    const int lanesPerBlock = decider.lanes;
    const int blocksPerBand = kBandColumns / lanesPerBlock;
    // a column takes at most a draw a row and a second one for each repeat
    const std::vector<MaskRandom::Steps> forward = StepsUpTo(2 * static_cast<std::size_t>(rows) + 1, false);
    const std::vector<MaskRandom::Steps> back = StepsUpTo(static_cast<std::size_t>(rows) + 1, true);
    std::vector<Lanes> blocks(static_cast<std::size_t>(blocksPerBand));
    std::vector<std::uint32_t> before(static_cast<std::size_t>(blocksPerBand) + 1); // each block's first draw
    std::vector<int> assumed(kBandColumns);                                         // repeats by column
    before[0] = headdata::ProcessMaskRandom().State();

    // Lanes of the columns first .. first + count - 1 from the state before their first draw; the state
    // after their last one.
    auto setUp = [&](Lanes& lanes, std::int64_t first, int count, std::uint32_t state, const int* repeats) {
        for (int c = 0; c < lanesPerBlock; ++c) {
            const int p = LaneOfColumn(c, dotsPerByte);
            if (c >= count) { // past the row: never stored
                lanes.state[p] = 0;
                lanes.t[p] = 0;
                lanes.previous[p] = 0;
                continue;
            }
            const int edge = edgeOf(first + c);
            const int from = std::clamp(edge, 0, rows);
            const int to = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{edge} + span, from, rows));
            // the rows above the column's first draw step back from it; an edge far outside the zone
            // decides as one just outside it
            lanes.state[p] = back[static_cast<std::size_t>(from)].After(state);
            lanes.t[p] = -std::clamp(edge, -span, rows + 1);
            lanes.previous[p] = first + c == 0 ? 0 : static_cast<std::uint16_t>(MaskRandom::DrawOf(state));
            state = forward[static_cast<std::size_t>(to - from + repeats[c])].After(state);
        }
        return state;
    };

    for (std::int64_t band = 0; band < dots; band += kBandColumns) {
        const int columns = static_cast<int>(std::min<std::int64_t>(kBandColumns, dots - band));
        const int count = (columns + lanesPerBlock - 1) / lanesPerBlock;
        std::fill(assumed.begin(), assumed.end(), 0);
        auto columnsOf = [&](int b) { return std::min(lanesPerBlock, columns - b * lanesPerBlock); };
        for (int redo = 0; redo < count;) {
            for (int b = redo; b < count; ++b)
                before[b + 1] = setUp(blocks[b], band + std::int64_t{b} * lanesPerBlock, columnsOf(b), before[b],
                                      assumed.data() + b * lanesPerBlock);
            for (int from = 0; from < rows; from += kRowsAtOnce)
                for (int b = redo; b < count; ++b)
                    decider.decide(blocks[b], rule,
                                   {out.on.data(), out.off.data(), out.on.size(), out.off.size(),
                                    static_cast<std::size_t>(rows),
                                    static_cast<int>((band + std::int64_t{b} * lanesPerBlock) / dotsPerByte),
                                    columnsOf(b) / dotsPerByte},
                                   from, std::min(rows, from + kRowsAtOnce));
            if (!skipRepeats)
                break;
            // every block from the first whose lanes met other counts of repeats than it was set up with
            int changed = count;
            for (int b = count - 1; b >= redo; --b)
                for (int c = 0; c < columnsOf(b); ++c) {
                    int& repeats = assumed[static_cast<std::size_t>(b * lanesPerBlock + c)];
                    const int met = blocks[b].repeats[LaneOfColumn(c, dotsPerByte)];
                    if (met != repeats) {
                        repeats = met;
                        changed = b;
                    }
                }
            redo = changed;
        }
        before[0] = before[count];
    }
    headdata::ProcessMaskRandom() = MaskRandom(before[0]);
}

} // namespace

void FeatherMaskSet::Free() {
    RowStore1.clear();
    RowStore2.clear();
    RowStore3.clear();
    HalfMaskA.clear();
    HalfMaskB.clear();
    CwcMask1.clear();
    CwcMask2.clear();
    CwcMask3.clear();
    CwcMask4.clear();
    MaskA = nullptr;
    MaskB = nullptr;
    DestroyFeatherMaskBuilder();
    ZoneRows = 0;
    ZoneRowBytes = 0;
    BuiltKind = 0;
    HasRowStores = 0;
}

bool FeatherMaskSet::Prepare(int rows, int rowBytes, int wantRowStores, int halfMasks) {
    Free();
    rows = std::max(rows, 0);
    rowBytes = std::max(rowBytes, 0);
    HasRowStores = wantRowStores;
    ZoneRows = rows;
    ZoneRowBytes = rowBytes;
    if (!CreateFeatherMaskBuilder(rows, rowBytes)) {
        Free();
        return false;
    }
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    MaskA = &builder->FirstMask(kFeatherK);
    MaskB = &builder->SecondMask(kFeatherK);
    try {
        if (CwcLayout)
            for (MaskRowTable* t : {&CwcMask1, &CwcMask2, &CwcMask3, &CwcMask4})
                *t = MakeTable(rows, rowBytes);
        if (halfMasks) {
            HalfMaskA = MakeTable(rows / 2, rowBytes);
            HalfMaskB = MakeTable(rows / 2, rowBytes);
        }
        if (wantRowStores)
            for (std::vector<MaskRowTable>* store : {&RowStore1, &RowStore2, &RowStore3})
                store->assign(kColourSlots, MakeTable(rows, rowBytes));
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    } catch (const std::length_error&) {
        Free();
        return false;
    }
    return true;
}

bool FeatherMaskSet::BuildRandom(int rows, int rowBytes, int wantRowStores, int bitsPerDot,
                                 int whiteOverlap) {
    if (!Prepare(rows, rowBytes, wantRowStores, whiteOverlap))
        return false;
    headdata::SeedMaskRandomWithTime();
    const auto start = std::chrono::steady_clock::now();

    const AppliedMaskRecord mask = GetAppliedMask();
    const float s = static_cast<float>(mask.nStartPercent / 100.0);
    if (!GetFeatherMaskBuilder()->BuildFeatherMask(bitsPerDot, mask.nMaskKind, s, 1.0f - s, mask.nAddScale,
                                                   mask.nNiose, mask.nBigX, mask.nBigY, mask.nSpColorMode,
                                                   mask)) {
        Free();
        return false;
    }
    const int bits = bitsPerDot == 2 ? 2 : 1;
    // row j of a column goes to the first tables when j is below the column's draw mod (rows + 1)
    auto noEdge = [](std::int64_t) { return 0; };
    if (!CwcMask1.empty())
        DecideColumns(TargetsOf({&CwcMask2, &CwcMask4}, {&CwcMask1, &CwcMask3}, ZoneRows, ZoneRowBytes), bits,
                      ZoneRows + 1, bits == 1, noEdge, Unit);
    if (!HalfMaskA.empty())
        DecideColumns(TargetsOf({&HalfMaskB}, {&HalfMaskA}, ZoneRows / 2, ZoneRowBytes), bits, ZoneRows / 2 + 1,
                      false, noEdge, Unit);

    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char line[128];
    int n = std::snprintf(line, sizeof line, "Feather build time: %.3f sec", ms / 1000.0);
    if (mask.nMaskKind == 5)
        std::snprintf(line + n, sizeof line - n, ",  Mode: Big point %dx%d", mask.nBigX, mask.nBigY);
    else
        std::snprintf(line + n, sizeof line - n, "%s", ModeText(mask.nMaskKind));
    params::WriteLog(params::kPassTimeLog, line, false);
    BuiltKind = 1;
    return true;
}

bool FeatherMaskSet::BuildWave(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores,
                               int bitsPerDot) {
    if (!Prepare(rows, rowBytes, wantRowStores, 0))
        return false;
    headdata::SeedMaskRandomWithTime();
    const int bits = bitsPerDot == 2 ? 2 : 1;
    const int b = (ZoneRows + 1) / 8;
    const int w = ZoneRows - 2 * b;
    const double waveDots = FeatherWaveLengthDots(xDpi, waveLengthMm);
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    // mask B above the edge, mask A below it
    DecideColumns(TargetsOf(builder->SecondMask(kFeatherK), builder->FirstMask(kFeatherK), ZoneRowBytes), bits,
                  w + 2, false,
                  [&](std::int64_t d) {
                      const double y = std::sin(2 * std::numbers::pi * static_cast<double>(d) * bits / waveDots);
                      return b + static_cast<int>(std::trunc(y * b));
                  },
                  Unit);
    BuiltKind = 2;
    return true;
}

bool FeatherMaskSet::BuildCurve(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores) {
    if (!Prepare(rows, rowBytes, wantRowStores, 0))
        return false;
    headdata::SeedMaskRandomWithTime();
    const int e = (ZoneRows + 1) / 2;
    const int g = FeatherCurveWaveLengthDots(xDpi, waveLengthMm);
    const std::int64_t columns = std::int64_t{ZoneRowBytes} * 8;
    std::vector<CurveSample> samples;
    {
        Draws rng;
        std::vector<CurvePoint> points{{0.0, static_cast<double>(rng.Next() % (e + 1))}};
        for (std::int64_t x = 0; x < columns; x += 3 * std::int64_t{g})
            for (int i = 1; i <= 3; ++i)
                points.push_back({static_cast<double>(x + i * std::int64_t{g}),
                                  static_cast<double>(rng.Next() % (e + 1))});
        try {
            BuildClosedCurve(points, samples, 1.0 / g);
        } catch (const std::bad_alloc&) {
            Free();
            return false;
        }
    }
    // (the curve runs past the row's last column; a missing sample would take the last one)
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    DecideColumns(TargetsOf(builder->SecondMask(kFeatherK), builder->FirstMask(kFeatherK), ZoneRowBytes), 1, e + 1,
                  false,
                  [&](std::int64_t i) {
                      const auto n = static_cast<std::int64_t>(samples.size());
                      return n == 0 ? 0 : samples[static_cast<std::size_t>(std::min(i, n - 1))].y;
                  },
                  Unit);
    BuiltKind = 2;
    return true;
}

} // namespace engine
