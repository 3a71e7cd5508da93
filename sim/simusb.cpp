/*
 * Passes 16-byte frames from the program to the simulated boards and queues the boards' messages
 * for the program to read. One mutex guards the faults, the write records and the message queue. A
 * write settles its fault and its record under that lock, then calls the boards without it,
 * because their answers may re-enter through OnBoardMessage on the same thread.
 */
#include "sim/simusb.h"

#include "sim/faultcount.h"

#include <algorithm>
#include <chrono>

namespace sim {

SimUsbLink::SimUsbLink(std::weak_ptr<BoardBus> boards, int deviceNumber)
    : boards_(std::move(boards)), deviceNumber_(deviceNumber) {}

int SimUsbLink::Write(std::span<const std::uint8_t> frame, int timeoutMs) {
    int written = static_cast<int>(frame.size());
    {
        std::lock_guard lock(mutex_);
        auto fault = TakeCountedFault(
            faults_, [](UsbFault& f) -> UsbFault& { return f; }, [](const UsbFault&) { return true; });
        // A short write of a 16-byte frame reports 15, so the boards never see it; an empty frame
        // stays at 0.
        if (fault && fault->kind == UsbFaultKind::Short)
            written = std::max(written - 1, 0);
        else if (fault && fault->kind == UsbFaultKind::Nothing)
            written = 0;
        writes_.push_back({{frame.begin(), frame.end()}, timeoutMs, written});
    }
    // outside the lock: the boards may answer at once, and their answers come back here
    if (frame.size() == kPacketSize && written == static_cast<int>(kPacketSize))
        if (auto boards = boards_.lock()) {
            Frame packet{};
            std::copy(frame.begin(), frame.end(), packet.begin());
            boards->OnCommandFrame(deviceNumber_, packet);
        }
    return written;
}

int SimUsbLink::Read(std::span<std::uint8_t> message, int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A negative time-out counts as 0 and only polls. The predicate also catches a message queued
    // before the wait began.
    if (!messageArrived_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                  [this] { return !messages_.empty(); }))
        return 0;
    const auto& next = messages_.front();
    const std::size_t n = std::min(next.size(), message.size());
    std::copy_n(next.begin(), n, message.begin());
    // The whole message goes, even when the caller's buffer took only its first part.
    messages_.pop_front();
    return static_cast<int>(n);
}

void SimUsbLink::OnBoardMessage(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(bytes.begin(), bytes.end());
    }
    messageArrived_.notify_all();
}

void SimUsbLink::InjectFault(const UsbFault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void SimUsbLink::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<UsbWriteRecord> SimUsbLink::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimUsbLink::ClearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

std::size_t SimUsbLink::PendingMessages() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

} // namespace sim
