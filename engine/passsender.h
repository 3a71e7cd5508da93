#pragma once

// The pass sender and the pass monitors: the two threads of a job beside its pass loop. The sender
// writes each filled output buffer to the card and queues the pass's record; the monitor conducts each
// queued pass with the boards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace device {
class CZorVanDeviceInterface;
}

namespace engine {

class CPrint;

// The largest byte count handed to the device in one call.
inline constexpr std::int64_t kSmallPartLimit = 482'344'960; // 460 MiB
inline constexpr std::int64_t kLargePartLimit = 901'775'360; // 860 MiB, for cards that report more

// The part limit for the capacity register's value; no card (or no value) gives the smaller limit.
std::int64_t PartLimitForCapacity(std::optional<std::uint32_t> capacity);
// Reads the capacity register of the device's first card (a failed read counts as 0).
std::int64_t ReadPartLimit(device::CZorVanDeviceInterface* device);

// A pass of `bytes` cut at `limit`: every part but the last is `limit` long.
struct PassParts {
    std::int64_t count = 1;
    std::int64_t lastBytes = 0;
};
PassParts SplitPass(std::int64_t bytes, std::int64_t limit);

// Bytes of a pass of `words` output words at `outputBitWidth` for `headType`; 0 for an unknown width.
std::int64_t PassByteCount(std::int64_t words, int outputBitWidth, std::string_view headType);

// The remaining-time text of a running job after `handled` of `totalPasses` passes: the time left (none
// when it is 0 or less), the share and area printed, and the output rate.
std::string FormatProgressText(long long remainingSeconds, std::uint64_t handled, int totalPasses,
                               double totalArea, double rate);

// Thread procedures; the parameter is the running engine. The sender returns 0 after its end and 1 when
// it left on an abort while it waited for the boards of a rear-side job; it starts the monitor of the
// engine's mode and ends after it. The monitors return 0 after a normal end, 1 or -1 when they gave the
// job up (-1: with the abort flag).
int PassSenderProc(CPrint& engine);
// The same with the part limit given instead of read from the card.
int RunPassSender(CPrint& engine, std::int64_t partLimit);
int PassMonitorProc(CPrint& engine);
int OfflinePassMonitorProc(CPrint& engine);

} // namespace engine
