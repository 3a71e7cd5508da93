#pragma once

// What the print engines and row loaders ask of the main window and the task list. Workers call these
// from any thread; the window implementations hand the work to the user-interface thread, and tests
// replace them by recorders.

#include "machine/flags.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TaskRecord;

namespace device {
class CZorVanDeviceInterface;
}

namespace machine {

class MachineGate;

// Result codes of PurgeHeads.
inline constexpr int kPurgeStageFailed = 1050;
inline constexpr int kPurgeMachineLost = 1051;
inline constexpr int kPurgeStopped = 1052;
inline constexpr int kPurgeRefused = 1053;

// Scraping modes.
inline constexpr int kScrapingByHost = 1;
inline constexpr int kScrapingByBoards = 2; // the boards run their own timed scraping

// Modes of SendUvLampSegments.
inline constexpr int kUvLampSetUpJob = -1;     // media position 0, the job's lengths; nothing sent
inline constexpr int kUvLampAdvance = 0;       // advance by the pulses and send the segments over media
inline constexpr int kUvLampWithPowers = -2;   // the settings' switches, then their powers
inline constexpr int kUvLampFromSettings = -3; // the settings' switches only

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The machine state, its gate and texts.
    virtual MachineGate& Gate() = 0;
    virtual device::CZorVanDeviceInterface* Device() = 0;

    virtual bool RequestOperation(std::uint8_t type) = 0;
    virtual void ShowStateText(std::uint16_t id) = 0;
    // Runs the purge sequence: 1 on success (also when `check` is set and the gate refuses the type:
    // code kPurgeRefused), else 0 with kPurgeMachineLost, kPurgeStopped or kPurgeStageFailed in
    // `resultCode`. `stopFlag` (may be null) ends the waits when it becomes non-zero.
    virtual int PurgeHeads(std::uint8_t type, bool check, const std::atomic<std::uint8_t>* stopFlag,
                           int& resultCode) = 0;
    virtual void SendUvLampSegments(int pulsesOrWidth, const TaskRecord* task, int mode) = 0;
    // Corrects the pulse count in place for the stretch of media the move covers.
    virtual void ApplyFeedCorrection(std::int32_t& pulses) = 0;
    virtual bool IsRipStreamActive() = 0;
    virtual int ScrapingMode() = 0;
    // Set to 1 by the pass monitor after every pass's line commands.
    virtual void SetPassCommandsSent(int value) = 0;
    virtual int PassCommandsSent() = 0;
    // Dispatches one pending window message of the calling thread, if it has a message loop.
    virtual void PumpMessages() = 0;
};

class TaskViewServices {
public:
    virtual ~TaskViewServices() = default;

    // The task being printed, or null; the current group's sub-task `index`, or null. A job takes these
    // as the records' identity only and prints a copy (CopyTask); it never reads or writes them itself.
    virtual TaskRecord* PrintingTask() = 0;
    virtual TaskRecord* GroupSubTask(int index) = 0;
    // Copies `task` (a record of the list or of the current group) under the records' lock; false when
    // the view no longer holds it.
    virtual bool CopyTask(const TaskRecord* task, TaskRecord& copy) = 0;
    // A job has printed enough of `task` to count its copies as printed.
    virtual void CountPrintedCopies(const TaskRecord* task) = 0;
    // The job of `task` has ended: its resume request is over; with `resumeStart`, that is where a later
    // job starts.
    virtual void EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) = 0;

    virtual void SetTaskStateText(const std::string& text) = 0;
    virtual void SetRemainingTimeText(const std::string& text) = 0;
    virtual void SetTaskCopiesText(const TaskRecord* task, const std::string& text) = 0;
    // Nothing when `skip` is set (test prints).
    virtual void SetPrintProgress(double fraction, bool skip) = 0;
    // The pass the boards took last of the job's passes, and the seconds left (-1 until known), for the
    // status pane.
    virtual void SetPassProgress(int /*pass*/, int /*totalPasses*/, long long /*secondsLeft*/) {}
    // False without a printing task.
    virtual bool SaveResumePoint(std::int32_t linesFed, std::int32_t passIndex) = 0;
    virtual void RefreshDuplexAdjust() = 0;
    virtual void RefreshAllTasks() = 0;
    // Copies the layer tasks of the current group, in print order, into `layers` (a layered job); false
    // when the view has none.
    virtual bool CopyLayerTasks(std::vector<TaskRecord>& /*layers*/) { return false; }
};

} // namespace machine
