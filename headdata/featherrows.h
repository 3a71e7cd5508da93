#pragma once

// Masking a nozzle's row byte by byte: the feather mask rows and the pass-mask planes.

#include <cstdint>

namespace headdata {

// row[x] = row[x] AND mask[x + offset] for x = 0 to len - 1; mask bytes past `maskBytes` count as 0
// (every feather table ends in zeroed slack). Without a mask (null) the first `len` bytes of the row
// are cleared. The caller holds `len` within the row.
void AndMaskRow(const std::uint8_t* mask, std::int64_t maskBytes, std::uint8_t* row, std::int64_t len,
                std::int64_t offset);

} // namespace headdata
