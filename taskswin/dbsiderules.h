#pragma once

// The rules of the double-sided dialogs, without their windows: the calibration region's values, the
// build's progress text, and the fine adjustment of the rear side.

#include <cstdint>
#include <string>
#include <string_view>

struct MachineSettingsRecord;

namespace taskswin {

// A setting typed by the operator: the leading whole number, 0 for text that is no number.
int32_t ParseMarkSetting(std::string_view text);

// The progress text for message 2024: kind 0 the single pass, 1 the front, 2 the rear; empty otherwise.
std::string BuildProgressText(int kind, int percent);

// Fine adjustment, in thousandths of a millimetre.
inline constexpr int32_t kAdjustSpinLimit = 1000000;
// The step of the step list's entry ("1", "0.5", "0.1", "0.05", "0.01"); 1000 for any other index.
int32_t AdjustStep(int index);
// A spin's new position after one click: one step down when the click's own delta is below 1, else up,
// within the spin's range.
int32_t SpinClick(int32_t position, int32_t step, int clickDelta);
// "%.2lf" of thousandths as millimetres.
std::string AdjustMmText(int32_t thousandths);

// Adds the spins to the operator's totals and sets the values the engine applies: the right side's lift
// is folded into the Y shift and taken off the left side's lift, so the engine only lifts the left side.
void ApplyDbAdjust(MachineSettingsRecord& m, int32_t x, int32_t y, int32_t left, int32_t right);
std::string ShiftStatusText(const MachineSettingsRecord& m);
std::string RotateStatusText(const MachineSettingsRecord& m);

} // namespace taskswin
