#pragma once

// The waveform files that service staff download into the heads: Kyocera text files of one value a line
// (the first 224 used) with their read-back files, and Ricoh ".dat" files of the wave table. A file that
// holds a value its byte cannot carry is refused whole, with the place of the first such value.

#include "headdrive/ricohwave.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace headdrive {

inline constexpr std::size_t kKyoceraWaveValues = 224;
inline constexpr std::size_t kKyoceraWaveBlockSize = 226;
inline constexpr std::size_t kRicohDatSize = 1304;
inline constexpr int kKyoceraMaxHead = 31;

using KyoceraWaveBlock = std::array<std::uint8_t, kKyoceraWaveBlockSize>;

// Head 0 to 31, channel 1 or 2.
bool KyoceraHeadAndChannelValid(int head, int channel);

// One line of a Kyocera file: blanks, an optional sign and the digits up to the first other character;
// none for a line without digits.
std::optional<long long> KyoceraLineValue(std::string_view line);

struct KyoceraWaveRead {
    enum class Status { Ok, TooShort, BadValue };
    Status status = Status::Ok;
    int line = 0; // BadValue: the line (from 1) that holds no value 0 to 255
    KyoceraWaveBlock block{};
};
// The block of command 392 from a Kyocera file; lines after the 224th are not read.
KyoceraWaveRead ReadKyoceraWave(std::string_view text, int head, int channel);

// True when the file's first 224 lines hold the 224 values (read as a download reads them).
bool KyoceraWaveSame(std::string_view text, std::span<const std::uint8_t> values);
// The read-back file: the 224 values, one a line.
std::string KyoceraReadbackText(std::span<const std::uint8_t> values);

struct RicohDatRead {
    enum class Status { Ok, TooShort, BadValue };
    Status status = Status::Ok;
    int record = 0; // BadValue: the record (from 1) whose time or level lies outside 0 to 25.5
    RicohWaveBlock block{};
};
// The block of command 384 from a ".dat" file (1,304 bytes read, the rest ignored).
RicohDatRead ReadRicohDat(std::span<const std::uint8_t> bytes);

} // namespace headdrive
