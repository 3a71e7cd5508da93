#pragma once

// The register tool's rules, without a window: its register table, the values of the "W" buttons, the
// blocks that PIO Write and DMA Write send, the hex dump of the log, the transfer-size set-up, the BAR
// list, and what a card notification does.

#include "device/pciecard.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardtool {

// Process-wide in the tool; here the dialog's own, lent to its file tests and notification handler.
struct CardwrightState {
    std::atomic<bool> DmaWriteOnly{false};
    std::atomic<bool> VerboseLog{false};
    // Set and cleared by notifications (pending bits 1 and 2); followed by the PIO file test.
    std::atomic<bool> LowWaterFlag{false};
    std::atomic<bool> HighWaterFlag{false};
    // The next values of the "Auto 123" patterns (only the dialog's thread uses them).
    std::uint32_t PioPatternCounter = 1;
    std::uint32_t DmaPatternCounter = 1;
};

inline constexpr std::size_t kPioBlock = platform::PioRequest::kMaxCount;
inline constexpr std::size_t kTransferBuffer = 2u << 20;

// One register of the dialog: its offset, label, edit and "W" button (0: none).
struct CardRegister {
    std::uint32_t offset;
    std::string_view label;
    int editId;
    int writeId;
};
// The FPGA registers first, then the DMA registers: the order Read All reads them in.
extern const std::array<CardRegister, 32> kCardRegisters;

// The register a "W" button writes, or none for a button that carries no action.
std::optional<std::uint32_t> WriteButtonOffset(int buttonId);
// The value a "W" button writes: the edit's text as hexadecimal (an optional "0x", an empty text is 0);
// none for text that is not a hexadecimal number of at most 32 bits.
std::optional<std::uint32_t> WriteButtonValue(std::string_view text);

// The width codes of the format list, in its order; a width code also sizes the hex dump's items.
inline constexpr std::array<std::string_view, 4> kFormats{"8Bits", "16Bits", "32Bits", "64Bits"};

// The log's hex dump: "\r\n%.4X\t" before every 16 bytes, then one item per unit of the width ("%.2x ",
// "%.4x ", "%.8x ", "%.16llx "), little-endian; a trailing part of a unit is not shown.
std::string DumpHex(std::span<const std::uint8_t> data, int widthCode);

// PIO Write's block: with the pattern, 512 words counting on from `counter` (which keeps the next value);
// otherwise the low byte of each UTF-16 unit of `text`, at most 2048 of them; zeros after.
std::array<std::uint8_t, kPioBlock> PioWriteBlock(bool pattern, std::u16string_view text,
                                                  std::uint32_t& counter);
// DMA Write's pattern: 32-bit words counting on from `counter`, which keeps the next value.
void FillCountingWords(std::span<std::uint8_t> buffer, std::uint32_t& counter);

// The request of PIO Read and PIO Write: the chosen width and BAR, offset 0, a whole block.
platform::PioRequest ButtonPioRequest(int formatIndex, int barIndex);

// The transfer sizes the tool sets on a card: 128 as read size when the card allows it, and a write size
// above 127 cut to 128. None: leave it.
inline constexpr std::uint16_t kToolTlpSize = 128;
std::optional<std::uint16_t> ReadTlpSizeToSet(const platform::TlpSizeWord& word);
std::optional<std::uint16_t> WriteTlpSizeToSet(const platform::TlpSizeWord& word);
// Sets the read size (when `readSize`) and then the write size as above.
void SetUpTransferSizes(device::CPcieCard& card, bool readSize);

// The BAR list's entries: "Bars n: %x(%x)" with the low 32 bits of base and length n.
std::vector<std::string> BarEntries(const platform::BarRecord& bars);

// What one notification does: logs it, reads the waiting messages from `card` (the current card) and sets
// the water-mark flags. `log` receives each log entry.
void HandleInterruptNotify(CardwrightState& state, device::CPcieCard* card, std::uint32_t enable,
                           std::uint32_t pending, std::uint32_t depth,
                           const std::function<void(std::string)>& log);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace cardtool
