// Head boards: head temperatures that move towards their targets, voltages kept as written, and
// waveforms taken in packet by packet and given back as they came.

#include "sim/boardscore.h"

#include "platform/carddriver.h"

#include <algorithm>

namespace sim {

using namespace packet;
using std::chrono::milliseconds;

namespace {

constexpr std::uint16_t kDataPacket = 0x110;
constexpr std::uint8_t kRicohPackets = 36;
constexpr std::uint8_t kKyoceraPackets = 28;

// Voltages are asked for by slot (one data byte) or by slot and sub-index (two).
std::uint32_t VoltageKey(const Packet& p, bool withSub) {
    return withSub ? 0x10000u | p.data[0] << 8 | p.data[1] : p.data[0];
}

// Ricoh (0x180/0x182) and Kyocera (0x188/0x18A) waveforms are kept apart, by head and sub-index.
bool IsKyocera(std::uint16_t identifier) {
    return identifier == 0x188 || identifier == 0x18A;
}

std::uint32_t WaveKey(const Packet& p) {
    return (IsKyocera(p.identifier) ? 0x10000u : 0u) | p.data[0] << 8 | p.data[1];
}

} // namespace

void BoardsCore::RestartHeadBoard(Board& board) {
    board.target.fill(config_.ambientTemperature);
    board.voltages.clear();
    board.transfer.reset();
}

void BoardsCore::OnTemperatureSet(Board& board, const Packet& p, std::uint16_t) {
    board.target[p.data[0]] = p.data[1];
}

// Each query finds the head a step nearer its target.
void BoardsCore::OnTemperatureQuery(Board& board, const Packet& p, std::uint16_t reply) {
    auto& now = board.temperature[p.data[0]];
    int target = board.target[p.data[0]];
    int step = config_.temperatureStep;
    now =
        static_cast<std::uint8_t>(now < target ? std::min(now + step, target) : std::max(now - step, target));
    Send(board, reply, {p.data[0], now});
}

void BoardsCore::OnVoltageSet(Board& board, const Packet& p, std::uint16_t) {
    Payload payload{static_cast<std::uint8_t>(std::min<std::size_t>(p.length, 8)), p.data};
    board.voltages[VoltageKey(p, false)] = payload;
    board.voltages[VoltageKey(p, true)] = payload;
}

// The answer echoes the last setting of that slot; a slot never set reads 0.
void BoardsCore::OnVoltageQuery(Board& board, const Packet& p, std::uint16_t reply) {
    bool withSub = p.length >= 2;
    auto it = board.voltages.find(VoltageKey(p, withSub));
    if (it == board.voltages.end()) {
        Send(board, reply, {p.data[0], static_cast<std::uint8_t>(withSub ? p.data[1] : 0), 0});
        return;
    }
    Send(board, reply, std::span(it->second.data).first(it->second.length));
}

void BoardsCore::OnWaveHeader(Board& board, const Packet& p, std::uint16_t reply) {
    std::size_t count = p.data[2];
    board.transfer = WaveTransfer{.key = WaveKey(p),
                                  .reply = reply,
                                  .head = p.data[0],
                                  .sub = p.data[1],
                                  .data = std::vector<std::uint8_t>(8 * count),
                                  .got = std::vector<bool>(count)};
    if (count == 0)
        OnWaveData(board, Packet{}, 0);
}

// Data packets fill the waveform by their number; it is kept once every packet has come.
void BoardsCore::OnWaveData(Board& board, const Packet& p, std::uint16_t) {
    if (!board.transfer)
        return;
    auto& t = *board.transfer;
    if (p.identifier == kDataPacket && p.sequence < t.got.size() && !t.got[p.sequence]) {
        std::copy(p.data.begin(), p.data.end(), t.data.begin() + 8 * static_cast<std::ptrdiff_t>(p.sequence));
        t.got[p.sequence] = true;
        ++t.received;
    }
    if (t.received < t.got.size())
        return;
    board.waveforms[t.key] = t.data;
    Send(board, t.reply, {t.head, t.sub, 0});
    board.transfer.reset();
}

// The answer names head and sub-index; the data packets follow it spaced out, as a board sends them.
void BoardsCore::OnWaveQuery(Board& board, const Packet& p, std::uint16_t reply) {
    auto it = board.waveforms.find(WaveKey(p));
    std::size_t packets = IsKyocera(p.identifier) ? kKyoceraPackets : kRicohPackets;
    std::vector<std::uint8_t> data =
        it == board.waveforms.end() ? std::vector<std::uint8_t>(8 * packets) : it->second;
    Send(board, reply, {p.data[0], p.data[1]});
    auto interval = milliseconds(config_.dataPacketIntervalMs);
    for (std::size_t k = 0; k < data.size() / 8; ++k)
        Send(board, kDataPacket, std::span(data).subspan(8 * k, 8), interval * static_cast<int>(k + 1),
             static_cast<std::uint16_t>(k));
}

// Two-bit head data doubles the words of every dot column (1 one bit, 2 two bits a dot).
void BoardsCore::OnHeadDataWidth(Board&, const Packet& p, std::uint16_t) {
    motion_.dotBits = p.data[0] >= 2 ? 2 : 1;
}

} // namespace sim
