#pragma once

// The media feed buttons of the calibration dialog: "下移" (move down) feeds with command 3050, "上移"
// (move up) with 3047, by the typed distance in feed pulses at the corrected pulse length. Nothing is
// awaited. A distance that gives no pulse count the boards can take is refused with a message and
// nothing is sent: a pulse length of 0 or below (MmPerPulseY 0, or a feed ratio correction of 4000 or
// more), a negative count, or one past the 32-bit field.

#include <cstdint>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}

namespace calibration {

inline constexpr int kFeedDownCommand = 3050;
inline constexpr int kFeedUpCommand = 3047;

struct FeedPulses {
    bool ok = false;
    std::int32_t pulses = 0; // truncated toward zero
    int refusal = 0;         // string id of the refusal when not ok
};

// The pulses of `mm` at `mmPerPulse`.
FeedPulses FeedPulsesFor(double mm, double mmPerPulse);

// Sends the feed of `mm` (GetAdjustedMmPerPulseY of `param`); false, with the operator told, when the
// distance is refused.
bool SendMediaFeed(device::CZorVanDeviceInterface& device, const PrintParam& param, double mm, bool down);

} // namespace calibration
