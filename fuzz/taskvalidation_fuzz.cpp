// The task validation with settings, task values and board replies of any value: positions, travel,
// resolutions, pass counts and colour counts as files, the operator and the boards give them.

#include "control/taskvalidation.h"
#include "device/deviceinterface.h"
#include "fuzz/fuzzinput.h"
#include "machine/events.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using fuzzing::Take;

// Sets the reply event inside the send itself, so code that waits for CommandReplyEvent after
// sending finds it already set. This harness starts no thread that could set it later.
class ReplyingDevice : public testsupport::RecordingDevice {
public:
    int SendCommand(int, int, int, int, int, int) override {
        machine::CommandReplyEvent.Set();
        return 16;
    }
};

} // namespace

// The order of the Take calls is the layout of the input: a call added in the middle shifts the
// bytes of every field after it, and stored inputs then mean something else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.ColorNo = Take(data, size);
    h.WhiteColorNo = Take(data, size);
    h.IfPrintWhite = Take(data, size) & 1;
    h.WhiteHeadDataSource = Take(data, size) & 1;
    h.WhiteHeadVerPos = Take(data, size);
    h.PrintHeadRowCWCMode = Take(data, size) & 1;
    h.HeadHoleNo = Take(data, size);
    h.GroupNo = Take(data, size);
    m.PrinterResolution = Take(data, size);
    // The division gives resolutions with a fraction, for example 720 / 7.0 = 102.857.
    m.RealPrinterResolution = Take(data, size) / 7.0;
    // The mask keeps bits 0 and 2, so PrintVer is 0, 1, 4 or 5.
    m.PrintVer = Take(data, size) & 5;
    m.Origin = Take(data, size) & 1;
    m.OriginY = Take(data, size) & 1;
    m.OriginPrintStyle = Take(data, size) & 1;
    m.OriginPos = Take(data, size);
    m.OriginPosY = Take(data, size);
    m.MmPerPulseX = Take(data, size) / 1000.0;
    m.MmPerPulseY = Take(data, size) / 1000.0;
    m.MaxOrigin = Take(data, size);
    m.MaxPrintWidth = Take(data, size);
    m.MaxVerticalLength = Take(data, size);
    m.TaskGap = Take(data, size);
    m.MultiOriginIndex = Take(data, size);
    m.MultiOriginIfSupport = Take(data, size) & 1;
    m.MultioriginIfInUse = Take(data, size) & 1;
    m.OutputInterface = (Take(data, size) & 1) ? "UV_PCIE_V3" : "UV_USB";
    // The list has a single entry, while the task's TotalPassIndex is drawn freely below and may
    // lie outside it. The entry itself may be any number as text.
    p.PrintModeLists.ToTalPassList = {std::to_string(Take(data, size))};

    TaskRecord task;
    task.ColorCount = Take(data, size);
    task.LineCount = Take(data, size);
    task.VerticalCopies = Take(data, size);
    task.HorizontalCopies = Take(data, size);
    task.PrintXResolution = Take(data, size);
    task.PrintYResolution = Take(data, size);
    task.TotalPassIndex = Take(data, size);
    // Thousandths, so a draw of 1500 gives 1.5; the fraction is not held between 0 and 1.
    task.CutHeightFraction = static_cast<float>(Take(data, size)) / 1000.0f;
    const int width = Take(data, size);

    device::BoardReplyState reply;
    reply.XPosition = Take(data, size);
    reply.YPosition = Take(data, size);
    const std::int32_t travel = Take(data, size);
    ReplyingDevice device;

    control::ValidationHooks hooks;
    // The hooks hold references to device, reply and travel. These are declared before the
    // validator and so are destroyed after it; keep that order.
    hooks.device = [&] { return &device; };
    hooks.replies = [&] { return reply; };
    hooks.xTravel = [&](const device::BoardReplyState&) { return travel; };
    // The task is given no file path here, so the answer is a fixed true rather than a look at the
    // disk.
    hooks.fileExists = [](const std::string&) { return true; };
    hooks.uvLampRangeCovered = [] { return true; };
    control::TaskValidator validator(p, hooks);
    // The verdicts are dropped, as any answer is acceptable for such values. The three checks
    // after this one are called directly so that they run whatever ValidateTask decided.
    validator.ValidateTask(task, width);
    validator.CheckPrintWidthUsb(width, task);
    validator.CheckPrintLength(task.LineCount, task);
    validator.CheckPrintLengthMultiOrigin(task.LineCount, task);
    return 0;
}
