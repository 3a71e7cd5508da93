/*
 * Builds the engine for a task-list job, passing the caller's arguments on unchanged and adding
 * default engine parts and a new TransferPackers, whose ownership moves into the engine's
 * constructor.
 */
#include "engine/taskengine.h"

#include "engine/lumentaprint.h"
#include "engine/transferpackers.h"

namespace engine {

std::unique_ptr<CPrint> CreateTaskEngine(machine::FrameServices* frame, machine::TaskViewServices* taskView,
                                         std::uint8_t multiCopy, std::int32_t startOffset,
                                         std::uint8_t patternJob, std::uint8_t layered,
                                         const PrintParam& param) {
    return std::make_unique<CLumentaPrint>(frame, taskView, multiCopy, startOffset, patternJob, layered,
                                           param, EngineParts{}, std::make_unique<TransferPackers>());
}

} // namespace engine
