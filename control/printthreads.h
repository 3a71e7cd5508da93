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
    // Restores the task's copies column to `copies` (the task view's SetTaskCopies).
    std::function<void(TaskRecord* task, int copies)> setTaskCopies{};
    // The view's printing task is cleared at the end of every thread.
    std::function<void()> clearPrintingTask{};
    // The Reset command's sequence after an aborted job.
    std::function<int()> reset{};
    // The purge after a print (operation 20, not requested, with the thread's own abort byte): true when
    // it ran through.
    std::function<bool(const std::atomic<std::uint8_t>* abort, int& resultCode)> purgeHeads{};
    std::function<void()> applyUvLampLevels{};
    std::function<void()> dimUvLamps{};
    // The frame's raster-stream job (null when none) and its raster-stream flag.
    std::function<void(engine::CPrint* job)> setRipStreamJob{};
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
    void SetState(std::uint8_t state, std::uint16_t text) const;

    void Prepare(Job& job);
    void QueryXTravel(Job& job);
    // One engine run; false when the engine failed or could not be made. `startPass` comes back as the
    // engine left it.
    bool RunEngine(Job& job, PrintEngineRequest request, std::int32_t& startPass);
    std::int32_t CutStartPass(const TaskRecord& task) const;
    void ShowCopies(Job& job, int copy);
    WaitEnd WaitForBoards(machine::ReplyEvent& event, const char* what) const;
    int Finish(Job& job, int result);
    int OfflineRun(Job& job, Thread thread);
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
