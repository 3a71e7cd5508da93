/*
 * Sends UV lamp commands to two board families: packet boards are queried with 3551 and set with
 * 3550, older ones with 5001 and 5000. The level calls go through RunOnLamps, which picks the
 * family's form from the settings; that form asks for the present state, weighs it against
 * UvLampLevels or an idle level and sends new levels. Segment calls depend on order: the job start
 * stores position and length under segmentLock_, and each later pass moves the position and sends
 * the segments that then lie over the job. The idle timers count ticks and clear count and limit
 * when they switch the lamps off.
 */
#include "control/uvlamps.h"

#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/services.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace control {

namespace {

// Older boards, lamp generation not 0: the left level in bits 0-2, the right level's code in bits 3-5.
constexpr std::uint8_t kLeftLevelBits = 0x07;
constexpr std::uint8_t kRightLevelBits = 0x38;
// Generation 0: the left lamp on bits 0, 2 and 4, the right one on bits 1, 3 and 5.
constexpr std::uint8_t kLeftPairBits = 0x15;
constexpr std::uint8_t kRightPairBits = 0x2A;

// X distances of the settings (mm) as whole pulses; 0 when the pulse size is unusable.
int XPulses(double mm, const PrintParam& p) {
    const double perPulse = p.MachineSettings.MmPerPulseX;
    if (!(perPulse > 0))
        return 0;
    const double pulses = mm / perPulse;
    if (!std::isfinite(pulses))
        return 0;
    return static_cast<int>(std::clamp(pulses, -2147483647.0, 2147483647.0));
}

void ShowLampQueryFailed() {
    platform::ShowMessageBox("", res::LoadString(res::kLampStateQueryFailed));
}

void ShowIdleSwitchedOff() {
    platform::ShowMessageBox("", res::LoadString(res::kLampIdleSwitchedOff));
}

} // namespace

void ArmUvLampIdleSwitchOff(int delayChoice) {
    static constexpr std::int32_t kSeconds[] = {1200, 1800, 2400, 3000, 3600};
    // The choice is one above its table index, so 2 gives 1800 s, while 0, 6 or a negative value
    // gives 600 s.
    UvLampIdleLimit = delayChoice >= 1 && delayChoice <= 5 ? kSeconds[delayChoice - 1] : 600;
    UvLampIdleSeconds = 0;
}

std::uint8_t GetLightDoorCode(int mode, int intervalPass) {
    switch (mode) {
    case 1:
        return 2;
    case 2:
        return 0;
    case 3:
        return 3;
    case 4:
        return 4;
    case 5:
        // Codes 5 to 14 carry the pass interval: 3 gives 7, and an interval outside 1 to 10 counts
        // as 1 and gives 5.
        return static_cast<std::uint8_t>(4 + (intervalPass >= 1 && intervalPass <= 10 ? intervalPass : 1));
    default:
        return 1;
    }
}

int UvLampSegmentCount(double lampLength, double segmentLength) {
    if (!(segmentLength > 0) || !(lampLength > 0))
        return 0;
    // A started segment counts as a whole one: a 100 mm lamp with 30 mm segments has 4. The limit
    // is compared as a double, so a huge quotient is never cast to int.
    const double n = std::ceil(lampLength / segmentLength);
    return n >= kMaxUvLampSegments ? kMaxUvLampSegments : static_cast<int>(n);
}

UvSegmentPayload UvSegmentBits(std::uint8_t lamp, const std::vector<std::int32_t>& switches, int count,
                               int first, int last) {
    UvSegmentPayload payload{};
    payload[0] = lamp;
    // The smallest bound wins, so a switch list shorter than the lamp leaves the remaining
    // segments off instead of being read past its end. With `last` at or below `first` the payload
    // carries just the lamp number.
    const int end = std::min({count, last, kMaxUvLampSegments, static_cast<int>(switches.size())});
    for (int i = std::max(first, 0); i < end; ++i) {
        if (switches[static_cast<std::size_t>(i)] > 0)
            payload[1 + static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    return payload;
}

// Selects the command family in RunOnLamps; any other value of the setting, an unknown one
// included, is handled as an older board.
bool IsPacketBoardType(const PrintParam& param) {
    const std::string& board = param.MachineSettings.OutputInterface;
    return board == device::kBoardTypePcieV3 || board == device::kBoardTypeUsbV3;
}

UvLampControl::UvLampControl(UvLampHooks hooks) : hooks_(std::move(hooks)) {}

std::shared_ptr<const PrintParam> UvLampControl::Settings() const {
    return hooks_.settings ? hooks_.settings() : PrintParamSnapshot();
}

device::CZorVanDeviceInterface* UvLampControl::Device() const {
    // There is no fallback as with the other hooks: without a device Send does nothing and Query
    // returns empty at once.
    return hooks_.device ? hooks_.device() : nullptr;
}

void UvLampControl::Sleep(int ms) const {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UvLampControl::Send(int code, int p1, int p2, int p3, int p4) const {
    if (auto* device = Device())
        device->SendCommand(code, p1, p2, p3, p4, 0);
}

// Sends a parameterless command and waits for CommandReplyEvent. The callback fills the local
// `reply` by reference, so that object has to outlive RunCommand. No device and a result other
// than Replied look the same to the caller: an empty optional.
std::optional<device::BoardReplyState> UvLampControl::Query(int code, int timeoutMs) const {
    auto* device = Device();
    if (!device)
        return std::nullopt;
    device::BoardReplyState reply;
    machine::CommandTransaction transaction{
        [device, code] { return device->SendCommand(code, -1, -1, -1, -1, 0); }, timeoutMs,
        [this, &reply] { reply = hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest(); },
        hooks_.wait};
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied)
        return std::nullopt;
    return reply;
}

std::optional<UvLampControl::PacketLampState> UvLampControl::QueryPacketLamps(int timeoutMs) const {
    auto reply = Query(3551, timeoutMs);
    if (!reply)
        return std::nullopt;
    // The order follows the struct's members, shutter, right, left, which is also the parameter
    // order of 3550. Swapping two fields would exchange the lamps without a compile error.
    return PacketLampState{reply->LampStatus[0], reply->LampStatus[1], reply->LampStatus[2]};
}

std::uint8_t UvLampControl::QueryOlderLampByte() const {
    if (auto reply = Query(5001, kQueryTimeoutMs))
        return reply->LampStateByte;
    ShowLampQueryFailed();
    // Callers go on with this last known byte, whereas the packet boards' forms stop when their
    // query gets no answer.
    return hooks_.replies ? hooks_.replies().LampStateByte : machine::BoardReplies().Latest().LampStateByte;
}

// ---- segments ----

void UvLampControl::StartSegmentJob(const PrintParam& p, const TaskRecord* task) {
    const auto& m = p.MachineSettings;
    double length = 0;
    if (task && m.PrinterResolution > 0) {
        // Rounds the resolution ratio to a whole number and applies it to the real resolution:
        // 1200 over 600 gives 2, and with a real 602 that is 1204 lines per inch.
        const double ratio =
            std::floor(static_cast<double>(task->PrintYResolution) / m.PrinterResolution + 0.5);
        const double linesPerInch = ratio * m.RealPrinterResolution;
        const int copies = std::max(task->VerticalCopies, 1);
        const double jobLines = static_cast<double>(task->LineCount) * task->CutHeightFraction;
        double lines = std::trunc(jobLines * copies);
        // Gaps lie between copies, so there is one fewer than copies. At 1204 lines per inch, two
        // copies of 12040 lines with a 25.4 mm gap make 24080 + 1204 = 25284 lines, or 21 inches.
        if (copies > 1)
            lines += std::trunc(linesPerInch * m.TaskGap / 25.4 * (copies - 1));
        const double adjusted = GetAdjustedMmPerPulseY(p);
        if (linesPerInch > 0) {
            length = lines / linesPerInch * 25.4;
            if (adjusted > 0)
                length = length * m.MmPerPulseY / adjusted;
            // The extra 0.3 percent moves the job's trailing edge back, so segments drop out
            // slightly later rather than too early.
            length *= 1.003;
        }
    }
    if (!std::isfinite(length))
        length = 0;
    // Position and length change under one lock, so a pass on another thread cannot combine the
    // new position with the old length. Starting at the excess length switches segments on that
    // far ahead of the feed.
    std::lock_guard lock(segmentLock_);
    feedPosition_ = m.LampSegments.SegUVExcessLength;
    jobLength_ = length;
}

void UvLampControl::SendSegmentPowers(std::uint8_t lamp, const std::vector<std::int32_t>& powers, int count) {
    const int n = std::min(count, static_cast<int>(powers.size()));
    if (n <= 0)
        return;
    auto power = [&](int i) {
        // Clamping happens before the comparison below, so stored powers of 5 and 10 both count as
        // 10 and still go out as one command.
        return std::clamp(powers[static_cast<std::size_t>(i)], kMinUvSegmentPower, kMaxUvSegmentPower);
    };
    bool same = true;
    for (int i = 1; i < n && same; ++i)
        same = power(i) == power(0);
    if (same) {
        // Equal powers need one command, with 255 in place of a segment index, instead of one
        // command and a 5 ms pause per segment.
        Send(3666, lamp, 255, power(0));
        return;
    }
    for (int i = 0; i < n; ++i) {
        Send(3666, lamp, i, power(i));
        Sleep(5);
    }
}

void UvLampControl::SendUvLampSegments(int feed, const TaskRecord* task, int mode) {
    const auto param = Settings();
    const auto& m = param->MachineSettings.LampSegments;
    const double segment = m.SegUVOneSegLength;
    const int count = UvLampSegmentCount(m.SegUVLength, segment);
    // Checked before the mode, so with an unusable length a job start stores nothing either.
    if (count == 0) {
        params::WriteLog("command.log", "UV lamp segments: the segment length is not positive, nothing sent");
        return;
    }
    if (mode == machine::kUvLampSetUpJob) {
        StartSegmentJob(*param, task);
        return;
    }
    int first = 0;
    int last = count;
    if (mode >= machine::kUvLampAdvance) {
        std::lock_guard lock(segmentLock_);
        // The position advances before the device is looked up, so it keeps following the feed
        // even when nothing can be sent.
        feedPosition_ += feed * GetAdjustedMmPerPulseY(*param);
        // The window runs from the job's trailing edge to its leading edge. With 50 mm segments, 6
        // of them and a 400 mm job, position 120 gives upper 3 and lower -6, clamped to -1, so
        // segments 0 to 2; position 520 gives upper 11, clamped to 6, and lower 2, so segments 2
        // to 5.
        const double upper = std::ceil(feedPosition_ / segment);
        const double lower = std::floor((feedPosition_ - jobLength_) / segment);
        last = static_cast<int>(std::clamp(upper, -1.0, static_cast<double>(count)));
        first = static_cast<int>(std::clamp(lower, -1.0, static_cast<double>(count)));
    } else if (mode != machine::kUvLampWithPowers && mode != machine::kUvLampFromSettings) {
        return;
    }
    auto* device = Device();
    if (!device)
        return;
    UvSegmentPayload left = UvSegmentBits(0, m.SegUVSwitchList_L, count, first, last);
    UvSegmentPayload right = UvSegmentBits(1, m.SegUVSwitchList_R, count, first, last);
    // Both payloads go out even when no bit is set, since that is how segments that have left the
    // window are switched off.
    device->SendData(3665, left);
    device->SendData(3665, right);
    if (mode == machine::kUvLampWithPowers) {
        SendSegmentPowers(0, m.SegUVPowerList_L, count);
        SendSegmentPowers(1, m.SegUVPowerList_R, count);
    }
}

double UvLampControl::SegmentFeedPosition() const {
    std::lock_guard lock(segmentLock_);
    return feedPosition_;
}

double UvLampControl::SegmentJobLength() const {
    std::lock_guard lock(segmentLock_);
    return jobLength_;
}

// ---- set-up after a board restart ----

void UvLampControl::SendUvLampSetup() {
    const auto param = Settings();
    const PrintParam& p = *param;
    const auto& m = p.MachineSettings;
    Send(3660, XPulses(m.UVlampWidth, p));
    Send(3661, XPulses(m.UVPlateWidth, p));
    if (m.IfUseOldLightPara != 0) {
        Send(3662, XPulses(m.UVMarginLeft, p), XPulses(m.UVMarginRight, p));
    } else {
        // These fields are named delays but are converted like X distances, in mm. The row order
        // matters: i / 2 selects left or right and i % 2 front or rear, so row 2 is sent as 1, 0
        // for right front.
        const std::int32_t distances[4][2] = {{m.LeftFrontOpenDelay, m.LeftFrontCloseDelay},
                                              {m.LeftRearOpenDelay, m.LeftRearCloseDelay},
                                              {m.RightFrontOpenDelay, m.RightFrontCloseDelay},
                                              {m.RightRearOpenDelay, m.RightRearCloseDelay}};
        for (int i = 0; i < 4; ++i) {
            Sleep(20);
            Send(3663, i / 2, i % 2, XPulses(distances[i][0], p), XPulses(distances[i][1], p));
        }
    }
    const int shutter = GetLightDoorCode(m.UvLightDoor, m.UVLightDoorIntervalPass);
    // The right power goes before the left one, as in the other 3550 commands.
    auto levels = [&] { Send(3550, shutter, m.UVRightPower, m.UVLeftPower); };
    switch (m.UVLedCtrlType) {
    case 1:
        Send(3548, 4);
        levels();
        break;
    case 2:
        Send(3548, 5);
        levels();
        Send(3548, 5);
        // The second pair of levels has its own shutter value, sent as 0 unless it lies within 1
        // to 3.
        Send(3653, 1, m.UVRightPower2, m.UVLeftPower2,
             m.UvLightDoor2 >= 1 && m.UvLightDoor2 <= 3 ? m.UvLightDoor2 : 0);
        break;
    case 3:
        Send(3548, 6);
        levels();
        break;
    case 4:
        Send(3548, 7);
        levels();
        // The mode with powers sends the whole lamp's switches without touching the stored job
        // position.
        SendUvLampSegments(0, nullptr, machine::kUvLampWithPowers);
        break;
    default:
        Send(3548, 3);
        Send(3550, shutter, 0, 0);
        break;
    }
}

// ---- levels before and after a print ----

void UvLampControl::RunOnLamps(void (UvLampControl::*packetBoards)(const PrintParam&),
                               void (UvLampControl::*olderBoards)(const PrintParam&)) {
    // Holding the snapshot here keeps the reference passed on valid for the whole form, including
    // its queries and settling pauses.
    const auto param = Settings();
    if (param->MachineSettings.UVLampCtrl != 1 || param->SystemSettings.OfflineDebugMode != 0)
        return;
    (this->*(IsPacketBoardType(*param) ? packetBoards : olderBoards))(*param);
}

std::optional<UvLampControl::PacketLampState> UvLampControl::LitPacketLamps() const {
    const auto lamps = QueryPacketLamps(kQueryTimeoutMs);
    if (!lamps) {
        ShowLampQueryFailed();
        return std::nullopt;
    }
    // Both lamps off is a normal case and gives an empty result without a box, so neither applying
    // nor dimming sends anything then.
    if (lamps->left <= 0 && lamps->right <= 0)
        return std::nullopt;
    return lamps;
}

void UvLampControl::ApplyUvLampLevels() {
    RunOnLamps(&UvLampControl::ApplyPacketLevels, &UvLampControl::ApplyOlderLevels);
}

void UvLampControl::ApplyPacketLevels(const PrintParam& p) {
    const auto lamps = LitPacketLamps();
    if (!lamps)
        return;
    auto& remembered = UvLampLevels;
    // Each side is filled on its own, so a level chosen for one lamp survives while the other is
    // learnt from the report. A lamp reported off leaves its side at 0.
    if (remembered.LeftPower == 0)
        remembered.LeftPower = lamps->left;
    if (remembered.RightPower == 0)
        remembered.RightPower = lamps->right;
    const std::int32_t left = remembered.LeftPower;
    const std::int32_t right = remembered.RightPower;
    if (lamps->left == left && lamps->right == right)
        return;
    if (p.MachineSettings.UVVersion == 0) {
        // These lamp boards take a new level reliably only from full power.
        const bool leftMust = lamps->left > 0 && left >= 1 && lamps->left != left;
        const bool rightMust = lamps->right > 0 && right >= 1 && lamps->right != right;
        if (leftMust || rightMust) {
            Send(3550, lamps->shutter, rightMust ? 100 : lamps->right, leftMust ? 100 : lamps->left);
            Sleep(kFullPowerSettleMs);
        }
    }
    Send(3550, lamps->shutter, right, left);
}

void UvLampControl::ApplyOlderLevels(const PrintParam& p) {
    const std::uint8_t state = QueryOlderLampByte();
    auto& remembered = UvLampLevels;
    if (p.MachineSettings.UVVersion != 0) {
        const int left = state & kLeftLevelBits;
        // The right code stays in its shifted place: byte 0x2B gives left 3 and right 0x28, which
        // can be combined again with a plain OR.
        const int right = state & kRightLevelBits;
        // One missing code replaces both with the report, and only when a lamp is on, so a dark
        // report is not remembered.
        if ((left != 0 || right != 0) && (remembered.LeftCode == 0 || remembered.RightCode == 0)) {
            remembered.LeftCode = left;
            remembered.RightCode = right;
        }
        if (left != remembered.LeftCode || right != remembered.RightCode)
            Send(5000, (remembered.LeftCode & kLeftLevelBits) | (remembered.RightCode & kRightLevelBits));
        return;
    }
    const int left = state & kLeftPairBits;
    const int right = state & kRightPairBits;
    if (remembered.LeftCode == 0)
        remembered.LeftCode = left;
    if (remembered.RightCode == 0)
        remembered.RightCode = right;
    // The masks keep each remembered code within its own lamp's bits before the two are combined.
    const int wantLeft = remembered.LeftCode & kLeftPairBits;
    const int wantRight = remembered.RightCode & kRightPairBits;
    if (left == wantLeft && right == wantRight)
        return;
    int full = 0;
    if (left > 0 && wantLeft > 0 && left != wantLeft)
        full |= kLeftPairBits;
    if (right > 0 && wantRight > 0 && right != wantRight)
        full |= kRightPairBits;
    if (full != 0) {
        // When left goes from 0x01 to 0x05 and right from 0x02 to 0x0A, both need the detour: 0x3F
        // is sent first and 0x0F after the pause.
        Send(5000, full);
        Sleep(kFullPowerSettleMs);
    }
    Send(5000, wantLeft | wantRight);
}

void UvLampControl::DimUvLamps() {
    RunOnLamps(&UvLampControl::DimPacketLamps, &UvLampControl::DimOlderLamps);
}

void UvLampControl::DimPacketLamps(const PrintParam& p) {
    const auto lamps = LitPacketLamps();
    if (!lamps)
        return;
    const bool older = p.MachineSettings.UVVersion == 0;
    const std::int32_t idle = older ? 40 : 50;
    const std::int32_t threshold = older ? 60 : 50;
    // Dimming never raises a level. On version 0 an 80 becomes 40 while 60 and 55 stay; on other
    // versions 80 becomes 50. A lamp that is off stays at 0.
    auto dim = [&](std::int32_t power) { return power > threshold ? idle : power; };
    Send(3550, lamps->shutter, dim(lamps->right), dim(lamps->left));
}

void UvLampControl::DimOlderLamps(const PrintParam& p) {
    const std::uint8_t state = QueryOlderLampByte();
    if (p.MachineSettings.UVVersion != 0) {
        const bool left = (state & kLeftLevelBits) != 0;
        const bool right = (state & kRightLevelBits) != 0;
        if (left || right)
            Send(5000, (left ? 1 : 0) | (right ? 8 : 0));
        return;
    }
    // The lowest bit of each lamp's group decides whether it is on. State 0x03 goes to 0x3F and,
    // after the pause, back to 0x03; a lone left lamp goes to 0x15 and then 0x01.
    const bool left = (state & 0x01) != 0;
    const bool right = (state & 0x02) != 0;
    if (!left && !right)
        return;
    // Generation 0 boards go to level 1 only by way of full power.
    const int full = (left ? kLeftPairBits : 0) | (right ? kRightPairBits : 0);
    Send(5000, state | full);
    Sleep(kFullPowerSettleMs);
    Send(5000, (left ? 1 : 0) | (right ? 2 : 0));
}

// ---- idle switch-off ----

void UvLampControl::UvLampIdleTimerProc() {
    // Without a state hook the machine counts as disconnected and the timer does nothing. A
    // disconnected tick leaves the count as it is, while any other state than ready restarts it.
    const std::uint8_t state = hooks_.machineState ? hooks_.machineState() : machine::state::kDisconnected;
    if (state == machine::state::kDisconnected)
        return;
    if (state != machine::state::kReady) {
        UvLampIdleSeconds = 0;
        return;
    }
    // A switch-off leaves the limit at 0, so a delay chosen by the operator holds for one
    // switch-off and the default follows.
    if (UvLampIdleLimit == 0) {
        UvLampIdleLimit = kUvLampIdleDefaultSeconds;
        return;
    }
    // The short timeout limits how long a silent board holds up the timer's thread. An unanswered
    // tick is not counted, and the count so far is kept.
    const auto reply = Query(5001, kIdleQueryMs);
    if (!reply)
        return;
    const auto param = Settings();
    const std::uint8_t onBits = param->MachineSettings.UVVersion != 0 ? 0x3F : 0x03;
    if ((reply->LampStateByte & onBits) == 0)
        return;
    if (++UvLampIdleSeconds < UvLampIdleLimit)
        return;
    // Count and limit are cleared before the box appears, so a tick arriving while it is open does
    // not switch off and report again.
    UvLampIdleSeconds = 0;
    UvLampIdleLimit = 0;
    Send(5000, 0);
    ShowIdleSwitchedOff();
}

void UvLampControl::UvLampIdleTimerProcV3() {
    const std::uint8_t state = hooks_.machineState ? hooks_.machineState() : machine::state::kDisconnected;
    if (state == machine::state::kDisconnected || state == machine::state::kConnecting)
        return;
    if (state != machine::state::kReady) {
        UvLampIdleSeconds = 0;
        return;
    }
    if (UvLampIdleLimit == 0) {
        UvLampIdleLimit = kUvLampIdleDefaultSeconds;
        return;
    }
    const auto lamps = QueryPacketLamps(kIdleQueryV3Ms);
    if (!lamps)
        return;
    // Finding both lamps off restarts the count here; the older boards' timer merely skips the
    // tick.
    if (lamps->left == 0 && lamps->right == 0) {
        UvLampIdleSeconds = 0;
        return;
    }
    // A tick stands for ten seconds, so the limit is divided: 1800 s is reached at the 180th
    // counted tick.
    if (++UvLampIdleSeconds < UvLampIdleLimit / 10)
        return;
    UvLampIdleSeconds = 0;
    UvLampIdleLimit = 0;
    // The reported shutter code is sent back unchanged, so only the two levels change.
    Send(3550, lamps->shutter, 0, 0);
    ShowIdleSwitchedOff();
}

} // namespace control
