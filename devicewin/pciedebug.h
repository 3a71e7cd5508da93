#pragma once

// The rules of the PCIe debug dialog, without a window: reading what the operator types, building the
// hand-made and fixed packets, the packet loops and the command file, the register panel and pulse timing,
// the loop-back modes and the test settings kept in the printer file.

#include "device/boardpacket.h"
#include "device/pciecard.h"
#include "device/pciedevice.h"
#include "params/textutil.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devicewin {

// --- typed values ------------------------------------------------------------------------------------

// A register value typed as hexadecimal: optional blanks around it, an optional 0x, then hexadecimal
// digits only, at most 32 bits of them; an empty text is 0. `valid` is false for anything else (the value
// is then 0).
std::uint32_t HexToInt(std::string_view text, bool& valid);
// A packet field (DST, SRC, ID, DLC): an optional 0x, then hexadecimal digits up to the first other
// character; an empty field is 0.
std::uint32_t ReadHexField(std::string_view text);
// The leading decimal number of a text (0 when it does not start with one), as the intervals and the
// loop point count are read.
int ReadDecimal(std::string_view text);
// A wait in milliseconds typed by the operator; a negative number waits not at all.
std::chrono::milliseconds IntervalFrom(std::string_view text);
// "%.8X"
std::string Hex8(std::uint32_t value);

// --- packets -------------------------------------------------------------------------------------------

struct PacketFields {
    std::string dst, src, id, dlc, para;
};

// The packet of Send: DST, SRC, identifier and length from their fields, the first min(DLC, 10) PARA
// tokens as data bytes from byte 5 on, the check byte filled in. None when one of those tokens is not a
// register value.
std::optional<device::PacketBytes> BuildHandBuiltPacket(const PacketFields& fields);

// IncVal CMD's packet: to MB_ROUTER, identifier 0x110 with length 8, zero data.
device::PacketBytes IncValCmdPacket();
// The fixed packets of Print Start and Print End, in sending order.
std::vector<device::PacketBytes> PrintStartPackets();
std::vector<device::PacketBytes> PrintEndPackets();

// The debug dialog's way to a card's FIFOs. A packet is written whole: through the device object's own
// locked writes when the card is one the device has bound, else under a lock of the dialog's own; a
// message is taken whole, never a single word of one.
class CardFifos {
public:
    explicit CardFifos(device::CDevicePCIE* device = nullptr) : device_(device) {}

    // Fills in the check byte and writes the four words; 16, 0 without a card, -1 when a word failed.
    int WritePacket(device::CPcieCard* card, device::PacketBytes packet) const;
    // The four words of the next whole message of the card, or none when no whole message waits.
    std::optional<std::array<std::uint32_t, 4>> ReadMessage(device::CPcieCard* card) const;

private:
    device::CDevicePCIE* device_;
};

// Process-wide in the system; here the dialog's own, lent to its workers.
struct PcieDebugFlags {
    std::atomic<bool> PacketLoopStop{false};
    std::atomic<bool> CommandFileStop{false};
    std::atomic<bool> IncValStreamStop{false};
    std::atomic<bool> DmaTestStop{false};
    // The loop-back or file test now running (its number), 0 for none.
    std::atomic<int> RunningDmaTest{0};

    void StopAll();
};

struct PacketLoopRecord {
    int mode = 0; // 0 the packet with a running number in bytes 13-14; 1 also a counter in bytes 5-12
    std::chrono::milliseconds interval{0};
    device::PacketBytes packet{};
    const CardFifos* fifos = nullptr;
    device::CPcieCard* card = nullptr;
    const std::atomic<bool>* stop = nullptr; // PacketLoopStop
};
// The packet's next form: running number c in bytes 13-14 (little-endian), in mode 1 the counter k in
// bytes 5-12; both advance, the check byte is filled in.
void NextLoopPacket(device::PacketBytes& packet, int mode, std::uint16_t& c, std::uint8_t& k);
void PacketLoopProc(const PacketLoopRecord& record);

// --- command file --------------------------------------------------------------------------------------

struct CommandFileContents {
    std::vector<device::PacketBytes> packets;
    // Lines long enough to be read that do not hold 15 numbers; they are skipped (1-based numbers).
    std::vector<int> shortLines;
    bool readFailed = false;
};
// One packet from each line of at least 15 characters: 15 hexadecimal numbers separated by white space,
// the low byte of each, then the check byte.
CommandFileContents ReadCommandFile(std::istream& in);
std::string ShortLinesMessage(const std::vector<int>& lines);

struct CommandFileRecord {
    std::vector<device::PacketBytes> packets;  // a copy: Locate may load another file meanwhile
    std::chrono::milliseconds interval{0};     // after each packet
    std::chrono::milliseconds passInterval{0}; // after each pass of Loop File
    const CardFifos* fifos = nullptr;
    device::CPcieCard* card = nullptr;
    const std::atomic<bool>* stop = nullptr; // CommandFileStop
};
void CommandFileOnceProc(const CommandFileRecord& record);
void CommandFileLoopProc(const CommandFileRecord& record);

// --- registers -----------------------------------------------------------------------------------------

// The registers Read all reads, in its order, and the edit each is shown in (0: read, not shown).
struct PanelRegister {
    std::uint32_t offset;
    int editId;
};
inline constexpr std::array<PanelRegister, 13> kReadAllRegisters{{{0x10, 1681},
                                                                  {0x14, 1169},
                                                                  {0x18, 1171},
                                                                  {0x1C, 1174},
                                                                  {0x2C, 0},
                                                                  {0x30, 0},
                                                                  {0x40, 1756},
                                                                  {0xA0, 1957},
                                                                  {0xA4, 1177},
                                                                  {0xA8, 1178},
                                                                  {0x08, 1179},
                                                                  {0x44, 1759},
                                                                  {0x38, 1180}}};

struct PulseTimingControl {
    int editId;         // its label is the register pair's name, in the string table
    std::uint32_t high; // register of the high nibble
    std::uint32_t low;  // register of the low nibble
};
inline constexpr std::array<PulseTimingControl, 8> kPulseTiming{{
    {1820, 0x160, 0x164},
    {1335, 0x168, 0x16C},
    {838, 0x170, 0x174},
    {1905, 0x178, 0x17C},
    {1906, 0x180, 0x184},
    {1907, 0x188, 0x18C},
    {1908, 0x190, 0x194},
    {1592, 0x198, 0x19C},
}};
// The value shown for a pair of nibble registers; none when either reads with all bits set.
std::optional<int> PulseTimingValue(std::uint32_t high, std::uint32_t low);
// A typed pulse timing value: a whole decimal number from 0 to 255, else none ("Out of range!").
std::optional<int> ParsePulseTiming(std::string_view text);

// The dialog's waits on the card; the machine's values are the defaults.
struct DebugTiming {
    std::chrono::milliseconds resetPulse{30};    // between the two writes of RESET_n
    std::chrono::milliseconds resetSettle{100};  // after them
    std::chrono::milliseconds highWaterWait{50}; // the counting stream above high water
};

// ResetN: the data path of each present card, the primary first.
void ResetCardPipes(device::CPcieCard* primary, device::CPcieCard* secondary, const DebugTiming& timing);
// DDR loop on each present card; fibre loop on the primary card.
void SetDdrLoop(device::CPcieCard* primary, device::CPcieCard* secondary);
void SetFiberLoop(device::CPcieCard* primary);

// --- saved settings ------------------------------------------------------------------------------------

struct TestDexTexts {
    bool loop;         // check box 853
    std::string count; // edit 1220
    std::string data;  // edit 1076
};
// What the dialog shows of TestDexDataList; none with fewer than two entries.
std::optional<TestDexTexts> TestDexDataTexts(const IntList& list);
// TestDexDataList from the controls; none when a data token is not a register value.
std::optional<IntList> BuildTestDexDataList(const TestDexTexts& texts);

} // namespace devicewin
