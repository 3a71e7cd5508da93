// The motion page's, the ink and head types' and the white head page's rules with values of any kind:
// pulse sizes, typed compensations, speeds and heights, board answers and card registers, and head
// layouts, print lists and white settings as the files give them.

#include "device/deviceinterface.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "maintenance/carriagelift.h"
#include "maintenance/cleaningoptions.h"
#include "maintenance/inkheadtypes.h"
#include "params/printparam.h"
#include "settings/motioncontrol.h"
#include "settings/whitehead.h"
#include "tests/support/recording_device.h"

namespace {

// Answers every command and block at once.
class AnsweringDevice : public testsupport::RecordingDevice {
public:
    // The base call keeps the command in the list that the checks read. Both reply events are set
    // before the call returns, so a rule that sends first and waits afterwards finds its answer
    // already there and no run hangs on a board.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        machine::CommandReplyEvent.Set();
        machine::MotionSettingReplyEvent.Set();
        return 16;
    }
    // Blocks are not passed to the base class, so only commands are recorded. The whole length is
    // returned as the count sent: a block of 12 bytes gives 12, an empty one gives 0.
    int SendData(int, std::span<std::uint8_t> data) override {
        machine::CommandReplyEvent.Set();
        return static_cast<int>(data.size());
    }
};

// Sets up a machine, a board and typed values from the input, then runs the motion page's rules
// one after another on the same param and v, so each rule also meets whatever the earlier ones
// left there. Nothing is compared: a fault shows only as a crash, a hang or a sanitizer report.
void Motion(fuzzing::Input& in) {
    namespace st = settings;
    PrintParam param;
    auto& m = param.MachineSettings;
    m.OutputInterface = (in.Int() & 1) ? "UV_PCIE_V3" : "UV_USB";
    m.MmPerPulseX = in.Real();
    m.MmPerPulseY = in.Real();
    m.MmPerPulseZ = in.Real();
    m.CarriageMmPerPulse = in.Real();
    m.XCompensationLeft = in.Real();
    m.ZCarrCompensationDown = in.Real();
    m.PrintVer = in.Small();
    m.UMotorHandMoveDir = in.Int();
    m.StayPosition = in.Int();
    // Masking before the cast keeps the length between 0 and 31 for negative numbers too: -1 & 31
    // is 31, where casting -1 alone would ask for an enormous list. Length 0 leaves the speed list
    // empty, which the page must load as well.
    m.XSpeed.resize(static_cast<std::size_t>(in.Int() & 31));
    for (auto& s : m.XSpeed)
        s = in.Int();
    st::MotionDisabledControls(param, "VT");
    // The page is loaded before the typed values overwrite it, so the loader is run on the
    // settings and the later rules get compensations and speeds that need not match them.
    st::MotionPageValues v = st::LoadMotionPage(param);
    for (auto& pair : v.compensation)
        pair = {in.Int(), in.Int()};
    for (auto& s : v.ySpeed)
        s = in.Int();
    st::PulsesToMm(static_cast<std::uint32_t>(in.Int()), in.Real());
    st::MmToPulses(in.Real(), in.Real());

    // The gate, the device and the hooks are locals in this order because the hooks keep the
    // address of the gate and a reference to the device; both must outlive every call that is
    // given the hooks.
    machine::MachineGate gate;
    gate.SetMachineState(machine::state::kReady);
    AnsweringDevice device;
    st::MotionBoardHooks hooks;
    hooks.device = [&] { return &device; };
    hooks.gate = &gate;
    device::BoardReplyState reply;
    reply.AxisPair30B = {static_cast<std::uint32_t>(in.Int()), static_cast<std::uint32_t>(in.Int())};
    reply.AxisStatus309 = static_cast<std::uint8_t>(in.Int());
    // The lambda holds its own copy of the reply, so every query in this run reads the same
    // answer, and a change to reply after this line would not reach the rules.
    hooks.replies = [reply] { return reply; };
    st::LegacyMotionAnswer legacy;
    legacy.status = in.Int();
    for (auto& pair : legacy.pairs)
        pair = {in.Int(), in.Int()};
    // an odd choice leaves the older boards' answers unread
    if ((in.Int() & 1) == 0)
        hooks.legacy = [legacy] { return legacy; };
    // The low two bits choose the axis, so the cast gets 0 to 3 even from a negative number: -1 &
    // 3 is 3.
    const auto axis = static_cast<st::MotionAxis>(in.Int() & 3);
    st::SetCompensation(param, v, axis, hooks);
    st::QueryCompensation(param, v, axis, hooks);
    int failed = -1;
    st::SetSpeeds(v, false, hooks, failed);
    st::QuerySpeeds(v, false, hooks);
    st::SetCarriageMinHeight(param, in.Real(), hooks);
    // The store comes last so that it writes a page the set and query rules have already worked
    // on. It takes the device directly, not through the hooks.
    st::StoreMotionPage(param, v, &device);
}

// The carriage lift's moves over any travel, pulse length and typed distance: a height is sent only
// within the travel, and every refusal is told (with nobody to see it here); the cleaning dialog's
// lift to the bottom over any travel.
void Lift(fuzzing::Input& in) {
    namespace mt = maintenance;
    PrintParam param;
    param.MachineSettings.OutputInterface = "UV_USB";
    param.MachineSettings.CarriageMmPerPulse = in.Real();
    // The plain recording device is enough here because the wait hook below returns true without
    // looking at its event, so no reply event has to be set.
    testsupport::RecordingDevice device;
    device::BoardReplyState reply;
    reply.LiftAxisValue = in.Int();
    reply.LiftPosition = in.Int();
    mt::LiftHooks hooks;
    hooks.device = [&] { return &device; };
    hooks.wait = [](platform::AutoResetEvent&, int) { return true; };
    hooks.replies = [reply] { return reply; };
    // Sleeping does nothing, so a rule that pauses between steps costs the fuzzer no time.
    hooks.sleep = [](int) {};
    mt::CarriageLiftRules rules(param, hooks);
    rules.Open();
    rules.MoveUp(in.Real());
    rules.GoTo(in.Real());
    rules.SetMaintenanceHeight(in.Real());
    // The sign is tested before the cast because -1 becomes 4294967295 as an unsigned number and
    // would pass if the travel were that large. Both ends are allowed: with a travel of 500, the
    // values 0 and 500 pass, while -1 and 501 abort.
    for (const auto& c : device.Commands())
        if ((c.code == 3253 || c.code == 3257) &&
            (c.p1 < 0 || static_cast<std::uint32_t>(c.p1) > rules.TravelPulses()))
            std::abort();

    // The cleaning dialog's lift to the bottom goes to the travel the board answers, never above the top.
    device.Clear();
    const machine::MachineGate gate;
    mt::CleaningHooks cleaning;
    // The lift's hooks are used again, so the cleaning rules send to the same device and read the
    // same board reply as the moves above.
    cleaning.device = hooks.device;
    cleaning.wait = hooks.wait;
    cleaning.replies = hooks.replies;
    cleaning.sleep = hooks.sleep;
    mt::CleaningOptionsRules cleaningRules(param, gate, cleaning);
    cleaningRules.LiftBottom();
    // The device was cleared before these rules ran, so only commands sent by LiftBottom are
    // looked at and an earlier move cannot trip the check.
    for (const auto& c : device.Commands())
        if (c.code == 3253 && c.p1 < 0)
            std::abort();
}

// Runs the type and register conversions on unrestricted numbers and drops their results; only a
// crash or a sanitizer report counts as a failure.
void Types(fuzzing::Input& in) {
    namespace mt = maintenance;
    device::BoardReplyState reply;
    // Values in a braced list are read from left to right, so the same input bytes fill the same
    // fields with every compiler. The casts keep the low 16 and the low 8 bits: 0x12345 becomes
    // 0x2345 in the second field.
    reply.Data165 = {in.Int(), static_cast<std::uint16_t>(in.Int()), static_cast<std::uint8_t>(in.Int())};
    mt::BoardParameterValue(reply);
    const mt::TypeRegister r = mt::DecodeTypeRegister(static_cast<std::uint32_t>(in.Int()));
    // The encoder is fed what the decoder made of an arbitrary register, so it also meets items
    // that stand for no known type.
    mt::TypeRegisterValue(r.headItem, r.inkItem);
    mt::InkHeadMatch(in.Small(), in.Small());
    mt::HeadTypeItem(in.Int());
    mt::BoardCountItem(static_cast<std::uint32_t>(in.Int()));
    mt::InkHeadTypeValues v;
    v.pcieInk = in.Small();
    v.pcieHead = in.Small();
    v.cb1Ink = in.Small();
    v.cb1Head = in.Small();
    v.boardCount = in.Small();
    // The second argument is left empty, so the write has to cope without anything supplied by
    // this harness.
    mt::WriteEverything(v, {});
}

// Builds a head layout whose parts need not agree, then loads, changes and stores the white page
// and after it the varnish settings.
void White(fuzzing::Input& in) {
    namespace st = settings;
    PrintParam param;
    auto& h = param.MachineSettings.HeadArrangement;
    h.ColorNo = in.Small() & 15;
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small() & 15;
    h.PrintHeadRowCWCMode = in.Int() & 1;
    h.PrintHeadRowWCVMode = in.Int() & 1;
    h.WhiteHeadVerPos = in.Small();
    h.WhiteHeadNoDummy = in.Int() & 1;
    h.WhiteHalfEnhance = in.Int() & 1;
    h.CWCModeStyle = in.Small();
    h.WhiteHeadPrintStyle = in.Small();
    h.NumOfWhiteInUse = in.Int();
    h.WhiteInkThickness = in.Int();
    // The number of heads, 0 to 63, is drawn apart from ColorNo and GroupNo, so the order list can
    // be too short or too long for the layout. With 15 colours and 15 groups, 225 heads are
    // described but at most 63 are listed.
    const int heads = in.Int() & 63;
    for (int i = 0; i < heads; ++i)
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
    // This length is drawn on its own as well, so a head may have an order entry and no printed
    // flag, or the other way round.
    h.IsPrinted.resize(static_cast<std::size_t>(in.Int() & 63));
    h.OilHeadIndexList = {in.Int(), in.Int()};
    h.OilInkThickness = in.Int();
    st::WhitePageValues v = st::LoadWhitePage(param);
    // These assignments replace part of the loaded page, so the rules below see choices that the
    // settings alone might not give.
    v.whiteRows = {true, false, true, true};
    v.colourHeads = in.Int() & 1;
    v.printMode = in.Small();
    v.shrinkLeft = in.Real();
    st::WhiteControlStates(param, v);
    st::PrintModeItems(param, std::vector<std::string>(10, "x"));
    st::WhiteRowTexts(param, {"a", "b(V)", "c", "d"}, true);
    st::StoreWhitePage(param, v);
    // The varnish values are opened from the settings as the white page's store left them and are
    // stored back unedited.
    st::StoreVarnish(param, st::OpenVarnish(param));
}

} // namespace

// One Input runs through all four parts, each reading on where the one before stopped. A read
// added to Motion therefore shifts the bytes that Lift, Types and White get, and changes what kept
// inputs exercise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ProgramFolder();
    // Trimming at the start clears up after earlier runs, so the logs do not grow without end over
    // a long session.
    fuzzsupport::TrimLogs();
    fuzzing::Input in{data, size};
    Motion(in);
    Lift(in);
    Types(in);
    White(in);
    return 0;
}
