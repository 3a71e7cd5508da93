#pragma once

// Values of a job that follow from several settings at once: task gaps, the UV lamp travel check, the
// feather set-up, the arc tables, the exchange of two feed-step rows and the screen colour of an ink.
// They read the process-wide record; only SwapStepRows changes it.
//
// The print type lookups (FindHoriResolutionIndex, GetCurHoriResolutionIndex, GetPrintTypeParam,
// FindTotalPassIndex) are in printmodes.h; ReleaseFeatherSetting is in printparam.h.

#include "params/printparam.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Horizontal gap before each task of a multi-task job, in millimetres times `scale`, and the same gap
// in bytes of 1-bit rows at `resolution` dpi. Task 0 has no gap; task i takes TaskGapHoriList entry
// i - 1, the last entry standing for the tasks past the list. Fills min(taskCount, sizes) entries.
void GetTaskGapOffsets(std::span<int32_t> gaps, std::span<int32_t> gapBytes, int taskCount, int scale,
                       int resolution);
// The same from the settings `record`.
void GetTaskGapOffsets(const PrintParam& record, std::span<int32_t> gaps, std::span<int32_t> gapBytes,
                       int taskCount, int scale, int resolution);

// False when the carriage travel is shorter than the UV lamps need on either side; true when the
// warning is off or the lamps are not under program control.
bool IsUvLampRangeCovered();

// Fills `out` with the feather set-up of a job of `passCount` passes: the record's line count, mode and
// wave length, and the line counts per level scaled to the heads in use. `layered` applies the white
// and varnish layer factors (print jobs and test prints; the settings pages pass false and a pass count
// of 1). Returns the feather mode, 0 to 3.
int BuildFeatherSetting(FeatherSetting& out, int passCount, bool layered);
// The same from the settings `record` (the snapshot a worker holds).
int BuildFeatherSetting(const PrintParam& record, FeatherSetting& out, int passCount, bool layered);

// Arc printing: tables indexed by 100 + i for pass i + 1 on one side of the arc centre and 99 - i on
// the other; entries 0 to 199 are written, the rest stay 0.
constexpr size_t kArcTableSize = 305;
using ArcOffsetTable = std::array<double, kArcTableSize>;
using ArcPulseTable = std::array<int32_t, kArcTableSize>;

// Fills the Y and Z offsets in mm per pass and the pulses of the arc drive per pass, and the first pass
// on which the printed length reaches the arc with the excess length in mm (both left as they are when
// no pass reaches it). False, with the tables that cannot be computed left at 0 and a log line, when
// the settings give no arc: a pass count below 1, RealPrinterResolution or ArcRadius not above 0, a
// feed per pass longer than the radius, ArcAnglePerPulse not above 0.
bool GetArcPassOffsets(ArcOffsetTable& yOffsets, ArcOffsetTable& zOffsets, ArcPulseTable& pulses,
                       int passCount, int& firstPass, double& excess);
// The same from the settings `record`; null gives no arc.
bool GetArcPassOffsets(const PrintParam* record, ArcOffsetTable& yOffsets, ArcOffsetTable& zOffsets,
                       ArcPulseTable& pulses, int passCount, int& firstPass, double& excess);

// Exchanges step-table rows a and b (rows of ToTalPassList-count entries) in all sixteen step tables.
// A table in which either row does not exist is left alone (and logged).
void SwapStepRows(int a, int b);
void SwapStepRows(PrintParam& record, int a, int b);

// Screen colour of an ink channel name, 0x00BBGGRR; white for a name not known (compared exactly).
uint32_t GetInkDisplayColor(std::string_view ink);
