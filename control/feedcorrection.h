#pragma once

// The flat bed's feed correction: the settings' table "StepForWholeFlat" gives, for each 10 mm of the
// bed, the millimetres to add to 10 mm of feed there. Every feed step of a job is corrected by the
// stretch of bed it covers, counted from the job's start position.

#include <cstdint>
#include <mutex>

struct PrintParam;

namespace control {

class FeedCorrection {
public:
    // Before a job: the start position and the feed applied so far both 0.
    void Reset();
    // The job's start position on the bed (mm), as the length check found it.
    void SetStart(double mm);
    // Adds the correction for the stretch the step covers to `pulses` (Y pulses) and counts the step as
    // fed. Nothing changes without a table or a usable pulse size; the result never goes below 0.
    void Apply(std::int32_t& pulses, const PrintParam& param);

    double Start() const;
    double Applied() const;

private:
    mutable std::mutex mutex_;
    double start_ = 0;   // S
    double applied_ = 0; // C
};

} // namespace control
