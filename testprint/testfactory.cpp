/*
 * Carries out one test print from a table row: the row's values fill the task, its creator builds
 * the pattern on that task, and the pattern prints itself. RunTestPrint stores the job's values in
 * the factory and hands over to a short-lived Run, which checks the size, positions the machine,
 * prints, parks the carriage and sets the closing machine state. Run and the factory share m_Task
 * and m_nXStart, so the order matters: the task is filled before the width check, and the X start
 * is known before CreatePattern copies it.
 */
#include "testprint/testfactory.h"

#include "device/boardreplies.h"
#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "engine/passloop.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/services.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace testprint {

namespace {

namespace st = machine::state;
using engine::passloop::Clamp32;

constexpr int kOutOfBounds = 209; // "打印作业的宽度越界 ！"
constexpr int kYOriginCommand = 3073;
constexpr int kXDistanceQuery = 3515;
// Each wait wakes at this interval to see whether the machine is still there; the whole wait is
// bounded by boardWaitLimitMs.
constexpr int kMotionSliceMs = 100;
constexpr int kCancelPauseMs = 500;
constexpr const char* kSg1024 = "SG1024-2C";

// A distance in pulses of `mmPerPulse`; 0 without a pulse size.
std::int32_t Pulses(double mm, double mmPerPulse) {
    // 100 mm at 0.5 mm per pulse gives 200. A negative distance stays negative, so callers that
    // need a position of at least 0 limit it themselves.
    return mmPerPulse > 0 ? platform::Saturate32(mm / mmPerPulse) : 0;
}

} // namespace

// The steps of one RunTestPrint, with the frame and the settings at hand.
class CTestFactroryBase::Run {
public:
    // The services are dereferenced here, so RunTestPrint tests them for null first. The machine
    // settings are held by reference: the factory must keep the same settings object until the run
    // ends.
    Run(CTestFactroryBase& factory, TestPrintFrame& frame)
        : f_(factory), frame_(frame), m_(factory.Param().MachineSettings), gate_(frame.services->Gate()),
          device_(frame.services->Device()) {}

    bool Go(TestPrintCode code, std::int32_t bitsPerPixel);

private:
    // Callers treat the outcomes differently: a timeout gives up the move to the Y origin, but not
    // the parking move.
    enum class WaitEnd { Done, MachineLost, TimedOut };

    // Without a device object the command is dropped silently, and a wait that follows ends only
    // by its event, a lost machine or the time limit.
    void Send(int code, int p1 = -1, int p2 = -1) {
        if (device_)
            device_->SendCommand(code, p1, p2, -1, -1, 0);
    }
    void Sleep(int ms) {
        if (frame_.sleep)
            frame_.sleep(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Relies on the order of the state values: every state up to and including kConnecting counts
    // as lost.
    bool MachineLost() const { return gate_.MachineState() <= st::kConnecting; }
    void SetState(std::uint8_t state, std::uint16_t text) { gate_.SetMachineState(state, text); }
    bool Refuse();
    // Waits in slices for the boards' report on `event`; a lost machine or the bound ends the wait.
    WaitEnd WaitForBoards(machine::ReplyEvent& event, int sliceMs, const char* what);
    std::int32_t WidthToCheck() const;
    bool MoveToYOrigin();
    std::int32_t XStart() const;
    std::int32_t XDistance() const;
    // The parking move after the print; false when the machine was lost meanwhile.
    bool Park();
    void FinalState();

    CTestFactroryBase& f_;
    TestPrintFrame& frame_;
    const MachineSettingsRecord& m_;
    machine::MachineGate& gate_;
    device::CZorVanDeviceInterface* device_;
};

// `param` must not be null, since the body reads it at once. The calibration resolution stands in
// as the job's X resolution until RunTestPrint sets one.
CTestFactroryBase::CTestFactroryBase(std::span<const TestCodeRow> rows,
                                     std::shared_ptr<const PrintParam> param)
    : m_pParam(std::move(param)), rows_(rows) {
    m_nXResolution = m_pParam->MachineSettings.CaliResolutionX;
}

CTestFactroryBase::~CTestFactroryBase() = default;

// A null pointer is ignored, which keeps Param() free to dereference without a test.
void CTestFactroryBase::SetSettings(std::shared_ptr<const PrintParam> param) {
    if (param)
        m_pParam = std::move(param);
}

// The first row wins if a code appears twice. The pointer leads into the family's table, not to a
// copy.
const TestCodeRow* CTestFactroryBase::RowOf(TestPrintCode code) const {
    for (const TestCodeRow& row : rows_)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The resolutions, indexes and bits per pixel must be in m_Task before the width is computed,
// because a row's width rule gets the task. Without a rule the base width is scaled: calibration
// 360 and job 720 give scale 2, so 100 base bytes become 200 bytes and 1600 pixels.
void CTestFactroryBase::SetupTestTask(TestPrintCode code) {
    const TestCodeRow* row = RowOf(code);
    if (!row)
        return;
    const auto& m = Param().MachineSettings;
    const std::int32_t cali = m.CaliResolutionX;
    // A job without an X resolution prints at the calibration resolution rather than at -1 dpi.
    std::int32_t x = cali;
    if (row->xResolution == XResolutionFrom::Job && m_nXResolution > 0)
        x = m_nXResolution;
    m_Task.LineCount = row->lines;
    m_Task.PrintXResolution = x;
    m_Task.PrintYResolution = m.PrinterResolution;
    m_Task.DirectionIndex = row->direction;
    m_Task.ResolutionIndex = row->resolutionIndex == ResolutionIndexFrom::Setting ? m.Resolution : 0;
    switch (row->totalPass) {
    case PassIndexFrom::Zero:
        m_Task.TotalPassIndex = 0;
        break;
    case PassIndexFrom::One:
        m_Task.TotalPassIndex = 1;
        break;
    case PassIndexFrom::Job:
        m_Task.TotalPassIndex = m_nTotalPassIndex < 0 ? 0 : m_nTotalPassIndex;
        break;
    }
    // Only -1 selects the setting here, whereas any negative total-pass index becomes 0.
    m_Task.SpeedIndex = m_nSpeedIndex == -1 ? m.Speed : m_nSpeedIndex;
    m_dScale = cali > 0 ? static_cast<double>(x) / cali : 1.0;
    m_Task.BytesPerLine =
        row->width ? row->width(Param(), m_Task) : platform::Saturate32(row->baseWidth * m_dScale);
    // The product is formed in 64 bits because 268435456 bytes times 8 would already overflow 32
    // bits.
    m_Task.PixelWidth = Clamp32(std::int64_t{m_Task.BytesPerLine} * 8);
}

// The context carries pointers to the factory's task and settings but copies of the scale and X
// start, so SetupTestTask, and XStart in a real run, must come first. Without a frame the context
// keeps its own default waits.
std::unique_ptr<CTestPrintBase> CTestFactroryBase::CreatePattern(TestPrintCode code) {
    const TestCodeRow* row = RowOf(code);
    if (!row || !row->create)
        return nullptr;
    PatternContext context;
    context.frame = m_pMainFrame ? m_pMainFrame->services : nullptr;
    context.task = &m_Task;
    context.scale = m_dScale;
    context.xStart = m_nXStart;
    context.param = m_pParam.get();
    context.observer = m_Options.observer;
    context.parts = m_Options.parts;
    context.pacing = m_Options.pacing;
    context.fontFolder = m_Options.fontFolder;
    context.clock = m_Options.clock;
    if (m_pMainFrame) {
        context.waitLimitMs = m_pMainFrame->boardWaitLimitMs;
        context.monitorWaits = m_pMainFrame->waits.monitor;
    }
    std::unique_ptr<CTestPrintBase> pattern;
    // Only std::invalid_argument counts as a refusal, such as a step pattern's pass index outside
    // the list; any other exception goes on to the caller.
    try {
        pattern = row->create(context);
    } catch (const std::invalid_argument& refused) {
        // A pattern that cannot be laid out for its settings prints nothing; the run ends as usual.
        params::WriteLog(params::kCommandLog, refused.what());
        platform::ShowMessageBox("", refused.what());
        return nullptr;
    }
    // The pattern may have set its own width: the pixel width follows it.
    m_Task.PixelWidth = Clamp32(std::int64_t{m_Task.BytesPerLine} * 8);
    return pattern;
}

// A null pattern is not an error here: the run still goes on to park and finish.
void CTestFactroryBase::PrintTest(TestPrintCode code) {
    std::unique_ptr<CTestPrintBase> pattern = CreatePattern(code);
    if (!pattern)
        return;
    pattern->SetTestPrint(1);
    std::int32_t a = 0, b = 0;
    pattern->Print(a, b);
}

// The values are stored before Go because PrepareTask and CreatePattern read them from the
// factory. The frame's address stays in m_pMainFrame after the return, so the frame must outlive
// any later CreatePattern.
bool CTestFactroryBase::RunTestPrint(TestPrintFrame& frame, TestPrintCode code, std::int32_t totalPassIndex,
                                     std::int32_t speedIndex, std::int32_t xResolution,
                                     std::int32_t bitsPerPixel) {
    if (!frame.services)
        return false;
    m_pMainFrame = &frame;
    m_nTotalPassIndex = totalPassIndex;
    m_nSpeedIndex = speedIndex;
    m_nXResolution = xResolution;
    return Run(*this, frame).Go(code, bitsPerPixel);
}

// The defaults come first because SetupTestTask overwrites some of them, such as the speed index
// and X resolution. For a code without a row they stay as set here.
void CTestFactroryBase::PrepareTask(TestPrintCode code, std::int32_t bitsPerPixel) {
    const auto& m = Param().MachineSettings;
    m_Task.ColorCount = m.HeadArrangement.ColorNo;
    m_Task.VerticalCopies = 1;
    m_Task.PassCount = 1;
    m_Task.SpeedIndex = 1;
    m_Task.PrintXResolution = m.CaliResolutionX;
    m_Task.HorizontalCopies = 1;
    m_Task.CutEnabled = false;
    m_Task.CutFirstLine = m_Task.CutLastLine = 0;
    m_Task.InterpolationIndex = 0; // no doubled passes
    m_Task.GreyBits = bitsPerPixel == -1 ? m.BitsPerPixel : bitsPerPixel;
    SetupTestTask(code);
    // Computed again because SetupTestTask is virtual and an override may have changed the bytes
    // per line.
    m_Task.PixelWidth = Clamp32(std::int64_t{m_Task.BytesPerLine} * 8);
}

// The result is false so that Go can return it directly.
bool CTestFactroryBase::Run::Refuse() {
    platform::ShowMessageBox("", res::LoadString(kOutOfBounds));
    SetState(st::kReady, res::kStateReady);
    return false;
}

// Time is counted in slices, not by a clock: a limit of 250 with slices of 100 ends after the
// third, at 300. The machine state is looked at only after an empty slice, so a report already
// there counts as done. Callers reset the event before sending the command; otherwise an old
// report would end the wait, or a quick answer would be wiped out.
CTestFactroryBase::Run::WaitEnd CTestFactroryBase::Run::WaitForBoards(machine::ReplyEvent& event, int sliceMs,
                                                                      const char* what) {
    int waited = 0;
    while (!event.Wait(sliceMs)) {
        if (MachineLost())
            return WaitEnd::MachineLost;
        waited += sliceMs;
        if (waited >= frame_.boardWaitLimitMs) {
            params::WriteLog(params::kCommandLog,
                             std::string("Test print: no report of ") + what + " in time");
            return WaitEnd::TimedOut;
        }
    }
    return WaitEnd::Done;
}

bool CTestFactroryBase::Run::Go(TestPrintCode code, std::int32_t bitsPerPixel) {
    if (!f_.Accepts(code)) {
        SetState(st::kReady, res::kStateReady);
        return false;
    }
    TaskRecord& t = f_.m_Task;
    f_.PrepareTask(code, bitsPerPixel);

    // Offline debugging prints before any check or command of this method, with the X start the
    // factory last held.
    if (f_.Param().SystemSettings.OfflineDebugMode != 0) {
        f_.PrintTest(code);
        SetState(st::kDisconnected, res::kStateOffline);
        return true;
    }
    // A frame without this check refuses the print, as does one without the length check below.
    if (!frame_.checkPrintWidth || !frame_.checkPrintWidth(WidthToCheck(), t))
        return Refuse();
    // Asked for before the print so that the answer can be there when Park reads the X distance.
    if (m_.OutputInterface == device::kBoardTypeUsbV3 || m_.OutputInterface == device::kBoardTypePcieV3)
        Send(kXDistanceQuery);
    const std::string& series = m_.CurrentPrinter.PrinterSeries;
    if (series == "RV" && m_.TightenPaperTurnOnFansBfPrint == 1 && frame_.sendSeriesAxisSetup)
        frame_.sendSeriesAxisSetup();
    if (series == "VY" && m_.TightenPaperTurnOnFansBfPrint == 1 && frame_.sendSeriesAxisSetup)
        frame_.sendSeriesAxisSetup();
    if (m_.PrintVer == 5) {
        if (!frame_.checkPrintLength || !frame_.checkPrintLength(t.LineCount, t))
            return Refuse();
        if (!MoveToYOrigin())
            return false;
    }
    // Must follow the width check, which may measure the media and so renew the edge that XStart
    // reads.
    f_.m_nXStart = XStart();
    f_.PrintTest(code);
    // A cancelled job skips parking, the print-end command and FinalState; what follows is left to
    // the frame's reset.
    if (machine::PrintAbortFlags[machine::kAbortJob] != 0) {
        Sleep(kCancelPauseMs);
        if (frame_.onReset)
            frame_.onReset();
        return true;
    }
    if (!Park())
        return false;
    machine::PrintFinishedEvent.Reset();
    Send(device::kPrintEndCommand);
    WaitForBoards(machine::PrintFinishedEvent, kMotionSliceMs, "the print's end");
    if (device_)
        device_->ResetDevicePipe();
    FinalState();
    return true;
}

// Turns the line into bytes of one-bit dots and adds the strips. 800 bytes at 2 bits give 400;
// strip widths totalling 25.4 mm at 720 dpi are 720 dots, or 90 bytes, so positions 0 and 1 give
// 490 and position 2 gives 580. Other positions add nothing, and bits per pixel below 1 count as
// 1.
std::int32_t CTestFactroryBase::Run::WidthToCheck() const {
    const TaskRecord& t = f_.m_Task;
    std::int64_t w = t.BytesPerLine / std::max(t.GreyBits, 1);
    if (m_.Strip == 1) {
        const std::int64_t s = platform::Saturate32((static_cast<double>(m_.StripWidth) + m_.StripTrueWidth) /
                                                    25.4 * t.PrintXResolution * 0.125);
        if (m_.StripPos == 0 || m_.StripPos == 1)
            w += s;
        else if (m_.StripPos == 2)
            w += 2 * s;
    }
    return Clamp32(w);
}

bool CTestFactroryBase::Run::MoveToYOrigin() {
    if (m_.OriginY == 0)
        return true;
    const std::int32_t p = Pulses(m_.OriginPosY, GetAdjustedMmPerPulseY(f_.Param()));
    machine::MotionDoneEvent.Reset();
    Send(kYOriginCommand, p);
    switch (WaitForBoards(machine::MotionDoneEvent, kMotionSliceMs, "the move to the Y origin")) {
    case WaitEnd::Done:
        return true;
    // The state is left alone so that the gate goes on showing the lost machine.
    case WaitEnd::MachineLost:
        return false;
    case WaitEnd::TimedOut:
        break;
    }
    // The boards never reported the move: nothing was printed, the machine is ready again.
    SetState(st::kReady, res::kStateReady);
    return false;
}

// With Origin 1 the start is a fixed position: 100 mm less 20 and 30 at 0.5 mm per pulse gives
// 100. Otherwise it is an offset from the media edge: 80 mm less 30 and 20 gives 60 pulses, and an
// edge at 1000 makes 1060. The result may be negative.
std::int32_t CTestFactroryBase::Run::XStart() const {
    if (m_.Origin == 1)
        return Pulses(m_.OriginPos - m_.MaxAccDist - m_.HeadToSensorDist, m_.MmPerPulseX);
    const std::int32_t edge = frame_.mediaEdge ? frame_.mediaEdge() : 0;
    // An edge never measured counts as 0.
    return Clamp32(
        std::int64_t{Pulses(static_cast<double>(m_.SensorToUvDist) - m_.HeadToSensorDist - m_.MaxAccDist,
                            m_.MmPerPulseX)} +
        std::max(edge, 0));
}

std::int32_t CTestFactroryBase::Run::XDistance() const {
    if (frame_.xDistance)
        return frame_.xDistance();
    return static_cast<std::int32_t>(machine::BoardReplies().Latest().AxisValue[0]);
}

// Only a lost machine makes this false; a move that is merely not reported in time counts as
// parked. Unless UVLampCtrl is 1, the target is computed for any board; otherwise the board type
// decides, and boards not named here get no move.
bool CTestFactroryBase::Run::Park() {
    const std::string& board = m_.OutputInterface;
    if (m_.UVLampCtrl != 1) {
        // This distance is the reverse of the offset in XStart, so for a start measured from the
        // edge the two cancel: -60 + 1060 leads back to the edge at 1000. A target below 0 becomes
        // 0.
        const std::int32_t p =
            std::max(0, Clamp32(std::int64_t{Pulses(static_cast<double>(m_.HeadToSensorDist) -
                                                        m_.SensorToUvDist + m_.MaxAccDist,
                                                    m_.MmPerPulseX)} +
                                f_.m_nXStart));
        machine::MotionDoneEvent.Reset();
        Send(device::kCarriageToXCommand, p);
        return WaitForBoards(machine::MotionDoneEvent, kMotionSliceMs, "the parking move") !=
               WaitEnd::MachineLost;
    }
    if (board == device::kBoardTypeUsb) {
        Send(3049);
        if (m_.IfAutoControl != 0)
            Send(3058);
        return true;
    }
    const std::int32_t x = XDistance();
    if (board == device::kBoardTypeUsbV3) {
        if (x != 0)
            Send(device::kCarriageToXCommand, x);
        return true;
    }
    if (board != device::kBoardTypePcieV3 || x == 0)
        return true;
    // Optional because 0 is a real target, distinct from no move. On the kSg1024 head, flashing
    // goes before moisturising, and StayPosition counts only when neither is set to 1; a
    // StayPosition outside 0 to 2 leaves the carriage where it is.
    std::optional<std::int32_t> target;
    const bool sg = m_.CurrentPrinter.HeadManufacturer == kSg1024;
    if (sg && m_.AutoFlash == 1)
        target = 0;
    else if (sg && m_.AutoMoisturize == 1)
        target = x;
    else if (m_.StayPosition == 0 || m_.StayPosition == 1)
        target = x;
    else if (m_.StayPosition == 2)
        target = 0;
    if (!target)
        return true;
    machine::MotionDoneEvent.Reset();
    Send(device::kCarriageToXCommand, *target);
    return WaitForBoards(machine::MotionDoneEvent, kMotionSliceMs, "the parking move") !=
           WaitEnd::MachineLost;
}

// Flashing takes precedence over moisturising, so with both set only the flash commands go out.
void CTestFactroryBase::Run::FinalState() {
    if (m_.AutoFlash != 0) {
        // An intensity of 3 gives 70, and above 10 the level turns negative. The 64-bit product
        // keeps an extreme setting from overflowing before the clamp.
        const std::int64_t level = 100 - 10 * std::int64_t{m_.FlashIntensity};
        Send(3048, m_.FlashFrequency, Clamp32(level));
        Send(3008);
        SetState(st::kFlashing, res::kStateFlashing);
        return;
    }
    if (m_.AutoMoisturize != 0) {
        Send(3710);
        // Stored before the state changes, so the state to return to is in place once the machine
        // shows as moisturising.
        gate_.SetMoistureReturn(st::kReady, res::kStateReady);
        SetState(st::kMoisturising, res::kStateMoisturising);
        return;
    }
    SetState(st::kReady, res::kStateReady);
}

} // namespace testprint
