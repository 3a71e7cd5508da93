/*
 * Carries out the buttons of two UV lamp dialogs that share one settings record and one flag
 * saying which of them is in use. A handler typically copies the dialog's values into the record,
 * saves it and sends the result through the lamp session, with distances converted from
 * millimetres to pulses. Packet boards and older boards take different routes: the former get
 * geometry messages followed by the V3 levels, the latter data blocks and plain levels. Handlers
 * that convert distances check the pulse length before they store, because the conversion has no
 * result without a usable one.
 */
#include "maintenance/lampdialogs.h"

#include "control/uvlamps.h"
#include "maintenance/uvlamptables.h"
#include "params/jobvalues.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <cmath>

namespace maintenance {

namespace {

constexpr int kLampTypeBlock = 2; // sub-codes of the data block 5012
constexpr int kProtectionBlock = 3;
constexpr int kLegacyBlock = 5012;

// Distances need a pulse length: without one the handler is refused before it stores anything.
bool PulseLengthUsable(const PrintParam& p) {
    // Zero millimetres converts under any usable pulse length, so this probe fails for no other
    // reason than the pulse length itself.
    if (LampPulses(0, p.MachineSettings.MmPerPulseX))
        return true;
    params::WriteLog(params::kCommandLog, "UV lamp distances refused: MmPerPulseX is " +
                                              std::to_string(p.MachineSettings.MmPerPulseX));
    platform::ShowMessageBox("", res::LoadString(res::kLampPulseLengthInvalid));
    return false;
}

// Call this only after PulseLengthUsable has returned true. The fallback of 0 would otherwise
// reach the boards as a real distance.
std::int32_t Pulses(double mm, const PrintParam& p) {
    return LampPulses(mm, p.MachineSettings.MmPerPulseX).value_or(0);
}

void WarnWhenRangeNotCovered() {
    if (!IsUvLampRangeCovered())
        platform::ShowMessageBox("", res::LoadString(res::kLampRangeNotCovered));
}

void SendProtectionTime(UvLampSession& session, int seconds) {
    session.SendData(kLegacyBlock,
                     {kProtectionBlock, static_cast<std::uint8_t>(LimitProtectionSeconds(seconds))});
}

} // namespace

std::optional<std::int32_t> LampPulses(double mm, double mmPerPulse) {
    // The negated comparison also catches NaN, which a plain "<= 0" would let through. An infinite
    // pulse length is refused because it would turn each finite distance into 0 pulses.
    if (!(mmPerPulse > 0) || !std::isfinite(mmPerPulse))
        return std::nullopt;
    // 10.1 mm at 0.25 mm per pulse is 40.4, sent as 40. Quotients beyond 32 bits are held at the
    // limit instead of overflowing.
    return platform::Saturate32(mm / mmPerPulse);
}

// Changes the record without saving it, so the caller has to call SaveParam afterwards. The idle
// time is stored even when the switch-off is turned off, which lets the dialog show it again.
void StoreIdleSwitchOff(PrintParam& p, bool autoClose, int idleTime) {
    auto& m = p.MachineSettings;
    m.UvLampAutoClose = autoClose ? 1 : 0;
    m.UVLampDelayTime = idleTime;
    if (autoClose)
        control::ArmUvLampIdleSwitchOff(idleTime);
}

// ---- the settings dialog ----

std::array<std::int32_t*, 8> LampOffsetKeys(PrintParam& p) {
    auto& m = p.MachineSettings;
    // The pointers lead into the caller's record and are valid only as long as it is. Entries 0-3
    // are the left lamp and 4-7 the right one, and OffsetsApply relies on this when it computes 4
    // * side + i.
    return {&m.LeftFrontOpenDelay,  &m.LeftFrontCloseDelay,  &m.LeftRearOpenDelay,  &m.LeftRearCloseDelay,
            &m.RightFrontOpenDelay, &m.RightFrontCloseDelay, &m.RightRearOpenDelay, &m.RightRearCloseDelay};
}

LampSettingsRules::LampSettingsRules(UvLampSession& session, std::function<void()> sendSegments)
    : session_(session), sendSegments_(std::move(sendSegments)) {}

void LampSettingsRules::Selected(PrintParam& p) {
    p.MachineSettings.IfUseOldLightPara = 0;
    SaveParam();
}

void LampSettingsRules::SwitchToOlder(PrintParam& p) {
    p.MachineSettings.IfUseOldLightPara = 1;
    SaveParam();
}

// V3Apply's result is not passed on, so a caller that must stop on an unusable pulse length has to
// check it first, as ApplyAll does.
void LampSettingsRules::LampApply(PrintParam& p, LampSettingsValues& values) {
    auto& m = p.MachineSettings;
    const LampChoice& c = values.choice;
    m.UvLightDoor = c.shutterMode;
    m.UVLeftPower2 = c.auxLeftPercent;
    m.UVRightPower2 = c.auxRightPercent;
    m.UvLightDoor2 = c.auxMode;
    values.intervalPass = LimitIntervalPass(values.intervalPass);
    m.UVLightDoorIntervalPass = values.intervalPass;
    if (control::IsPacketBoardType(p))
        V3Apply(p, values);
    else
        session_.ApplyLevels(p, c);
}

bool LampSettingsRules::V3Apply(PrintParam& p, const LampSettingsValues& values) {
    if (!PulseLengthUsable(p))
        return false;
    auto& m = p.MachineSettings;
    m.UVlampWidth = values.lampWidth;
    m.UVPlateWidth = values.plateWidth;
    const auto keys = LampOffsetKeys(p);
    // The offsets are only stored at this point; sending them to the boards is left to
    // OffsetsApply.
    for (std::size_t i = 0; i < keys.size(); ++i)
        *keys[i] = values.offsets[i];
    SaveParam();
    session_.Send(3660, Pulses(m.UVlampWidth, p));
    session_.Send(3661, Pulses(m.UVPlateWidth, p));
    // The geometry has been saved and sent by now, so a false result from here does not undo it.
    return session_.ApplyV3(p, values.choice, values.protectionSeconds, values.powerEditsShown);
}

bool LampSettingsRules::OffsetsApply(PrintParam& p, LampSettingsValues& values, int side) {
    if (!PulseLengthUsable(p))
        return false;
    const auto keys = LampOffsetKeys(p);
    std::array<std::int32_t, 4> pulses{};
    for (std::size_t i = 0; i < 4; ++i) {
        // A reference, so that the clamped value also lands in the dialog's values. Side 1 with i
        // = 2 addresses entry 6.
        int& offset = values.offsets[4 * static_cast<std::size_t>(side) + i];
        offset = std::clamp(offset, -kOffsetLimit, kOffsetLimit);
        *keys[4 * static_cast<std::size_t>(side) + i] = offset;
        // The millimetre limit alone does not keep the pulses within the message's field: 2000 mm
        // at 0.0002 mm per pulse is about 10,000,000, which is cut to 8,388,607.
        pulses[i] = std::clamp(Pulses(offset, p), -kMaxOffsetPulses, kMaxOffsetPulses);
    }
    // Two messages per side: number 0 carries the forward on and off offsets, number 1 the reverse
    // pair.
    session_.Send(3663, side, 0, pulses[0], pulses[1]);
    session_.Send(3663, side, 1, pulses[2], pulses[3]);
    return true;
}

void LampSettingsRules::FurtherApply(PrintParam& p, LampSettingsValues& values) {
    auto& m = p.MachineSettings;
    m.UVTimeSet = values.protectionSeconds;
    SendProtectionTime(session_, values.protectionSeconds);
    StoreIdleSwitchOff(p, values.autoClose, values.idleTime);
    if (m.IfUseOldLightPara == 0)
        m.UVLampExtendDis = 0; // this dialog sets per-side offsets instead
    LampApply(p, values);
    SaveParam();
}

void LampSettingsRules::ApplyAll(PrintParam& p, LampSettingsValues& values) {
    // Checked before LampApply, which stores the shutter settings before it looks at the pulse
    // length. It also keeps the user from getting the same message again from each later step.
    if (!PulseLengthUsable(p))
        return;
    LampApply(p, values);
    OffsetsApply(p, values, kLeftLamp);
    OffsetsApply(p, values, kRightLamp);
    SaveParam();
    if (p.MachineSettings.UVLedCtrlType == 4 && sendSegments_)
        sendSegments_();
    WarnWhenRangeNotCovered();
}

void LampSettingsRules::LampTypeApply(PrintParam& p, int lampType) {
    p.MachineSettings.UvLampType = lampType;
    // The record keeps the lamp type as chosen, while the board gets a code derived from it and
    // the UV version.
    session_.SendData(kLegacyBlock,
                      {kLampTypeBlock,
                       static_cast<std::uint8_t>(LegacyLampTypeCode(lampType, p.MachineSettings.UVVersion))});
    SaveParam();
}

void LampSettingsRules::LightTest(int side) {
    session_.Send(3664, 1, side, 3);
}

// ---- the older dialog ----

void OlderLampRules::Selected(PrintParam& p) {
    p.MachineSettings.IfUseOldLightPara = 1;
    SaveParam();
}

void OlderLampRules::SwitchToNewer(PrintParam& p) {
    p.MachineSettings.IfUseOldLightPara = 0;
    SaveParam();
}

OlderLampValues OlderLampRules::ValuesOf(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    OlderLampValues v;
    v.protectionSeconds = m.UVTimeSet;
    v.lampWidth = m.UVlampWidth;
    v.plateWidth = m.UVPlateWidth;
    v.marginLeft = m.UVMarginLeft;
    v.marginRight = m.UVMarginRight;
    // Whole steps only, with the rest dropped: 60 mm is shown as 2 steps, and WidthsApply would
    // then store 50 mm.
    v.fineAdjust = m.UVLampExtendDis / kFineAdjustStepMm;
    v.choice.lampType = m.UvLampType;
    v.choice.shutterMode = m.UvLightDoor;
    v.choice.auxMode = m.UvLightDoor2;
    v.choice.leftPercent = m.UVLeftPower;
    v.choice.rightPercent = m.UVRightPower;
    v.choice.auxLeftPercent = m.UVLeftPower2;
    v.choice.auxRightPercent = m.UVRightPower2;
    v.autoClose = m.UvLampAutoClose != 0;
    v.idleTime = m.UVLampDelayTime;
    v.powerEditsShown = PowerEditsShown(m.UvLampType, m.UVLedCtrlType);
    return v;
}

void OlderLampRules::Apply(PrintParam& p, const OlderLampValues& values) {
    if (control::IsPacketBoardType(p)) {
        // The levels follow only when the widths were accepted, so a refused pulse length stops
        // the whole apply on packet boards.
        if (WidthsApply(p, values))
            session_.ApplyV3(p, values.choice, values.protectionSeconds, values.powerEditsShown);
        return;
    }
    SendProtectionTime(session_, values.protectionSeconds);
    session_.SendData(kLegacyBlock,
                      {kLampTypeBlock, static_cast<std::uint8_t>(LegacyLampTypeCode(
                                           values.choice.lampType, p.MachineSettings.UVVersion))});
    session_.ApplyLevels(p, values.choice);
}

bool OlderLampRules::WidthsApply(PrintParam& p, const OlderLampValues& values) {
    // The board type is tested first, so older boards return without a message about the pulse
    // length.
    if (!control::IsPacketBoardType(p) || !PulseLengthUsable(p))
        return false;
    auto& m = p.MachineSettings;
    m.UVlampWidth = values.lampWidth;
    m.UVPlateWidth = values.plateWidth;
    m.UVMarginLeft = values.marginLeft;
    m.UVMarginRight = values.marginRight;
    m.UVLampExtendDis = kFineAdjustStepMm * values.fineAdjust;
    SaveParam();
    session_.Send(3660, Pulses(m.UVlampWidth, p));
    session_.Send(3661, Pulses(m.UVPlateWidth, p));
    session_.Send(3662, Pulses(m.UVMarginLeft, p), Pulses(m.UVMarginRight, p));
    WarnWhenRangeNotCovered();
    return true;
}

// Widths, margins and the fine adjust are not taken over here; WidthsApply is where they are
// stored.
void OlderLampRules::StoreOnReturn(PrintParam& p, const OlderLampValues& values) {
    auto& m = p.MachineSettings;
    const LampChoice& c = values.choice;
    m.UVTimeSet = values.protectionSeconds;
    m.UvLampType = c.lampType;
    StoreIdleSwitchOff(p, values.autoClose, values.idleTime);
    m.UVLeftPower = c.leftPercent;
    m.UVRightPower = c.rightPercent;
    m.UVLeftPower2 = c.auxLeftPercent;
    m.UVRightPower2 = c.auxRightPercent;
    m.UvLightDoor = c.shutterMode;
    m.UvLightDoor2 = c.auxMode;
    SaveParam();
}

double OlderLampRules::StepPlateWidth(double width, int direction) {
    // From 30 mm, one step down gives 10 and the next gives 0, not -10.
    return std::max(0.0, width + kPlateWidthStepMm * direction);
}

int OlderLampRules::StepFineAdjust(int steps, int direction) {
    // The stored count comes from the settings file: a step never wraps past either end.
    return std::max(0, platform::SaturateCast<int>(static_cast<long long>(steps) + direction));
}

} // namespace maintenance
