// The origin page's rules with board answers, settings and operator values of any value: media pulses
// and statuses, carriage positions, pulse lengths, offsets, corrections and typed origins as the boards,
// the files and the edits give them.

#include "device/deviceinterface.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "maintenance/origindialogs.h"
#include "params/printparam.h"
#include "settings/originpage.h"
#include "tests/support/recording_device.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Answers every command at once, as a board whose reply is already in when the wait starts.
class AnsweringDevice : public testsupport::RecordingDevice {
public:
    // The event is set before the return, so the wait that follows a send ends at once. The result
    // is 16 for every command, whatever the base class returns.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        machine::CommandReplyEvent.Set();
        return 16;
    }
};

// Gives a list of 0 to 7 numbers of any size. The mask works on negative numbers too: -1 & 7 is 7.
// Lengths on both sides of the 6 checked after the store can therefore come up.
IntList List(fuzzing::Input& in) {
    IntList list(static_cast<std::size_t>(in.Int() & 7));
    for (auto& v : list)
        v = in.Int();
    return list;
}

} // namespace

// Fills the settings and a board reply, then takes the origin page through loading, measuring,
// reading positions, correcting and storing, all on the same param and values. The order matters,
// since each step works on what the ones before it left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ProgramFolder();
    fuzzsupport::TrimLogs();
    fuzzing::Input in{data, size};
    namespace st = settings;

    PrintParam param;
    auto& m = param.MachineSettings;
    m.OutputInterface = "UV_PCIE_V3";
    m.MmPerPulseX = in.Real();
    m.MmPerPulseY = in.Real();
    m.AjustForMmPerPulseY = in.Int();
    m.SensorToUvDist = in.Int();
    m.MediaSensorToUvDist = in.Int();
    m.MaxOrigin = in.Int();
    m.MaxPrintWidth = in.Int();
    m.MaxVerticalLength = in.Int();
    m.PrintVer = in.Small();
    m.OriginPos = in.Real();
    m.OriginPosY = in.Real();
    m.XLocatPins = in.Real();
    m.YLocatPins = in.Real();
    m.IfUseLocatPins = in.Int() & 1;
    m.XRedDotPos = in.Int();
    m.YRedDotPos = in.Int();
    m.NumOfPaper = in.Small();
    m.OriginPrintStyle = in.Small();
    m.IfTypeset = in.Small();
    m.TypesetStyle = in.Small();
    m.PaperPosList = List(in);
    m.PaperWidthList = List(in);
    // Slots count from 1 up to and including kMediaSlots. The returned pointers are written
    // through without a test, so both functions must give a valid one for every slot in that
    // range.
    for (int k = 1; k <= st::kMediaSlots; ++k) {
        *st::AdjustLeft(param, k) = in.Int();
        *st::AdjustRight(param, k) = in.Int();
    }

    device::BoardReplyState reply{};
    reply.Value793 = static_cast<std::uint32_t>(in.Int()) & 1;
    for (std::size_t i = 0; i < reply.Values795A.size(); ++i) {
        // The mask keeps the low 24 bits, so -1 arrives as 16777215 and no value has its top byte
        // set.
        reply.Values795A[i] = static_cast<std::uint32_t>(in.Int()) & 0xFFFFFF;
        reply.Values795B[i] = static_cast<std::uint32_t>(in.Int()) & 0xFFFFFF;
    }
    reply.XPosition = in.Int();
    reply.YPosition = in.Int();

    AnsweringDevice device;
    machine::MachineGate gate;
    gate.FillAllowedOperations(1, 0);
    st::OriginBoardHooks hooks;
    hooks.device = [&device] { return &device; };
    hooks.gate = &gate;
    // The reply is captured by reference, so it must stay alive as long as the hooks are used.
    hooks.replies = [&reply] { return reply; };
    // The save hook does nothing, so a rule that saves through it writes no file here.
    hooks.save = [] {};

    st::OriginPageValues values = st::LoadFromParams(param);
    st::ControlStates(param, values);
    // The count is replaced after the page was loaded, so measuring may be asked for a number of
    // media that the settings do not hold.
    values.mediaCount = in.Small();
    gate.SetMachineState(machine::state::kReady);
    st::MeasureMedia(param, values, hooks);
    // Ready is set again so that reading the positions starts from the same state, whatever state
    // MeasureMedia left the gate in.
    gate.SetMachineState(machine::state::kReady);
    st::GetXPosition(param, values, hooks);
    st::GetYPosition(param, values, hooks);
    st::ToggleLocatingPins(param, values, in.Int() & 1);
    const int slot = in.Small();
    st::ApplyCorrection(param, values, slot, in.Int(), in.Int());
    // The bits of the integer are taken as they are, not converted, so typed origins include
    // values that no ordinary number gives: 0x7F800000 is infinity and 0x7FC00000 is NaN.
    values.x = std::bit_cast<float>(in.Int());
    values.y = std::bit_cast<float>(in.Int());
    values.placement = in.Small();
    values.position[1] = in.Int();
    values.width[0] = in.Int();
    // The checks inside run only when the result converts to false; for any other result nothing
    // is asserted about the settings.
    if (!st::StoreToParams(param, values)) {
        // Both lists must hold exactly 6 entries, whatever length List drew for the paper
        // positions at the start.
        if (m.MultiTaskGapHoriList.size() != 6 || m.PaperPosList.size() != 6)
            std::abort();
        for (int gap : m.MultiTaskGapHoriList)
            if (gap < 0)
                std::abort();
        // The comparison is negated instead of written as a plain less-than, because every ordered
        // comparison with NaN is false: this way a stored NaN aborts too.
        if (!(m.OriginPos >= m.MaxOrigin))
            std::abort();
    }
    maintenance::ParkPulses(param, in.Int());
    return 0;
}
