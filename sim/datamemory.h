#pragma once

// The host memory the simulated cards' data buffers take. On the machine a card's buffer is the card's
// own memory; here it lives in the process beside the program, so a measure of the program's memory
// needs it told apart. Any thread may read it while the cards change it.

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace sim {

class CardDataMemory {
public:
    // Runs `take`, which makes `bytes` of a card's memory resident, and counts them as one step: a
    // reading never sees the memory without the count or the count without the memory.
    template <class Take> void Grow(std::size_t bytes, Take&& take) {
        std::lock_guard lock(mutex_);
        take();
        held_ += bytes;
        peak_ = std::max(peak_, held_);
    }
    // The same for `release`, which frees `bytes` counted before.
    template <class Release> void Shrink(std::size_t bytes, Release&& release) {
        std::lock_guard lock(mutex_);
        release();
        held_ -= std::min(bytes, held_);
    }
    // Calls `read` with the bytes the cards hold while no change is under way, so that what it reads of
    // the process's memory at the same time holds exactly those; returns what `read` returns.
    template <class Read> auto Reading(Read&& read) const {
        std::lock_guard lock(mutex_);
        return read(held_);
    }

    std::size_t Held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // The most held at once since the last ResetPeak.
    std::size_t Peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    void ResetPeak() {
        std::lock_guard lock(mutex_);
        peak_ = held_;
    }

private:
    mutable std::mutex mutex_;
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
};

} // namespace sim
