/*
 * Records board packets in arrival order; one mutex guards both adding them and copying them out.
 */
#include "sim/boardbus.h"

namespace sim {

void RecordingBoardBus::OnCommandFrame(int deviceNumber, const Frame& frame) {
    std::lock_guard lock(mutex_);
    frames_.push_back({deviceNumber, frame});
}

std::vector<RecordingBoardBus::Received> RecordingBoardBus::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

} // namespace sim
