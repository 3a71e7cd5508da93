#pragma once

// The short machine sequences the main frame runs itself: the media-height detection and the cleaning
// sequence the boards ask for, the automatic cleaning and its return, the axis set-up of the VY and RV
// series before a job, and the reset of the feed correction before a job. They run on the
// user-interface thread; their sleeps and waits keep the window alive through the hooks.

#include "machine/command.h"

#include <atomic>
#include <cstdint>
#include <functional>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace machine {
class MachineGate;
}

namespace control {

// The feed correction of a job, process-wide: its start on the feed axis (mm), as the length check
// leaves it, and the feed already corrected (mm), summed by the pass monitor's feed steps.
struct FeedCorrectionState {
    std::atomic<double> StartMm{0};
    std::atomic<double> FedMm{0};
};
inline FeedCorrectionState FeedCorrection;

// Both values of the feed correction back to 0 before a job.
void ResetFeedCorrection();

struct MaintenanceHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The settings of the user-interface thread.
    std::function<const PrintParam*()> settings{};
    // Sleeps while the window stays alive.
    std::function<void(int ms)> sleep{};
    // Waits for a reply event while the window stays alive; empty: the event's own wait.
    machine::ReplyWait wait{};
    // The boards' last reply data; empty: the feedback thread's shared record.
    std::function<device::BoardReplyState()> replies{};
};

class MaintenanceSequences {
public:
    static constexpr int kHeightDetectMs = 150000;
    static constexpr const char* kDetectErrorText = "Detect error!";

    MaintenanceSequences(machine::MachineGate& gate, MaintenanceHooks hooks);

    // Ready only: lifts to detect the media height and waits for the answer; a failed detection shows
    // "Detect error!", no answer in time passes silently.
    void DetectMediaHeight();
    // In the cleaning state only: the purge stages the boards asked for, without waiting for replies.
    void RunCleaningSequence();
    // Start and end of the automatic cleaning (commands 32917 and 32948).
    void OnAutoClean();
    void OnCleanReturn();
    // Whether 32917 and 32948 are offered: not on the "BLW" series.
    bool CleaningCommandsEnabled() const;
    // Parameter 6 of the feed axes on the VY and RV series, then half a second for the boards.
    void SendSeriesAxisSetup();

    // 1 when the automatic cleaning began from ready.
    int CleanFromReady = 0;

private:
    void Send(int code, int p1 = -1, int p2 = -1, int p3 = -1, int p4 = -1, int p5 = -1);
    void Sleep(int ms);

    machine::MachineGate& gate_;
    MaintenanceHooks hooks_;
};

} // namespace control
