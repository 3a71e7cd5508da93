#pragma once

// Where the simulated card (or the simulated USB link) hands the board packets it carries. The simulated
// boards sit behind this; until they do, the recording bus keeps what arrives.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace sim {

// One 16-byte board packet in FIFO order: word k of the FIFO is bytes 4k to 4k+3, most significant first.
using Frame = std::array<std::uint8_t, 16>;

class BoardBus {
public:
    virtual ~BoardBus() = default;
    // Called on the writer's thread, after the card has let go of its lock; replies must come later,
    // never from inside this call.
    virtual void OnCommandFrame(int deviceNumber, const Frame& frame) = 0;
};

// Where the boards' messages go while the boards talk over a USB link instead of a card's message FIFO.
class BoardLink {
public:
    virtual ~BoardLink() = default;
    // One message as it crossed the link: 16 bytes, or fewer when only part of it arrived. Called on the
    // boards' scheduler thread.
    virtual void OnBoardMessage(std::span<const std::uint8_t> bytes) = 0;
};

class RecordingBoardBus : public BoardBus {
public:
    struct Received {
        int deviceNumber;
        Frame frame;
    };
    void OnCommandFrame(int deviceNumber, const Frame& frame) override;
    std::vector<Received> Frames() const;

private:
    mutable std::mutex mutex_;
    std::vector<Received> frames_;
};

} // namespace sim
