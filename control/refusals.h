#pragma once

// Refusals that say what to change: the system's own message, then the limit that refused the job and
// the values it was measured with. The same detail goes to the command log, so a refusal seen on the
// floor can be read back later.

#include <string>

struct MachineSettingsRecord;

namespace control {

// The refusal of a job that does not fit the machine: "打印作业的宽度越界 ！".
inline constexpr int kOutOfBounds = 209;

// Shows string `stringId` followed by `detail` on a line of its own and logs both; false.
bool RefuseWithDetail(int stringId, const std::string& detail);

// The detail of a job that does not fit across the machine: the job's extent from `left` to `right`
// (mm from the carriage origin) against MaxOrigin and MaxOrigin + MaxPrintWidth.
std::string AcrossDetail(const MachineSettingsRecord& m, double left, double right);
// The same against the measured media (MediaPos to MediaPos + MediaWidth + EdgeRefuseWidth).
std::string AcrossMediaDetail(const MachineSettingsRecord& m, double left, double right);
// The detail of a job that does not fit along the feed: it needs `needed` mm from `start`, the machine
// takes MaxVerticalLength.
std::string AlongDetail(const MachineSettingsRecord& m, double start, double needed);

} // namespace control
