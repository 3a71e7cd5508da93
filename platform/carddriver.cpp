/*
 * Keeps the one installed card driver for the process and translates the card's records to and
 * from fixed little-endian bytes. Each Encode writes its fields at explicit offsets and the
 * matching Decode reads the same offsets, so the layout depends neither on the host's byte order
 * nor on struct padding. The wider Put and Get helpers are built from the 16-bit ones; a change to
 * an offset must be made on both sides.
 */
#include "platform/carddriver.h"

#include "platform/installed.h"

namespace platform {

namespace {

Installed<CardDriver> installedDriver;

} // namespace

void SetCardDriver(std::shared_ptr<CardDriver> driver) {
    installedDriver.Set(std::move(driver));
}

// The caller gets shared ownership, so a driver in use stays alive while the caller holds the
// pointer, even if another is set meanwhile.
std::shared_ptr<CardDriver> GetCardDriver() {
    return installedDriver.Get();
}

// Low byte first: 0x1234 is stored as 34 12. The span index is not checked here, so the caller
// must leave two bytes from at on.
void PutLe16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    PutLe16(out, at, static_cast<std::uint16_t>(value));
    PutLe16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

void PutLe64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value) {
    PutLe32(out, at, static_cast<std::uint32_t>(value));
    PutLe32(out, at + 4, static_cast<std::uint32_t>(value >> 32));
}

std::uint16_t GetLe16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

std::uint32_t GetLe32(std::span<const std::uint8_t> in, std::size_t at) {
    // The upper half is made unsigned 32-bit before the shift; as a promoted int, a half of 0x8000
    // or more would run into the sign bit.
    return GetLe16(in, at) | static_cast<std::uint32_t>(GetLe16(in, at + 2)) << 16;
}

std::uint64_t GetLe64(std::span<const std::uint8_t> in, std::size_t at) {
    // Without the cast, this would shift a 32-bit value by its full width, which is undefined.
    return GetLe32(in, at) | static_cast<std::uint64_t>(GetLe32(in, at + 4)) << 32;
}

std::array<std::uint8_t, RegisterBlock::kSize> RegisterBlock::Encode() const {
    std::array<std::uint8_t, kSize> out{};
    PutLe32(out, 0, space);
    PutLe32(out, 4, offset);
    PutLe32(out, 8, value);
    return out;
}

RegisterBlock RegisterBlock::Decode(std::span<const std::uint8_t, kSize> bytes) {
    // The braces fill the members by position, so these reads must follow the order in which the
    // members are declared.
    return {GetLe32(bytes, 0), GetLe32(bytes, 4), GetLe32(bytes, 8)};
}

std::array<std::uint8_t, TlpSizeWord::kSize> TlpSizeWord::Encode() const {
    std::array<std::uint8_t, kSize> out{};
    PutLe16(out, 0, writeSize);
    PutLe16(out, 2, maxWriteSize);
    PutLe16(out, 4, readSize);
    PutLe16(out, 6, maxReadSize);
    return out;
}

TlpSizeWord TlpSizeWord::Decode(std::span<const std::uint8_t, kSize> bytes) {
    return {GetLe16(bytes, 0), GetLe16(bytes, 2), GetLe16(bytes, 4), GetLe16(bytes, 6)};
}

std::array<std::uint8_t, BarRecord::kSize> BarRecord::Encode() const {
    std::array<std::uint8_t, kSize> out{};
    // The three 64-bit bases come first, then the three 32-bit lengths, not in pairs: for i = 2
    // the base is at 16 and the length at 32, ending at byte 36.
    for (std::size_t i = 0; i < 3; ++i) {
        PutLe64(out, 8 * i, base[i]);
        PutLe32(out, 24 + 4 * i, length[i]);
    }
    return out;
}

BarRecord BarRecord::Decode(std::span<const std::uint8_t, kSize> bytes) {
    BarRecord record;
    for (std::size_t i = 0; i < 3; ++i) {
        record.base[i] = GetLe64(bytes, 8 * i);
        record.length[i] = GetLe32(bytes, 24 + 4 * i);
    }
    return record;
}

namespace {

// The programmed-I/O request and the notification answer: four 32-bit words each.
std::array<std::uint8_t, 16> FourWords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::array<std::uint8_t, 16> out{};
    PutLe32(out, 0, a);
    PutLe32(out, 4, b);
    PutLe32(out, 8, c);
    PutLe32(out, 12, d);
    return out;
}

// Record must take four 32-bit values in the order FourWords was given them. The fixed extent of
// 16 makes a record of another kSize fail to compile.
template <typename Record> Record FromFourWords(std::span<const std::uint8_t, 16> bytes) {
    return {GetLe32(bytes, 0), GetLe32(bytes, 4), GetLe32(bytes, 8), GetLe32(bytes, 12)};
}

} // namespace

std::array<std::uint8_t, PioRequest::kSize> PioRequest::Encode() const {
    return FourWords(widthCode, bar, offset, count);
}

PioRequest PioRequest::Decode(std::span<const std::uint8_t, kSize> bytes) {
    return FromFourWords<PioRequest>(bytes);
}

std::array<std::uint8_t, NotifyAnswer::kSize> NotifyAnswer::Encode() const {
    return FourWords(command, enable, pending, depth);
}

NotifyAnswer NotifyAnswer::Decode(std::span<const std::uint8_t, kSize> bytes) {
    return FromFourWords<NotifyAnswer>(bytes);
}

} // namespace platform
