#pragma once

// Starting a print job: the record the print thread starts with, and the job width and carriage start
// position that follow from the settings and the task alone. The Print command, the continuous group
// print and the raster-stream start share them.

#include <cstdint>
#include <functional>
#include <memory>

namespace machine {
class FrameServices;
}

namespace control {

// Allocated by the starter and handed to the print thread, which owns it from then on.
struct PrintStartRecord {
    std::int32_t XStartPosition = 0;             // carriage start in X-axis pulses, for the print engine
    machine::FrameServices* MainFrame = nullptr; // the frame that started the job
};

enum class PrintThreadKind {
    Task,       // PrintProc: the task (or group sub-task) of the Print command
    Continuous, // ContinuousPrintProc: a whole group in continuous loop mode
};

// Starts the print thread of a granted job at the lowest priority with its start record; false when the
// thread could not be started (the record is freed then, and the caller returns the machine to ready).
using StartPrintThread = std::function<bool(std::unique_ptr<PrintStartRecord> record, PrintThreadKind kind)>;

} // namespace control
