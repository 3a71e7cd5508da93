#pragma once

// The whole simulated machine: the card driver with its card(s) and the control boards behind them,
// wired so that each card's command packets reach the boards and the boards' messages come back into
// the message FIFO of the card the command came through. A machine of USB boards reaches the boards of
// the primary card over a simulated USB link instead, and their messages come back over the link.

#include "sim/boards.h"
#include "sim/boardsconfig.h"
#include "sim/simconfig.h"
#include "sim/simdriver.h"
#include "sim/simusb.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct SimMachineConfig {
    SimConfig cards{};
    SimBoardsConfig boards{};
    // True: the boards are DefaultBoards(cards), whatever boards.boards holds.
    bool defaultBoards = true;
    // True: the boards of the primary card talk over a USB link (UsbLink()).
    bool usbLink = false;
    // What ReadSimulatorIni did not take, one line each ("simulator.ini [Simulator] LatencyMs=x ignored,
    // 0 kept (allowed: 0 to 10000)"), for the program's log.
    std::vector<std::string> notes{};
};

class SimMachine {
public:
    explicit SimMachine(SimMachineConfig config = {});
    // Unhooks the boards from the cards and stops them; the driver may live on without them.
    ~SimMachine();
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    const std::shared_ptr<SimPcieDriver>& Driver() const { return driver_; }
    SimBoards& Boards() { return *boards_; }
    // Null unless the configuration asks for a USB link.
    const std::shared_ptr<SimUsbLink>& UsbLink() const { return usbLink_; }

private:
    std::shared_ptr<SimPcieDriver> driver_;
    std::shared_ptr<SimBoards> boards_;
    std::shared_ptr<SimUsbLink> usbLink_;
    int usbBoards_ = 0; // the card whose boards the link reaches
};

// "simulator.ini" in the program folder.
std::filesystem::path SimulatorIniPath();

// The machine described by `file`; values that are missing or out of range keep their defaults, and
// those that are there but not taken are noted. A file that is no regular file of a settings file's size
// is not read (noted too).
// Sections and keys (names without regard to case):
//   [Simulator]
//     Cards=0,1                 device numbers of the cards (0-99, at most two); the first is the
//                               primary card (it reports CARD_INDEX 1 when there are two). Default 0.
//     LatencyMs=0               every board's answer latency, 0-10000 ms.
//     MotionTimeScale=1         real seconds per second of motion, 0-100 (0: moves end at once).
//     BytesPerColumn=0          print-data bytes a pass takes per dot column from each card with head
//                               boards (0: passes take none).
//     DataPacketIntervalMs=1    spacing of the data packets of a waveform read-back, 0-1000 ms.
//     EncoderCountsPerPulse=1   encoder strip counts the firing board reports per carriage pulse,
//                               0.001-1000.
//     DrainBytesPerSecond=0     bytes a second the heads drain from each card's data buffer.
//     BufferBytes=536870912     each card's data buffer, 1 MiB to 4000000000 bytes.
//     HighWaterMark=402653184   the fill above which the program waits before it sends more.
//     LowWaterMark=134217728    the fill below which the card reports it runs low.
//   [Axis<n>]                   motion axis n (0 carriage, 1 feed, 2 beam, 3 carriage lift, 4 fifth axis):
//     Travel=100000             its travel in pulses, 0-2000000000.
//     PulsesPerSecondPerLevel=5000  its speed for each unit of the speed level the program sets,
//                               1-100000000: a pass takes its travel at the job's speed level.
//   [Tension]                   the keyboard board's tension drives:
//     FrontTension=0            what node 1 (front) and node 2 (rear) report as their tension.
//     RearTension=0
//     FrontWriteStatus=0        the status byte (0-255, 0 = success) of a write to node 1 (gear
//     RearWriteStatus=0         ratio) and to node 2 (torque).
//   [<board>] or [<board>@2]    one board: its name (MB_ROUTER, MB_FIRE, MB_ROUTER2, MCB, EPC, CB, CB_2,
//                               CB2_1, CB2_2, ISB, KB) or address ("0x2A"); "@2" puts it behind the
//                               second card (where MB_ROUTER2, CB2_1 and CB2_2 sit anyway).
//     Present=1                 0 removes the board, 1 adds one that is not there by default.
//     Version=1.0.0             major.minor.revision, each 0-255 (revision 0 shows as "a").
//     LatencyMs=0               this board's latency.
//     Fault=none                silent, late, crc or half: hits every message of the board.
//     FaultDelayMs=1000         late: the delay added.
//     FaultWords=2              half: the FIFO words that arrive, 1-3.
SimMachineConfig ReadSimulatorIni(const std::filesystem::path& file);

// ReadSimulatorIni of SimulatorIniPath() when that file exists, else the default machine.
SimMachineConfig LoadSimulatorConfig();

} // namespace sim
