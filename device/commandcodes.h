#pragma once

// The logical command codes by which the program names board commands, and their board packets. Each
// code is one row of a table: its identifier words, destination boards and data; the device object writes
// the packets the row builds.

#include "device/boardpacket.h"

#include <cstdint>
#include <optional>
#include <vector>

struct PrintParam;

namespace device {

// A command code; replies share its number space.
using DeviceCommandCode = std::int32_t;

// Codes the device layer sends on its own.
inline constexpr DeviceCommandCode kHeadInterfaceCommand = 266; // one-bit or two-bit head data
inline constexpr DeviceCommandCode kWaveSetCommand = 398;       // wave set of a head board (data block)

// Codes the print engine, the test prints and the print threads all send.
inline constexpr DeviceCommandCode kCarriageToXCommand = 3012; // the carriage to an X position (pulses)
inline constexpr DeviceCommandCode kPrintStartCommand = 3013;  // the boards start the job's passes
inline constexpr DeviceCommandCode kPrintEndCommand = 3018;    // the job's end: the boards report back

// The five parameters of a command; -1 where the code does not use one. P5 picks the card for the codes
// that may go through the second card.
struct CommandParams {
    std::int32_t p1 = -1, p2 = -1, p3 = -1, p4 = -1, p5 = -1;
};

struct RoutedPacket {
    BoardPacket packet;
    Card card = Card::Primary;
};

struct EncodedCommand {
    bool refused = false; // the command does not apply (nothing is sent, the result is -1)
    std::vector<RoutedPacket> packets;
};

// The packets of `code` in the order they are written, from the parameters and the printer settings;
// none for a code outside the table (legacy-only codes among them).
std::optional<EncodedCommand> EncodeCommand(DeviceCommandCode code, const CommandParams& params,
                                            const PrintParam& settings);

// White heads printing ahead of the colours: IfPrintWhite 1, WhiteHeadPrintStyle 1 and WhiteHeadVerPos
// above 0. It turns the automatic feed directions round.
bool WhiteAheadLayout(const PrintParam& settings);
// The direction byte of the automatic feed moves 3047 and 3050 (YMotorAutoMoveDir and the white-ahead
// layout); any other code is taken as 3050.
std::uint8_t FeedMoveDirection(const PrintParam& settings, DeviceCommandCode code);

} // namespace device
