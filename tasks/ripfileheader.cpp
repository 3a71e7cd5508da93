/*
 * Converts the 48-byte raster header to and from its fields and judges whether those fields can be
 * used. Parse accepts any values, so CheckRipHeader has to pass before a reader divides by a
 * resolution or sizes a buffer from them. RipBodyBytes and RipLengthWithinWindow then compare the
 * promised size with a real file, with sums arranged so that they cannot overflow. The functions
 * share no state.
 */
#include "tasks/ripfileheader.h"

#include <algorithm>

namespace {

// Starts at the highest byte and shifts the others in below it, which works whatever the byte
// order of the processor: D0 02 00 00 gives 0x2D0 = 720. The work is done unsigned, so the sign
// bit is just another bit.
int32_t GetLe32(std::span<const uint8_t, kRipHeaderBytes> bytes, int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[static_cast<size_t>(offset + i)];
    return static_cast<int32_t>(v);
}

void PutLe32(std::array<uint8_t, kRipHeaderBytes>& bytes, int offset, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The window a file's length may differ from 48 + its body's bytes.
constexpr int64_t kLengthWindow = 1 << 20;

} // namespace

// The offsets here and in Serialise must stay the same, so that parsing and serialising give back
// the same 48 bytes.
RipFileHeader RipFileHeader::Parse(std::span<const uint8_t, kRipHeaderBytes> bytes) {
    RipFileHeader h;
    h.FirstWord = GetLe32(bytes, 0);
    h.XResolution = GetLe32(bytes, 4);
    h.YResolution = GetLe32(bytes, 8);
    h.BytesPerLine = GetLe32(bytes, 12);
    h.Lines = GetLe32(bytes, 16);
    h.Width = GetLe32(bytes, 20);
    h.SixthWord = GetLe32(bytes, 24);
    h.Colours = GetLe32(bytes, 28);
    h.BitsPerPixel = GetLe32(bytes, 32);
    std::copy(bytes.begin() + 36, bytes.end(), h.Reserved.begin());
    return h;
}

std::array<uint8_t, kRipHeaderBytes> RipFileHeader::Serialise() const {
    std::array<uint8_t, kRipHeaderBytes> bytes{};
    PutLe32(bytes, 0, FirstWord);
    PutLe32(bytes, 4, XResolution);
    PutLe32(bytes, 8, YResolution);
    PutLe32(bytes, 12, BytesPerLine);
    PutLe32(bytes, 16, Lines);
    PutLe32(bytes, 20, Width);
    PutLe32(bytes, 24, SixthWord);
    PutLe32(bytes, 28, Colours);
    PutLe32(bytes, 32, BitsPerPixel);
    std::copy(Reserved.begin(), Reserved.end(), bytes.begin() + 36);
    return bytes;
}

int32_t NormaliseBitsPerPixel(int32_t bitsPerPixel) {
    return bitsPerPixel == 2 ? 2 : 1;
}

// Returns the first fault found, so a header with several reports only the earliest.
RipHeaderFault CheckRipHeader(const RipFileHeader& h, int64_t available) {
    if (h.XResolution <= 0 || h.YResolution <= 0)
        return RipHeaderFault::Resolution;
    if (h.Colours < 1 || h.Colours > kRipMaxColours)
        return RipHeaderFault::Colours;
    if (h.BytesPerLine <= 0)
        return RipHeaderFault::BytesPerLine;
    if (h.Lines <= 0)
        return RipHeaderFault::Lines;
    // Worked out in 64 bits, as a large width times 2 would overflow an int32. A width of 100 at
    // two bits needs 200 bits: 25 bytes a line pass, 24 hold only 192 and are refused.
    int64_t bits = int64_t{NormaliseBitsPerPixel(h.BitsPerPixel)} * h.Width;
    if (h.Width <= 0 || int64_t{h.BytesPerLine} * 8 < bits)
        return RipHeaderFault::Width;
    // Only one line has to fit. Whether all lines do is left to RipLengthWithinWindow.
    if (int64_t{h.Colours} * h.BytesPerLine > available)
        return RipHeaderFault::LineTooLong;
    return RipHeaderFault::None;
}

const char* RipHeaderFaultText(RipHeaderFault fault) {
    switch (fault) {
    case RipHeaderFault::None:
        return "header fine";
    case RipHeaderFault::Resolution:
        return "resolution 0 or negative";
    case RipHeaderFault::Colours:
        return "colour planes outside 1 to 8";
    case RipHeaderFault::BytesPerLine:
        return "bytes per line 0 or negative";
    case RipHeaderFault::Lines:
        return "lines 0 or negative";
    case RipHeaderFault::Width:
        return "width 0, negative or beyond the bytes of a line";
    case RipHeaderFault::LineTooLong:
        return "a line is longer than the data";
    }
    return "unknown header fault";
}

int64_t RipBodyBytes(const RipFileHeader& h) {
    if (h.Colours < 0 || h.BytesPerLine < 0 || h.Lines < 0)
        return -1;
    int64_t body = 0;
    // The product of two non-negative int32 values fits in 64 bits, so only the multiplication by
    // Lines can overflow.
    if (__builtin_mul_overflow(int64_t{h.Colours} * h.BytesPerLine, int64_t{h.Lines}, &body))
        return -1;
    return body;
}

bool RipLengthWithinWindow(const RipFileHeader& h, int64_t fileLength) {
    int64_t body = RipBodyBytes(h);
    // Leaves room for the header and the window, so that the sums below stay within int64.
    if (body < 0 || body > INT64_MAX - kRipHeaderBytes - kLengthWindow)
        return false;
    int64_t expected = kRipHeaderBytes + body;
    // Both ends count as inside. For small files the lower end is negative: a body of 400000 bytes
    // accepts every length from 0 to 1448624.
    return fileLength <= expected + kLengthWindow && fileLength >= expected - kLengthWindow;
}

int InitColorPlaneOrder(std::array<int32_t, 8>& table, int mode) {
    static constexpr std::array<int32_t, 8> normal{3, 2, 1, 0, 4, 5, 6, 7};
    static constexpr std::array<int32_t, 8> special{3, 2, 1, 0, 4, 6, 5, 7};
    if (mode == 0)
        table = normal;
    else if (mode == 1)
        table = special;
    return 0;
}
