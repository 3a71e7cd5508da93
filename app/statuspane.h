#pragma once

// What the status pane adds to the state text: a print's progress (pass, percent, time left), and while
// the machine runs an operation, what stops it.

#include <string>

namespace app {

// The stop hint of a machine state: a label number of the main window's texts, 0 when the state needs
// none (idle, or already ending an operation).
int StopHintOf(int machineState);

// The states in which a print job is under way (printing, pausing, paused, cleaning or purging during the
// print, computing the white to skip): its progress stays on the pane.
bool JobUnderWay(int machineState);

// Hours, minutes and seconds of a time left, "01:05:09"; hours go past 24 as they must.
std::string FormatTimeLeft(long long seconds);

// The whole percent of `pass` of `totalPasses`, within 0..100.
int PassPercent(int pass, int totalPasses);

// Label numbers of the main window's texts that the pane uses.
inline constexpr int kPassOfText = 10, kTimeLeftText = 11, kStopByCancel = 12, kContinueOrCancel = 13,
                     kStopByBack = 14, kStopByEndCleaning = 15, kStopByReset = 16, kStopByRelease = 17,
                     kStopLoop = 18, kLoopRunning = 19, kLayeredRunning = 20, kStopLayered = 21;

} // namespace app
