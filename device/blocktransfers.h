#pragma once

// Board data that does not fit one packet: data blocks, head waveforms, head voltage tables and lamp
// segment tables, cut into a header packet and numbered data packets (identifier 0x110, the number in
// bytes 13-14); the short frames of Xaar 382 head boards, which begin with 0xEE; and the legacy data
// frames of boards without packets.

#include "device/commandcodes.h"
#include "device/deviceinterface.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace device {

// Block codes of SendData on packet boards (the wave set, 398, is kWaveSetCommand).
inline constexpr DeviceCommandCode kDataBlockCommand = 276;     // 256 bytes, board, block number
inline constexpr DeviceCommandCode kKyoceraWaveDownload = 392;  // 226-byte Kyocera waveform
inline constexpr DeviceCommandCode kKyoceraWaveQuery = 394;     // head and sub-index
inline constexpr DeviceCommandCode kVoltageTableCommand = 3545; // 5 or 7 bytes, byte 0 the head
inline constexpr DeviceCommandCode kLampSegmentsCommand = 3665; // 8 bytes
// Codes of SendWaveBlock.
inline constexpr DeviceCommandCode kRicohWaveDownload = 384; // 271-byte Ricoh waveform
inline constexpr DeviceCommandCode kRicohWaveQuery = 386;
// Codes of SendXaarCommand: single frames 3200-3206 and 3210, the data series 3207.
inline constexpr DeviceCommandCode kXaarFirst = 3200;
inline constexpr DeviceCommandCode kXaarLastCommand = 3206;
inline constexpr DeviceCommandCode kXaarData = 3207;
inline constexpr DeviceCommandCode kXaarRaw = 3210;

inline constexpr std::size_t kDataBlockSize = 259; // 256 data bytes, board, 16-bit block number
inline constexpr std::uint16_t kDataPacketWord = 0x8110;
inline constexpr std::size_t kRicohWavePackets = 36;
inline constexpr std::size_t kKyoceraWavePackets = 28;
inline constexpr std::size_t kXaarFrameData = 32; // data bytes of one frame of a Xaar data series

// The packets of a SendData block code, in the order they are written; none for a code outside the list,
// or for a buffer too short for its code (3665 takes exactly 8 bytes, a voltage table 1 to 8). For a
// voltage table the head index in byte 0 is replaced by the index as its head board counts it.
std::optional<std::vector<RoutedPacket>>
DataBlockPackets(DeviceCommandCode code, std::span<std::uint8_t> data, int outputCardNum, int moveCardNum);

// The packets of a Ricoh waveform download (384) or query (386) for `head` and `sub`; none when the
// block is too short for the code. Bytes 4 and 6 of a block are not carried.
std::optional<std::vector<RoutedPacket>>
RicohWavePackets(DeviceCommandCode code, std::span<const std::uint8_t> block, int head, int sub);

// True for the codes of single Xaar frames (3200-3206, 3210).
bool XaarCommandKnown(DeviceCommandCode code);
// The one frame of a Xaar code other than the data series; none for an unknown code or when `data` is too
// short for the code.
std::optional<std::vector<std::uint8_t>> XaarFrame(DeviceCommandCode code,
                                                   std::span<const std::uint8_t> data);
// The frames of a Xaar data series: EE 02 (n + 3) number-low number-high data[n] AA, n at most 32,
// numbered from 0; one frame (possibly without data) for 32 bytes or fewer.
std::vector<std::vector<std::uint8_t>> XaarDataFrames(std::span<const std::uint8_t> data);
// A Xaar frame longer than the command FIFO's 16 bytes crosses it in units of 15 bytes (a unit of 16
// would get the packet check byte in its last place); the head board joins the units again by the frame's
// length byte. A frame of 16 bytes or fewer is one unit, as it is.
inline constexpr std::size_t kXaarFifoUnit = 15;
std::vector<std::span<const std::uint8_t>> XaarFifoUnits(std::span<const std::uint8_t> frame);
// Percent of a data series of `length` bytes done after `framesSent` frames; never above 100.
int XaarProgress(std::size_t length, std::size_t framesSent);

// Writes one frame; the bytes written, 0 when nothing was (no card), -1 when the frame was refused.
using FrameWriter = std::function<int(std::span<const std::uint8_t>)>;
// A Xaar data series: each frame written in turn; in a series of more than one frame `progress` hears
// the percent after each frame and `gap` passes before the next. The sum of the bytes written, or -1 at
// the first frame refused (the rest are not sent).
int SendXaarDataFrames(std::span<const std::uint8_t> data, const FrameWriter& write,
                       const ProgressNotifier& progress, std::chrono::milliseconds gap);

// SendXaarCommand: the data series (3207) or the one frame of a code, written with `write`; 0 for a code
// outside the list, -1 when `data` is too short for the code or a frame was refused.
int SendXaarFrames(DeviceCommandCode code, std::span<const std::uint8_t> data, const FrameWriter& write,
                   const ProgressNotifier& progress, std::chrono::milliseconds gap);

// A legacy data frame: the buffer as it is (1002), or an opcode before it; none for any other code.
std::optional<std::vector<std::uint8_t>> LegacyDataFrame(DeviceCommandCode code,
                                                         std::span<const std::uint8_t> data);

} // namespace device
