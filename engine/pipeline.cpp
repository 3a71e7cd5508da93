/*
 * Two lists under one mutex carry passes between threads: handed items leave from the front as
 * they are taken, while sent items stay in place, so a reader can address them by position until a
 * clear.
 */
#include "engine/pipeline.h"

namespace engine {

void PassRecordQueueType::Hand(PassItem item) {
    {
        std::lock_guard lock(mutex_);
        handed_.push_back(std::make_shared<const PassItem>(std::move(item)));
    }
    // Set only after the item is queued, so a woken taker finds it.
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
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(std::move(item));
    }
    grown_.notify_all();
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

bool PassRecordQueueType::WaitForMore(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Only a Wake during this wait ends it: entered at 3, it ends at 4; an earlier Wake goes
    // unnoticed.
    const std::uint64_t wakes = wakes_;
    return grown_.wait_for(lock, limit, [&] { return sent_.size() > count || wakes_ != wakes; }) &&
           sent_.size() > count;
}

void PassRecordQueueType::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    grown_.notify_all();
}

PassItemPtr PassRecordQueueType::At(std::size_t k) {
    std::lock_guard lock(mutex_);
    // The returned pointer shares ownership, so the item outlives a Clear.
    return k < sent_.size() ? sent_[k] : nullptr;
}

void PassRecordQueueType::Clear() {
    std::lock_guard lock(mutex_);
    // Positions restart at 0, so counts readers kept no longer fit.
    sent_.clear();
}

void PassRecordQueueType::ClearAll() {
    std::lock_guard lock(mutex_);
    sent_.clear();
    handed_.clear();
}

} // namespace engine
