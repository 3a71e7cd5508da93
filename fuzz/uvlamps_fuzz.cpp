// The UV lamp control and the feed correction with settings, task values, feeds and board replies of
// any value: segment lengths and lists, lamp state bytes and powers, feed tables and steps as the files,
// the engine and the boards give them.

#include "control/feedcorrection.h"
#include "control/uvlamps.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The mask holds the length to 0 to 127, for a negative draw too: -1 & 0x7F is 127. The entries
// are not limited.
IntList TakeList(fuzzing::Input& in) {
    IntList list;
    const int n = in.Small() & 0x7F;
    for (int i = 0; i < n; ++i)
        list.push_back(in.Int());
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ProgramFolder(); // the log lines go there
    fuzzsupport::TrimLogs();
    fuzzing::Input in{data, size};
    // Shared, because the settings hook hands out ownership of this same object on every call
    // instead of a copy.
    auto param = std::make_shared<PrintParam>();
    auto& m = param->MachineSettings;
    m.OutputInterface = (in.Int() & 1) ? "UV_PCIE_V3" : "UV_USB";
    m.UVLampCtrl = 1;
    m.UVVersion = in.Int() & 1;
    m.UVLedCtrlType = in.Small();
    m.UvLightDoor = in.Small();
    m.UvLightDoor2 = in.Small();
    m.UVLightDoorIntervalPass = in.Int();
    m.UVlampWidth = in.Int() / 7.0;
    m.UVPlateWidth = in.Int() / 7.0;
    m.LeftFrontOpenDelay = in.Int();
    m.RightRearCloseDelay = in.Int();
    // Scaled so that a draw of 100 gives 0.001 mm per pulse; zero stays zero and is passed on as
    // it is.
    m.MmPerPulseX = in.Int() / 100000.0;
    m.MmPerPulseY = in.Int() / 100000.0;
    m.AjustForMmPerPulseY = in.Int();
    m.PrinterResolution = in.Int();
    m.RealPrinterResolution = in.Int() / 3.0;
    m.TaskGap = in.Int();
    m.IfUseOldLightPara = in.Int() & 1;
    auto& s = m.LampSegments;
    s.SegUVLength = in.Int() / 10.0;
    s.SegUVOneSegLength = in.Int() / 10.0;
    s.SegUVExcessLength = in.Int() / 10.0;
    // The four lists are drawn one by one, so their lengths need not agree: five switches may come
    // with no powers at all.
    s.SegUVSwitchList_L = TakeList(in);
    s.SegUVSwitchList_R = TakeList(in);
    s.SegUVPowerList_L = TakeList(in);
    s.SegUVPowerList_R = TakeList(in);
    // At most 63 entries, and possibly none.
    for (int n = in.Small() & 0x3F; n > 0; --n)
        m.Calibration.StepForWholeFlat.push_back(in.Int() / 1000.0);
    param->ReversePrintFlag = in.Int() & 1;

    TaskRecord task;
    task.LineCount = in.Int();
    task.CutHeightFraction = static_cast<float>(in.Int()) / 1000.0f;
    task.VerticalCopies = in.Int();
    task.PrintYResolution = in.Int();

    device::BoardReplyState reply{};
    // The casts keep the low eight bits, so 256 becomes 0 and -1 becomes 255.
    reply.LampStatus = {static_cast<std::uint8_t>(in.Int()), static_cast<std::uint8_t>(in.Int()),
                        static_cast<std::uint8_t>(in.Int())};
    reply.LampStateByte = static_cast<std::uint8_t>(in.Int());
    // These levels and the idle values below are globals that keep what an earlier input left.
    // Setting all of them before the first lamp call ties the run to its own bytes.
    control::UvLampLevels.LeftCode = in.Int();
    control::UvLampLevels.RightCode = in.Int();
    control::UvLampLevels.LeftPower = in.Int();
    control::UvLampLevels.RightPower = in.Int();
    control::UvLampIdleLimit = in.Int();
    control::UvLampIdleSeconds = in.Int();

    testsupport::RecordingDevice device;
    control::UvLampHooks hooks;
    hooks.device = [&device] { return &device; };
    hooks.settings = [param] { return std::shared_ptr<const PrintParam>(param); };
    // Neither sleep nor wait blocks: wait returns true at once without touching the event, so the
    // branch for a wait that fails is not taken here.
    hooks.sleep = [](int) {};
    hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
    hooks.replies = [&reply] { return reply; };
    hooks.machineState = [] { return machine::state::kReady; };
    control::UvLampControl lamps(hooks);
    // All calls go to one object in this order, so each meets the state left by those before it.
    // The timer procedures are called directly, with no timer running.
    lamps.SendUvLampSetup();
    lamps.ApplyUvLampLevels();
    lamps.DimUvLamps();
    lamps.UvLampIdleTimerProc();
    lamps.UvLampIdleTimerProcV3();
    lamps.SendUvLampSegments(0, &task, -1);
    // Kept outside the loop, so every feed is corrected from the state the feeds before it left;
    // only the start position is drawn.
    control::FeedCorrectionState correction;
    correction.StartMm = in.Int() / 10.0;
    while (in.size > 0) {
        std::int32_t feed = in.Int();
        // The lamps come first and so get the feed exactly as it was read, before the correction
        // is handed it.
        lamps.SendUvLampSegments(feed, &task, 0);
        control::ApplyFeedCorrection(feed, *param, correction);
    }
    return 0;
}
