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

// A window of a channel table kept in memory of its own: the rows of slots [FirstSlot, FirstSlot +
// SlotCount) and byte columns [FirstByte, EndByte) of each, table row r's byte b at
// Data + (r - FirstSlot x W) x Stride + (b - FirstByte). A pass filled and packed a window at a time
// keeps its table in the cache instead of writing it out whole and reading it back.
struct TableWindow {
    std::uint8_t* Data = nullptr;
    std::int64_t Stride = 0; // bytes from one row to the next, at least EndByte - FirstByte
    std::int64_t FirstSlot = 0;
    std::int64_t SlotCount = 0;
    std::int64_t FirstByte = 0;
    std::int64_t EndByte = 0;
    std::int64_t Bytes = 0; // size of the memory at Data
};

// A window of a channel table whose rows lie anywhere: Rows[r] points at byte column FirstByte of table
// row FirstSlot x W + r, for the rows of slots [FirstSlot, FirstSlot + SlotCount), each readable at byte
// columns [FirstByte, EndByte). A row that a fill would only copy from a pass row as it stands can be the
// pass row itself, and a row nothing writes one row of zeros.
struct TableRows {
    const std::uint8_t* const* Rows = nullptr;
    std::int64_t RowCount = 0; // entries at Rows
    std::int64_t FirstSlot = 0;
    std::int64_t SlotCount = 0;
    std::int64_t FirstByte = 0;
    std::int64_t EndByte = 0;
};
