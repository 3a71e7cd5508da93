#pragma once

// The waves of a Ricoh head channel: eight waves of eight points (a level in volts reached after a time in
// microseconds) and eight on/off flags NM0-NM7 each; their board image, RicohWaveBlock, and the
// "wave.csv" file in which service staff keep them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace headdrive {

inline constexpr std::size_t kRicohWaves = 8;
inline constexpr std::size_t kRicohWavePoints = 8;
inline constexpr std::size_t kRicohWaveEntries = kRicohWaves * kRicohWavePoints;
inline constexpr std::size_t kRicohWaveBlockSize = 271;
// A level or time byte holds tenths: 25.5 is the most it can carry.
inline constexpr double kRicohWaveMax = 25.5;

// Entry e = 8 × wave + point; NM[8 × wave + k] is flag NMk of the wave.
struct RicohWaveTable {
    std::array<double, kRicohWaveEntries> T{};
    std::array<double, kRicohWaveEntries> V{};
    std::array<std::int32_t, kRicohWaveEntries> NM{};
};

// What the block carries besides the waves.
struct RicohWaveHeader {
    bool formal = false;        // wave mode: test 0, formal 1
    int greyLevel = 1;          // 1 to 3
    double platformVoltage = 0; // V
    double startTime = 0;       // µs
};

using RicohWaveBlock = std::array<std::uint8_t, kRicohWaveBlockSize>;

// The board image of the table. Values must lie within 0 to 25.5 (see FirstValueOutOfRange).
RicohWaveBlock MakeRicohWaveBlock(const RicohWaveTable& table, const RicohWaveHeader& header);
// A block as a board returned it, back into a table (each byte divided by ten) and its header.
RicohWaveTable RicohWaveTableOf(const RicohWaveBlock& block);
RicohWaveHeader RicohWaveHeaderOf(const RicohWaveBlock& block);

// The first entry whose time or level lies outside 0 to 25.5 (a byte cannot carry it), or none.
std::optional<std::size_t> FirstValueOutOfRange(const RicohWaveTable& table);

// "wave.csv": the header line of the 24 column names, then one line per wave.
std::string WriteRicohWaveCsv(const RicohWaveTable& table);
struct RicohCsvRead {
    int linesRead = 0;    // data lines stored (at most eight)
    int linesIgnored = 0; // data lines after the eighth
};
// Reads "wave.csv" into `table`: columns in any order, names without regard to case; a column the header
// lacks keeps its values, as does a field that holds no number.
RicohCsvRead ReadRicohWaveCsv(std::string_view text, RicohWaveTable& table);

// A field's text read as a real the way the editor reads it: leading blanks skipped, the longest leading
// text that forms a decimal number taken; 0 when there is none.
double LeadingReal(std::string_view text);

// The graph's units: time units across the upper plot and the flag panel, volt units up.
struct RicohGraphScale {
    int timeUnits = 20;
    int voltUnits = 20;
    int flagTimeUnits = 20;
};
// The scale for the group of four waves 4 × group to 4 × group + 3: the sum of their times across, their
// highest level plus four up; the previous scale while the group has no time or no level.
RicohGraphScale RicohGraphScaleOf(const RicohWaveTable& table, int group, RicohGraphScale previous);

} // namespace headdrive
