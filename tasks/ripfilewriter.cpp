/*
 * Builds a header from a geometry, draws test patterns and writes both out as a raster file.
 * MakeRipHeader settles the bytes per line, RipPatternFiller draws the pattern's rows for that
 * header, and WriteRipFile calls the filler for each plane of each line. A filler from
 * RipPatternFiller looks its rows up by plane, so it must be used with the header it was made for
 * or one with no more planes.
 */
#include "tasks/ripfilewriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

RipFileHeader MakeRipHeader(const RipRasterGeometry& g) {
    RipFileHeader h;
    h.XResolution = g.XResolution;
    h.YResolution = g.YResolution;
    h.Lines = g.Lines;
    h.Width = g.Width;
    h.Colours = g.Colours;
    h.BitsPerPixel = g.BitsPerPixel;
    int64_t bits = int64_t{NormaliseBitsPerPixel(g.BitsPerPixel)} * std::max(g.Width, 0);
    // Rounds up to whole bytes: 10 pixels at one bit give (10 + 7) / 8 = 2. A stride given by the
    // caller is kept as it is, even when it is too small for the width.
    h.BytesPerLine = g.BytesPerLine > 0 ? g.BytesPerLine : static_cast<int32_t>((bits + 7) / 8);
    return h;
}

void SetRipPixel(std::span<uint8_t> plane, int64_t x, int32_t bitsPerPixel, int value) {
    int bpp = NormaliseBitsPerPixel(bitsPerPixel);
    int64_t bit = x * bpp;
    auto index = static_cast<size_t>(bit / 8);
    // Pixels outside the plane are ignored, so callers may draw past its end.
    if (x < 0 || index >= plane.size())
        return;
    // Counts from the top of the byte: pixel 5 at two bits starts at bit 10, which is byte 1 with
    // shift 8 - 2 - 2 = 4 and mask 0x30. The mask also cuts off value bits that do not fit the
    // pixel.
    int shift = 8 - bpp - static_cast<int>(bit % 8);
    int mask = ((1 << bpp) - 1) << shift;
    plane[index] = static_cast<uint8_t>((plane[index] & ~mask) | ((value << shift) & mask));
}

// The match is exact, and `pattern` keeps its value when the name is unknown.
bool ParseRipPattern(std::string_view name, RipPattern& pattern) {
    static const std::pair<std::string_view, RipPattern> names[] = {
        {"blank", RipPattern::Blank},
        {"solid", RipPattern::Solid},
        {"bars", RipPattern::Bars},
        {"checker", RipPattern::Checker},
    };
    for (const auto& [text, value] : names)
        if (text == name) {
            pattern = value;
            return true;
        }
    return false;
}

namespace {

constexpr int64_t kCheckerSquare = 64;

// A pattern's plane rows depend on the plane and at most on the line's square row, so each distinct
// row is drawn once and copied for every line.
std::vector<uint8_t> DrawPatternRow(RipPattern pattern, const RipFileHeader& h, int32_t plane,
                                    int64_t variant) {
    std::vector<uint8_t> row(static_cast<size_t>(std::max(h.BytesPerLine, 0)));
    int ink = NormaliseBitsPerPixel(h.BitsPerPixel) == 2 ? 3 : 1;
    int64_t width = std::max(h.Width, 0);
    int64_t colours = std::max(h.Colours, 1);
    for (int64_t x = 0; x < width; ++x) {
        bool on = false;
        switch (pattern) {
        case RipPattern::Blank:
            return row;
        case RipPattern::Solid:
            on = true;
            break;
        case RipPattern::Bars:
            // Multiplying before dividing spreads the bands over the whole width: with width 100
            // and 4 planes, columns 0 to 24 belong to plane 0 and column 99 to 396 / 100 = 3.
            on = x * colours / width == plane;
            break;
        case RipPattern::Checker:
            // Raising the square column, the square row or the plane by one flips the result.
            // Plane 0 inks columns 0 to 63 in variant 0, and plane 1 starts at column 64.
            on = (x / kCheckerSquare + variant + plane) % 2 == 0;
            break;
        }
        if (on)
            SetRipPixel(row, x, h.BitsPerPixel, ink);
    }
    return row;
}

} // namespace

RipPlaneFiller RipPatternFiller(RipPattern pattern, const RipFileHeader& header) {
    // Shared, as a std::function can be copied: copies of the filler use the same rows, which live
    // as long as the last of them.
    auto rows = std::make_shared<std::vector<std::vector<uint8_t>>>();
    int variants = pattern == RipPattern::Checker ? 2 : 1;
    for (int32_t plane = 0; plane < header.Colours; ++plane)
        for (int v = 0; v < variants; ++v)
            rows->push_back(DrawPatternRow(pattern, header, plane, v));
    return [rows, variants](int32_t line, int32_t plane, std::span<uint8_t> bytes) {
        size_t variant = variants == 2 ? static_cast<size_t>(line / kCheckerSquare % 2) : 0;
        const auto& row = (*rows)[static_cast<size_t>(plane) * static_cast<size_t>(variants) + variant];
        std::memcpy(bytes.data(), row.data(), std::min(row.size(), bytes.size()));
    };
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool Failed(std::string* error, std::string text) {
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

} // namespace

bool WriteRipFile(const std::filesystem::path& path, const RipFileHeader& header, const RipPlaneFiller& fill,
                  int64_t lengthAdjust, std::string* error) {
    // Checked before the file is opened, because opening with "wb" empties an existing file.
    if (header.Colours < 0 || header.BytesPerLine < 0 || header.Lines < 0 || RipBodyBytes(header) < 0)
        return Failed(error, "negative or oversized geometry");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return Failed(error, "cannot create " + path.string());
    auto head = header.Serialise();
    bool ok = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
    // Lines are gathered into blocks of a few MiB so that large files write quickly.
    size_t lineBytes = static_cast<size_t>(header.Colours) * static_cast<size_t>(header.BytesPerLine);
    // At least one line goes into a block, even if it is longer than 8 MiB, and planes of no bytes
    // do not divide by zero. Lines of 10000 bytes make blocks of 838.
    size_t linesPerBlock = lineBytes == 0 ? 1 : std::max<size_t>(1, (8u << 20) / lineBytes);
    std::vector<uint8_t> block;
    for (int32_t line = 0; ok && line < header.Lines;) {
        size_t count = std::min<size_t>(linesPerBlock, static_cast<size_t>(header.Lines - line));
        // Zeroes the reused block again, which gives the filler its blank bytes and leaves lines
        // blank when `fill` is empty.
        block.assign(count * lineBytes, 0);
        for (size_t i = 0; i < count; ++i, ++line)
            for (int32_t plane = 0; plane < header.Colours && fill; ++plane)
                fill(line, plane,
                     std::span<uint8_t>(block.data() + i * lineBytes +
                                            static_cast<size_t>(plane) * header.BytesPerLine,
                                        static_cast<size_t>(header.BytesPerLine)));
        ok = std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
    }
    // Data may still sit in the stream's buffer, and FileCloser drops the result of fclose, so the
    // flush is what reveals a late write error such as a full disk.
    ok = ok && std::fflush(file.get()) == 0;
    // Closed before the resize below, which works on the path. A failed write leaves the partial
    // file in place.
    file.reset();
    if (!ok)
        return Failed(error, "cannot write " + path.string());
    if (lengthAdjust != 0) {
        std::error_code ec;
        // A cut larger than the file ends at length 0 instead of going negative.
        int64_t length = kRipHeaderBytes + RipBodyBytes(header) + lengthAdjust;
        std::filesystem::resize_file(path, static_cast<uintmax_t>(std::max<int64_t>(length, 0)), ec);
        if (ec)
            return Failed(error, "cannot resize " + path.string() + ": " + ec.message());
    }
    return true;
}
