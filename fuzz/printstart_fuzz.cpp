// The print start with settings, task values and board replies of any value: the job width, the
// carriage start with the media lists, the pre-print moves and the height detection's answer.

#include "control/maintenance.h"
#include "control/preprint.h"
#include "control/printstart.h"
#include "device/deviceinterface.h"
#include "fuzz/fuzzinput.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>

namespace {

// Answers every command and move at once.
class AnsweringDevice : public testsupport::RecordingDevice {
public:
    // Sets the reply event during the send itself, because the wait hooks below poll with a
    // timeout of 0 and would otherwise find nothing. Codes 3073 and 3097 also set the motion and
    // scrape events.
    int SendCommand(int code, int, int, int, int, int) override {
        machine::CommandReplyEvent.Set();
        if (code == 3073)
            machine::MotionDoneEvent.Set();
        if (code == 3097)
            machine::ScrapeDoneEvent.Set();
        return 16;
    }
    // The height event is set here for the same reason: DetectMediaHeight gets no time in which a
    // later answer could arrive.
    int SendLiftCommand(int, int, int) override {
        machine::HeightDetectEvent.Set();
        return 16;
    }
};

} // namespace

// Runs three stages on one set of drawn values: the job width and carriage start, the position bar
// moves, and the height detection. No result is compared, so a stage fails only by crashing or by
// tripping a check inside the called code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    m.OriginPrintStyle = in.Small();
    m.Origin = in.Small();
    m.NumOfPaper = in.Small();
    // The count is drawn once, so the four lists share a length of 0 to 7. NumOfPaper is drawn
    // separately and may disagree with it.
    for (int i = 0, n = in.Small() & 7; i < n; ++i) {
        m.PaperPosList.push_back(in.Int());
        m.PaperWidthList.push_back(in.Int());
        m.MultiTaskGapHoriList.push_back(in.Int());
        m.TaskGapHoriList.push_back(in.Int());
    }
    m.Strip = in.Small();
    m.StripPos = in.Small();
    m.StripWidth = in.Int();
    m.StripTrueWidth = in.Int();
    m.IfTypeset = in.Small();
    m.TypesetStyle = in.Small();
    m.CustomRigthMargin = in.Int();
    m.RasterRes = in.Int();
    m.OriginPos = in.Int();
    m.OriginPosX02 = in.Int();
    // The divisor gives fractional positions: a draw of 40 becomes 2.5.
    m.OriginPosY = in.Int() / 16.0;
    m.OriginPosY02 = in.Int();
    m.MaxAccDist = in.Int();
    m.HeadToSensorDist = in.Int();
    m.SensorToUvDist = in.Int();
    m.MaxOrigin = in.Int();
    m.MaxPrintWidth = in.Int();
    m.MmPerPulseX = in.Int() / 1000.0;
    m.MmPerPulseY = in.Int() / 1000.0;
    m.MultiOriginIfSupport = in.Small() & 1;
    m.MultioriginIfInUse = in.Small() & 1;
    m.MultiOriginIndex = in.Small();
    m.PrintVer = in.Small();
    m.OriginY = in.Small();
    m.PrinterResolution = in.Int();
    // Dividing by 7 gives resolutions that are rarely whole: 720 becomes about 102.857.
    m.RealPrinterResolution = in.Int() / 7.0;
    m.TaskGap = in.Int();
    m.ArcIfInArcPrintMode = in.Small() & 1;
    m.ArcYBalancePos = in.Int() * 1.5;
    m.ReverseYOffset = in.Int() / 10.0;
    m.CurrentPrinter.PrinterSeries = (in.Small() & 1) ? "RV" : "VY";
    m.RVIfUseMargin = in.Small() & 1;
    m.RVMarginX = in.Int();
    m.RVMarginY = in.Int();
    m.RVMediaDir = in.Small();
    m.RVMediaLength = in.Int();
    m.RVPosBarWidth = in.Int();
    m.RVMoveBeforePrintIfUse = in.Small() & 1;
    m.RVBeforePrintLength = in.Int();
    m.RVBeforePrintLengthRev = in.Int();
    m.RVIfUsePositionBar = in.Small() & 1;
    h.HeadHoleNo = in.Int();
    h.GroupNo = in.Small();
    h.IfPrintWhite = in.Small() & 1;
    h.WhiteHeadVerPos = in.Int();
    h.PrintHeadRowWCVMode = in.Small() & 1;
    p.ReversePrintFlag = in.Small() & 1;

    TaskRecord task;
    task.BytesPerLine = in.Int();
    task.GreyBits = in.Small();
    task.CutEnabled = in.Small() & 1;
    // The fractions are not held between 0 and 1: a draw of 500 gives 0.5, but 2500 gives 2.5 and
    // negative draws stay negative.
    task.CutWidthFraction = static_cast<float>(in.Int()) / 1000.0f;
    task.CutHeightFraction = static_cast<float>(in.Int()) / 1000.0f;
    task.HorizontalCopies = in.Int();
    task.VerticalCopies = in.Int();
    task.LineCount = in.Int();
    task.PrintXResolution = in.Int();
    task.PrintYResolution = in.Int();
    task.ResumeRequested = in.Small() & 1;
    const std::int32_t measured = in.Int();
    device::BoardReplyState reply;
    // The cast keeps the bit pattern, so a draw of -1 becomes 4294967295.
    reply.HeightDetectOk = static_cast<std::uint32_t>(in.Int());

    const control::JobShape job = control::JobShapeOf(task);
    std::int32_t units = 0;
    std::int32_t start = 0;
    // The task form runs only when JobWidthUnits succeeds, because units is its result.
    if (control::JobWidthUnits(p, job, units))
        control::ComputeXStart(p, job, units, measured, control::XStartForm::Task, start);
    // The continuous-group form takes a freely drawn width, so it runs even when the job's own
    // width was refused.
    control::ComputeXStart(p, job, in.Int(), measured, control::XStartForm::ContinuousGroup, start);

    AnsweringDevice device;
    machine::MachineGate gate;
    gate.FillAllowedOperations(1, 0);
    gate.SetMachineState(machine::state::kPrinting);
    control::PrePrintHooks steps;
    // These hooks capture locals by reference, so device and p must outlive both sequences.
    steps.device = [&] { return &device; };
    steps.settings = [&] { return static_cast<const PrintParam*>(&p); };
    steps.sleep = [](int) {};
    // Ignores the requested timeout and polls once, so an event that was not set ends the wait at
    // once instead of stalling the run. The events are shared by the whole program, so one left
    // set by an input can still be set for the next.
    steps.wait = [](platform::AutoResetEvent& event, int) { return event.Wait(0); };
    control::PrePrintSteps(gate, steps).PositionBars(task);

    // The bar moves ran in the printing state; the height detection starts from the ready state,
    // so the gate is switched between them.
    gate.SetMachineState(machine::state::kReady);
    control::MaintenanceHooks maintenance;
    maintenance.device = steps.device;
    maintenance.settings = steps.settings;
    maintenance.sleep = steps.sleep;
    maintenance.wait = steps.wait;
    // Returns a copy of the reply, so each query sees the same drawn value.
    maintenance.replies = [&] { return reply; };
    control::MaintenanceSequences(gate, maintenance).DetectMediaHeight();
    return 0;
}
