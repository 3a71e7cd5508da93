/*
 * Turns heights and distances in millimetres into lift pulses, sends them to the board, and keeps
 * the travel, the last position and the maintenance flag that later calls depend on. Open asks for
 * the travel first, because targets and shown heights are worked out from it; until it is known,
 * GoTo and SetMaintenanceHeight refuse. The board counts from the top of the lift while the
 * operator's heights count from the bottom, so TargetOf and HeightMm both subtract from the
 * travel. Lift commands that need an answer go through Ask, the others through Send.
 */
#include "maintenance/carriagelift.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace maintenance {

namespace {

constexpr int kLiftUp = 3240;
constexpr int kLiftDown = 3241;
constexpr int kLiftStop = 3242;
constexpr int kMoveUp = 3243;
constexpr int kMoveDown = 3244;
constexpr int kQueryPosition = 3245;
constexpr int kResetLift = 3247;
constexpr int kDetectTravel = 3249;
constexpr int kQueryTravel = 3251;
constexpr int kGoTo = 3253;
constexpr int kToMaintenance = 3255;
constexpr int kFromMaintenance = 3256;
constexpr int kSetMaintenance = 3257;
constexpr int kDetectHeight = 3320;
constexpr int kFlatMode = 3540;
constexpr int kRollMode = 3541;
constexpr int kRollYPosition = 3073;
constexpr int kLiftTest = 3620;
// The long waits look at the machine between slices, so a lost link ends them.
constexpr int kWaitSliceMs = 500;

bool IsUsbV3(const PrintParam& p) {
    return p.MachineSettings.OutputInterface == device::kBoardTypeUsbV3;
}

// Millimetres as the refusals show them: two decimals, or six digits for what no edit means to hold.
std::string MmText(double mm) {
    char text[40];
    std::snprintf(text, sizeof text, std::fabs(mm) < 1e9 ? "%.2f" : "%.6g", mm);
    return text;
}

// A move the dialog does not send: the operator and the log are told why.
void RefuseMove(const std::string& text) {
    params::WriteLog(params::kCommandLog, "Carriage lift move refused: " + text);
    platform::ShowMessageBox("", text);
}

} // namespace

bool LiftMaintenanceAvailable(const PrintParam& p) {
    const std::string& type = p.MachineSettings.OutputInterface;
    return type != device::kBoardTypeUsbV3 && type != device::kBoardTypePcieV3;
}

CarriageLiftRules::CarriageLiftRules(const PrintParam& p, LiftHooks hooks)
    : param_(p), hooks_(std::move(hooks)) {}

device::CZorVanDeviceInterface* CarriageLiftRules::Device() const {
    return hooks_.device ? hooks_.device() : nullptr;
}

// Read this only after Ask has returned true: before that, the record may still hold the data of
// an earlier reply.
device::BoardReplyState CarriageLiftRules::Replies() const {
    return hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest();
}

bool CarriageLiftRules::Wait(platform::AutoResetEvent& event, int ms) const {
    // A wait of 1200 ms runs as slices of 500, 500 and 200 ms. The event is tried before the
    // machine state, so an answer that arrives in the same slice as a lost link still counts.
    for (int waited = 0; waited < ms; waited += kWaitSliceMs) {
        const int slice = std::min(kWaitSliceMs, ms - waited);
        if (hooks_.wait ? hooks_.wait(event, slice) : event.Wait(slice))
            return true;
        if (hooks_.gate && hooks_.gate->MachineState() <= machine::state::kConnecting)
            return false;
    }
    return false;
}

bool CarriageLiftRules::Ask(machine::ReplyEvent& event, int code, int value, int timeoutMs) {
    auto* device = Device();
    if (!device)
        return false;
    // The reset has to come before the sending. Without it, a signal left by an earlier command
    // would end the wait at once; after the sending, it could wipe out a quick answer.
    event.Reset();
    device->SendLiftCommand(code, value, kUnit);
    return Wait(event, timeoutMs);
}

void CarriageLiftRules::Send(int code, int value) {
    if (auto* device = Device())
        device->SendLiftCommand(code, value, kUnit);
}

// Called ahead of Pulses, which returns none both for a bad pulse length and for a result that is
// too large. Checking the length first gives each case its own message.
bool CarriageLiftRules::PulseLengthUsable() const {
    const double mmPerPulse = param_.MachineSettings.CarriageMmPerPulse;
    if (mmPerPulse > 0 && std::isfinite(mmPerPulse))
        return true;
    params::WriteLog(params::kCommandLog,
                     "Carriage lift move refused: CarriageMmPerPulse is " + std::to_string(mmPerPulse));
    platform::ShowMessageBox("", res::LoadString(res::kLiftPulseLengthInvalid));
    return false;
}

std::optional<std::int32_t> CarriageLiftRules::Pulses(double mm) const {
    const double mmPerPulse = param_.MachineSettings.CarriageMmPerPulse;
    if (!(mmPerPulse > 0) || !std::isfinite(mmPerPulse))
        return std::nullopt;
    // Adding a half before truncating rounds positive distances to the nearest pulse: at 0.01 mm
    // per pulse, 1.237 mm is 123.7, then 124.2, then 124.
    const double pulses = std::trunc(mm / mmPerPulse + 0.5);
    // The range is tested while the value is still a double, because casting one that does not fit
    // an int32 is undefined.
    if (!std::isfinite(pulses) || pulses < std::numeric_limits<std::int32_t>::min() ||
        pulses > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(pulses);
}

double CarriageLiftRules::TravelMm() const {
    return travel_ * param_.MachineSettings.CarriageMmPerPulse;
}

double CarriageLiftRules::HeightMm() const {
    if (travel_ == 0 || !positionKnown_)
        return 0;
    // The travel is unsigned, so the subtraction is done in 64 bits to let it go negative instead
    // of wrapping. At 0.01 mm per pulse, travel 10000 and position 4000 give 60 mm; position 10050
    // gives -0.5 mm, which is held at 0.
    const std::int64_t difference = static_cast<std::int64_t>(travel_) - position_;
    return std::max(0.0, static_cast<double>(difference) * param_.MachineSettings.CarriageMmPerPulse);
}

LiftFields CarriageLiftRules::Open() {
    maintenance_ = false;
    // A travel of no pulses, or of more than a position command carries, leaves it unknown: a target
    // worked out from it would be no position within the lift.
    if (Ask(machine::CommandReplyEvent, kQueryTravel, 0, kQueryMs))
        travel_ = static_cast<std::uint32_t>(std::max(Replies().LiftAxisValue, 0));
    // The position is asked for in either case but taken only with a known travel, so this query
    // has to follow the travel's. A query without an answer leaves the earlier value as it was.
    if (Ask(machine::CommandReplyEvent, kQueryPosition, 0, kQueryMs) && travel_ != 0) {
        position_ = Replies().LiftPosition;
        positionKnown_ = true;
    }
    const auto& m = param_.MachineSettings;
    LiftFields fields;
    fields.moveMm = m.CarriageAutoUpDownDis;
    fields.goToMm = m.CarriageSetPos;
    fields.maintenanceMm = m.CarriageMaintenPos;
    // Truncated as a double and range-checked before the cast; NaN, infinity or a value too large
    // for an int shows as 0.
    const double roll = std::trunc(m.RollerFlat_RollerYPos);
    fields.rollY =
        std::isfinite(roll) && std::abs(roll) < std::numeric_limits<int>::max() ? static_cast<int>(roll) : 0;
    fields.detectBeforePrint = m.CarriageAutoDetectHeight == 1;
    return fields;
}

// Both hold buttons send the same stop command on release, whichever direction was started.
void CarriageLiftRules::HoldUp(bool pressed) {
    Send(pressed ? kLiftUp : kLiftStop);
}

void CarriageLiftRules::HoldDown(bool pressed) {
    Send(pressed ? kLiftDown : kLiftStop);
}

void CarriageLiftRules::Maintain() {
    if (!LiftMaintenanceAvailable(param_))
        return;
    // The flag records that maintenance was asked for, not that the board confirmed it. From here
    // on MayClose refuses, until ReturnFromMaintenance clears it.
    maintenance_ = true;
    Send(kToMaintenance);
}

void CarriageLiftRules::ReturnFromMaintenance() {
    // Without an earlier Maintain, the button sends nothing.
    if (maintenance_)
        Send(kFromMaintenance);
    maintenance_ = false;
}

void CarriageLiftRules::Reset() {
    Send(kResetLift);
}

bool CarriageLiftRules::MoveUp(double mm) {
    return MoveBy(kMoveUp, mm);
}

bool CarriageLiftRules::MoveDown(double mm) {
    return MoveBy(kMoveDown, mm);
}

// The command code carries the direction and the pulses the distance. The move is relative, so it
// needs no known travel, and position_ keeps its last queried value until the position is asked
// for again.
bool CarriageLiftRules::MoveBy(int code, double mm) {
    if (!PulseLengthUsable())
        return false;
    const auto pulses = Pulses(mm);
    if (!pulses) {
        RefuseMove(res::FormatString(res::kLiftDistanceTooLong, MmText(mm).c_str()));
        return false;
    }
    Send(code, *pulses);
    return true;
}

bool CarriageLiftRules::TravelKnown() const {
    if (travel_ != 0)
        return true;
    RefuseMove(res::LoadString(res::kLiftTravelUnknown));
    return false;
}

// Adds the operator's message to TargetOf, which stays silent. Callers have already checked the
// travel and the pulse length, so none here means that the height itself does not fit.
std::optional<std::int32_t> CarriageLiftRules::AimedTarget(double mm) const {
    auto target = TargetOf(mm);
    if (!target)
        RefuseMove(
            res::FormatString(res::kLiftHeightOutsideTravel, MmText(mm).c_str(), MmText(TravelMm()).c_str()));
    return target;
}

std::optional<std::int32_t> CarriageLiftRules::TargetOf(double mm) const {
    if (travel_ == 0)
        return std::nullopt;
    const auto pulses = Pulses(mm);
    // Both ends of the lift are allowed. With a travel of 10000 pulses at 0.01 mm, 25 mm is 2500
    // pulses and gives target 7500; 0 mm gives 10000, the bottom, and 100 mm gives 0, the top.
    if (!pulses || *pulses < 0 || static_cast<std::uint32_t>(*pulses) > travel_)
        return std::nullopt;
    // the board's lift value counts from the top: travel - pulses stays within 0 and the travel
    return static_cast<std::int32_t>(static_cast<std::int64_t>(travel_) - *pulses);
}

bool CarriageLiftRules::GoTo(double mm) {
    // Each check shows its own message, and the first failure ends the chain, so the operator sees
    // one refusal at most.
    if (!TravelKnown() || !PulseLengthUsable())
        return false;
    const auto target = AimedTarget(mm);
    if (!target)
        return false;
    Send(kGoTo, *target);
    return true;
}

bool CarriageLiftRules::SetMaintenanceHeight(double mm) {
    // The board type comes first and is refused without a message; the later checks do tell the
    // operator.
    if (!LiftMaintenanceAvailable(param_) || !TravelKnown() || !PulseLengthUsable())
        return false;
    const auto target = AimedTarget(mm);
    if (!target)
        return false;
    Send(kSetMaintenance, *target);
    return true;
}

bool CarriageLiftRules::QueryPosition() {
    // With an unknown travel the query still goes out, but its answer is dropped, since no height
    // could be worked out from it.
    if (!Ask(machine::CommandReplyEvent, kQueryPosition, 0, kQueryMs) || travel_ == 0)
        return false;
    position_ = Replies().LiftPosition;
    positionKnown_ = true;
    return true;
}

// Waits on the lift's own done event, for up to 200 seconds, and reports only whether the
// detection ended. travel_ stays as it is: Open is where a travel is taken from the board.
bool CarriageLiftRules::DetectTravel() {
    if (Ask(machine::LiftDoneEvent, kDetectTravel, 0, kTravelDetectMs))
        return true;
    platform::ShowMessageBox("", res::LoadString(res::kLiftTravelDetectFailed));
    return false;
}

HeightDetection CarriageLiftRules::DetectHeight() {
    // Running out of time, a lost machine and a missing device all come back as NoAnswer, without
    // a message. The box below is for a board that did answer, with something other than 1.
    if (!Ask(machine::HeightDetectEvent, kDetectHeight, 0, kHeightDetectMs))
        return HeightDetection::NoAnswer;
    if (Replies().HeightDetectOk == 1)
        return HeightDetection::Succeeded;
    platform::ShowMessageBox("", kDetectErrorText);
    return HeightDetection::Failed;
}

bool CarriageLiftRules::MayClose() const {
    if (!maintenance_)
        return true;
    platform::ShowMessageBox("", res::LoadString(res::kLiftInMaintenance));
    return false;
}

void CarriageLiftRules::Store(PrintParam& p, const LiftFields& fields) const {
    auto& m = p.MachineSettings;
    m.CarriageAutoUpDownDis = fields.moveMm;
    m.CarriageSetPos = fields.goToMm;
    m.CarriageMaintenPos = fields.maintenanceMm;
    m.RollerFlat_RollerYPos = fields.rollY;
    m.CarriageAutoDetectHeight = fields.detectBeforePrint ? 1 : 0;
    SaveParam();
}

void CarriageLiftRules::RollMode(PrintParam& p, int rollY) {
    if (!IsUsbV3(p))
        return;
    p.MachineSettings.RollerFlatMode = 1;
    // The mode and position are saved before the device is looked up, so they are kept even when
    // no board can be told.
    p.MachineSettings.RollerFlat_RollerYPos = rollY;
    SaveParam();
    auto* device = Device();
    if (!device)
        return;
    device->SendCommand(kRollMode, -1, -1, -1, -1, 0);
    // No answer is awaited for the mode command, so this pause is all that separates it from the
    // position command that follows.
    if (hooks_.sleep)
        hooks_.sleep(kRollModeSettleMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kRollModeSettleMs));
    device->SendCommand(kRollYPosition, rollY, -1, -1, -1, 0);
}

void CarriageLiftRules::FlatMode(PrintParam& p, int rollY) {
    if (!IsUsbV3(p))
        return;
    p.MachineSettings.RollerFlatMode = 0;
    // The position is only stored here; unlike RollMode, the flat mode sends the board no
    // position.
    p.MachineSettings.RollerFlat_RollerYPos = rollY;
    SaveParam();
    if (auto* device = Device())
        device->SendCommand(kFlatMode, -1, -1, -1, -1, 0);
}

void CarriageLiftRules::Test() {
    if (!IsUsbV3(param_))
        return;
    if (auto* device = Device())
        device->SendCommand(kLiftTest, -1, -1, -1, -1, 0);
}

} // namespace maintenance
