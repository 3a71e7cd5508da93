#pragma once

// Making the machine ready for a job between the Print command's checks and the print thread: the bars
// and the media feed of the RV and TK series, the Y start of printers that place jobs by a Y origin, the
// scraping or purge before printing, and the head set-up sent again. Runs on the user-interface thread;
// its waits for motion keep the window alive and end when the machine drops its connection.

#include "machine/command.h"

#include <atomic>
#include <cstdint>
#include <functional>

struct PrintParam;
struct TaskRecord;

namespace device {
class CZorVanDeviceInterface;
}

namespace machine {
class MachineGate;
class ReplyEvent;
} // namespace machine

namespace control {

struct PrePrintHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The settings of the user-interface thread.
    std::function<const PrintParam*()> settings{};
    // Sleeps while the window stays alive.
    std::function<void(int ms)> sleep{};
    // Waits for a reply event while the window stays alive; empty: the event's own wait.
    machine::ReplyWait wait{};
    // Handles one pending window message, if there is one.
    std::function<void()> pumpMessages{};
    // 2 when the boards reported an ink-scraping unit, else 1.
    std::function<int()> scraperMode{};
    // The purge sequence of the machine commands (type already granted, no request of its own).
    std::function<bool(std::uint8_t type, const std::atomic<std::uint8_t>* abort, int& resultCode)>
        purgeHeads{};
    std::function<void()> sendSeriesAxisSetup{};
    // The head and ink-channel set-up tables to the boards.
    std::function<void()> sendBoardSetup{};
};

class PrePrintSteps {
public:
    static constexpr int kLocationBarMs = 5000;
    static constexpr int kFrontBarMs = 10000;
    static constexpr int kRearBarMs = 6000;
    static constexpr int kWaitSliceMs = 1000;

    PrePrintSteps(machine::MachineGate& gate, PrePrintHooks hooks);

    // True when the machine is ready to print the task; false (after its message, if it has one) when
    // a bar did not answer, a Y move was broken off, the settings give no position, or the scraping or
    // purge was refused or failed. The caller then returns the machine to ready.
    bool PositionBars(const TaskRecord& task);
    // The same for printers with two origins in use (no bars).
    bool RunPrePrintSteps();

private:
    const PrintParam& Settings() const;
    device::CZorVanDeviceInterface* Device() const;
    void Sleep(int ms);
    // Waits for `event` in slices with one window message handled between them; false when the machine
    // falls to state 0 or 1 meanwhile.
    bool WaitPumped(machine::ReplyEvent& event);
    bool MoveBar(int bar, int direction, int timeoutMs, const char* timeoutText, int settleMs);
    void FeedToStart(double mmPerPulse);
    bool MoveY(std::int32_t target);
    bool ScrapeOrPurge();
    bool Finish();

    machine::MachineGate& gate_;
    PrePrintHooks hooks_;
};

} // namespace control
