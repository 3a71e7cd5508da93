#include "engine/pipeline.h"

namespace engine {

void PassRecordQueueType::Hand(PassItem item) {
    {
        std::lock_guard lock(mutex_);
        handed_.push_back(std::make_shared<const PassItem>(std::move(item)));
    }
    PassDataReadyEvent.Set();
}

PassItemPtr PassRecordQueueType::Take() {
    std::lock_guard lock(mutex_);
    if (handed_.empty())
        return nullptr;
    PassItemPtr item = std::move(handed_.front());
    handed_.pop_front();
    return item;
}

void PassRecordQueueType::Append(PassItemPtr item) {
    std::lock_guard lock(mutex_);
    sent_.push_back(std::move(item));
}

void PassRecordQueueType::Append(const device::PassCommandRecord& record) {
    auto item = std::make_shared<PassItem>();
    item->record = record;
    Append(std::move(item));
}

std::size_t PassRecordQueueType::Size() {
    std::lock_guard lock(mutex_);
    return sent_.size();
}

PassItemPtr PassRecordQueueType::At(std::size_t k) {
    std::lock_guard lock(mutex_);
    return k < sent_.size() ? sent_[k] : nullptr;
}

void PassRecordQueueType::Clear() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

void PassRecordQueueType::ClearAll() {
    std::lock_guard lock(mutex_);
    sent_.clear();
    handed_.clear();
}

} // namespace engine
