#pragma once

// The simulated USB link of older boards, behind the USB transport interface. It records every frame
// written with its time-out, can be told to write frames fully, short or not at all, and hands every
// 16-byte frame written whole to the simulated boards behind it (the boards of packet machines); their
// messages queue here until the programs read them.

#include "platform/usbtransport.h"
#include "sim/boardbus.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace sim {

// Without a fault every write goes out whole.
enum class UsbFaultKind {
    Short,   // all but the last byte go out
    Nothing, // the write cannot be made: 0 bytes
};

// A fault on the link's writes, counted by the simulation's one rule (sim/faultcount.h): after `skip`
// writes have gone out whole, the next `count` (kForever: every later one) are hit.
struct UsbFault {
    static constexpr int kForever = -1;
    UsbFaultKind kind = UsbFaultKind::Short;
    int skip = 0;
    int count = 1;
};

struct UsbWriteRecord {
    std::vector<std::uint8_t> frame; // as the program handed it over
    int timeoutMs = 0;
    int written = 0; // the bytes the write reported
};

class SimUsbLink final : public platform::UsbTransport, public BoardLink {
public:
    // `boards` (which may be empty) take the packets as the boards behind card `deviceNumber`.
    explicit SimUsbLink(std::weak_ptr<BoardBus> boards = {}, int deviceNumber = 0);

    // platform::UsbTransport
    int Write(std::span<const std::uint8_t> frame, int timeoutMs) override;
    int Read(std::span<std::uint8_t> message, int timeoutMs) override;

    // BoardLink: the boards' messages.
    void OnBoardMessage(std::span<const std::uint8_t> bytes) override;

    void InjectFault(const UsbFault& fault);
    void ClearFaults();

    std::vector<UsbWriteRecord> Writes() const;
    void ClearWrites();
    // Messages from the boards not read yet.
    std::size_t PendingMessages() const;

private:
    static constexpr std::size_t kPacketSize = 16;

    std::weak_ptr<BoardBus> boards_;
    int deviceNumber_;
    mutable std::mutex mutex_;
    std::condition_variable messageArrived_;
    std::vector<UsbFault> faults_;
    std::vector<UsbWriteRecord> writes_;
    std::deque<std::vector<std::uint8_t>> messages_;
};

} // namespace sim
