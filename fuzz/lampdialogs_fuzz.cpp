// The UV lamp dialogs' rules with board answers, settings and operator values of any value: lamp state
// bytes and percents, auxiliary answers, level and shutter choices, typed powers, widths, offsets,
// segment lengths and powers as the boards, the files and the edits give them.

#include "control/uvlamps.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "maintenance/lampdialogs.h"
#include "maintenance/lampsegments.h"
#include "maintenance/uvlampsession.h"
#include "maintenance/uvlamptables.h"
#include "params/printparam.h"
#include "tests/support/recording_device.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The session needs a view to report to. This one drops every report, so a run exercises the
// dialogs' rules with no window behind them.
class NullView : public maintenance::LampDialogView {
public:
    void ShowStatus(const maintenance::LampStatusView&) override {}
    void StatusReadFailed() override {}
    void WarmUpBegin() override {}
    void WarmUpStep(int) override {}
    void WarmUpEnd() override {}
};

// Keeps the low eight bits of the value, so -1 becomes 255 and 256 becomes 0.
std::uint8_t Byte(fuzzing::Input& in) {
    return static_cast<std::uint8_t>(in.Int());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ProgramFolder();
    fuzzsupport::TrimLogs();
    fuzzing::Input in{data, size};
    namespace mt = maintenance;

    PrintParam param;
    auto& m = param.MachineSettings;
    static const char* kBoards[] = {"UV_PCIE_V3", "UV_USB_V3", "UV_USB", ""};
    // The mask keeps the index within the four names, for negative values too: -1 & 3 is 3.
    m.OutputInterface = kBoards[in.Int() & 3];
    m.UVLampCtrl = 1;
    m.UVVersion = in.Small();
    m.UvLampType = in.Small();
    m.UVLedCtrlType = in.Small();
    m.UVLightDoorIntervalPass = in.Int();

    device::BoardReplyState reply{};
    // Braced lists are evaluated left to right, so the status bytes take their values from the
    // input in index order.
    reply.LampStatus = {Byte(in), Byte(in), Byte(in)};
    reply.LampStateByte = Byte(in);
    reply.LampData597 = {Byte(in), Byte(in), Byte(in), Byte(in)};
    // One bit decides for the whole run whether the board answers: every wait hook call returns it
    // at once, whatever the event or timeout.
    const bool answers = in.Int() & 1;

    testsupport::RecordingDevice device;
    mt::LampBoardHooks hooks;
    // The hooks hold references to device, reply and now, so these locals are declared before the
    // session and outlive it.
    hooks.device = [&device] { return &device; };
    hooks.wait = [answers](platform::AutoResetEvent&, int) { return answers; };
    hooks.replies = [&reply] { return reply; };
    hooks.sleep = [](int) {};
    // A clock in milliseconds that moves only when waitUntil is called, by 2000 each time. After
    // three calls clockSeconds gives 6, so warm-up times pass without real waiting.
    long long now = 0;
    // The condition is tested once, after the clock has moved, and the timeout is ignored.
    hooks.waitUntil = [&now](const std::function<bool()>& done, int) {
        now += 2000;
        return done();
    };
    hooks.clockSeconds = [&now] { return now / 1000; };

    mt::LampStatusMemory memory;
    memory.legacyByte = Byte(in);
    NullView view;
    const auto form = (in.Int() & 1) ? mt::LampDialogForm::Older : mt::LampDialogForm::Settings;
    mt::UvLampSession session(form, memory, hooks, view);
    session.ReadStatus(param, in.Small(), in.Int() & 1);

    mt::LampChoice choice;
    choice.lampType = in.Small();
    choice.left = in.Small();
    choice.right = in.Small();
    choice.shutterMode = in.Small();
    choice.leftPercent = in.Int();
    choice.rightPercent = in.Int();
    choice.auxLeftPercent = in.Int();
    choice.auxRightPercent = in.Int();
    choice.auxMode = in.Small();
    // The same choice goes through both ways of applying it, whichever board name was picked,
    // after the status has been read.
    session.ApplyV3(param, choice, in.Int(), in.Int() & 1);
    session.ApplyLevels(param, choice);

    (void)mt::LampPulses(in.Int() / 7.0, in.Int() / 100000.0);
    (void)mt::LegacyLampByte(in.Small(), in.Small(), in.Small(), in.Small());
    (void)mt::DecodeLegacyLampByte(in.Small(), Byte(in));
    (void)mt::LampTypeCode(in.Small(), in.Small(), in.Small());
    (void)mt::ShutterModeText(mt::ShutterModeOfByte(in.Int()));
    (void)mt::IdleTimeText(in.Small());
    (void)mt::OlderLampRules::StepPlateWidth(in.Int() / 3.0, in.Small());
    (void)mt::OlderLampRules::StepFineAdjust(in.Int(), in.Small());

    auto& s = m.LampSegments;
    s.SegUVOneSegLength = in.Int() / 10.0;
    (void)mt::SegmentRowCount(in.Int() / 10.0, s.SegUVOneSegLength);
    // Taken from the settings first, so that rows the loop below doesn't reach keep their stored
    // values.
    mt::LampSegmentValues values = mt::LampSegmentValuesOf(param);
    values.length = in.Int() / 10.0;
    // Stops early once the input is used up.
    for (int i = 0; i < mt::kLampSegmentRows && in.size > 0; ++i) {
        values.leftPower[static_cast<std::size_t>(i)] = in.Int();
        values.rightOn[static_cast<std::size_t>(i)] = in.Int() & 1;
    }
    mt::StoreLampSegments(param, values);
    // Whatever bytes the number reads left over become the typed text, so this has to follow them.
    std::string typed(reinterpret_cast<const char*>(in.data), in.size);
    (void)mt::LeadingInteger(typed);

    // the powers as typed against those stored: every one named is told with its own row's text
    std::array<std::string, mt::kLampSegmentRows> left, right;
    // Each row gets a window of three characters, one further on: "1234" gives "123", "234", "34",
    // "4", then empty texts. The min keeps the start within the text, since substr throws beyond
    // its end.
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = typed.substr(std::min(typed.size(), i), 3);
        right[i] = std::to_string(mt::LeadingInteger(left[i]));
    }
    // The settings already hold the values stored above. A reported row must name its field, and
    // its typed text must differ from the stored one. Stored text that isn't a number makes stoi
    // throw, which ends the run as well.
    for (const auto& changed : mt::LampPowersStoredOtherwise(param, left, right))
        if (changed.field.empty() || machine::TypedAsStored(changed.typed, std::stoi(changed.stored)))
            std::abort();
    return 0;
}
