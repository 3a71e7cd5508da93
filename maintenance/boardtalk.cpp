/*
 * Sends board commands through the device the hooks supply and, for a request, ties the answer to
 * its command by reply code and sequence number. Ask runs the sending and the waiting as one
 * command transaction, polling through WaitUntil. Two free helpers turn millimetres into motor
 * pulses and reply bytes into a number.
 */
#include "maintenance/boardtalk.h"

#include "machine/command.h"
#include "machine/events.h"
#include "machine/replies.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace maintenance {

void BoardTalk::Send(int code, int p1, int p2, int p3, int p4) {
    if (auto* device = Device())
        device->SendCommand(code, p1, p2, p3, p4, 0);
}

std::optional<device::BoardReplyState> BoardTalk::Ask(int replyCode, int timeoutMs, int code, int p1, int p2,
                                                      int p3, int p4) {
    auto* device = Device();
    if (!device)
        return std::nullopt;
    auto& replies = machine::BoardReplies();
    std::uint64_t after = 0;
    std::optional<device::BoardReplyState> answer;
    machine::CommandTransaction transaction;
    transaction.send = [&] {
        // The sequence is noted right before the command goes out, so a reply with the same code
        // that is already on record does not count as the answer.
        after = replies.LastSequence();
        return device->SendCommand(code, p1, p2, p3, p4, 0);
    };
    transaction.timeoutMs = timeoutMs;
    transaction.wait = [&](platform::AutoResetEvent&, int ms) {
        return WaitUntil(
            [&] {
                // A zero time-out makes this a plain look at the record; the pausing is left to
                // WaitUntil, so a window hook stays in charge of the wait.
                if (auto delivery = replies.WaitFor(replyCode, after, std::chrono::milliseconds(0)))
                    answer = std::move(delivery->state);
                return answer.has_value();
            },
            ms);
    };
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied)
        return std::nullopt;
    return answer;
}

void BoardTalk::Sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool BoardTalk::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (hooks_.waitUntil)
        return hooks_.waitUntil(done, timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::optional<int> TruncatedPulses(double mm, double mmPerPulse) {
    // Negated so that NaN is turned away along with zero and negative lengths.
    if (!(mmPerPulse > 0))
        return std::nullopt;
    // A hair above the quotient so that 1 mm at 0.005 gives 200, not 199.
    const double pulses = std::trunc(mm / mmPerPulse * (1 + 1e-12));
    // Also stops infinity and NaN, which must not reach the cast to int.
    if (!(std::abs(pulses) <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(pulses);
}

// Each byte is widened before its shift, so a high top byte never touches a sign bit. The bytes
// 0x10 0x27 0x00 0x00 give 0x2710, or 10000.
std::uint32_t LittleEndian32(const std::array<std::uint8_t, 4>& b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

} // namespace maintenance
