// The raster file header: any 48 bytes parse, check and serialise back unchanged; the checks and the
// length window never overflow whatever the fields and the file length.

#include "tasks/ripfileheader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kRipHeaderBytes)
        return 0;
    RipFileHeader header =
        RipFileHeader::Parse(std::span<const uint8_t, kRipHeaderBytes>(data, kRipHeaderBytes));
    if (std::memcmp(header.Serialise().data(), data, kRipHeaderBytes) != 0)
        std::abort();
    // The bytes after the header choose a file length, negative and huge ones included.
    int64_t length = 0;
    std::memcpy(&length, data + kRipHeaderBytes,
                std::min<std::size_t>(size - kRipHeaderBytes, sizeof length));
    const int64_t shorter = length < INT64_MIN + kRipHeaderBytes ? INT64_MIN : length - kRipHeaderBytes;
    for (int64_t available : {length, shorter, int64_t{INT64_MAX}, int64_t{0}}) {
        RipHeaderFault fault = CheckRipHeader(header, available);
        if (fault == RipHeaderFault::None &&
            (header.Colours < 1 || header.Colours > 8 || header.BytesPerLine < 1 || header.Lines < 1 ||
             header.Width < 1))
            std::abort();
    }
    RipLengthWithinWindow(header, length);
    RipBodyBytes(header);
    return 0;
}
