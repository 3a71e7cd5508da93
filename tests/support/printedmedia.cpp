/*
 * Gathers the dots of simulated passes into bit lines, one set per row of heads, and compares them
 * with the raster file. The constructor takes the pixel depth and the feed pulses per raster line
 * from the file's header. Each Add then turns nozzle places into lines and dot columns into bits.
 * Differences reads the file again, lines the two images up by their first inked line and column,
 * and reports what does not match, so it belongs after the last Add.
 */
#include "tests/support/printedmedia.h"

#include "sim/headwords.h"
#include "tasks/ripfileheader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>

namespace testsupport {

namespace {

// Being the largest value, it marks "no ink found" and also loses to the first real position in
// std::min.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

RipFileHeader ReadHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<std::uint8_t, kRipHeaderBytes> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return RipFileHeader::Parse(bytes);
}

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80.
std::uint8_t Reversed(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Room for the bits below `end`.
void Cover(std::vector<std::uint64_t>& bits, std::int64_t end) {
    // Rounds up to whole words, so an end of 65 needs two. The vector only grows, which keeps the
    // dots of earlier passes.
    const auto words = static_cast<std::size_t>((end + 63) / 64);
    if (words > bits.size())
        bits.resize(words);
}

// Sets the bit, which has its room (Cover); false when it was set already.
bool SetBit(std::vector<std::uint64_t>& bits, std::int64_t x) {
    std::uint64_t& word = bits[static_cast<std::size_t>(x / 64)];
    const std::uint64_t mask = std::uint64_t{1} << (x % 64);
    const bool fresh = (word & mask) == 0;
    word |= mask;
    return fresh;
}

// The 64 bits from bit `from` on (bit 0 of the result is bit `from`); none outside the vector.
std::uint64_t BitsFrom(const std::vector<std::uint64_t>& bits, std::int64_t from) {
    auto word = [&bits](std::int64_t w) {
        return w >= 0 && static_cast<std::size_t>(w) < bits.size() ? bits[static_cast<std::size_t>(w)]
                                                                   : std::uint64_t{0};
    };
    // Rounds down for negative positions too: from = -1 gives word -1 and shift 63, so bit 0 of
    // the result is empty and bit 1 is column 0.
    const std::int64_t w = from >= 0 ? from / 64 : -((-from + 63) / 64);
    const int shift = static_cast<int>(from - 64 * w);
    // A shift of 0 is handled apart because shifting a 64-bit value by 64 is undefined.
    return shift == 0 ? word(w) : word(w) >> shift | word(w + 1) << (64 - shift);
}

} // namespace

PrintedMedia::PrintedMedia(MediaHeads heads, const std::filesystem::path& rasterFile)
    : heads_(std::move(heads)), file_(rasterFile), rows_(static_cast<std::size_t>(heads_.rows)) {
    const RipFileHeader h = ReadHeader(file_);
    bitsPerPixel_ = NormaliseBitsPerPixel(h.BitsPerPixel);
    // At 254 lines per inch and 0.01 mm per pulse a line is 10 pulses. Without a positive
    // resolution and pulse length it stays 0, and Add then only counts passes.
    if (h.YResolution > 0 && heads_.feedMmPerPulse > 0)
        linePulses_ = 25.4 / h.YResolution / heads_.feedMmPerPulse;
}

// Creates the line on first use. Map nodes do not move, so the address stays valid while Add
// creates further lines.
PrintedMedia::Line& PrintedMedia::LineAt(int row, std::int64_t place) {
    return rows_[static_cast<std::size_t>(row)].lines[place];
}

void PrintedMedia::Add(const sim::HeadPassData& pass) {
    ++passes_;
    if (linePulses_ <= 0)
        return;
    const int dotBits = std::max<int>(static_cast<int>(pass.dotBits), 1);
    const int channels = heads_.wordBits;
    // The columns the pass may fire, across: every line it reaches has room for them.
    const std::int64_t slotBytes = heads_.wordBits / 8;
    // Each column holds one word per nozzle: with 16-bit words and 100 nozzles that is 200 bytes,
    // so 2000 bytes make 10 columns.
    const std::int64_t columns =
        heads_.nozzles > 0 && slotBytes > 0
            ? static_cast<std::int64_t>(pass.bytes.size()) / (heads_.nozzles * slotBytes)
            : 0;
    // Two-bit dots take two columns each, rounded up, so 10 columns reach 5 pixels past the start.
    const std::int64_t end = pass.startColumn + (columns + dotBits - 1) / dotBits;
    // Where each slot and channel fires along the feed, found once a pass.
    std::vector<std::pair<int, Line*>> target(static_cast<std::size_t>(heads_.nozzles) * channels,
                                              {-1, nullptr});
    for (int row = 0; row < heads_.rows; ++row)
        for (int group = 0; group < heads_.groups; ++group) {
            const int channel = row * heads_.groups + group;
            // A channel past the word's width has no bit in the data, and its index would run into
            // the next slot's entries.
            if (channel >= channels)
                continue;
            for (int k = 0; k < heads_.nozzles; ++k) {
                std::int64_t place = k;
                // With 4 nozzles the first group lands on places 7, 5, 3, 1 and the second on 0,
                // 2, 4, 6.
                if (heads_.groups == 2)
                    place = group == 0 ? 2 * (heads_.nozzles - 1 - k) + 1 : 2 * k;
                const double pulses = pass.feedPosition + place * heads_.placeMm / heads_.feedMmPerPulse;
                const auto line = static_cast<std::int64_t>(std::lround(pulses / linePulses_));
                Line& at = LineAt(row, line);
                Cover(at.low, end);
                if (dotBits == 2)
                    Cover(at.high, end);
                // Entries that are not filled here keep their null line, which is how the callback
                // below recognises an unwired channel.
                target[static_cast<std::size_t>(k) * channels + channel] = {row, &at};
            }
        }
    sim::ForEachHeadDot({heads_.wordBits, heads_.nozzles, pass.forward}, pass.bytes,
                        [&](std::int64_t slot, int channel, std::int64_t column) {
                            const auto& [row, line] =
                                target[static_cast<std::size_t>(slot) * channels + channel];
                            ++fired_;
                            if (!line) {
                                ++unwired_;
                                return;
                            }
                            const std::int64_t x = pass.startColumn + column / dotBits;
                            // The even column of a two-bit dot carries the high bit: columns 6 and
                            // 7 both belong to pixel 3, high bit first.
                            const bool high = dotBits == 2 && column % 2 == 0;
                            if (!SetBit(high ? line->high : line->low, x))
                                ++rows_[static_cast<std::size_t>(row)].doubles;
                        });
}

// Notes beyond `max` are dropped, but the comparison still runs to the end.
std::vector<std::string> PrintedMedia::Differences(std::size_t max) const {
    std::vector<std::string> out;
    auto note = [&](std::string text) {
        if (out.size() < max)
            out.push_back(std::move(text));
    };
    const RipFileHeader h = ReadHeader(file_);
    std::ifstream in(file_, std::ios::binary);
    const auto lineBytes = static_cast<std::size_t>(h.BytesPerLine);
    auto plane = [&](std::int64_t line, int p) {
        std::vector<std::uint8_t> bytes(lineBytes);
        in.seekg(kRipHeaderBytes + (line * h.Colours + p) * static_cast<std::int64_t>(lineBytes));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    auto value = [&](const std::vector<std::uint8_t>& bytes, std::int64_t x) {
        // Pixels are packed from the high end of the byte: at two bits, pixel 1 starts at bit 2
        // and is shifted down by 4.
        const std::int64_t bit = x * bitsPerPixel_;
        return (bytes[static_cast<std::size_t>(bit / 8)] >> (8 - bitsPerPixel_ - bit % 8)) &
               ((1 << bitsPerPixel_) - 1);
    };

    // The corner: the first inked line and column of the file against those of the media.
    std::int64_t fileTop = kNone, fileLeft = kNone, mediaTop = kNone, mediaLeft = kNone;
    for (std::int64_t line = 0; line < h.Lines && fileTop == kNone; ++line)
        for (int p : heads_.planeOfRow)
            if (p >= 0) {
                const auto bytes = plane(line, p);
                for (std::int64_t x = 0; x < h.Width; ++x)
                    if (value(bytes, x) != 0) {
                        fileTop = line;
                        break;
                    }
            }
    // The leftmost ink may be on any line, so this pass cannot stop at the first inked one. A hit
    // lowers fileLeft, which ends the scan of that line and shortens the later ones.
    for (std::int64_t line = 0; line < h.Lines; ++line)
        for (int p : heads_.planeOfRow)
            if (p >= 0) {
                const auto bytes = plane(line, p);
                for (std::int64_t x = 0; x < std::min<std::int64_t>(h.Width, fileLeft); ++x)
                    if (value(bytes, x) != 0)
                        fileLeft = x;
            }
    for (const RowMedia& row : rows_)
        for (const auto& [place, line] : row.lines)
            for (const auto* bits : {&line.low, &line.high})
                for (std::size_t w = 0; w < bits->size(); ++w)
                    if ((*bits)[w] != 0) {
                        // All rows share one corner, so a row displaced against the others shows
                        // up as differences. The lowest set bit of the first non-empty word is the
                        // line's leftmost dot.
                        mediaTop = std::min(mediaTop, place);
                        mediaLeft = std::min<std::int64_t>(mediaLeft, 64 * static_cast<std::int64_t>(w) +
                                                                          __builtin_ctzll((*bits)[w]));
                        break;
                    }
    // With either side blank there is no corner to align. Two blank images count as equal.
    if (fileTop == kNone || mediaTop == kNone) {
        if (fileTop != mediaTop)
            note(fileTop == kNone ? "the file has no ink, the media has" : "the media has no ink");
        return out;
    }

    if (unwired_ > 0)
        note(std::to_string(unwired_) + " dots fired on data channels that no head takes");
    // Stands for file lines the media never received: it reads as blank, so each inked pixel of
    // such a line counts as wrong.
    const Line none;
    for (int r = 0; r < heads_.rows; ++r) {
        const RowMedia& row = rows_[static_cast<std::size_t>(r)];
        const int p = heads_.planeOfRow[static_cast<std::size_t>(r)];
        if (row.doubles > 0)
            note("row " + std::to_string(r) + ": " + std::to_string(row.doubles) + " dots fired twice");
        for (const auto& [place, line] : row.lines) {
            const std::int64_t fileLine = place - mediaTop + fileTop;
            if ((fileLine < 0 || fileLine >= h.Lines || p < 0) &&
                std::any_of(line.low.begin(), line.low.end(), [](auto w) { return w != 0; }))
                note("row " + std::to_string(r) + ": ink beside the image at line place " +
                     std::to_string(place));
        }
        if (p < 0)
            continue;
        // The dots the line wants, a bit a column: the low bit of each, and the high bit of two-bit dots.
        const auto words = static_cast<std::size_t>((h.Width + 63) / 64);
        std::vector<std::uint64_t> low(words), high(words);
        for (std::int64_t fl = 0; fl < h.Lines; ++fl) {
            const auto bytes = plane(fl, p);
            std::fill(low.begin(), low.end(), 0);
            std::fill(high.begin(), high.end(), 0);
            if (bitsPerPixel_ == 1) {
                // the file's first pixel is the high bit of a byte
                for (std::size_t i = 0; i < bytes.size() && i / 8 < words; ++i)
                    low[i / 8] |= std::uint64_t{Reversed(bytes[i])} << (8 * (i % 8));
            } else {
                for (std::int64_t x = 0; x < h.Width; ++x) {
                    const int wanted = value(bytes, x);
                    // Two-bit values are compared as they are; at other depths a non-zero pixel
                    // expects just the low bit.
                    const int expected = bitsPerPixel_ == 2 ? wanted : (wanted != 0 ? 1 : 0);
                    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
                    if (expected & 1)
                        low[static_cast<std::size_t>(x / 64)] |= bit;
                    if (expected & 2)
                        high[static_cast<std::size_t>(x / 64)] |= bit;
                }
            }
            auto it = row.lines.find(fl - fileTop + mediaTop);
            const Line& line = it == row.lines.end() ? none : it->second;
            std::int64_t wrong = 0, first = -1;
            for (std::size_t w = 0; w < words; ++w) {
                const std::int64_t x = 64 * static_cast<std::int64_t>(w);
                // With the file's ink starting at column 3 and the media's at 20, file column 64
                // is compared with media bit 81. The result may be negative, which BitsFrom
                // allows.
                const std::int64_t mx = x - fileLeft + mediaLeft;
                // Joining both comparisons counts a pixel once, even when its low and high bits
                // are both wrong.
                std::uint64_t differ =
                    (BitsFrom(line.low, mx) ^ low[w]) | (BitsFrom(line.high, mx) ^ high[w]);
                // Ignores bits past the image: at width 70 the second word keeps its lowest 6. A
                // full word skips this, as a shift by 64 would be undefined.
                if (h.Width - x < 64)
                    differ &= (std::uint64_t{1} << (h.Width - x)) - 1;
                if (differ == 0)
                    continue;
                if (wrong == 0)
                    first = x + __builtin_ctzll(differ);
                wrong += __builtin_popcountll(differ);
            }
            if (wrong > 0)
                note("row " + std::to_string(r) + " (plane " + std::to_string(p) + ") line " +
                     std::to_string(fl) + ": " + std::to_string(wrong) +
                     " dots differ, the first at column " + std::to_string(first));
        }
    }
    return out;
}

} // namespace testsupport
