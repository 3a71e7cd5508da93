#pragma once

// The device feedback thread of the packet boards: connects and resets the machine, then polls the
// boards' messages every 35 ms and reacts to each reply code (reply events, machine states, frame
// notifications, board alarms, the boards' restart). It is the only reader of the message channel while
// it runs. It never waits for the operator: everything that may ask or touch a window is posted to the
// frame, which runs it on its own thread.

#include "control/deviceinfolist.h"
#include "control/machinecommands.h"
#include "device/boardsetup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct PrintParam;

namespace control {

// Frame notifications that both feedback monitors post.
inline constexpr int kNotifyPause = 1429;
inline constexpr int kNotifyContinue = 1430;
inline constexpr int kNotifyCancel = 1431;

// What the monitor asks of the main frame besides its commands. Every call returns at once.
struct FeedbackFrame {
    // WM_FRAME_NOTIFY with a code and its argument, posted.
    std::function<void(int code, std::intptr_t argument)> postFrameNotify{};
    // WM_BOARD_PACKET: the status panel gets its own copy of the received bytes; empty without a panel.
    std::function<void(std::vector<std::uint8_t> bytes)> postBoardPacket{};
    // The frame's scraper set-up after the boards said they have a scraper (3122).
    std::function<void()> setUpScraper{};
    std::function<void()> sendUvLampSetup{};
    // "PrintVer" changed by a restart of the boards: the owner of the settings record sets and saves it.
    std::function<void(int printVer)> savePrintVer{};
};

// The monitor's milliseconds and waits; tests drive both.
struct MonitorClock {
    std::function<std::uint32_t()> now{};
    std::function<void(int ms)> sleep{};
    static MonitorClock System();
};

// The monitor's pauses when the boards report their restart: before it takes the machine for ready, the
// boards' set-up it sends, and after the set-up. The machine's values are the defaults.
struct RestartWaits {
    std::chrono::milliseconds beforeReady{100};
    device::BoardSetupWaits boardSetup{};
    std::chrono::milliseconds afterSetup{100};
};

// The frame members the locating-pin replies leave, read by the print preparation.
struct LocatingPins {
    std::atomic<int> origin1Up{0};
    std::atomic<int> origin2Up{0};
    std::atomic<int> origin1Down{0};
    std::atomic<int> origin2Down{0};
};

// Shown when the card that answered stops answering (taken out, or lost to the computer).
inline constexpr const char* kCardLostText =
    "The PCIe card no longer answers: the machine is offline until it is back.";

class FeedbackMonitor {
public:
    static constexpr int kPollMs = 35;
    static constexpr int kInkQueryPolls = 360;
    static constexpr int kAlarmQueryPolls = 50;
    static constexpr std::uint32_t kAlarmRepeatMs = 5000;
    static constexpr std::uint32_t kRestartRepeatMs = 500;

    FeedbackMonitor(MachineCommands& commands, FeedbackFrame frame,
                    MonitorClock clock = MonitorClock::System());

    // The thread's whole run, from the connecting state to FeedbackEndedEvent.
    void FeedbackMonProc();
    // One reaction by the dispatch table, with the settings of the cycle. False when the code sends the
    // thread back to the connect step (1001, 4013).
    bool Dispatch(int code, const PrintParam& param);

    // Between two looks at the boards' replies (before the thread starts; the machine's: kPollMs). The
    // periodic queries keep their period in time.
    void SetPollInterval(std::chrono::milliseconds poll) {
        pollMs_ = std::max(1, static_cast<int>(poll.count()));
    }

    // The pauses after a restart of the boards (before the thread starts).
    void SetRestartWaits(const RestartWaits& waits) { restartWaits_ = waits; }

    LocatingPins& Pins() { return pins_; }
    std::atomic<int> ScraperReady{0};
    bool MaintenanceOn() const { return maintenance_; }
    bool PositioningOn() const { return positioning_; }

private:
    enum class Next { Poll, Connect, Stop };
    void Connect();
    Next PollOnce();
    void PeriodicQueries(const PrintParam& param);
    void BoardAlarm(const PrintParam& param);
    // The repeat test of a timed alarm family: true when the alarm acts.
    bool PassesRepeat(std::uint32_t& lastTime);
    void Reinitialise(const PrintParam& param);
    void EnterOverlay(std::uint8_t overlayState, std::uint16_t text);
    void LeaveOverlay();
    void Post(int code, std::intptr_t argument = 0);
    void Sleep(int ms);
    // The looks at the replies that take as long as `machinePolls` of the machine's.
    int PollsFor(int machinePolls) const { return std::max(1, machinePolls * kPollMs / pollMs_); }
    machine::MachineGate& Gate() { return commands_.Gate(); }

    MachineCommands& commands_;
    FeedbackFrame frame_;
    MonitorClock clock_;
    int pollMs_ = kPollMs;
    RestartWaits restartWaits_{};
    LocatingPins pins_;

    device::PacketBytes receive_{};
    int receivedLength_ = 1;
    int inkQueryCounter_ = 0;
    int alarmQueryCounter_ = 0;
    std::uint32_t mediaOutAlarmTime_ = 0;
    std::uint32_t wasteTankAlarmTime_ = 0;
    std::uint32_t inkAlarmTime_ = 0;
    std::uint32_t resetReportTime_ = 0;
    bool resetReportSeen_ = false;
    int handBoxJog_ = -1;
    std::atomic<bool> maintenance_{false}; // read by the windows through the accessors
    std::atomic<bool> positioning_{false};
    std::uint8_t savedState_ = 0;
    std::uint16_t savedText_ = 0;
    // A poll found a card bound since the last report of none; none is known before the first poll.
    bool cardAnswered_ = false;
};

// True with dual origin ("MultiOriginIfSupport" and "MultioriginIfInUse" both 1).
bool DualOrigin(const PrintParam& param);

} // namespace control
