/*
 * Reads the UV lamps' state from the boards with numbered commands, turns it into texts and level
 * indexes for the dialog, and sends the operator's choice back. ReadStatus and ApplyLevels each
 * pick a routine by board type and lamp. The level appliers compare the choice with memory_, which
 * the level read-outs fill, and end early when nothing differs; percent lamps are sent without a
 * comparison. After a send each applier pauses and reads back, which refreshes the display. The
 * warm-up test needs the memory from before the send, so it has to run ahead of that final
 * read-out.
 */
#include "maintenance/uvlampsession.h"

#include "control/uvlamps.h"
#include "device/deviceinterface.h"
#include "machine/replies.h"
#include "maintenance/uvlamptables.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <chrono>
#include <thread>

namespace maintenance {

namespace {

constexpr int kWarmUpStepBoundMs = 3000; // a step lasts two seconds at most: the bound only guards

// Zero shows as the off text instead of "0%"; 55 shows as "55%".
std::string PercentText(int percent) {
    return percent == 0 ? OffText() : std::to_string(percent) + "%";
}

// Folds each non-zero UVVersion into 1, the index the level helpers take: 0 means three levels, 1
// means five. ApplyV3 passes the raw UVVersion to LampTypeCode instead.
int Version(const PrintParam& p) {
    return p.MachineSettings.UVVersion != 0 ? 1 : 0;
}

} // namespace

// Defined here because it holds a BoardReplyState by value, which the header only
// forward-declares.
struct UvLampSession::Reply {
    bool answered = false;
    device::BoardReplyState state; // the answer, or the last one on a time-out
};

// The memory and the view are kept as references, so both must outlive the session; what the
// memory holds carries over to the next session built on it.
UvLampSession::UvLampSession(LampDialogForm form, LampStatusMemory& memory, LampBoardHooks hooks,
                             LampDialogView& view)
    : form_(form), memory_(memory), hooks_(std::move(hooks)), view_(view) {}

// ---- the boards ----

UvLampSession::Reply UvLampSession::Query(int code, int p1, int timeoutMs, bool tellFailure) {
    // A missing hook and a hook returning null both count as no device: nothing is sent and the
    // call goes straight to the unanswered path.
    auto* device = hooks_.device ? hooks_.device() : nullptr;
    auto replies = [this] { return hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest(); };
    Reply reply;
    if (device) {
        // The callbacks capture locals by reference, so they are valid only while RunCommand runs
        // inside this call.
        machine::CommandTransaction transaction{
            [device, code, p1] { return device->SendCommand(code, p1, -1, -1, -1, 0); }, timeoutMs,
            [&] { reply.state = replies(); }, hooks_.wait};
        reply.answered =
            machine::RunCommand(machine::CommandReplyEvent, transaction) == machine::CommandResult::Replied;
    }
    if (reply.answered)
        return reply;
    // The failure is told before the old data is returned. The read-outs don't test `answered`:
    // they go on to decode and show the last reply record, so StatusReadFailed is followed by a
    // ShowStatus.
    if (tellFailure) {
        platform::ShowMessageBox("", res::LoadString(res::kLampStateQueryFailed));
        view_.StatusReadFailed();
    }
    reply.state = replies();
    return reply;
}

void UvLampSession::Send(int code, int p1, int p2, int p3, int p4) {
    if (auto* device = hooks_.device ? hooks_.device() : nullptr)
        device->SendCommand(code, p1, p2, p3, p4, 0);
}

void UvLampSession::SendData(int code, std::vector<std::uint8_t> data) {
    if (auto* device = hooks_.device ? hooks_.device() : nullptr)
        device->SendData(code, data);
}

void UvLampSession::Sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Whole seconds, cut off rather than rounded. The steady clock keeps the warm-up independent of
// changes to the system time.
std::int64_t UvLampSession::ClockSeconds() const {
    if (hooks_.clockSeconds)
        return hooks_.clockSeconds();
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- read-outs ----

bool UvLampSession::ReadsAsPercent(const PrintParam& p, int lampType) const {
    // the USB packet boards report percent lamps through the level tables
    return p.MachineSettings.OutputInterface == device::kBoardTypePcieV3 &&
           PercentLamps(lampType, p.MachineSettings.UVLedCtrlType);
}

// The settings dialog reads back by the stored lamp type even when the choice names another one;
// the older dialog goes by its own list.
int UvLampSession::ReadoutLampType(const PrintParam& p, const LampChoice& choice) const {
    return form_ == LampDialogForm::Settings ? p.MachineSettings.UvLampType : choice.lampType;
}

// The board type is tested first, since older boards take command 5001 whatever the lamp.
// `selectLevels` reaches the packet level read-out only: ReadLegacy selects in the lists each
// time, ReadPercent never does.
void UvLampSession::ReadStatus(const PrintParam& p, int lampType, bool selectLevels) {
    if (!control::IsPacketBoardType(p))
        ReadLegacy(p);
    else if (ReadsAsPercent(p, lampType))
        ReadPercent(p);
    else
        ReadV3Levels(p, selectLevels);
}

// On the early return the memory keeps its previous shutter and view.shutter stays empty, so the
// dialog goes on showing the old text.
void UvLampSession::ShowV3Shutter(int shutterByte, LampStatusView& view) {
    // the older dialog knows the bytes of modes 0 to 4 only
    if (form_ == LampDialogForm::Older && shutterByte > 4)
        return;
    memory_.shutterByte = shutterByte;
    memory_.shutter = ShutterModeOfByte(shutterByte);
    view.shutter = ShutterModeText(memory_.shutter);
}

void UvLampSession::ReadV3Levels(const PrintParam& p, bool selectLevels) {
    const int version = Version(p);
    const auto status = Query(3551, -1, kQueryMs, true).state.LampStatus; // shutter, right, left
    LampStatusView view;
    // The reply carries the right lamp before the left, the same order the 3550 command takes.
    // Swapping the indexes would cross the lamps in the display and in the appliers' comparison.
    memory_.left = LevelOfPercent(version, status[2]);
    memory_.right = LevelOfPercent(version, status[1]);
    view.left = LevelStatusText(version, memory_.left);
    view.right = LevelStatusText(version, memory_.right);
    ShowV3Shutter(status[0], view);
    if (selectLevels) {
        view.selectLeft = memory_.left;
        view.selectRight = memory_.right;
    }
    view_.ShowStatus(view);
}

// Leaves memory_.left and memory_.right alone, because percentages are not level indexes; only the
// shutter part of the memory is renewed.
void UvLampSession::ReadPercent(const PrintParam& p) {
    const auto status = Query(3551, -1, kPercentQueryMs, true).state.LampStatus;
    LampStatusView view;
    view.left = PercentText(status[2]);
    view.right = PercentText(status[1]);
    ShowV3Shutter(status[0], view);
    if (p.MachineSettings.UVLedCtrlType == 2) {
        // Asked without a failure message, so a silent auxiliary board neither interrupts the
        // operator nor turns the apply buttons off.
        const auto aux = Query(3654, 1, kQueryMs, false).state.LampData597; // echo, right, left, mode
        view.auxLeft = PercentText(aux[2]);
        view.auxRight = PercentText(aux[1]);
        // The bound keeps an unknown mode out of AuxModeText. In that case the settings dialog
        // blanks the field, while the older one leaves its text as it was.
        if (aux[3] < kAuxModes)
            view.auxMode = AuxModeText(aux[3]);
        else if (form_ == LampDialogForm::Settings)
            view.auxMode = std::string{};
    }
    view_.ShowStatus(view);
}

void UvLampSession::ReadLegacy(const PrintParam& p) {
    const int version = Version(p);
    const std::uint8_t byte = Query(5001, -1, kLegacyQueryMs, true).state.LampStateByte;
    const LegacyLamps lamps = DecodeLegacyLampByte(version, byte);
    // The raw byte is kept beside the decoded values because the full-power pre-step of
    // ApplyLegacyLevels builds on it.
    memory_.legacyByte = byte;
    memory_.left = lamps.left;
    memory_.right = lamps.right;
    memory_.shutter = lamps.shutter;
    LampStatusView view;
    view.selectLeft = lamps.left;
    view.selectRight = lamps.right;
    if (version == 0) {
        view.left = LevelStatusText(version, lamps.left);
        view.right = LevelStatusText(version, lamps.right);
        view.shutter = ShutterModeText(LegacyShutterShown(lamps.shutter));
    } else {
        view.left = LevelListText(version, lamps.left);
        view.right = LevelListText(version, lamps.right);
        view.shutter = ShutterModeText(lamps.shutter);
        view.selectShutter = lamps.shutter;
    }
    view_.ShowStatus(view);
}

// ---- appliers ----

bool UvLampSession::ApplyV3(const PrintParam& p, const LampChoice& choice, int protectionSeconds,
                            bool powerEditsShown) {
    // Zero means off and passes; 1 to 29 is refused, 30 is accepted. The test comes before the
    // first Send, so a refusal leaves the boards as they were.
    auto tooLow = [](int percent) { return percent >= 1 && percent < kMinPercent; };
    // hidden edits hold powers the operator cannot see, let alone change
    if (powerEditsShown && (tooLow(choice.leftPercent) || tooLow(choice.rightPercent))) {
        platform::ShowMessageBox("", kMinPowerText);
        return false;
    }
    const auto& m = p.MachineSettings;
    // Protection time and lamp type go out before the levels. They are sent each time, even if
    // ApplyLevels then finds the levels unchanged.
    Send(3549, LimitProtectionSeconds(protectionSeconds));
    Send(3548, LampTypeCode(choice.lampType, m.UVLedCtrlType, m.UVVersion));
    ApplyLevels(p, choice);
    return true;
}

void UvLampSession::ApplyLevels(const PrintParam& p, const LampChoice& choice) {
    if (!control::IsPacketBoardType(p))
        ApplyLegacyLevels(p, choice);
    else if (PercentLamps(choice.lampType, p.MachineSettings.UVLedCtrlType))
        ApplyPercent(p, choice);
    else
        ApplyV3Levels(p, choice);
}

// `shutter` must be of the kind remembered for the form: the board's shutter byte for the settings
// dialog, the mode for the older one. The byte also depends on the interval setting, so a change
// of that setting alone can count as a difference there.
bool UvLampSession::Unchanged(const LampChoice& choice, int shutter) const {
    const int remembered = form_ == LampDialogForm::Settings ? memory_.shutterByte : memory_.shutter;
    return choice.left == memory_.left && choice.right == memory_.right && shutter == remembered;
}

// No pre-step and no warm-up here. The masks keep each power within the one byte that is both
// recorded and sent.
void UvLampSession::ApplyPercent(const PrintParam& p, const LampChoice& choice) {
    const auto& m = p.MachineSettings;
    const int left = choice.leftPercent & 0xFF;
    const int right = choice.rightPercent & 0xFF;
    control::UvLampLevels.LeftPower = left;
    control::UvLampLevels.RightPower = right;
    Send(3550, control::GetLightDoorCode(choice.shutterMode, m.UVLightDoorIntervalPass), right, left);
    if (m.UVLedCtrlType == 2)
        Send(3653, 1, choice.auxRightPercent & 0xFF, choice.auxLeftPercent & 0xFF, choice.auxMode);
    Sleep(kSettleMs);
    ReadStatus(p, ReadoutLampType(p, choice), false);
}

void UvLampSession::ApplyV3Levels(const PrintParam& p, const LampChoice& choice) {
    const auto& m = p.MachineSettings;
    const int version = Version(p);
    const int left = PercentOfLevel(version, choice.left);
    const int right = PercentOfLevel(version, choice.right);
    // Recorded before the comparison below, so the levels for the print start follow the choice
    // even when nothing has to be sent.
    auto& levels = control::UvLampLevels;
    levels.LeftCode = LegacyLevelCode(version, choice.left, false);
    levels.RightCode = LegacyLevelCode(version, choice.right, true);
    levels.LeftPower = left;
    levels.RightPower = right;
    const int shutterByte = control::GetLightDoorCode(choice.shutterMode, m.UVLightDoorIntervalPass);
    // Renews the memory so that the comparison uses the present state; `false` keeps the dialog's
    // level lists from being reselected.
    ReadV3Levels(p, false);
    if (Unchanged(choice, form_ == LampDialogForm::Settings ? shutterByte : choice.shutterMode))
        return;
    const bool tubes = choice.lampType == 0;
    if (version == 0 && tubes) {
        // three-level tubes take a new level reliably only from full power
        const bool leftChanges = memory_.left > 0 && choice.left > 0 && memory_.left != choice.left;
        const bool rightChanges = memory_.right > 0 && choice.right > 0 && memory_.right != choice.right;
        if (leftChanges || rightChanges) {
            // Only the changing lamp goes to 100; the other gets its target at once. With left
            // going from 1 to 2 and right unchanged, this sends right's own percentage and 100 for
            // left, and the send after the pause brings left down.
            Send(3550, shutterByte, rightChanges ? 100 : right, leftChanges ? 100 : left);
            Sleep(kFullPowerMs);
        }
    }
    Send(3550, shutterByte, right, left);
    if (tubes)
        WarmUpWhenSwitchedOn(choice);
    Sleep(kSettleMs);
    ReadStatus(p, ReadoutLampType(p, choice), false);
}

void UvLampSession::ApplyLegacyLevels(const PrintParam& p, const LampChoice& choice) {
    const int version = Version(p);
    const std::uint8_t byte = LegacyLampByte(version, choice.left, choice.right, choice.shutterMode);
    control::UvLampLevels.LeftCode = LegacyLevelCode(version, choice.left, false);
    control::UvLampLevels.RightCode = LegacyLevelCode(version, choice.right, true);
    // five levels compare with the last read-out as it stands
    if (version == 0)
        ReadStatus(p, ReadoutLampType(p, choice), false);
    // With five levels no query precedes this test, so the choice is measured against whatever the
    // last read-out left in the memory.
    if (choice.left == memory_.left && choice.right == memory_.right && choice.shutterMode == memory_.shutter)
        return;
    const int lampType = form_ == LampDialogForm::Settings ? p.MachineSettings.UvLampType : choice.lampType;
    const bool tubes = lampType == 0;
    if (version == 0 && tubes) {
        // Starts from the last reported byte so that its other bits stay as they are. 0x15 sets
        // bits 0, 2 and 4, and 0x2A sets bits 1, 3 and 5: a reported 0x01 becomes 0x15 when left
        // changes and 0x3F when both do.
        int full = memory_.legacyByte;
        if (memory_.left > 0 && choice.left > 0 && memory_.left != choice.left)
            full |= 0x15;
        if (memory_.right > 0 && choice.right > 0 && memory_.right != choice.right)
            full |= 0x2A;
        // A non-zero reported byte is sent again, with the pause, even if neither level changes,
        // as when only the shutter differs. With a byte of 0 and no level change the step is
        // skipped.
        if (full != 0) {
            Send(5000, full);
            Sleep(kFullPowerMs);
        }
    }
    Send(5000, byte);
    if (tubes)
        WarmUpWhenSwitchedOn(choice);
    Sleep(kLegacySettleMs);
    ReadStatus(p, ReadoutLampType(p, choice), false);
}

// Tubes switched on need their time before the next change: thirty steps of two clock seconds.
void UvLampSession::WarmUpWhenSwitchedOn(const LampChoice& choice) {
    // One lamp going from 0 to a level is enough. The memory still holds the state before the
    // send, since the pre-step doesn't touch it.
    const bool switchedOn =
        (memory_.left == 0 && choice.left > 0) || (memory_.right == 0 && choice.right > 0);
    if (!switchedOn)
        return;
    view_.WarmUpBegin();
    for (int step = 1; step <= kWarmUpSteps; ++step) {
        view_.WarmUpStep(step);
        const std::int64_t start = ClockSeconds();
        // Compares whole seconds, so a step begun at 10.9 s counts from 10 and ends at 12.0 s,
        // after 1.1 s. Later steps start just after a tick and take nearly two seconds, which
        // makes about a minute for all thirty.
        auto done = [&] { return ClockSeconds() - start >= kWarmUpStepSeconds; };
        if (hooks_.waitUntil) {
            // The result is ignored: a step that hits the bound counts as done, so a stuck clock
            // cannot hold the warm-up forever.
            hooks_.waitUntil(done, kWarmUpStepBoundMs);
            continue;
        }
        // `waited` adds up the requested pauses, not measured time, so at most 150 polls of 20 ms
        // are made even if the clock stands still.
        for (int waited = 0; !done() && waited < kWarmUpStepBoundMs; waited += 20)
            Sleep(20);
    }
    view_.WarmUpEnd();
}

} // namespace maintenance
