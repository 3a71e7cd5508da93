#include "control/feedcorrection.h"

#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace control {

namespace {

// The table cell of a bed position (mm), within the table.
int CellOf(double mm, int cells) {
    const double cell = std::floor(mm / 10);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(cells - 1)));
}

double Fraction(double mm) {
    return mm / 10 - std::trunc(mm / 10);
}

} // namespace

void FeedCorrection::Reset() {
    std::lock_guard lock(mutex_);
    start_ = 0;
    applied_ = 0;
}

void FeedCorrection::SetStart(double mm) {
    std::lock_guard lock(mutex_);
    start_ = mm;
}

double FeedCorrection::Start() const {
    std::lock_guard lock(mutex_);
    return start_;
}

double FeedCorrection::Applied() const {
    std::lock_guard lock(mutex_);
    return applied_;
}

void FeedCorrection::Apply(std::int32_t& pulses, const PrintParam& param) {
    const auto& table = param.MachineSettings.Calibration.StepForWholeFlat;
    const double perPulse = GetAdjustedMmPerPulseY(param);
    if (table.empty() || !(perPulse > 0) || pulses <= 0)
        return;
    const double d = pulses * perPulse;
    double a = 0;
    double b = 0;
    {
        std::lock_guard lock(mutex_);
        if (param.ReversePrintFlag == 0) {
            a = start_ + applied_;
            b = a + d;
        } else {
            b = std::max(start_ - applied_, 0.0);
            a = std::max(start_ - applied_ - d, 0.0);
        }
        applied_ += d;
    }
    const int cells = static_cast<int>(table.size());
    const int i = CellOf(a, cells);
    const int j = CellOf(b, cells);
    double u = 0;
    if (i >= j) {
        u = (b - a) * table[static_cast<std::size_t>(j)] / 10;
    } else {
        u = (1 - Fraction(a)) * table[static_cast<std::size_t>(i)] +
            Fraction(b) * table[static_cast<std::size_t>(j)];
        for (int k = i + 1; k < j; ++k)
            u += table[static_cast<std::size_t>(k)];
    }
    const double corrected = static_cast<double>(pulses) + std::trunc(u / perPulse);
    if (!std::isfinite(corrected))
        return;
    pulses = static_cast<std::int32_t>(
        std::clamp(corrected, 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace control
