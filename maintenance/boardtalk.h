#pragma once

// How a maintenance dialog talks with the boards: commands that are only sent, and requests whose answer
// is awaited by its own reply code within the command transaction, so that the late answer of a command
// sent just before cannot stand in for it. The waits keep the window alive through the hooks.
//
//   maintenance::BoardTalk talk(hooks);
//   talk.Send(6000, pulses);                                          // no answer awaited
//   if (auto reply = talk.Ask(352, 1000, 352, 3, 1, 0x12)) ...       // reply code, time-out, command

#include "device/deviceinterface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace maintenance {

struct BoardHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // Waits until `done` or `timeoutMs`, keeping the window alive; true when `done` came true. Empty:
    // polls on the calling thread.
    std::function<bool(const std::function<bool()>& done, int timeoutMs)> waitUntil{};
    // A pause that keeps the window alive; empty: the thread sleeps.
    std::function<void(int ms)> sleep{};
};

class BoardTalk {
public:
    explicit BoardTalk(BoardHooks hooks) : hooks_(std::move(hooks)) {}

    // Nothing without a device. Parameters a command does not take are -1.
    void Send(int code, int p1 = -1, int p2 = -1, int p3 = -1, int p4 = -1);
    // The board data of the answer with `replyCode`, or none when it did not come within `timeoutMs`,
    // the command was not sent or there is no device.
    std::optional<device::BoardReplyState> Ask(int replyCode, int timeoutMs, int code, int p1 = -1,
                                               int p2 = -1, int p3 = -1, int p4 = -1);
    void Sleep(int ms);

private:
    device::CZorVanDeviceInterface* Device() const { return hooks_.device ? hooks_.device() : nullptr; }
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

    BoardHooks hooks_;
};

// Motor pulses of `mm` at `mmPerPulse`, truncated toward zero; none when the millimetres per pulse are 0
// or less or the pulses do not fit a command.
std::optional<int> TruncatedPulses(double mm, double mmPerPulse);

// The 32-bit little-endian value of four reply bytes.
std::uint32_t LittleEndian32(const std::array<std::uint8_t, 4>& bytes);

} // namespace maintenance
