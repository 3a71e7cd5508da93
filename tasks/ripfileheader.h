#pragma once

// The 48-byte header at the start of every raster print file (".prn", ".prt") and of the raster stream,
// and the layout of the lines that follow it: each line holds its colour planes one after the other,
// each plane `BytesPerLine` bytes, so plane p of line n starts at 48 + (n x colours + p) x BytesPerLine.

#include <array>
#include <cstdint>
#include <span>

constexpr int kRipHeaderBytes = 48;
constexpr int kRipMaxColours = 8;

// Every field a little-endian int32 at its offset; the first and sixth words and the reserved bytes
// are read by nobody but kept so that a file derived from another carries them unchanged.
struct RipFileHeader {
    int32_t FirstWord = 0;    // 0
    int32_t XResolution = 0;  // 4: dots per inch across the line
    int32_t YResolution = 0;  // 8: dots per inch along the feed
    int32_t BytesPerLine = 0; // 12: bytes of one colour plane of one line
    int32_t Lines = 0;        // 16
    int32_t Width = 0;        // 20: pixels of a line that hold image
    int32_t SixthWord = 0;    // 24
    int32_t Colours = 0;      // 28: colour planes per line
    int32_t BitsPerPixel = 0; // 32: 2 means two bits a pixel, anything else one
    std::array<uint8_t, 12> Reserved{};

    static RipFileHeader Parse(std::span<const uint8_t, kRipHeaderBytes> bytes);
    std::array<uint8_t, kRipHeaderBytes> Serialise() const;
};

// 2 stays 2; 0, 1 and every other value mean one bit a pixel.
int32_t NormaliseBitsPerPixel(int32_t bitsPerPixel);

// What is wrong with a header's fields, in the order they are checked.
enum class RipHeaderFault {
    None,
    Resolution,   // X or Y resolution 0 or negative
    Colours,      // planes outside 1 to 8
    BytesPerLine, // 0 or negative
    Lines,        // 0 or negative
    Width,        // 0 or negative, or more pixels than the plane bytes hold
    LineTooLong,  // one line's planes alone are longer than the data that can hold them
};

// Checks every field the readers size, index or divide by. `available` is the number of bytes that may
// follow the header (the file's length less the header, or what a stream can carry).
RipHeaderFault CheckRipHeader(const RipFileHeader& header, int64_t available);
const char* RipHeaderFaultText(RipHeaderFault fault);

// Bytes of the lines (colours x bytes per line x lines) in 64 bits; -1 when that overflows or a field
// is negative.
int64_t RipBodyBytes(const RipFileHeader& header);

// True when a file of `fileLength` bytes is within 1 MiB of the length its header gives; a longer or
// shorter file outside the window is refused.
bool RipLengthWithinWindow(const RipFileHeader& header, int64_t fileLength);

// The plane of the file that feeds each ink channel: mode 0 reads K, C, M, Y from planes 3, 2, 1, 0 and
// the extra inks from planes 4 to 7; mode 1 (eight colours laid out specially) swaps channels 5 and 6.
// Any other mode leaves the table as it is. Always returns 0.
int InitColorPlaneOrder(std::array<int32_t, 8>& table, int mode);
