#pragma once

// The random source of the masks: one generator of values 0 to 32767 for the random pass masks, the
// feather masks and the white density patterns. It is seeded with the time when a job builds its masks;
// tests seed it with a fixed value so that every mask is reproducible.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace headdata {

// Where the mask builders run: plain code (every machine, and the reference the others must match), or
// on 256-bit or 512-bit vector units. Every unit makes the same masks and leaves the generator alike.
enum class MaskUnit { Plain, Avx2, Avx512 };

// The units this machine runs, narrowest first.
std::vector<MaskUnit> MaskUnitsHere();
// The widest of them, which the builders take unless told otherwise.
MaskUnit WidestMaskUnit();

class MaskRandom {
public:
    static constexpr int kMax = 32767;

    explicit MaskRandom(uint32_t seed = 1) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }
    uint32_t State() const { return state_; }

    // 0 .. 32767
    int Next() {
        state_ = state_ * kMultiplier + kIncrement;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    // The draw after the next one, which is passed over: the two steps of the generator in one.
    int NextButOne() {
        state_ = state_ * (kMultiplier * kMultiplier) + (kMultiplier * kIncrement + kIncrement);
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

    // floor(draw / 32768 x n): 0 .. n - 1 for a positive n, 0 for n <= 0 and for n of 1.
    int64_t Scaled(int64_t n) {
        int64_t v = Next();
        return n > 0 ? (v * n) >> 15 : 0;
    }

    // n steps of the generator as one: the state after them is state x multiplier + increment.
    struct Steps {
        uint32_t multiplier = 1;
        uint32_t increment = 0;
        constexpr uint32_t After(uint32_t state) const { return state * multiplier + increment; }
    };
    static constexpr Steps StepsOf(uint64_t n) {
        Steps all;
        Steps power{kMultiplier, kIncrement};
        for (; n != 0; n >>= 1) {
            if (n & 1)
                all = {all.multiplier * power.multiplier, all.increment * power.multiplier + power.increment};
            power = {power.multiplier * power.multiplier, power.increment * power.multiplier + power.increment};
        }
        return all;
    }
    // Passes over n draws.
    void Skip(uint64_t n) { state_ = StepsOf(n).After(state_); }
    // The draw a state gives.
    static constexpr int DrawOf(uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFF); }

private:
    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;
    uint32_t state_;
};

// A draw (below 32768) modulo a divisor of at least 1 fixed over many draws, by multiplication in 32-bit
// steps the vector units take: the quotient is draw x m >> k, exact for every draw; a divisor past the
// draws leaves the draw as it is.
class Modulo {
public:
    explicit Modulo(uint32_t d) : d_(d) {
        if (d > static_cast<uint32_t>(MaskRandom::kMax)) {
            m_ = 0;
            k_ = 0;
            return;
        }
        int bits = 0;
        while ((uint32_t{1} << bits) < d)
            ++bits;
        k_ = 15 + bits;
        m_ = static_cast<uint32_t>(((uint64_t{1} << k_) + d - 1) / d);
    }
    uint32_t operator()(uint32_t draw) const { return draw - (draw * m_ >> k_) * d_; }

private:
    uint32_t d_;
    uint32_t m_;
    int k_;
};

// Draws are made in batches of this many.
constexpr size_t kDrawBatch = 64;

// The draws of every stride-th step from a state on: the draw of the state 1 step on, then stride + 1
// steps on, and so on. Made kDrawBatch at a time by as many generators, each kDrawBatch strides at a
// time, kept from one call to the next; `unit` must be one of MaskUnitsHere.
class SteppedDraws {
public:
    SteppedDraws(uint32_t before, uint32_t stride, MaskUnit unit);
    // The next `count` draws (a multiple of kDrawBatch).
    void Make(uint16_t* out, size_t count);

private:
    alignas(64) std::array<uint32_t, kDrawBatch> lanes_;
    MaskRandom::Steps next_; // kDrawBatch strides
    MaskUnit unit_;
};

// Writes `count` draws (a multiple of kDrawBatch) of every stride-th step from the state `before`: out[k]
// is the draw of the state k x stride + 1 steps on. `unit` must be one of MaskUnitsHere.
void MakeDrawsEvery(uint16_t* out, size_t count, uint32_t before, uint32_t stride, MaskUnit unit);

// A generator's draws made ahead into a buffer, for loops whose count of draws does not hang on the
// draws themselves: several independent steps at a time instead of one chain. State() is the generator
// after the draws taken.
class DrawStream {
public:
    // `unit` must be one of MaskUnitsHere.
    explicit DrawStream(MaskRandom from, MaskUnit unit = WidestMaskUnit())
        : base_(from.State()), unit_(unit) {}

    // Makes at least n draws readable from Here() on.
    void Reserve(size_t n) {
        if (end_ - at_ < n)
            MakeMore(n);
    }
    const uint16_t* Here() const { return draws_.data() + at_; }
    void Take(size_t n) { at_ += n; }
    int Next() {
        Reserve(1);
        return draws_[at_++];
    }
    MaskRandom State() const { return MaskRandom(MaskRandom::StepsOf(at_).After(base_)); }

private:
    void MakeMore(size_t n);

    uint32_t base_; // the generator before draws_[0]
    MaskUnit unit_;
    std::vector<uint16_t> draws_;
    size_t at_ = 0;  // the next draw
    size_t end_ = 0; // draws made
};

// The process-wide generator. Masks are built on the print thread only, one job at a time. A builder
// draws from a copy and stores the state back when it is done, so its hot loops keep the state in a
// register while the sequence still runs on from one build to the next.
MaskRandom& ProcessMaskRandom();

// Seeds the process-wide generator with the current time in seconds, or with the fixed seed while one
// is set.
void SeedMaskRandomWithTime();

// Makes every later SeedMaskRandomWithTime seed with `seed` instead of the clock, so that the masks of a
// whole job are reproducible (tests, benchmarks); ReleaseMaskRandomSeed returns to the clock.
void FixMaskRandomSeed(uint32_t seed);
void ReleaseMaskRandomSeed();

} // namespace headdata
