#include "engine/pipeline.h"

namespace engine {

void PassRecordQueueType::Append(const device::PassCommandRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::size_t PassRecordQueueType::Size() {
    std::lock_guard lock(mutex_);
    return records_.size();
}

std::optional<device::PassCommandRecord> PassRecordQueueType::At(std::size_t k) {
    std::lock_guard lock(mutex_);
    if (k >= records_.size())
        return std::nullopt;
    return records_[k];
}

void PassRecordQueueType::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace engine
