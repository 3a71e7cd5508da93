#pragma once

// The flat bed's feed correction: the settings' table "StepForWholeFlat" gives, for each 10 mm of the
// bed, the millimetres to add to 10 mm of feed there. Every feed step of a job is corrected by the
// stretch of bed it covers, counted from the job's start position (the process-wide feed-correction
// state, which the length check starts and the pass monitor's steps advance).

#include "control/maintenance.h"

#include <cstdint>

struct PrintParam;

namespace control {

// Adds the correction for the stretch the step covers to `pulses` (Y pulses) and counts the step as fed.
// Nothing changes without a table or a usable pulse size; the result never goes below 0.
void ApplyFeedCorrection(std::int32_t& pulses, const PrintParam& param,
                         FeedCorrectionState& state = FeedCorrection);

} // namespace control
