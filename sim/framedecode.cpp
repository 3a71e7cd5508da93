/*
 * Splits a raw frame into its fields; a wrong check or start byte only clears its flag, and the
 * other fields are filled in regardless.
 */
#include "sim/framedecode.h"

#include "platform/crc8.h"

#include <algorithm>

namespace sim {

std::uint8_t BoardCrc8(const std::uint8_t* bytes, std::size_t length) {
    return platform::Crc8Maxim(std::span(bytes, length));
}

DecodedFrame DecodeFrame(const Frame& frame) {
    DecodedFrame d;
    d.crcOk = BoardCrc8(frame.data(), frame.size()) == 0;
    d.startOk = frame[0] == 0x55;
    d.destination = frame[1];
    d.identifierWord = static_cast<std::uint16_t>(frame[2] | frame[3] << 8);
    d.identifier = d.identifierWord & 0x7FF;
    // Bit 11 goes into neither field: 0x8545 gives identifier 0x545 and length 8.
    d.length = static_cast<std::uint8_t>(d.identifierWord >> 12);
    d.source = frame[4];
    std::copy(frame.begin() + 5, frame.begin() + 13, d.data.begin());
    d.sequence = static_cast<std::uint16_t>(frame[13] | frame[14] << 8);
    return d;
}

} // namespace sim
