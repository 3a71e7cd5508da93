#pragma once

// A test pattern's passes as drawn, for review: the dots of every nozzle of every head before packing,
// with the pass's feed, and a picture of the whole pattern as the media would carry it.

#include "imaging/image.h"

#include <cstdint>
#include <vector>

struct PrintParam;

namespace testprint {

class CTestPrintBase;

struct TestPassSnapshot {
    int pass = 0;
    std::int32_t feedRows = 0;  // GetPassFeed of the pass
    std::int32_t feedSteps = 0; // the same as motor steps
    std::int32_t width = 0;     // pass width in dot columns
    std::uint8_t forward = 1;   // the direction byte of channel 0 for the pass
    int channels = 0;
    int groups = 0;
    int nozzles = 0;
    std::int32_t columns = 0; // bit columns of the image part of a row
    int bitsPerPixel = 1;     // bit columns of one dot

    // Nozzle n of head group g of channel c: its pass row (-1 where the layout has no head) and the
    // image part of that row, most significant bit first; empty when the row holds no dot.
    std::int32_t RowOf(int c, int g, int n) const;
    const std::vector<std::uint8_t>& BitsOf(int c, int g, int n) const;
    bool Dot(int c, int g, int n, std::int64_t x) const;
    // Dots of the pass in all.
    std::int64_t DotCount() const;

    std::vector<std::int32_t> rows;
    std::vector<std::vector<std::uint8_t>> bits;

private:
    std::size_t Index(int c, int g, int n) const;
};

// The pattern as printed: each pass laid at the sum of the feeds before it (pass rows, the image's line
// order: the rows a pass prints first lie on top), dot column for dot column, a colour per channel;
// channels that meet darken each other. `step` > 1 shrinks the picture, a pixel standing for step x step
// dots.
class AsPrintedPicture {
public:
    // `feedRows` are the feeds after every pass in rows (negative ones count as 0); `rowCount` the pass
    // rows of a channel, `dots` the dots of a row.
    AsPrintedPicture(const PrintParam& param, const std::vector<std::int64_t>& feedRows,
                     std::int64_t rowCount, std::int64_t dots, int step = 1);
    void Add(const TestPassSnapshot& pass);
    // Empty when the picture would be too large.
    imaging::Image Picture() const;

private:
    std::vector<imaging::Rgb> colours_;
    std::vector<std::int64_t> offsets_;
    int step_ = 1;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::vector<std::uint16_t> inks_; // channels that inked each pixel, a bit each
};

// A pattern drawn without a device into its picture; an invalid picture when the pattern cannot be
// laid out for its task or the picture would be too large. For a picture too large `fittingStep`, when
// given, receives the smallest step at which it fits (0 otherwise).
imaging::Image DrawAsPrinted(CTestPrintBase& pattern, int step = 1, int* fittingStep = nullptr);

// The colour a channel prints in the pictures, by its ink in the head layout.
imaging::Rgb ChannelColour(const PrintParam& param, int channel);

} // namespace testprint
