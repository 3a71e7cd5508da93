#pragma once

// What the simulated control boards look like: which boards sit behind which card, their firmware
// versions, how late they answer, their faults, and the machine values they report. Tests fill it
// through the API; "simulator.ini" can fill the same fields (sim/simulatorini.h).

#include "sim/simconfig.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

struct BoardVersion {
    std::uint8_t major = 1;
    std::uint8_t minor = 0;
    std::uint8_t revision = 0; // 0 is shown as "a"
};

enum class BoardFaultKind {
    Silent,      // the board takes its commands but none of its messages reaches the card
    Late,        // messages go out `delayMs` after their due time
    CorruptCrc,  // the check byte of the message is wrong by one bit
    HalfMessage, // only the first `words` FIFO words of the message arrive
};

// A fault on one board's messages: after `skip` messages have gone out untouched, the next `count`
// are hit (kForever: every later one).
struct BoardFault {
    static constexpr int kForever = -1;
    BoardFaultKind kind = BoardFaultKind::Silent;
    int skip = 0;
    int count = kForever;
    int delayMs = 0;
    int words = 2;
};

struct BoardConfig {
    int deviceNumber = 0; // the card the board sits behind
    std::uint8_t address = 0;
    BoardVersion version{};
    int latencyMs = 0; // from the command (or event) to the message in the card's FIFO
    std::vector<BoardFault> faults{};
};

// One motion axis: its travel (hand moves run to 0 or to it) and its speed for each unit of the speed
// level that the speed command sets.
struct AxisConfig {
    std::int32_t travel = 0;
    std::uint32_t pulsesPerSecondPerLevel = 1000;
};

struct Medium {
    std::uint32_t position = 0; // X pulses, 24 bits on the wire
    std::uint32_t width = 0;
};

// The drives and fans behind the keyboard board: what the tension drives (nodes 1 front, 2 rear) report
// in register 0x12, and the status byte each answers a register write with (0 = success).
struct TensionConfig {
    std::int32_t frontTension = 0;
    std::int32_t rearTension = 0;
    std::uint8_t frontWriteStatus = 0; // the gear ratio
    std::uint8_t rearWriteStatus = 0;  // the torque
};

struct SimBoardsConfig {
    std::vector<BoardConfig> boards;
    // Real seconds per simulated second of motion: 1 real time, 0 every move ends at once.
    double motionTimeScale = 1.0;
    std::map<std::uint8_t, AxisConfig> axes = DefaultAxes();
    // Encoder strip counts the firing board reports for each carriage pulse (the strip and the motor
    // disagree a little on a real machine).
    double encoderCountsPerPulse = 1.0;
    // Print-data bytes per dot column of a pass of one-bit dots; a pass takes columns x this from every
    // card with a head board, twice that after the head boards were set to two-bit dots. 0: the passes
    // take nothing (the card's drain rate stands for the heads).
    std::uint32_t bytesPerColumn = 0;
    // Keep the print data every pass takes (SimBoards::HeadPasses), for tests that look at the dots.
    bool keepHeadData = false;
    // How long a pass waits for its data before it prints with what it has.
    int passDataWaitMs = 10000;
    // Spacing of the data packets of a waveform read-back.
    int dataPacketIntervalMs = 1;
    std::uint8_t ambientTemperature = 25;
    std::uint8_t temperatureStep = 2; // degrees a head moves towards its target per query
    std::array<std::uint8_t, 16> inkLevels = FullInk();
    std::uint8_t systemAlarm = 0;        // bit 0 press roller, bit 1 water flow
    std::uint8_t heightDetectStatus = 0; // 0 = the height detection succeeded
    std::vector<Medium> media{};
    // What a switch-signal query reports, by board address, signal group and item; nonzero is active.
    std::map<std::array<std::uint8_t, 3>, std::uint8_t> switchSignals{};
    TensionConfig tension{};

    static std::map<std::uint8_t, AxisConfig> DefaultAxes();
    static std::array<std::uint8_t, 16> FullInk();
};

// The boards of a machine with the given cards: everything behind the primary card (the one reporting
// CARD_INDEX 1, else the first), and the second card's router and head boards behind each other card.
std::vector<BoardConfig> DefaultBoards(const SimConfig& cards, int latencyMs = 0);
// The device number of the primary card: the card reporting CARD_INDEX 1, else the first (0 without cards).
int PrimaryDeviceNumber(const SimConfig& cards);

} // namespace sim
