#pragma once

// Talks to the simulated boards the way the programs do: a packet goes into the card's command FIFO as
// four words (the first byte of each group of four the most significant), and a message is read from
// the message FIFO once its depth shows four words.

#include "platform/cardregisters.h"
#include "sim/boardpacket.h"
#include "tests/sim/cardclient.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace simtest {

// A command as the programs build it: from the workstation, the data length the number of bytes.
inline sim::Frame Command(std::uint8_t destination, std::uint16_t identifier,
                          const std::vector<std::uint8_t>& data = {}, std::uint16_t sequence = 0) {
    auto p = sim::packet::Message(sim::packet::kWorkstation, identifier, data, sequence);
    p.destination = destination;
    return sim::packet::Encode(p);
}

class BoardClient {
public:
    explicit BoardClient(int deviceNumber = 0) : card_(deviceNumber) {}

    bool Send(const sim::Frame& frame) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint32_t word = static_cast<std::uint32_t>(frame[4 * k]) << 24 | frame[4 * k + 1] << 16 |
                                 frame[4 * k + 2] << 8 | frame[4 * k + 3];
            if (!card_.Write(platform::cardreg::VIRTEX5_CMD_FIFO, word))
                return false;
        }
        return true;
    }
    bool Send(std::uint8_t destination, std::uint16_t identifier,
              const std::vector<std::uint8_t>& data = {}) {
        return Send(Command(destination, identifier, data));
    }

    std::uint32_t Depth() { return card_.Read(platform::cardreg::VIRTEX5_MSG_FIFO_DEPTH).value_or(0); }

    // The next whole message, or nothing when four words have not arrived within `timeoutMs`.
    std::optional<sim::Frame> ReceiveFrame(int timeoutMs = 2000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Depth() < 4) {
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sim::Frame frame{};
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint32_t word = card_.Read(platform::cardreg::VIRTEX5_MSG_FIFO).value_or(0);
            for (std::size_t b = 0; b < 4; ++b)
                frame[4 * k + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
        }
        return frame;
    }
    std::optional<sim::packet::Packet> Receive(int timeoutMs = 2000) {
        auto frame = ReceiveFrame(timeoutMs);
        if (!frame)
            return std::nullopt;
        return sim::packet::Decode(*frame);
    }

    CardClient& Card() { return card_; }

private:
    CardClient card_;
};

} // namespace simtest
