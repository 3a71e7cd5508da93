#pragma once

// Where the simulated card hands the board packets that its command FIFO assembles. The simulated boards
// sit behind this; until they do, the recording bus keeps what arrives.

#include <array>
#include <cstdint>
#include <mutex>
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
