#pragma once

// What the simulated machine looks like. Tests fill it through the API; a "simulator.ini" in the program
// folder can fill the same fields.

#include "platform/carddriver.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct SimCardConfig {
    int deviceNumber = 0;        // the two digits of its device name, 0 to 99
    std::uint32_t cardIndex = 0; // what CARD_INDEX reports; 1 marks the primary card
    // Transfer sizes the driver starts with, and the largest it accepts.
    std::uint16_t writeTlpSize = 128;
    std::uint16_t maxWriteTlpSize = 256;
    std::uint16_t readTlpSize = 128;
    std::uint16_t maxReadTlpSize = 256;
    // The data buffer, in bytes: the size its pointers wrap at and the water levels it starts with. A
    // card's memory holds several passes of a full-width job, as the program's part limit expects.
    std::uint32_t bufferSize = 512u << 20;
    std::uint32_t highWaterMark = 384u << 20;
    std::uint32_t lowWaterMark = 128u << 20;
    platform::BarRecord bars{{0xF7C00000, 0xF7800000, 0}, {0x1000, 0x400000, 0}};
    // The FPGA image load: after DBG_CTL is written 10 it reads busy (2) this many times, then the clear
    // result (4 cleared; above 200 a failed clear, after which the card takes no image); once image words
    // have arrived it reads the load result (6 accepted).
    int fpgaClearBusyReads = 2;
    std::uint32_t fpgaClearResult = 4;
    std::uint32_t fpgaLoadResult = 6;
};

struct SimConfig {
    std::vector<SimCardConfig> cards{SimCardConfig{}};
    // Bytes a second the heads take from a card's data buffer; 0 holds the data until taken by hand.
    std::uint64_t drainBytesPerSecond = 0;
    // Further devices the device installer lists in the card's setup class, without a card behind them.
    std::vector<platform::InstalledDevice> otherInstalledDevices;
    // The trace keeps at most this many entries and this many data bytes; the oldest go first.
    std::size_t traceEntries = 10000;
    std::size_t traceBytes = 64u << 20;
    // Of a DMA transfer's bytes the trace keeps at most this many (its length always).
    std::size_t traceTransferBytes = SIZE_MAX;
};

} // namespace sim
