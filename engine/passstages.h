#pragma once

// Where the passes of a job spend their time, summed over the job: the pass loop's stages on its own
// thread, the sender's writes to the card and the monitor's handshakes with the boards on theirs. The
// stages overlap across threads, so the slowest of them, not their sum, sets the pass rate.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

enum class PassStage {
    Load,      // lines read from the job's file and placed in the packers' rows
    Masks,     // the pass masks moved on to the pass
    Fill,      // the pass buffers cleared and every colour's rows placed in the channel table
    Pack,      // the channel table packed into head words (with the rows placed, where the two go together)
    HandOver,  // the pass's data written to the card
    Handshake, // the boards taken through the pass
};
inline constexpr int kPassStageCount = 6;

class PassStageClock {
public:
    using Clock = std::chrono::steady_clock;

    void Add(PassStage stage, Clock::duration spent) {
        micros_[static_cast<std::size_t>(stage)].fetch_add(
            std::chrono::duration_cast<std::chrono::microseconds>(spent).count(), std::memory_order_relaxed);
    }
    // Milliseconds spent in `stage` since the job started.
    double Ms(PassStage stage) const {
        return static_cast<double>(micros_[static_cast<std::size_t>(stage)].load(std::memory_order_relaxed)) /
               1000.0;
    }

    // Adds the time from its making to its end to `stage`.
    class Span {
    public:
        Span(PassStageClock& clock, PassStage stage) : clock_(clock), stage_(stage), begin_(Clock::now()) {}
        ~Span() { clock_.Add(stage_, Clock::now() - begin_); }
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        PassStageClock& clock_;
        PassStage stage_;
        Clock::time_point begin_;
    };

private:
    std::array<std::atomic<std::int64_t>, kPassStageCount> micros_{};
};

} // namespace engine
