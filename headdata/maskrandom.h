#pragma once

// The random source of the masks: one generator of values 0 to 32767 for the random pass masks, the
// feather masks and the white density patterns. It is seeded with the time when a job builds its masks;
// tests seed it with a fixed value so that every mask is reproducible.

#include <cstdint>

namespace headdata {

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

    // A run of steps in one: the state after them is state x mul + add. Steps of the generator compose
    // into one such step, so a builder can start a generator anywhere in the sequence.
    struct Leap {
        uint32_t mul = 1, add = 0;
        uint32_t Of(uint32_t state) const { return state * mul + add; }
    };
    static constexpr Leap LeapOf(uint64_t steps) {
        Leap all, step{kMultiplier, kIncrement};
        for (; steps != 0; steps >>= 1) {
            if (steps & 1)
                all = {all.mul * step.mul, all.add * step.mul + step.add};
            step = {step.mul * step.mul, step.add * step.mul + step.add};
        }
        return all;
    }
    // The generator as `steps` draws would leave it, without making them.
    void Skip(uint64_t steps) { state_ = LeapOf(steps).Of(state_); }

private:
    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;
    uint32_t state_;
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
