// The end of a print job with settings and a reported X travel of any value: carriage positions, feeds,
// flash values and bar choices as the settings files and the boards give them. The engine prints nothing
// and ends at once, so every job ends through the end-of-job sequence; the boards answer every wait at
// once.

#include "control/printthreads.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Serves one task that it does not own, so the task must outlive the view. Group sub-tasks are
// null, and the progress, text and refresh calls are dropped.
class TaskView : public machine::TaskViewServices {
public:
    explicit TaskView(TaskRecord* task) : task_(task) {}
    TaskRecord* PrintingTask() override { return task_; }
    TaskRecord* GroupSubTask(int) override { return nullptr; }
    bool CopyTask(const TaskRecord* task, TaskRecord& copy) override {
        // Compares the pointers, not the contents: only the served task can be copied, and for any
        // other the target stays untouched.
        if (task != task_)
            return false;
        copy = *task_;
        return true;
    }
    void CountPrintedCopies(const TaskRecord*) override {}
    void EndResumeRequest(const TaskRecord*, std::optional<std::int32_t>) override {}
    void SetTaskStateText(const std::string&) override {}
    void SetRemainingTimeText(const std::string&) override {}
    void SetTaskCopiesText(const TaskRecord*, const std::string&) override {}
    void SetPrintProgress(double, bool) override {}
    // Reports that no resume point was saved, so callers take their path for a failed save.
    bool SaveResumePoint(std::int32_t, std::int32_t) override { return false; }
    void RefreshDuplexAdjust() override {}
    void RefreshAllTasks() override {}

private:
    TaskRecord* task_;
};

// A job of no passes: its pass loop returns at once and nothing waits for the boards.
class EmptyEngine : public engine::CPrint {
public:
    using CPrint::CPrint;
    // The pass loops report success and leave both reference arguments as the caller set them.
    // With a pass count of 0, the job goes straight on to its end.
    bool RunPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    int GetPassCount() override { return 0; }
};

// Reports success without making any packer. The row width is a fixed 8 bits, one byte, rather
// than zero.
class NoPackers : public engine::PackerProvider {
public:
    bool CreatePackers(engine::CPrint&, engine::PackerKind, int, double) override { return true; }
    std::int64_t GetRowWidthBits() override { return 8; }
    void ReleasePackers() override {}
};

} // namespace

// Draws settings, a task and one axis reply, then runs one of the three print procedures on this
// thread. No result is compared: the run fails only by crashing or by tripping a check inside the
// called code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ProgramFolder(); // the log lines go there
    fuzzsupport::TrimLogs();
    fuzzing::Input in{data, size};
    auto param = std::make_shared<PrintParam>();
    auto& m = param->MachineSettings;
    static const char* const kBoards[] = {"UV_PCIE_V3", "UV_USB_V3", "UV_USB", "other"};
    // The mask picks one of four names even for negative draws: -1 gives index 3, "other".
    m.OutputInterface = kBoards[in.Int() & 3];
    m.UVLampCtrl = in.Int() & 1;
    m.UvLampType = in.Int() & 1;
    m.PrintVer = in.Small();
    m.StayPosition = in.Small();
    m.AutoFlash = in.Int() & 1;
    m.AutoMoisturize = in.Int() & 1;
    m.FlashFrequency = in.Int();
    m.FlashIntensity = in.Int();
    m.IfAutoControl = in.Int() & 1;
    m.HeadToSensorDist = in.Int();
    m.MaxAccDist = in.Int();
    m.SensorToUvDist = in.Int();
    // Scales integers down to small pulse sizes: 1270 becomes 0.0127. Zero and negative sizes
    // remain possible.
    m.MmPerPulseX = in.Int() / 100000.0;
    m.MmPerPulseY = in.Int() / 100000.0;
    m.AjustForMmPerPulseY = in.Int();
    m.MultiOriginIfSupport = in.Int() & 1;
    m.MultioriginIfInUse = in.Int() & 1;
    m.MultiOriginIndex = in.Int() & 1;
    m.TarsCleaningAfterPrinting = in.Int() & 1;
    m.RVIfUsePositionBar = in.Int() & 1;
    m.RVAutoFrontBarAfterPrint = in.Int() & 1;
    m.CurrentPrinter.PrinterSeries = (in.Int() & 1) ? "RV" : "";
    m.CurrentPrinter.HeadManufacturer = (in.Int() & 1) ? "SG1024-2C" : "KM512i";
    param->ReversePrintFlag = in.Int() & 1;

    TaskRecord task;
    task.VerticalCopies = in.Small();
    task.GreyBits = in.Small();
    task.MirrorIndex = in.Small();
    task.ResumeRequested = (in.Int() & 1) != 0;
    // The resume and cut lines are drawn independently, so they may be negative and the last cut
    // line may come before the first.
    task.ResumeStart = in.Int();
    task.CutEnabled = (in.Int() & 1) != 0;
    task.CutFirstLine = in.Int();
    task.CutLastLine = in.Int();

    // Only the first axis value comes from the input; the empty braces leave the other fields at
    // their initial values.
    device::BoardReplyState reply{};
    reply.AxisValue[0] = in.Int();
    testsupport::RecordingDevice device;
    TaskView view(&task);
    machine::MachineGate gate;
    // The gate is put into the printing state before a procedure runs, as these procedures carry a
    // job that is already under way.
    gate.SetMachineState(machine::state::kPrinting);

    // The hooks hold pointers and references to the locals above and to packers below. All of
    // these are declared before threads, so they are still alive when it is destroyed.
    control::PrintThreadHooks hooks;
    hooks.gate = &gate;
    hooks.taskView = &view;
    hooks.device = [&device] { return &device; };
    hooks.purgeHeads = [](const std::atomic<std::uint8_t>*, int&) { return true; };
    hooks.sleep = [](int) {};
    // Answers true without looking at the event, so no wait can block or time out. The event
    // itself is not consumed.
    hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
    hooks.replies = [&reply] { return reply; };
    NoPackers packers;
    hooks.createEngine = [&packers](const control::PrintEngineRequest& request, const PrintParam& p) {
        engine::EngineParts parts;
        parts.packers = &packers;
        parts.passSender = [](engine::CPrint&) {
            machine::DataReceivedEvent.Set(); // the boards took every pass: there is none
            engine::PassSenderDoneEvent.Set();
            return 0;
        };
        return std::make_unique<EmptyEngine>(request.frame, request.taskView, request.task, 0, request.xStart,
                                             0, p, parts);
    };
    control::PrintThreads threads(hooks);
    // The procedures take ownership of the record, so its start position has to be set before the
    // move. Exactly one branch of the switch receives it.
    auto record = std::make_unique<control::PrintStartRecord>();
    record->XStartPosition = in.Int();
    // The mask gives 0 to 3, and both 2 and 3 reach the default, so the stream procedure gets two
    // of the four values.
    switch (in.Int() & 3) {
    case 0:
        threads.PrintProc(std::move(record), param);
        break;
    case 1:
        threads.ContinuousPrintProc(std::move(record), param);
        break;
    default:
        threads.RipStreamPrintProc(std::move(record), param);
        break;
    }
    return 0;
}
