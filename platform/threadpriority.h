#pragma once

// Scheduling and memory stand-ins for the print threads.

namespace platform {

// Lowers the calling thread's priority below the threads that keep the windows and the boards served.
void LowerCurrentThreadPriority();
// Hands the heap memory the process keeps but no longer uses back to the system.
void TrimWorkingSet();

} // namespace platform
