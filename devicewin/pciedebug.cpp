/*
 * Turns typed texts, command files and saved lists into packets and register values, and runs the
 * loops that send them. Texts pass through the small parsers first; the strict one reports bad
 * input, the lenient ones stop at the first foreign character. Packets are sixteen bytes with a
 * check byte last, filled in after any change to the others. The loops send through CardFifos,
 * which uses the device object for cards it has bound and a local lock for others. They watch a
 * stop flag owned by the caller, and the records' pointers must stay valid while they run.
 */
#include "devicewin/pciedebug.h"

#include "devicewin/stopwait.h"
#include "platform/cardregisters.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <thread>

namespace devicewin {

using namespace platform::cardreg;
using device::PacketBytes;

namespace {

// The -1 lets callers test and convert with one call.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A fixed set, so unlike std::isspace the result does not depend on the locale.
bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "0x" or "0X" followed by a hexadecimal digit.
bool HasHexPrefix(std::string_view text) {
    // The digit is required: "0x" alone is no prefix, so HexToInt rejects it at the x and
    // ReadHexField reads just the 0.
    return text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0;
}

// The tokens are views into the text, which must outlive them. Trimming again after each token
// keeps trailing blanks from producing an empty one.
std::vector<std::string_view> BlankSeparated(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (text = TrimLeft(text); !text.empty(); text = TrimLeft(text)) {
        auto end = std::find_if(text.begin(), text.end(), IsBlank) - text.begin();
        tokens.push_back(text.substr(0, static_cast<std::size_t>(end)));
        text.remove_prefix(static_cast<std::size_t>(end));
    }
    return tokens;
}

void FillCheck(PacketBytes& packet) {
    // Covers bytes 0 to 14, so it must follow the last change to any of them.
    packet[15] = device::Crc8(std::span(packet).first(15));
}

// The identifier goes low byte first: 0x8110 puts 0x10 in byte 2 and 0x81 in byte 3. Bytes 5 to 14
// stay zero.
PacketBytes FixedPacket(std::uint8_t destination, std::uint16_t identifier) {
    PacketBytes p{};
    p[0] = device::kPacketStart;
    p[1] = destination;
    p[2] = static_cast<std::uint8_t>(identifier & 0xFF);
    p[3] = static_cast<std::uint8_t>(identifier >> 8);
    p[4] = device::kWorkstation;
    FillCheck(p);
    return p;
}

// The dialog's own packets to cards that no device object has bound.
std::mutex ownFifoLock;

// The fifteen numbers of a command file line, read as the file format has always been read; fewer when
// the line runs out or holds something else first.
int ScanPacketLine(const std::string& line, std::array<unsigned, 15>& v) {
    // The result is the count of numbers converted, or a negative EOF for a line of blanks only;
    // the caller's "less than 15" covers both.
    return std::sscanf(line.c_str(), "%x %x %x %x %x %x %x %x %x %x %x %x %x %x %x", &v[0], &v[1], &v[2],
                       &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
                       &v[14]);
}

void WriteRegisterIfCard(device::CPcieCard* card, std::uint32_t offset, std::uint32_t value) {
    if (card)
        card->WriteRegister(offset, value);
}

} // namespace

// --- typed values ------------------------------------------------------------------------------------

std::uint32_t HexToInt(std::string_view text, bool& valid) {
    text = Trim(text);
    // Stays false until the whole text has passed, so each early return reports failure.
    valid = false;
    if (HasHexPrefix(text))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    int significant = 0;
    for (char ch : text) {
        int digit = HexDigit(ch);
        if (digit < 0)
            return 0;
        // Counts digits from the first non-zero one, so leading zeros are free: "0000000012" gives
        // 0x12, while "123456789" has nine and is refused.
        if (significant > 0 || digit != 0)
            ++significant;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (significant > 8)
        return 0;
    valid = true;
    return value;
}

std::uint32_t ReadHexField(std::string_view text) {
    text = TrimLeft(text);
    if (HasHexPrefix(text))
        text.remove_prefix(2);
    std::uint64_t value = 0;
    // Clamped at each step, so the 64-bit value cannot overflow however long the text: "1FFFFFFFF"
    // gives 0xFFFFFFFF. "12G4" stops at the G and gives 0x12.
    for (; !text.empty() && HexDigit(text[0]) >= 0; text.remove_prefix(1))
        value =
            std::min<std::uint64_t>(value << 4 | static_cast<std::uint64_t>(HexDigit(text[0])), UINT32_MAX);
    return static_cast<std::uint32_t>(value);
}

int ReadDecimal(std::string_view text) {
    text = TrimLeft(text);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    long long value = 0;
    // Clamped at INT_MAX at each step, so neither the sum nor the later negation can overflow;
    // "99999999999" gives 2147483647.
    for (; !text.empty() && text[0] >= '0' && text[0] <= '9'; text.remove_prefix(1))
        value = std::min<long long>(value * 10 + (text[0] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

std::chrono::milliseconds IntervalFrom(std::string_view text) {
    return std::chrono::milliseconds(std::max(0, ReadDecimal(text)));
}

std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.8X", value);
    return text;
}

// --- packets -------------------------------------------------------------------------------------------

std::optional<PacketBytes> BuildHandBuiltPacket(const PacketFields& fields) {
    PacketBytes p{};
    p[0] = device::kPacketStart;
    // Only the low byte of DST and SRC is kept: "1FF" becomes 0xFF.
    p[1] = static_cast<std::uint8_t>(ReadHexField(fields.dst));
    p[4] = static_cast<std::uint8_t>(ReadHexField(fields.src));
    std::uint32_t dlc = ReadHexField(fields.dlc) & 0xF;
    // Identifier in bits 0 to 10, length in bits 12 to 15, bit 11 zero. ID 123 with DLC 8 gives
    // 0x8123, sent as 0x23 then 0x81.
    auto word = static_cast<std::uint16_t>((ReadHexField(fields.id) & 0x7FF) | dlc << 12);
    p[2] = static_cast<std::uint8_t>(word & 0xFF);
    p[3] = static_cast<std::uint8_t>(word >> 8);
    auto tokens = BlankSeparated(fields.para);
    // The limit of ten keeps the data in bytes 5 to 14, clear of the check byte. With DLC 8 and
    // three tokens only three bytes are set; the length still says 8 and the rest are zero.
    std::size_t n = std::min<std::size_t>({dlc, 10, tokens.size()});
    for (std::size_t i = 0; i < n; ++i) {
        bool valid = false;
        std::uint32_t value = HexToInt(tokens[i], valid);
        // Tokens beyond the first n are not looked at, so a bad one there does no harm.
        if (!valid)
            return std::nullopt;
        p[5 + i] = static_cast<std::uint8_t>(value);
    }
    FillCheck(p);
    return p;
}

PacketBytes IncValCmdPacket() {
    return FixedPacket(device::MB_ROUTER, 0x8110);
}

std::vector<PacketBytes> PrintStartPackets() {
    return {FixedPacket(device::MB_FIRE, 0x390), FixedPacket(device::MCB, 0x390),
            FixedPacket(device::CB, 0x390)};
}

std::vector<PacketBytes> PrintEndPackets() {
    return {FixedPacket(device::MCB, 0x391), FixedPacket(device::MB_FIRE, 0x391),
            FixedPacket(device::MCB, 0x392), FixedPacket(device::MB_FIRE, 0x392)};
}

int CardFifos::WritePacket(device::CPcieCard* card, PacketBytes packet) const {
    if (!card)
        return 0;
    // The packet came by value, so the caller's copy keeps its old check byte.
    FillCheck(packet);
    if (device_ && card == device_->PrimaryCard())
        return device_->OutCom(packet);
    if (device_ && card == device_->SecondaryCard())
        return device_->OutCom2(packet);
    // Held over all four words, so that two threads writing here cannot mix their packets.
    std::lock_guard lock(ownFifoLock);
    bool ok = true;
    // The write stands before "&& ok" so that it runs even after a failure; the other way round,
    // the remaining words would be skipped and the packet cut short.
    for (std::uint32_t word : device::ToFifoWords(packet))
        ok = card->WriteRegister(VIRTEX5_CMD_FIFO, word) && ok;
    return ok ? static_cast<int>(packet.size()) : -1;
}

std::optional<std::array<std::uint32_t, 4>> CardFifos::ReadMessage(device::CPcieCard* card) const {
    if (!card)
        return std::nullopt;
    if (device_ && (card == device_->PrimaryCard() || card == device_->SecondaryCard())) {
        PacketBytes message{};
        int length = 0;
        if (device_->InCom(message, length, card) != 1)
            return std::nullopt;
        return device::ToFifoWords(message);
    }
    std::lock_guard lock(ownFifoLock);
    std::uint32_t depth = 0;
    // With fewer than four words waiting nothing is taken, so the start of a message stays in the
    // FIFO for a later call.
    if (!card->ReadRegister(VIRTEX5_MSG_FIFO_DEPTH, depth) || depth < 4)
        return std::nullopt;
    std::array<std::uint32_t, 4> words{};
    for (auto& word : words)
        if (!card->ReadRegister(VIRTEX5_MSG_FIFO, word))
            return std::nullopt;
    return words;
}

// Only raises the flags; each loop leaves at its next look, and RunningDmaTest is not touched.
void PcieDebugFlags::StopAll() {
    PacketLoopStop = true;
    CommandFileStop = true;
    IncValStreamStop = true;
    DmaTestStop = true;
}

// The caller keeps both counters between calls. They wrap: c returns to 0 after 65535, k after
// 255. With c at 0x1234, byte 13 is 0x34 and byte 14 is 0x12.
void NextLoopPacket(PacketBytes& packet, int mode, std::uint16_t& c, std::uint8_t& k) {
    if (mode == 1) {
        std::fill(packet.begin() + 5, packet.begin() + 13, k);
        ++k;
    }
    packet[13] = static_cast<std::uint8_t>(c & 0xFF);
    packet[14] = static_cast<std::uint8_t>(c >> 8);
    FillCheck(packet);
    ++c;
}

void PacketLoopProc(const PacketLoopRecord& record) {
    // A working copy, since the record is const and each round rewrites some of the bytes.
    PacketBytes packet = record.packet;
    std::uint16_t c = 0;
    std::uint8_t k = 0;
    while (!record.stop->load()) {
        NextLoopPacket(packet, record.mode, c, k);
        record.fifos->WritePacket(record.card, packet);
        if (!WaitUnlessStopped(*record.stop, record.interval))
            break;
    }
}

// --- command file --------------------------------------------------------------------------------------

CommandFileContents ReadCommandFile(std::istream& in) {
    constexpr std::size_t kShortest = 15;
    CommandFileContents contents;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts skipped lines too, so that the reported numbers match the lines of the file.
        ++number;
        // Drops the carriage return of a CRLF file before the length test, which would otherwise
        // count it as a character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < kShortest)
            continue;
        std::array<unsigned, 15> values{};
        // Goes on with the next line, so one bad line costs only its own packet.
        if (ScanPacketLine(line, values) < static_cast<int>(values.size())) {
            contents.shortLines.push_back(number);
            continue;
        }
        PacketBytes packet{};
        for (std::size_t i = 0; i < values.size(); ++i)
            packet[i] = static_cast<std::uint8_t>(values[i]);
        FillCheck(packet);
        contents.packets.push_back(packet);
    }
    // Reaching the end does not set bad(); only a read error does, and the packets gathered before
    // it are kept.
    contents.readFailed = in.bad();
    return contents;
}

std::string ShortLinesMessage(const std::vector<int>& lines) {
    std::string text = "Lines skipped, fewer than 15 numbers:";
    for (int line : lines)
        text += " " + std::to_string(line);
    return text;
}

namespace {

// One pass over the packets; false when the stop flag ended it.
bool SendCommandPass(const CommandFileRecord& record) {
    for (const auto& packet : record.packets) {
        if (record.stop->load())
            return false;
        // The write's result is not used, so a failed packet does not end the pass.
        record.fifos->WritePacket(record.card, packet);
        if (!WaitUnlessStopped(*record.stop, record.interval))
            return false;
    }
    return true;
}

} // namespace

void CommandFileOnceProc(const CommandFileRecord& record) {
    SendCommandPass(record);
}

void CommandFileLoopProc(const CommandFileRecord& record) {
    // The pass interval is waited only after a complete pass. An empty packet list makes a pass
    // succeed without a look at the flag, so the wait is then what notices a stop.
    while (SendCommandPass(record) && WaitUnlessStopped(*record.stop, record.passInterval)) {
    }
}

// --- registers -----------------------------------------------------------------------------------------

std::optional<int> PulseTimingValue(std::uint32_t high, std::uint32_t low) {
    if (high == UINT32_MAX || low == UINT32_MAX)
        return std::nullopt;
    // With 0xA in the high register and 0x5 in the low one the result is 0xA5, shown as 165.
    return static_cast<int>(((high << 4) | low) & 0xFF);
}

std::optional<int> ParsePulseTiming(std::string_view text) {
    text = Trim(text);
    // Digits only, so "+5" and "-5" are refused here although ReadDecimal would take them.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    // ReadDecimal saturates, so a very long number still ends above 255 and is refused rather than
    // wrapping into range.
    int value = ReadDecimal(text);
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

void ResetCardPipes(device::CPcieCard* primary, device::CPcieCard* secondary, const DebugTiming& timing) {
    for (device::CPcieCard* card : {primary, secondary}) {
        if (!card)
            continue;
        card->WriteRegister(RESET_n, 0);
        std::this_thread::sleep_for(timing.resetPulse);
        card->WriteRegister(RESET_n, 0);
        std::this_thread::sleep_for(timing.resetSettle);
    }
}

void SetDdrLoop(device::CPcieCard* primary, device::CPcieCard* secondary) {
    // Either pointer may be null; the helper then writes nothing and the other card is still set.
    for (device::CPcieCard* card : {primary, secondary}) {
        WriteRegisterIfCard(card, INT_ENABLE, kDdrLoopIntEnable);
        WriteRegisterIfCard(card, DBG_CTL, kDdrLoopDbgCtl);
    }
}

void SetFiberLoop(device::CPcieCard* primary) {
    WriteRegisterIfCard(primary, INT_ENABLE, kFiberLoopIntEnable);
    WriteRegisterIfCard(primary, DBG_CTL, kFiberLoopDbgCtl);
}

// --- saved settings ------------------------------------------------------------------------------------

std::optional<TestDexTexts> TestDexDataTexts(const IntList& list) {
    if (list.size() < 2)
        return std::nullopt;
    // Entry 0 is the loop flag, entry 1 the count, and the data starts at entry 2. The list 1, 5,
    // 16, 255 gives a ticked box, "5" and "10 FF".
    TestDexTexts texts{list[0] != 0, std::to_string(list[1]), {}};
    char one[16];
    for (std::size_t i = 2; i < list.size(); ++i) {
        // The cast prints negative entries as 32-bit patterns: -1 becomes "FFFFFFFF", which
        // BuildTestDexDataList turns back into -1.
        std::snprintf(one, sizeof one, "%X", static_cast<unsigned>(list[i]));
        texts.data += (i > 2 ? " " : "") + std::string(one);
    }
    return texts;
}

std::optional<IntList> BuildTestDexDataList(const TestDexTexts& texts) {
    // The reverse of TestDexDataTexts, in the same entry order. A count that does not start with a
    // number is stored as 0.
    IntList list{texts.loop ? 1 : 0, ReadDecimal(texts.count)};
    for (auto token : BlankSeparated(texts.data)) {
        bool valid = false;
        std::uint32_t value = HexToInt(token, valid);
        // One bad token refuses the whole list, so the caller does not get a partial one.
        if (!valid)
            return std::nullopt;
        list.push_back(static_cast<std::int32_t>(value));
    }
    return list;
}

} // namespace devicewin
