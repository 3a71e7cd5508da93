/*
 * Turns waveform files into the byte blocks a download sends, and compares or writes Kyocera
 * values as text. ReadKyoceraWave and KyoceraWaveSame both go through ForEachLine and KyoceraByte,
 * so a download and a comparison accept the same lines. Ricoh data is read at fixed offsets into a
 * table, range-checked and then packed. The functions share no state; a block is complete only
 * when its status is Ok.
 */
#include "headdrive/wavefiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace headdrive {

namespace {

// The lines of a text, without their line breaks; a last line without a break counts.
template <typename Visit> void ForEachLine(std::string_view text, Visit visit) {
    // The visitor returns false to stop early. A final line break adds no empty line: "5\n" is one
    // line, "5\n\n" is two.
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

std::optional<std::uint8_t> KyoceraByte(std::string_view line) {
    const auto value = KyoceraLineValue(line);
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// The caller must have checked that the value lies within bytes. memcpy copes with offsets such as
// 44, which is no multiple of 8 and so may be misaligned for a double.
template <typename T> T LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value); // the files and this machine are little-endian
    return value;
}

} // namespace

bool KyoceraHeadAndChannelValid(int head, int channel) {
    return head >= 0 && head <= kKyoceraMaxHead && (channel == 1 || channel == 2);
}

std::optional<long long> KyoceraLineValue(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-'))
        negative = line[at++] == '-';
    if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at])))
        return std::nullopt;
    long long value = 0;
    // Capping inside the loop keeps a long run of digits from overflowing. "12ab" gives 12, and
    // "-3" gives -3.
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at)
        value = std::min(value * 10 + (line[at] - '0'), 1'000'000LL); // anything this big is refused anyway
    return negative ? -value : value;
}

KyoceraWaveRead ReadKyoceraWave(std::string_view text, int head, int channel) {
    KyoceraWaveRead read;
    read.block[0] = static_cast<std::uint8_t>(head);
    read.block[1] = static_cast<std::uint8_t>(channel);
    std::size_t n = 0;
    ForEachLine(text, [&](std::string_view line) {
        const auto value = KyoceraByte(line);
        // A blank line is a bad value too. n counts the good lines so far, so the bad one is line
        // n + 1.
        if (!value) {
            read.status = KyoceraWaveRead::Status::BadValue;
            read.line = static_cast<int>(n + 1);
            return false;
        }
        // The values follow head and channel: the first goes to block[2], the 224th to block[225],
        // the last byte, and reading stops there.
        read.block[2 + n++] = *value;
        return n < kKyoceraWaveValues;
    });
    if (read.status == KyoceraWaveRead::Status::Ok && n < kKyoceraWaveValues)
        read.status = KyoceraWaveRead::Status::TooShort;
    return read;
}

bool KyoceraWaveSame(std::string_view text, std::span<const std::uint8_t> values) {
    std::size_t n = 0;
    bool same = true;
    ForEachLine(text, [&](std::string_view line) {
        const auto value = KyoceraByte(line);
        // Each line overwrites same, which works because the first mismatch ends the loop.
        same = n < values.size() && value && *value == values[n];
        ++n;
        return same && n < kKyoceraWaveValues;
    });
    // The count rejects a text that matches but ends early; an empty text leaves same true with n
    // at 0.
    return same && n == kKyoceraWaveValues;
}

std::string KyoceraReadbackText(std::span<const std::uint8_t> values) {
    std::string text;
    // Writes 224 lines even when fewer values came, with 0 in place of the absent ones.
    for (std::size_t n = 0; n < kKyoceraWaveValues; ++n)
        text += std::to_string(n < values.size() ? values[n] : 0) + "\n";
    return text;
}

RicohDatRead ReadRicohDat(std::span<const std::uint8_t> bytes) {
    RicohDatRead read;
    // Checked first, because LittleEndian does not check its offsets.
    if (bytes.size() < kRicohDatSize) {
        read.status = RicohDatRead::Status::TooShort;
        return read;
    }
    RicohWaveTable table;
    constexpr std::size_t kRecordsAt = 24, kRecord = 20;
    for (std::size_t e = 0; e < kRicohWaveEntries; ++e) {
        const std::size_t at = kRecordsAt + kRecord * e;
        table.T[e] = LittleEndian<double>(bytes, at);
        table.V[e] = LittleEndian<double>(bytes, at + 8);
        table.NM[e] = LittleEndian<std::int32_t>(bytes, at + 16) & 1;
    }
    // Must precede the packing, so that a value outside the range is reported by its record and no
    // block is built from it.
    if (const auto bad = FirstValueOutOfRange(table)) {
        read.status = RicohDatRead::Status::BadValue;
        read.record = static_cast<int>(*bad + 1);
        return read;
    }
    read.block = MakeRicohWaveBlock(table, {});
    auto word = [&](std::size_t k) {
        return static_cast<std::uint8_t>(LittleEndian<std::int32_t>(bytes, 4 * k));
    };
    // These bytes replace what MakeRicohWaveBlock put there, so they are set after it. word(k)
    // keeps the low byte of the k-th 32-bit number of the file; k = 4 is not used.
    read.block[0] = 1;
    read.block[1] = 0;
    read.block[2] = word(3);
    read.block[3] = word(0);
    read.block[4] = word(1);
    read.block[5] = word(2);
    read.block[6] = word(5);
    return read;
}

} // namespace headdrive
