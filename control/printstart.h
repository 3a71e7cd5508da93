#pragma once

// Starting a print job: the record the print thread starts with, and the job width and carriage start
// position that follow from the settings and the task alone. The Print command, the continuous group
// print and the raster-stream start share them.

#include "platform/saturate.h"

#include <cstdint>
#include <functional>
#include <memory>

struct PrintParam;
struct TaskRecord;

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

// A computed position or length truncated toward zero and held to the int32 range (NaN: 0).
inline std::int32_t ToInt32(double value) {
    return platform::Saturate32(value);
}

// What the job width depends on. One width unit is eight pixels of one colour.
struct JobShape {
    std::int32_t BytesPerLine = 0; // one line of one colour
    std::int32_t BitsPerPixel = 1; // values below 1 count as 1
    double WidthFraction = 1.0;    // of a cut region, else 1
    std::int32_t HorizontalCopies = 1;
    std::int32_t XResolution = 0;
};
// The task as the Print command prints it: its cut width, its copies and its X resolution.
JobShape JobShapeOf(const TaskRecord& task);

// The width of one copy in units.
std::int32_t OneCopyWidthUnits(const JobShape& job);
// The width of all horizontal copies with the gaps between them and the colour strip, in units; false
// without an X resolution (nothing can be placed then).
bool JobWidthUnits(const PrintParam& param, const JobShape& job, std::int32_t& units);
// Units as millimetres at the job's X resolution (0 without one).
double UnitsToMm(std::int64_t units, std::int32_t xResolution);

enum class XStartForm {
    Task,            // the Print command: with the two-origin and the RV margin forms
    ContinuousGroup, // the continuous group print: neither
};

// The carriage start of the job in X-axis pulses. The media checks of media-placed jobs show their own
// refusal (or ask whether a job wider than the media shall print) through the message-box callback;
// false then, and the caller returns the machine to ready. `measuredMediaStart` is the last media
// measurement (pulses) for jobs that are not placed at a fixed origin.
bool ComputeXStart(const PrintParam& param, const JobShape& job, std::int32_t totalUnits,
                   std::int32_t measuredMediaStart, XStartForm form, std::int32_t& start);

// The task file still has the creation time, modification time and size stored when it was added.
bool TaskFileUnchanged(const TaskRecord& task);

} // namespace control
