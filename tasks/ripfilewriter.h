#pragma once

// Writes raster print files: the 48-byte header and the colour planes of every line, with content
// given by the caller or drawn from a few patterns. Sample jobs, test fixtures and benchmarks use it.

#include "tasks/ripfileheader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct RipRasterGeometry {
    int32_t Colours = 4;
    int32_t Width = 0; // pixels
    int32_t Lines = 0;
    int32_t BitsPerPixel = 1;
    int32_t XResolution = 720;
    int32_t YResolution = 720;
    int32_t BytesPerLine = 0; // 0: the fewest bytes that hold Width pixels
};

RipFileHeader MakeRipHeader(const RipRasterGeometry& geometry);

// Fills plane `plane` of line `line`; the bytes arrive zeroed.
using RipPlaneFiller = std::function<void(int32_t line, int32_t plane, std::span<uint8_t> bytes)>;

// Sets pixel x of a plane to `value` (0 or 1; 0 to 3 with two bits a pixel), first pixel in the most
// significant bits of byte 0.
void SetRipPixel(std::span<uint8_t> plane, int64_t x, int32_t bitsPerPixel, int value);

enum class RipPattern {
    Blank,   // no ink
    Solid,   // every pixel of every plane inked
    Bars,    // plane p inks the p-th of `colours` equal column bands
    Checker, // 64-pixel squares, alternate planes offset by one square
};

// False for an unknown name; names are the lower-case pattern names.
bool ParseRipPattern(std::string_view name, RipPattern& pattern);
// A filler that draws `pattern` for the header's geometry; only pixels below Width are inked.
RipPlaneFiller RipPatternFiller(RipPattern pattern, const RipFileHeader& header);

// Writes the header and every line; `lengthAdjust` then grows (zero bytes) or cuts the file by that
// many bytes, for files whose length disagrees with their header. False with `error` set on failure.
bool WriteRipFile(const std::filesystem::path& path, const RipFileHeader& header, const RipPlaneFiller& fill,
                  int64_t lengthAdjust = 0, std::string* error = nullptr);
