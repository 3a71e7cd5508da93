#pragma once

// Loop printing: the selected task printed again and again without the operator starting each copy.
// Three workers: copies of one task (alternating origins, waiting for the locating pins), copies with the
// automatic sheet feeder, and every sub-task of a group with its own number of copies.
//
// The workers never call the frame themselves: every frame command (print, return, origin, selection,
// counters) goes through LoopPrintFrame, whose window implementation runs it on the user-interface thread
// and waits for it. They stop cooperatively: clearing machine::LoopRunningFlag ends every wait within one
// polling slice, and a stopped worker makes no further frame call.

#include "control/feedbackmonitor.h"
#include "platform/events.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}

namespace control {

// Copies started by the running loop, and copies of the current group sub-task printed so far.
inline std::atomic<std::int32_t> LoopPrintCounter{0};
inline std::atomic<std::int32_t> SubTaskCopyCounter{0};

// The settings a loop runs with, taken when it starts.
struct LoopSettings {
    int copies = 1;                // "TaskLoopCopiesNo"
    bool alternateOrigins = false; // "TaskLoopMode" 1
    bool waitPins = false;         // "TaskLoopAutoFeedingTakeoff"
    bool autoFlash = false;        // "AutoFlash"
    bool offline = false;          // "OfflineDebugMode"
    bool waitSignal = false;       // "RVTaskLoopWaitSignal"
    int delayBetweenJobsS = 0;     // "RVTaskLoopDelayBetweenJobs"
    bool rvPositionBar = false;    // series "RV" with "RVIfUsePositionBar" 1
    int unloadPulses = 0;          // the feeder's 75 mm in Y pulses
    int loadPulses = 0;            // the feeder's 265 mm in Y pulses
};
LoopSettings LoopSettingsFrom(const PrintParam& param);

// The feeder's moves in Y pulses; 0 when the pulse length is not a positive number.
int FeedPulses(double mm, double mmPerPulseY);

// What a loop worker asks of the frame and the task list. The window side runs each call on the
// user-interface thread and returns once it ran; a call made after the loop was stopped does nothing.
struct LoopPrintFrame {
    std::function<int()> machineState;
    // Origin commands 32956 and 32957, and the current "MultiOriginIndex".
    std::function<void(int command)> runOriginCommand;
    std::function<int()> originIndex;
    std::function<void()> print;
    std::function<void()> returnCommand;
    // The printing task becomes the list's current one; the selected row (1-based) is returned.
    std::function<int()> beginLoop;
    std::function<void(int row)> selectRow;
    std::function<void(int total, int subTask, int subTaskCopies)> showCounters;
    // A fresh copy of the group's sub-tasks; each sub-task's copies.
    std::function<std::vector<int>()> prepareGroupPrint;
    std::function<void()> enableControls;
    // Any thread: the device object (null: board steps are skipped) and the locating pins.
    std::function<device::CZorVanDeviceInterface*()> device;
    std::function<LocatingPins*()> pins;
    // Sleeps; empty: real time in slices that watch the stop flag. Tests drive their own clock.
    std::function<void(int ms)> sleep;
};

class LoopPrinter {
public:
    static constexpr int kReadyPollMs = 1000;
    static constexpr int kPinPollMs = 500;
    static constexpr int kFlashPollMs = 200;
    static constexpr int kSliceMs = 50;
    static constexpr int kSheetCommand = 353;
    static constexpr int kLoadFirstSheet = 1952;
    static constexpr int kLoadNextSheet = 1954;
    static constexpr int kSheetLoadedWaitMs = 10000;

    LoopPrinter(LoopSettings settings, LoopPrintFrame frame);

    // The workers. machine::LoopRunningFlag is raised by whoever starts them, before the thread starts,
    // so that a stop that comes first is not lost.
    void LoopPrintProc();
    void LoopPrintFeedProc();
    void LoopPrintGroupProc();

private:
    bool Stopped() const;
    // False when the loop was stopped meanwhile.
    bool Pause(int ms);
    bool WaitUntil(const std::function<bool()>& done, int pollMs);
    bool WaitEvent(platform::AutoResetEvent& event, int sliceMs);
    bool WaitReady(bool stateZeroReady);
    bool FlashAndReturn();
    bool SwitchOrigin();
    bool WaitPins();
    bool UnloadSheet();
    bool LoadSheet(bool first);
    void SendCommand(int code, int p1, int p2);
    void SendFeedStep(int pulses);
    void Finish();
    // The copies of one task: `prepare` runs once the machine is ready, before each copy's print.
    bool PrintCopies(bool stateZeroReady, const std::function<bool(int copy)>& prepare);

    LoopSettings settings_;
    LoopPrintFrame frame_;
};

} // namespace control
