#pragma once

// How the print threads make the engine of a task-list job: the task-list engine with one packer per
// colour from the head data layer. The engine prints the task view's printing task; `param` is the
// settings the job runs with and must outlive the engine.

#include "engine/print.h"

#include <cstdint>
#include <memory>

namespace engine {

// multiCopy: 1 when the print thread repeats the task for its vertical copies; layered: a layered job
// made of the layer tasks of the view's current group; patternJob: 0 for task-list jobs.
std::unique_ptr<CPrint> CreateTaskEngine(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                                         std::uint8_t multiCopy, std::int32_t startOffset,
                                         std::uint8_t patternJob, std::uint8_t layered,
                                         const PrintParam& param);

} // namespace engine
