/*
 * Cuts command buffers that outgrow one packet into the packets or frames a board takes, and
 * writes Xaar frames out. The packet builders check the buffer size first and then index freely; a
 * waveform download gets a header packet with the packet count before its numbered data packets.
 * The Xaar builders make complete frames, which the send functions hand to the caller's writer one
 * at a time, stopping at the first refusal. Nothing is kept between calls, but a voltage table's
 * first byte is rewritten in the caller's buffer.
 */
#include "device/blocktransfers.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace device {

namespace {

using Packets = std::vector<RoutedPacket>;

constexpr std::uint8_t kXaarStart = 0xEE;
constexpr std::uint8_t kXaarEnd = 0xAA;
constexpr std::uint8_t kCr = 0x0D;

// A numbered data packet to `board` with the eight bytes `data` gives it.
BoardPacket DataPacket(std::uint8_t board, std::uint16_t number, const auto& data) {
    BoardPacket p(board, kDataPacketWord);
    for (std::size_t i = 0; i < BoardPacket::kDataBytes; ++i)
        p.SetData(i, data(i));
    p.SetSequence(number);
    return p;
}

// 276: 32 packets of 8 bytes to the board in byte 256; block n carries the numbers 32n + 1 to 32n + 32.
Packets DataBlock(std::span<const std::uint8_t> data) {
    const std::uint8_t board = data[256];
    const unsigned block = data[257] | data[258] << 8;
    Packets out;
    for (std::size_t i = 0; i < 32; ++i) {
        // Block 2 gives the numbers 65 to 96. The sum is cut to 16 bits, so the last packet of
        // block 2047 gets 0, not 65536.
        auto number = static_cast<std::uint16_t>(block * 32 + 1 + i);
        out.push_back({DataPacket(board, number, [&](std::size_t k) { return data[8 * i + k]; })});
    }
    return out;
}

Packets KyoceraWaveDownload(std::span<const std::uint8_t> data) {
    // Bytes 0 and 1 travel in the header with the packet count. Unlike the blocks of 276, the data
    // packets count from 0: packet 27 takes bytes 218 to 225, the end of the 226.
    Packets out{{WithData(CB, 0x4188, {data[0], data[1], Byte(kKyoceraWavePackets), 0})}};
    for (std::size_t k = 0; k < kKyoceraWavePackets; ++k)
        out.push_back({DataPacket(CB, static_cast<std::uint16_t>(k),
                                  [&](std::size_t i) { return data[2 + 8 * k + i]; })});
    return out;
}

// 3545: the head board of the index by groups of 16 heads, whatever the head type; 7-byte tables carry
// their two halves the other way round.
Packets VoltageTablePackets(std::span<std::uint8_t> data, int outputCardNum, int moveCardNum) {
    // The target is worked out before byte 0 is overwritten. With `outputCardNum` 1 and
    // `moveCardNum` 2, head 20 goes to CB_2 as index 4, and the caller's buffer then holds 4 too.
    auto target = SixteenHeadDestination(data[0], outputCardNum, moveCardNum);
    data[0] = Byte(target.index);
    // The size becomes the length nibble: 7 bytes give 0x7500, 5 give 0x5500. The limit of 8 in
    // kBlockSizes keeps the product inside 16 bits.
    BoardPacket p(target.board, static_cast<std::uint16_t>(data.size() * 0x1000 + 0x500));
    if (data.size() == 7) {
        // D1 to D3 take bytes 4 to 6 and D4 to D6 take bytes 1 to 3; Voltages in the reply decoder
        // undoes this swap for a 7-byte answer.
        static constexpr std::size_t order[7] = {0, 4, 5, 6, 1, 2, 3};
        for (std::size_t i = 0; i < 7; ++i)
            p.SetData(i, data[order[i]]);
    } else if (data.size() == 5) {
        for (std::size_t i = 0; i < 5; ++i)
            p.SetData(i, data[i]);
    }
    return {{p, target.card}};
}

// The smallest buffer each block code reads, and the largest it takes (0: no limit).
struct BlockSize {
    DeviceCommandCode code;
    std::size_t least, most;
};
// A code handled in DataBlockPackets needs a row here as well, because SizeFits refuses a code it
// does not find. `least` has to cover the highest index the code's branch reads.
constexpr BlockSize kBlockSizes[] = {
    {kDataBlockCommand, kDataBlockSize, 0},
    {kKyoceraWaveDownload, BoardReplyState::kKyoceraWaveBlock, 0},
    {kKyoceraWaveQuery, 2, 0},
    {kWaveSetCommand, 4, 0},
    {kVoltageTableCommand, 1, BoardPacket::kDataBytes}, // the size is the packet's data length
    {kLampSegmentsCommand, 8, 8},
};

bool SizeFits(DeviceCommandCode code, std::size_t size) {
    for (const auto& s : kBlockSizes)
        if (s.code == code)
            return size >= s.least && (s.most == 0 || size <= s.most);
    return false;
}

} // namespace

std::optional<Packets> DataBlockPackets(DeviceCommandCode code, std::span<std::uint8_t> data,
                                        int outputCardNum, int moveCardNum) {
    if (!SizeFits(code, data.size()))
        return std::nullopt;
    switch (code) {
    case kDataBlockCommand:
        return DataBlock(data);
    case kKyoceraWaveDownload:
        return KyoceraWaveDownload(data);
    case kKyoceraWaveQuery:
        return Packets{{WithData(CB, 0x218A, {data[0], data[1]})}};
    case kWaveSetCommand:
        // Byte 3 is the destination board and is not sent as data, hence a length of 3 for a
        // 4-byte buffer.
        return Packets{{WithData(data[3], 0x318E, {data[0], data[1], data[2]})}};
    case kVoltageTableCommand:
        return VoltageTablePackets(data, outputCardNum, moveCardNum);
    case kLampSegmentsCommand:
        return Packets{{WithData(MCB, 0x8599,
                                 {data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]})}};
    }
    return std::nullopt;
}

// Packet 0 carries block bytes 0-3 and 5, packets 1-32 bytes 7 to 262, packet 33 the complement of bytes
// 263-270, and packets 34 and 35 nothing.
std::optional<Packets> RicohWavePackets(DeviceCommandCode code, std::span<const std::uint8_t> block, int head,
                                        int sub) {
    if (code == kRicohWaveQuery) {
        if (block.size() < 3)
            return std::nullopt;
        return Packets{{WithData(CB, 0x3182, {Byte(head), Byte(sub), block[2]})}};
    }
    if (code != kRicohWaveDownload || block.size() < BoardReplyState::kRicohWaveBlock)
        return std::nullopt;
    Packets out{{WithData(CB, 0x4180, {Byte(head), Byte(sub), Byte(kRicohWavePackets), 0})}};
    // Five bytes are set and D5 to D7 stay 0, while the word still announces 8. The sequence
    // number is 0 from the zeroed packet.
    out.push_back({WithData(CB, kDataPacketWord, {block[0], block[1], block[2], block[3], block[5]})});
    // Packet k starts at byte 8k - 1: packet 1 takes bytes 7 to 14 and packet 32 bytes 255 to 262.
    for (std::size_t k = 1; k <= 32; ++k)
        out.push_back(
            {DataPacket(CB, Byte(static_cast<int>(k)), [&](std::size_t i) { return block[8 * k - 1 + i]; })});
    out.push_back({DataPacket(CB, 33, [&](std::size_t i) { return Byte(~block[263 + i]); })});
    // These fill the series up to the 36 packets the header announced.
    for (std::uint16_t k : {34, 35})
        out.push_back({DataPacket(CB, k, [](std::size_t) { return std::uint8_t{0}; })});
    return out;
}

bool XaarCommandKnown(DeviceCommandCode code) {
    return (code >= kXaarFirst && code <= kXaarLastCommand) || code == kXaarRaw;
}

std::optional<std::vector<std::uint8_t>> XaarFrame(DeviceCommandCode code,
                                                   std::span<const std::uint8_t> data) {
    // every frame names board "00" and channel "FF"; the command follows in two characters
    auto command = [](char a, char b) {
        // The third byte counts what follows it, the closing CR included: four address characters,
        // two command characters and CR make 7.
        return std::vector<std::uint8_t>{kXaarStart, 0x01, 0x07, '0', '0', 'F', 'F', Byte(a), Byte(b)};
    };
    // Reads two data bytes without a test, so the size is checked before the call. `length`
    // replaces the 7: two more bytes make 9, and the four zeros of 3203 make 13 (0x0D).
    auto withData = [&](char a, char b, std::uint8_t length) {
        auto frame = command(a, b);
        frame[2] = length;
        frame.insert(frame.end(), {data[0], data[1]});
        return frame;
    };
    std::vector<std::uint8_t> frame;
    switch (code) {
    case 3200:
    case 3203:
    case 3206:
        if (data.size() < 2)
            return std::nullopt;
        frame = code == 3200   ? withData('0', '0', 0x09)
                : code == 3203 ? withData('8', '2', 0x0D)
                               : withData('8', 'E', 0x09);
        if (code == 3203)
            frame.insert(frame.end(), {'0', '0', '0', '0'});
        break;
    case 3201:
        frame = command('0', '1');
        break;
    case 3202:
        frame = command('0', '3');
        break;
    case 3204:
        frame = command('8', '8');
        break;
    case 3205:
        frame = command('0', 'E');
        break;
    case kXaarRaw:
        if (data.empty())
            return std::nullopt;
        return std::vector<std::uint8_t>{kXaarStart, 0x03, data[0]};
    default:
        return std::nullopt;
    }
    frame.push_back(kCr);
    return frame;
}

std::vector<std::vector<std::uint8_t>> XaarDataFrames(std::span<const std::uint8_t> data) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t offset = 0;
    do {
        std::size_t n = std::min(kXaarFrameData, data.size() - offset);
        auto number = static_cast<std::uint16_t>(frames.size());
        // The length byte counts the two number bytes, the data and the end byte. 70 bytes make
        // frames of 32, 32 and 6 data bytes with length bytes 35, 35 and 9.
        std::vector<std::uint8_t> frame{kXaarStart, 0x02, Byte(static_cast<int>(n + 3)), Byte(number),
                                        Byte(number >> 8)};
        frame.insert(frame.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                     data.begin() + static_cast<std::ptrdiff_t>(offset + n));
        frame.push_back(kXaarEnd);
        frames.push_back(std::move(frame));
        offset += n;
    } while (offset < data.size());
    return frames;
}

std::vector<std::span<const std::uint8_t>> XaarFifoUnits(std::span<const std::uint8_t> frame) {
    // The units are views into `frame`, so its bytes must outlive them. The limit is 16 while the
    // cut is 15: 16 bytes go whole, 17 become 15 and 2, and a full data frame of 38 becomes 15, 15
    // and 8.
    if (frame.size() <= 16)
        return {frame};
    std::vector<std::span<const std::uint8_t>> units;
    for (std::size_t at = 0; at < frame.size(); at += kXaarFifoUnit)
        units.push_back(frame.subspan(at, std::min(kXaarFifoUnit, frame.size() - at)));
    return units;
}

// 100 / (length / 32) per frame, rounded: a last frame shorter than 32 bytes would take it past 100.
int XaarProgress(std::size_t length, std::size_t framesSent) {
    if (length == 0)
        return 100;
    // For 100 bytes a frame counts 32 percent: three frames give 96, and the fourth would give
    // 128, cut to 100.
    double perFrame = 100.0 / (static_cast<double>(length) / kXaarFrameData);
    auto percent = static_cast<int>(std::lround(perFrame * static_cast<double>(framesSent)));
    return std::min(percent, 100);
}

int SendXaarDataFrames(std::span<const std::uint8_t> data, const FrameWriter& write,
                       const ProgressNotifier& progress, std::chrono::milliseconds gap) {
    auto frames = XaarDataFrames(data);
    int total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int written = write(frames[i]);
        // A negative result ends the series; 0, when nothing was written, lets it go on.
        if (written < 0)
            return -1;
        total += written;
        if (frames.size() > 1) {
            if (progress)
                progress(XaarProgress(data.size(), i + 1));
            // Blocks the calling thread, and follows the last frame too: three frames take at
            // least three gaps.
            std::this_thread::sleep_for(gap);
        }
    }
    return total;
}

int SendXaarFrames(DeviceCommandCode code, std::span<const std::uint8_t> data, const FrameWriter& write,
                   const ProgressNotifier& progress, std::chrono::milliseconds gap) {
    // Comes before the check for known codes, which does not count 3207 and would end in 0.
    if (code == kXaarData)
        return SendXaarDataFrames(data, write, progress, gap);
    if (!XaarCommandKnown(code))
        return 0;
    auto frame = XaarFrame(code, data);
    return frame ? write(*frame) : -1;
}

std::optional<std::vector<std::uint8_t>> LegacyDataFrame(DeviceCommandCode code,
                                                         std::span<const std::uint8_t> data) {
    static constexpr std::pair<DeviceCommandCode, std::uint8_t> opcodes[] = {
        {2005, 0x5C}, {2006, 0x5D}, {3062, 0xF0}, {3084, 0xA8}, {5008, 0x4D}, {5010, 0xFC}, {5012, 0xFD}};
    std::vector<std::uint8_t> frame;
    // 1002 skips the table and gets no opcode; 2005 with empty data gives the single byte 0x5C.
    if (code != 1002) {
        auto it = std::find_if(std::begin(opcodes), std::end(opcodes),
                               [code](const auto& entry) { return entry.first == code; });
        if (it == std::end(opcodes))
            return std::nullopt;
        frame.push_back(it->second);
    }
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

} // namespace device
