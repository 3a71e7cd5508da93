#pragma once

// The waits of the service dialogs' workers: short slices that watch the stop flag, so a closing dialog
// never waits longer than one slice for a worker to notice.

#include <atomic>
#include <chrono>

namespace devicewin {

// Waits `duration` unless `stop` is raised first; false when it was.
bool WaitUnlessStopped(const std::atomic<bool>& stop, std::chrono::milliseconds duration);

} // namespace devicewin
