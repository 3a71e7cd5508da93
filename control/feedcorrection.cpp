/*
 * Turns a feed step in Y pulses into the stretch of bed it covers, sums the table's millimetres
 * over that stretch and adds them back as whole pulses. The state carries the distance fed from
 * call to call, so steps must arrive in the order they are fed.
 */
#include "control/feedcorrection.h"

#include "params/headlayout.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <cmath>

namespace control {

namespace {

// The table cell of a bed position (mm), within the table.
int CellOf(double mm, int cells) {
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined.
    const double cell = std::floor(mm / 10);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(cells - 1)));
}

double Fraction(double mm) {
    return mm / 10 - std::trunc(mm / 10);
}

} // namespace

void ApplyFeedCorrection(std::int32_t& pulses, const PrintParam& param, FeedCorrectionState& state) {
    const auto& table = param.MachineSettings.Calibration.StepForWholeFlat;
    const double perPulse = GetAdjustedMmPerPulseY(param);
    // Written as a negated comparison so that a NaN pulse size is turned away too.
    if (table.empty() || !(perPulse > 0) || pulses <= 0)
        return;
    const double d = pulses * perPulse;
    double a = 0;
    double b = 0;
    // Only the pass monitor's thread advances the state while a job runs.
    const double start = state.StartMm;
    const double fed = state.FedMm;
    if (param.ReversePrintFlag == 0) {
        a = start + fed;
        b = a + d;
    } else {
        b = std::max(start - fed, 0.0);
        a = std::max(start - fed - d, 0.0);
    }
    // Counts the uncorrected distance, so a correction does not shift the table position of later
    // steps.
    state.FedMm = fed + d;
    const int cells = static_cast<int>(table.size());
    const int i = CellOf(a, cells);
    const int j = CellOf(b, cells);
    double u = 0;
    if (i >= j) {
        u = (b - a) * table[static_cast<std::size_t>(j)] / 10;
    } else {
        // From 5 to 25 mm this takes half of cell 0 and half of cell 2; the loop then adds the
        // whole of cell 1.
        u = (1 - Fraction(a)) * table[static_cast<std::size_t>(i)] +
            Fraction(b) * table[static_cast<std::size_t>(j)];
        for (int k = i + 1; k < j; ++k)
            u += table[static_cast<std::size_t>(k)];
    }
    const double corrected = static_cast<double>(pulses) + std::trunc(u / perPulse);
    if (!std::isfinite(corrected))
        return;
    pulses = std::max(0, platform::Saturate32(corrected));
}

} // namespace control
