#pragma once

// The print threads: one procedure per way a job starts (a task, a whole group in continuous mode, the
// raster stream). Each prepares the boards for the task, runs one print engine, waits for the boards'
// end-of-print report and then runs the end of the job: carriage and feed moves, the print-end command,
// the optional purge and bar commands, and the final flash, moisturising or return to ready. A cancelled
// or aborted job ends with a reset instead.
//
// A thread reads the settings snapshot it was started with and reaches the windows only through its
// hooks. Every wait for the boards is bounded and gives up when the machine is lost.

#include "control/printstart.h"
#include "device/deviceinterface.h"
#include "machine/command.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct PrintParam;
struct TaskRecord;

namespace engine {
class CPrint;
}

namespace machine {
class MachineGate;
class ReplyEvent;
class TaskViewServices;
} // namespace machine

namespace control {

// What a print thread asks the engine factory for.
struct PrintEngineRequest {
    enum class Kind {
        TaskFile,  // the task-list engine
        RipStream, // the raster-stream engine
    };
    Kind kind = Kind::TaskFile;
    machine::FrameServices* frame = nullptr;
    machine::TaskViewServices* taskView = nullptr;
    // The task view's record of the job (its identity: the engine prints a copy of it).
    TaskRecord* task = nullptr;
    std::uint8_t multiCopy = 0;
    std::int32_t xStart = 0;
    std::uint8_t continuousGroup = 0;
};
// Creates the engine of a job on `param` (which outlives it); null when it cannot.
using PrintEngineFactory = std::function<std::unique_ptr<engine::CPrint>(const PrintEngineRequest& request,
                                                                         const PrintParam& param)>;

struct PrintThreadHooks {
    machine::MachineGate* gate = nullptr;
    machine::TaskViewServices* taskView = nullptr;
    std::function<device::CZorVanDeviceInterface*()> device{};
    PrintEngineFactory createEngine{};
    // Restores the task's copies column to `copies` (the task view's SetTaskCopies); `task` is the view's
    // record.
    std::function<void(TaskRecord* task, int copies)> setTaskCopies{};
    // The view's printing task is cleared at the end of every thread.
    std::function<void()> clearPrintingTask{};
    // The Reset command's sequence after an aborted job, without its question (ResetAfterJob).
    std::function<int()> reset{};
    // The purge after a print (operation 20, not requested, with the thread's own abort byte): true when
    // it ran through.
    std::function<bool(const std::atomic<std::uint8_t>* abort, int& resultCode)> purgeHeads{};
    std::function<void()> applyUvLampLevels{};
    std::function<void()> dimUvLamps{};
    // The frame's raster-stream job (null when none) and its raster-stream flag. The frame's receive of a
    // chunk holds the job while it runs, so the job outlives a receive that is still leaving.
    std::function<void(std::shared_ptr<engine::CPrint> job)> setRipStreamJob{};
    std::function<void(bool active)> setRipStreamActive{};
    std::function<void(int ms)> sleep{};
    // The wait on a reply event; empty: the event's own wait.
    machine::ReplyWait wait{};
    // The boards' last reply data; empty: the shared record of the feedback thread.
    std::function<device::BoardReplyState()> replies{};
    // Gives memory back to the system before a task print allocates its engine.
    std::function<void()> trimWorkingSet{};
    // How long the end-of-job waits for a board report may last in all.
    int endReportLimitMs = 60000;
};

// The X travel (pulses) that the boards reported for 3515; 0 when none was reported.
std::int32_t XTravelOf(const device::BoardReplyState& reply);

class PrintThreads {
public:
    static constexpr int kTravelQueryMs = 2000;
    static constexpr int kEndWaitSliceMs = 100;

    explicit PrintThreads(PrintThreadHooks hooks);

    // The thread procedures: 0, or 1 when the job ended early because the machine was lost during an
    // end-of-job wait or the purge after the print failed. `settings` is the snapshot the job runs with.
    int PrintProc(std::unique_ptr<PrintStartRecord> record, std::shared_ptr<const PrintParam> settings);
    int ContinuousPrintProc(std::unique_ptr<PrintStartRecord> record,
                            std::shared_ptr<const PrintParam> settings);
    int RipStreamPrintProc(std::unique_ptr<PrintStartRecord> record,
                           std::shared_ptr<const PrintParam> settings);

private:
    enum class Thread { Task, Continuous, RipStream };
    enum class WaitEnd { Reported, MachineLost, TimedOut };
    struct Job;

    device::CZorVanDeviceInterface* Device() const;
    void Sleep(int ms) const;
    void Send(int code, int p1 = -1, int p2 = -1, int p3 = -1, int p4 = -1) const;
    std::uint8_t State() const;
    // The job was given up: the engine's abort byte, or a cancel the operator asked for.
    bool Aborted() const;
    void SetState(std::uint8_t state, std::uint16_t text) const;

    // The printing task and the boards' head interface; false (and back to ready) without a task.
    bool Prepare(Job& job, Thread thread);
    // A task or group job from the engine run to its end.
    int RunTaskJob(Job& job, Thread thread, const PrintEngineRequest& request, std::int32_t startPass);
    void QueryXTravel(Job& job);
    // How one engine run went.
    enum class Run {
        Printed, // the job ran to its end (an aborted one too: Aborted() tells)
        Failed,  // the pass loop gave the job up
        Refused, // the engine was not made or refused the job: nothing was sent to the boards
    };
    // One engine run. `startPass` comes back as the engine left it. A job given up for a reason the
    // operator should see shows it once it has ended.
    Run RunEngine(Job& job, PrintEngineRequest request, std::int32_t& startPass);
    // A refused job: the copies column is restored and the machine is ready again, nothing else.
    int EndRefusedJob(Job& job);
    std::int32_t CutStartPass(const TaskRecord& task) const;
    void ShowCopies(Job& job, int copy);
    WaitEnd WaitForBoards(machine::ReplyEvent& event, const char* what) const;
    int Finish(Job& job, int result);
    int OfflineRun(Job& job, Thread thread);
    // The stream job's copies, one engine each; true when a copy was given up. A first copy that was
    // refused ends the job with EndRefusedJob and sets `refused` (when given).
    bool RunStreamCopies(Job& job, bool offline, bool* refused = nullptr);
    int EndOfJob(Job& job, Thread thread);
    // The carriage moves of the end of a job; false when the machine was lost meanwhile.
    bool LampEndMoves(Job& job, Thread thread);
    bool PlainEndMove(Job& job);
    void BarCommands(Job& job, Thread thread);
    void FinalState(Job& job, Thread thread);
    void AbortEnd(Job& job, Thread thread);

    PrintThreadHooks hooks_;
};

} // namespace control
