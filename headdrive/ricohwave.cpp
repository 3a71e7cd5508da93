/*
 * Converts one Ricoh wave table between three forms: the arrays in memory, the 271-byte board
 * block and the CSV text. MakeRicohWaveBlock and the two functions that read a block back share
 * the byte offsets below, so a layout change must reach all three. Bytes wrap silently, so
 * FirstValueOutOfRange belongs before the block is made. The CSV reader writes over a table the
 * caller has already set up.
 */
#include "headdrive/ricohwave.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace headdrive {

namespace {

// Sixty-four segments of four bytes fill 7 to 262, and the eight flag bytes follow from 263 to
// 270, the end of the block.
constexpr std::size_t kSegmentsAt = 7;
constexpr std::size_t kFlagsAt = 263;

// Tenths, keeping the low 8 bits of the whole part, as the board's bytes do.
std::uint8_t Tenths(double tenths) {
    // Out-of-range values wrap: 256 tenths become 0 and -1 becomes 255.
    return static_cast<std::uint8_t>(static_cast<long long>(std::floor(tenths)) & 0xFF);
}

// The added 0.001 keeps a value that lies a hair under its tenth from being floored to the one
// below: 2.2999 gives 23.009 and so 23, not 22.
std::uint8_t SegmentByte(double value) {
    return Tenths((value + 0.001) * 10);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '"'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '"'))
        text.remove_suffix(1);
    return text;
}

// The views point into the caller's text, which must outlive them. An empty field is kept, so a,,b
// gives three and later columns hold their place.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = line.find(',');
        fields.push_back(Trim(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

// The whole text has to be a number; on failure value is left alone, which is how a bad CSV field
// keeps the old entry. 1.5 read as an integer fails because the parse stops at the point.
template <typename Number> bool Parse(std::string_view text, Number& value) {
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return false;
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(parsed))
            return false;
    value = parsed;
    return true;
}

} // namespace

RicohWaveBlock MakeRicohWaveBlock(const RicohWaveTable& table, const RicohWaveHeader& header) {
    RicohWaveBlock block{};
    block[0] = header.formal ? 1 : 0;
    block[2] = static_cast<std::uint8_t>(header.greyLevel);
    block[3] = Tenths(header.platformVoltage * 10 + 0.0001);
    block[5] = Tenths((header.startTime + 0.00001) * 10);
    for (std::size_t s = 0; s < kRicohWaveEntries; ++s) {
        const std::size_t at = kSegmentsAt + 4 * s;
        // A segment starts at the level where the one before ended. The first point of a wave has
        // none before it and starts at its own level, so entry 8 does not pick up the last level
        // of wave 0.
        const double start = s % kRicohWavePoints == 0 ? table.V[s] : table.V[s - 1];
        block[at] = static_cast<std::uint8_t>(s);
        block[at + 1] = SegmentByte(start);
        block[at + 2] = SegmentByte(table.V[s]);
        block[at + 3] = SegmentByte(table.T[s]);
    }
    for (std::size_t w = 0; w < kRicohWaves; ++w) {
        std::uint8_t flags = 0;
        // NMk goes to bit k and only its lowest bit counts: NM0 and NM2 set give 5.
        for (std::size_t k = 0; k < 8; ++k)
            flags |= static_cast<std::uint8_t>((table.NM[8 * w + k] & 1) << k);
        block[kFlagsAt + w] = flags;
    }
    return block;
}

RicohWaveTable RicohWaveTableOf(const RicohWaveBlock& block) {
    // Segments are taken by position; their index and start bytes are ignored, since the start
    // only repeats a level.
    RicohWaveTable table;
    for (std::size_t s = 0; s < kRicohWaveEntries; ++s) {
        const std::size_t at = kSegmentsAt + 4 * s;
        table.V[s] = block[at + 2] / 10.0;
        table.T[s] = block[at + 3] / 10.0;
    }
    for (std::size_t w = 0; w < kRicohWaves; ++w)
        for (std::size_t k = 0; k < 8; ++k)
            table.NM[8 * w + k] = (block[kFlagsAt + w] >> k) & 1;
    return table;
}

RicohWaveHeader RicohWaveHeaderOf(const RicohWaveBlock& block) {
    return {block[0] != 0, block[2], block[3] / 10.0, block[5] / 10.0};
}

// Times and levels are checked entry by entry, flags not at all. The index is 8 × wave + point, so
// 13 means point 5 of wave 1. The negated comparison also catches NaN.
std::optional<std::size_t> FirstValueOutOfRange(const RicohWaveTable& table) {
    // compared in tenths as the block rounds them, so 25.5 passes and 25.6 does not
    auto outside = [](double v) { return !(v >= 0) || std::floor((v + 0.001) * 10) > kRicohWaveMax * 10; };
    for (std::size_t e = 0; e < kRicohWaveEntries; ++e)
        if (outside(table.T[e]) || outside(table.V[e]))
            return e;
    return std::nullopt;
}

std::string WriteRicohWaveCsv(const RicohWaveTable& table) {
    std::string text;
    for (std::size_t n = 1; n <= 8; ++n)
        text += "T" + std::to_string(n) + ",V" + std::to_string(n) + ",";
    for (std::size_t k = 0; k < 8; ++k)
        text += "NM" + std::to_string(k) + (k < 7 ? "," : "\n");
    char number[64];
    for (std::size_t w = 0; w < kRicohWaves; ++w) {
        for (std::size_t n = 0; n < 8; ++n) {
            std::snprintf(number, sizeof number, "%f,%f,", table.T[8 * w + n], table.V[8 * w + n]);
            text += number;
        }
        for (std::size_t k = 0; k < 8; ++k)
            text += std::to_string(table.NM[8 * w + k]) + (k < 7 ? "," : "\n");
    }
    return text;
}

RicohCsvRead ReadRicohWaveCsv(std::string_view text, RicohWaveTable& table) {
    RicohCsvRead read;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        // Blank lines are dropped before lines are counted, so they shift neither the header nor a
        // wave's number.
        if (!Trim(line).empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    if (lines.empty())
        return read;
    std::map<std::string, std::size_t> columns;
    const auto header = Fields(lines[0]);
    // emplace keeps the first of two columns with the same name.
    for (std::size_t c = 0; c < header.size(); ++c)
        columns.emplace(Lower(header[c]), c);
    auto column = [&columns](const std::string& name) -> std::optional<std::size_t> {
        const auto it = columns.find(name);
        return it == columns.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    };
    for (std::size_t r = 1; r < lines.size(); ++r) {
        if (r > kRicohWaves) {
            ++read.linesIgnored; // the table holds eight waves
            continue;
        }
        const auto fields = Fields(lines[r]);
        auto field = [&fields](std::optional<std::size_t> c) -> std::optional<std::string_view> {
            if (!c || *c >= fields.size())
                return std::nullopt;
            return fields[*c];
        };
        const std::size_t w = r - 1;
        for (std::size_t n = 1; n <= 8; ++n) {
            // The third data line, n = 5, gives entry 8 × 2 + 4 = 20; the flag column nm4 goes to
            // the same index.
            const std::size_t e = 8 * w + n - 1;
            if (auto f = field(column("t" + std::to_string(n))))
                Parse(*f, table.T[e]);
            if (auto f = field(column("v" + std::to_string(n))))
                Parse(*f, table.V[e]);
            if (auto f = field(column("nm" + std::to_string(n - 1))))
                Parse(*f, table.NM[e]);
        }
        ++read.linesRead;
    }
    return read;
}

// Unlike Parse this ignores what follows the number: -12.5V gives -12.5, and +-3 gives 0.
double LeadingReal(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes the longest leading number, but no sign of its own before it
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

RicohGraphScale RicohGraphScaleOf(const RicohWaveTable& table, int group, RicohGraphScale previous) {
    if (group < 0 || group > 1)
        return previous;
    double sum = 0;
    double highest = 0;
    const std::size_t first = static_cast<std::size_t>(group) * 4 * kRicohWavePoints;
    for (std::size_t e = first; e < first + 4 * kRicohWavePoints; ++e) {
        sum += table.T[e];
        highest = std::max(highest, table.V[e]);
    }
    // values come from the fields or a file: keep the grid to a size that can be drawn
    if (!(sum > 0) || !(highest > 0) || sum > 100000 || highest > 100000)
        return previous;
    // Both are cut to whole units: a sum of 42.5 gives 43 across, a level of 24.3 gives 28 up.
    const int across = static_cast<int>(sum + 1);
    return {across, static_cast<int>(highest + 4), across};
}

} // namespace headdrive
