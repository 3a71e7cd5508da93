#pragma once

// The per-pass table of channel rows of one output card: S x W rows of R bytes, row slot x W + channel
// holding the dots of one data channel at one nozzle slot for every bit column of the pass, most
// significant bit first. The engine owns the memory and clears it before every pass; the fills write it
// and the packing reads it.

#include <cstdint>

struct PassChannelTable {
    std::uint8_t* Data = nullptr;
    std::int64_t Bytes = 0; // size of the memory at Data
};
