// Machine services answered by the motion board (alarms, lamps, media, height) and the ink supply board.

#include "sim/boardscore.h"

#include "platform/carddriver.h"

#include <algorithm>

namespace sim {

using namespace packet;

namespace {

// Ink supply parameters share the board's parameter store, apart from the group/item keys.
std::uint16_t InkParamKey(std::uint8_t index) {
    return static_cast<std::uint16_t>(0xFF00 | index);
}

void PutLe24(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
    out[at + 2] = static_cast<std::uint8_t>(value >> 16);
}

} // namespace

void BoardsCore::OnSystemAlarm(Board& board, const Packet&, std::uint16_t reply) {
    Send(board, reply, {config_.systemAlarm});
}

void BoardsCore::OnLampSet(Board&, const Packet& p, std::uint16_t) {
    lamps_.main = {p.data[0], p.data[1], p.data[2]};
}

void BoardsCore::OnLampQuery(Board& board, const Packet&, std::uint16_t reply) {
    Send(board, reply, lamps_.main);
}

void BoardsCore::OnLampCounters(Board& board, const Packet& p, std::uint16_t reply) {
    Send(board, reply, {p.data[0], 0, 0, 0, 0, 0, 0, 0});
}

void BoardsCore::OnAuxLampSet(Board&, const Packet& p, std::uint16_t) {
    lamps_.auxiliary = {p.data[0], p.data[1], p.data[2], p.data[3]};
}

// The auxiliary lamp answer carries echo, left, mode, right in D0-D3.
void BoardsCore::OnAuxLampQuery(Board& board, const Packet& p, std::uint16_t reply) {
    const auto& aux = lamps_.auxiliary;
    Send(board, reply, {p.data[0], aux[2], aux[3], aux[1]});
}

// The lamp set-up the motion board keeps: type, protection time, widths, margins, offsets, light
// tests and segments.
// A cleaning station item (flush and wiping timings, belt washer times): its number and 16-bit value.
void BoardsCore::OnCleaningItem(Board&, const Packet& p, std::uint16_t) {
    cleaningItems_[p.data[0]] = platform::GetLe16(p.data, 1);
}

void BoardsCore::OnLampSetup(Board&, const Packet& p, std::uint16_t) {
    const std::span<const std::uint8_t> d(p.data);
    auto signMagnitude = [&](std::size_t at) {
        const std::int32_t magnitude = d[at] | d[at + 1] << 8 | (d[at + 2] & 0x7F) << 16;
        return (d[at + 2] & 0x80) ? -magnitude : magnitude;
    };
    auto value = [&](std::size_t at) { return static_cast<std::int32_t>(platform::GetLe32(d, at)); };
    switch (p.identifier) {
    case 0x580:
        lamps_.typeCode = d[0];
        break;
    case 0x581:
        lamps_.protectionSeconds = d[0];
        break;
    case 0x582:
        lamps_.lampWidth = value(0);
        break;
    case 0x583:
        lamps_.plateWidth = value(0);
        break;
    case 0x584:
        lamps_.margins = {value(0), value(4)};
        break;
    case 0x585:
        if (d[0] < 2 && d[1] < 2)
            lamps_.offsets[d[0]][d[1]] = {signMagnitude(2), signMagnitude(5)};
        break;
    case 0x598:
        ++lamps_.lightTests;
        lamps_.lastLightTest = {d[0], d[1], d[2], d[3]};
        break;
    case 0x599:
        if (d[0] < 2)
            std::copy(d.begin() + 1, d.begin() + 8, lamps_.segmentBits[d[0]].begin());
        break;
    case 0x59A:
        if (d[0] < 2 && d[1] == 255)
            lamps_.segmentPowers[d[0]].fill(d[2]);
        else if (d[0] < 2 && d[1] < lamps_.segmentPowers[d[0]].size())
            lamps_.segmentPowers[d[0]][d[1]] = d[2];
        break;
    }
}

void BoardsCore::OnHeightDetect(Board& board, const Packet&, std::uint16_t reply) {
    Send(board, reply, {config_.heightDetectStatus});
}

void BoardsCore::OnMediaMeasure(Board& board, const Packet&, std::uint16_t reply) {
    Send(board, reply, {static_cast<std::uint8_t>(config_.media.empty() ? 1 : 0)});
}

void BoardsCore::OnMediaRead(Board& board, const Packet& p, std::uint16_t reply) {
    std::array<std::uint8_t, 7> out{p.data[0]};
    if (p.data[0] < config_.media.size()) {
        PutLe24(out, 1, config_.media[p.data[0]].position);
        PutLe24(out, 4, config_.media[p.data[0]].width);
    }
    Send(board, reply, out);
}

void BoardsCore::OnPrintOrigins(Board& board, const Packet& p, std::uint16_t) {
    board.printOrigins = p.data[0];
}

// 0x545 asks for the levels of slots 0-7 (answer 0x546), 0x547 for slots 8-15 (answer 0x548).
void BoardsCore::OnInkLevels(Board& board, const Packet& p, std::uint16_t reply) {
    std::size_t first = p.identifier == 0x545 ? 0 : 8;
    Send(board, reply, std::span(config_.inkLevels).subspan(first, 8));
}

void BoardsCore::OnInkParamSet(Board& board, const Packet& p, std::uint16_t) {
    board.params[InkParamKey(p.data[0])] = platform::GetLe16(p.data, 1);
}

void BoardsCore::OnInkParamQuery(Board& board, const Packet& p, std::uint16_t reply) {
    std::uint32_t value = board.params[InkParamKey(p.data[0])];
    Send(board, reply,
         {p.data[0], static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), 0});
}

void BoardsCore::OnInkErrorClear(Board& board, const Packet& p, std::uint16_t reply) {
    Send(board, reply, {p.data[0], 0, 0, 0});
}

// ---- the automatic loader's boards ----

// A jog runs its axis until the same axis is told 0x80; the loader reports nothing of it.
void BoardsCore::OnLoaderJog(Board& board, const Packet& p, std::uint16_t) {
    const std::uint8_t axis = p.data[0];
    if (p.data[1] == 0x80) {
        board.loader.jogging.erase(axis);
        return;
    }
    board.loader.jogging[axis] = p.data[1] ? 1 : 0;
    ++board.loader.jogsStarted;
}

void BoardsCore::OnLoaderCycle(Board& board, const Packet& p, std::uint16_t reply) {
    board.loader.cycle = p.data[0] != 0;
    Send(board, reply, {});
}

} // namespace sim
