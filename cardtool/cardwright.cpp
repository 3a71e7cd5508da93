/*
 * Holds the register table and the helpers of a tool for a PCIe card. Most of them only turn input
 * into text, offsets, blocks or requests and never touch the card. SetUpTransferSizes and
 * HandleInterruptNotify do use it: the first sets its DMA packet sizes, the second drains its
 * message FIFO, logs and updates the water-mark flags in the caller's state.
 */
#include "cardtool/cardwright.h"

#include "devicewin/pciedebug.h"
#include "platform/cardregisters.h"

#include <cstdarg>
#include <cstdio>

namespace cardtool {

using namespace platform::cardreg;

// The last column runs from 1901 to 1914 and fits the button ids in WriteButtonOffset; 0 marks a
// register without such an id. The array size is fixed at 32, so a new row needs a new size.
const std::array<CardRegister, 32> kCardRegisters{{
    {VIRTEX5_CMD_FIFO, "CMD_FIFO", 1001, 1901},
    {VIRTEX5_MSG_FIFO, "MSG_FIFO", 1013, 1902},
    {INT_ENABLE, "INT_ENABLE", 1002, 1903},
    {INT_PENDING, "INT_PENDING", 1014, 1904},
    {DBG_CTL, "DBG_CTL", 1003, 1905},
    {HW_MARK, "HW_MARK", 1015, 1906},
    {LW_MARK, "LW_MARK", 1004, 1907},
    {CUR_MARK, "CUR_MARK", 1016, 1908},
    {CUR_WR, "CUR_WR", 1005, 1909},
    {CUR_RD, "CUR_RD", 1017, 1910},
    {RESET_n, "RESET_n", 1006, 1911},
    {CMD_DEPTH, "CMD_DEPTH", 1018, 1912},
    {VIRTEX5_MSG_FIFO_DEPTH, "MSG_DEPTH", 1007, 1913},
    {VIRTEX5_INT_PENDING, "INT_STATUS", 1019, 1914},
    {0x400, "DCR", 1008, 0},
    {0x404, "DCSR", 1032, 0},
    {0x408, "WDMATLPA", 1009, 0},
    {0x40C, "WDMATLPS", 1033, 0},
    {0x410, "WDMATLPC", 1027, 0},
    {0x414, "WDMATLPP", 1034, 0},
    {0x418, "RDMATLPP", 1028, 0},
    {0x41C, "RDMATLPA", 1035, 0},
    {0x420, "RDMATLPS", 1029, 0},
    {0x424, "RDMATLPC", 1036, 0},
    {0x428, "WDMAPERF", 1030, 0},
    {0x42C, "RDMAPERF", 1037, 0},
    {0x430, "RDMASTAT", 1031, 0},
    {0x434, "NRDCOMP", 1038, 0},
    {0x438, "NRDCOMPSIZ", 1039, 0},
    {0x43C, "DLWSTAT", 1041, 0},
    {0x440, "DLTRSSTAT", 1040, 0},
    {0x444, "DMISCCONT", 1042, 0},
}};

// Formats twice: the first pass only measures, the second writes. The measuring pass uses up its
// argument list, hence the copy. A formatting error or an empty result gives an empty string. As
// with printf, the arguments must match the format.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// The ids are consecutive and the registers four bytes apart: 1905 gives (1905 - 1901) * 4 = 16,
// and 1912 gives 44. Other ids give no offset.
std::optional<std::uint32_t> WriteButtonOffset(int buttonId) {
    // the buttons beside MSG_DEPTH and INT_STATUS carry no action
    constexpr int kFirst = 1901, kLastWriting = 1912;
    if (buttonId < kFirst || buttonId > kLastWriting)
        return std::nullopt;
    return static_cast<std::uint32_t>(buttonId - kFirst) * 4;
}

// Text that doesn't parse gives no value, so it can't be mistaken for a zero.
std::optional<std::uint32_t> WriteButtonValue(std::string_view text) {
    bool valid = false;
    std::uint32_t value = devicewin::HexToInt(text, valid);
    return valid ? std::optional(value) : std::nullopt;
}

// Width codes 0 to 3 select units of 1, 2, 4 or 8 bytes, and any other code counts as 0. Bytes at
// the end that don't fill a unit are left out: 10 bytes at code 2 show two units and drop the last
// two bytes.
std::string DumpHex(std::span<const std::uint8_t> data, int widthCode) {
    if (widthCode < 0 || widthCode > 3)
        widthCode = 0;
    const std::size_t unit = std::size_t{1} << widthCode;
    std::string text;
    // An estimate for each full line of 16 bytes: with unit 2, 10 for the heading plus 8 items of
    // 5 characters make 50. A partial last line isn't counted, and the string grows if needed.
    text.reserve(data.size() / 16 * (10 + 16 / unit * (2 * unit + 1)));
    char item[24];
    for (std::size_t at = 0; at + unit <= data.size(); at += unit) {
        // Each unit divides 16, so the position meets every line start exactly.
        if (at % 16 == 0) {
            std::snprintf(item, sizeof item, "\r\n%.4zX\t", at);
            text += item;
        }
        switch (widthCode) {
        case 0:
            std::snprintf(item, sizeof item, "%.2x ", data[at]);
            break;
        case 1:
            std::snprintf(item, sizeof item, "%.4x ", platform::GetLe16(data, at));
            break;
        case 2:
            std::snprintf(item, sizeof item, "%.8x ", platform::GetLe32(data, at));
            break;
        default:
            std::snprintf(item, sizeof item, "%.16llx ",
                          static_cast<unsigned long long>(platform::GetLe64(data, at)));
        }
        text += item;
    }
    return text;
}

// The pattern ignores the text and advances the counter. Text leaves the counter alone: the low
// byte of each UTF-16 unit is kept (0x4E2D becomes 0x2D), excess text is cut at the block size and
// the rest of the block stays zero.
std::array<std::uint8_t, kPioBlock> PioWriteBlock(bool pattern, std::u16string_view text,
                                                  std::uint32_t& counter) {
    std::array<std::uint8_t, kPioBlock> block{};
    if (pattern) {
        FillCountingWords(block, counter);
        return block;
    }
    for (std::size_t i = 0; i < text.size() && i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    return block;
}

// The counter belongs to the caller, so successive buffers continue the sequence. Starting at 5, a
// 12-byte buffer receives 5, 6 and 7 and leaves 8. A tail shorter than four bytes is not written.
void FillCountingWords(std::span<std::uint8_t> buffer, std::uint32_t& counter) {
    for (std::size_t at = 0; at + 4 <= buffer.size(); at += 4)
        platform::PutLe32(buffer, at, counter++);
}

// A negative index, such as a list without a selection gives, becomes 0; unclamped, the cast would
// make it a huge number.
platform::PioRequest ButtonPioRequest(int formatIndex, int barIndex) {
    return {static_cast<std::uint32_t>(std::max(formatIndex, 0)),
            static_cast<std::uint32_t>(std::max(barIndex, 0)), 0, static_cast<std::uint32_t>(kPioBlock)};
}

// No value means the size is left alone, here because the card's maximum is below the tool's size.
std::optional<std::uint16_t> ReadTlpSizeToSet(const platform::TlpSizeWord& word) {
    return word.maxReadSize >= kToolTlpSize ? std::optional(kToolTlpSize) : std::nullopt;
}

// For whole numbers this is the same as at least kToolTlpSize, so a size already equal is set once
// more.
std::optional<std::uint16_t> WriteTlpSizeToSet(const platform::TlpSizeWord& word) {
    return word.writeSize > kToolTlpSize - 1 ? std::optional(kToolTlpSize) : std::nullopt;
}

// The flag passed to SetDmaTlpSize tells the read size from the write size. The sizes are fetched
// again for the second decision, after the read size may have changed.
void SetUpTransferSizes(device::CPcieCard& card, bool readSize) {
    if (readSize)
        if (auto size = ReadTlpSizeToSet(card.TlpSizes()))
            card.SetDmaTlpSize(*size, true);
    if (auto size = WriteTlpSizeToSet(card.TlpSizes()))
        card.SetDmaTlpSize(*size, false);
}

// Always gives three entries, and of each base only the low 32 bits are shown.
std::vector<std::string> BarEntries(const platform::BarRecord& bars) {
    std::vector<std::string> entries;
    for (unsigned n = 0; n < 3; ++n)
        entries.push_back(
            Format("Bars %u: %x(%x)", n, static_cast<std::uint32_t>(bars.base[n]), bars.length[n]));
    return entries;
}

void HandleInterruptNotify(CardwrightState& state, device::CPcieCard* card, std::uint32_t enable,
                           std::uint32_t pending, std::uint32_t depth,
                           const std::function<void(std::string)>& log) {
    using platform::NotifyAnswer;
    log(Format("\nReceive interrupt notification: \n\t%x(Enable)-%x(Pending)-%x(Depth)\n", enable, pending,
               depth));
    // With enable bit 0 clear the notification is only logged: no message is read, and both flags
    // keep their previous values.
    if ((enable & 1) == 0)
        return;
    constexpr std::uint32_t kMaxDepth = 64;
    // A depth outside 1 to 64 is not clipped but skips the reading altogether: 65 reads nothing.
    if ((pending & NotifyAnswer::kMessages) && depth >= 1 && depth <= kMaxDepth) {
        std::string text = "Rec msg: ";
        const platform::PioRequest msgFifo{2, 2, VIRTEX5_MSG_FIFO, 4};
        std::array<std::uint8_t, kPioBlock> answer{};
        // Every pass reads four bytes at the same offset, as the register is a FIFO. The first
        // failed read ends the loop, and the words gathered so far are still logged.
        for (std::uint32_t i = 0; i < depth && card; ++i) {
            std::uint32_t count = 0;
            if (!card->PioRead(msgFifo, answer, count))
                break;
            text += Format("%08X ", platform::GetLe32(answer, 0));
        }
        log(text + "\r\n");
    }
    // Both flags are set afresh from each enabled notification, so one without the bit clears the
    // flag.
    state.LowWaterFlag = (pending & NotifyAnswer::kLowWater) != 0;
    if (state.LowWaterFlag)
        log("LowWater\r\n");
    state.HighWaterFlag = (pending & NotifyAnswer::kHighWater) != 0;
    if (state.HighWaterFlag)
        log("HighWater\r\n");
}

} // namespace cardtool
