/*
 * Moves the cleaning settings between the parameters and a dialog's values, and sends the
 * cleaning, wiper, carriage, lift, belt and moisture commands. Apply, WasherApply and Purge store
 * and save first and go on only with a ready machine, so the settings are kept even when nothing
 * is sent. A move to the far end of the carriage or lift first asks the board for the travel,
 * waits for CommandReplyEvent and then reads the length from the reply record. Events are reset
 * before the command they answer, so that an old signal cannot pass for the new one.
 */
#include "maintenance/cleaningoptions.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/services.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace maintenance {

namespace {

constexpr int kWiperForward = 3587;
constexpr int kWiperBackward = 3588;
constexpr int kCarriageLeftEnd = 3049; // older boards
constexpr int kQueryXTravel = 3515;
constexpr int kCarriageTo = 3012;
constexpr int kLiftGoTo = 3253;
constexpr int kQueryLiftTravel = 3251;
constexpr int kJogSpeed = 3521;
constexpr int kBeltForward = 3004;
constexpr int kBeltBackward = 3003;
constexpr int kBeltStop = 3531;
constexpr int kMoisturiseCode = 3710;
constexpr int kMoistureReturnCode = 3712;
using device::kLiftUnit;
constexpr const char* kPurgeStageSuffix = "  --- 0x6D";
constexpr const char* kPurgeOfflineSuffix = "  --- state unconnected";

} // namespace

CleaningValues CleaningValuesOf(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    CleaningValues v;
    v.cleanMode = m.TarsCleanMode;
    v.flashFreqIdle = m.TarsFlashFreqForIdle;
    v.flashFreqPrinting = m.TarsFlashFreqDuringPrinting;
    v.cleaningAtHome = m.TarsCleaningAtHome != 0;
    v.beforePrinting = m.TarsCleaningBeforePrinting != 0;
    v.duringPrinting = m.TarsCleaningDuringPrinting != 0;
    v.duringFreq = m.TarsCleaningDuringPrintingFreq;
    v.duringTimes = m.TarsCleaningDuringPrintingTimes;
    v.flashDuringCleaning = m.TarsFlashDuringCleaning != 0;
    v.afterPrinting = m.TarsCleaningAfterPrinting != 0;
    v.flashJettingAtHome = m.TarsFlashJettingAtHome != 0;
    // The position in this list decides the item number on the board: SendTimings sends the first
    // entry as item 1. StoreCleaningValues writes back through a list in the same order, so the
    // two must change together.
    v.timings = {m.TarsFWFlushTimes, m.TarsFWWipingTimes, m.TarsFWSprayTimes, m.TarsFWFlushTime,
                 m.TarsFWCoverUp,    m.TarsFWCoverDown,   m.TarsFWUpDelay,    m.TarsFWDownDelay};
    v.washerOnSeconds = m.OmbrBeltWasherOnTime;
    v.washerOffSeconds = m.OmbrBeltWasherOffTime;
    return v;
}

void StoreCleaningValues(PrintParam& p, const CleaningValues& v) {
    auto& m = p.MachineSettings;
    m.TarsCleanMode = v.cleanMode;
    m.TarsFlashFreqForIdle = v.flashFreqIdle;
    m.TarsFlashFreqDuringPrinting = v.flashFreqPrinting;
    // Reading takes any nonzero value as on; storing writes it back as exactly 1.
    m.TarsCleaningAtHome = v.cleaningAtHome ? 1 : 0;
    m.TarsCleaningBeforePrinting = v.beforePrinting ? 1 : 0;
    m.TarsCleaningDuringPrinting = v.duringPrinting ? 1 : 0;
    m.TarsCleaningDuringPrintingFreq = v.duringFreq;
    m.TarsCleaningDuringPrintingTimes = v.duringTimes;
    m.TarsFlashDuringCleaning = v.flashDuringCleaning ? 1 : 0;
    m.TarsCleaningAfterPrinting = v.afterPrinting ? 1 : 0;
    m.TarsFlashJettingAtHome = v.flashJettingAtHome ? 1 : 0;
    // Same order as the list in CleaningValuesOf; swapping two entries in just one of them would
    // exchange those timings on each store. The loop runs over v.timings, so this list must be at
    // least as long.
    std::int32_t* timings[] = {&m.TarsFWFlushTimes, &m.TarsFWWipingTimes, &m.TarsFWSprayTimes,
                               &m.TarsFWFlushTime,  &m.TarsFWCoverUp,     &m.TarsFWCoverDown,
                               &m.TarsFWUpDelay,    &m.TarsFWDownDelay};
    for (std::size_t i = 0; i < v.timings.size(); ++i)
        *timings[i] = v.timings[i];
    m.OmbrBeltWasherOnTime = v.washerOnSeconds;
    m.OmbrBeltWasherOffTime = v.washerOffSeconds;
    SaveParam();
}

// Takes the text before the first digit, hyphen or underscore: "AB-12" and "AB12" both give "AB".
// A name with none of these gives an empty family, not the whole name.
std::string ModelFamily(std::string_view printerName) {
    const auto end = printerName.find_first_of("0123456789-_");
    return end == std::string_view::npos ? std::string() : std::string(printerName.substr(0, end));
}

bool HasBelt(std::string_view family) {
    return family == "Ombrine" || family == "Ombrin";
}

// An empty family passes as well.
bool HasLiftEnds(std::string_view family) {
    return family != "WQ";
}

// Offered either by model family or by the installed setting, which opens the options for any
// other model.
bool CleaningOptionsOffered(const PrintParam& p) {
    const std::string family = ModelFamily(p.MachineSettings.CurrentPrinter.Name);
    return family == "Ta" || family == "Tarsel" || HasBelt(family) ||
           p.MachineSettings.TarsCleanIfInstall == 1;
}

CleaningOptionsRules::CleaningOptionsRules(const PrintParam& p, const machine::MachineGate& gate,
                                           CleaningHooks hooks)
    : param_(p), gate_(gate), hooks_(std::move(hooks)) {}

device::CZorVanDeviceInterface* CleaningOptionsRules::Device() const {
    return hooks_.device ? hooks_.device() : nullptr;
}

void CleaningOptionsRules::Send(int code, int p1, int p2) {
    if (auto* device = Device())
        device->SendCommand(code, p1, p2, -1, -1, 0);
}

void CleaningOptionsRules::Sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CleaningOptionsRules::Wait(platform::AutoResetEvent& event, int ms) {
    return hooks_.wait ? hooks_.wait(event, ms) : event.Wait(ms);
}

// Picks between two ways of moving the carriage. On these board types the end of a move is
// awaited, and the left end is worked out from a queried travel; on the others the command is only
// sent.
bool CleaningOptionsRules::PacketBoards() const {
    const std::string& type = param_.MachineSettings.OutputInterface;
    return type == device::kBoardTypeUsbV3 || type == device::kBoardTypePcieV3;
}

bool CleaningOptionsRules::SendTimings(const std::array<int, kCleaningItems>& timings) {
    // The whole set is checked before the first item goes out, so one bad value cannot leave the
    // board with half of the new timings.
    const bool fits = std::all_of(timings.begin(), timings.end(),
                                  [](int value) { return value >= 0 && value <= kMaxCleaningItemValue; });
    if (!fits) {
        params::WriteLog(params::kCommandLog,
                         "Cleaning station timings refused: a value lies outside 0-65535");
        platform::ShowMessageBox("", res::LoadString(res::kCleaningTimingTooLarge));
        return false;
    }
    for (int item = 1; item <= kCleaningItems; ++item) {
        // Items count from 1 and the array from 0, so item 3 carries timings[2].
        Send(kCleaningItemCommand, item, timings[static_cast<std::size_t>(item - 1)]);
        // The pause separates one item from the next; none follows the last.
        if (item < kCleaningItems)
            Sleep(kItemGapMs);
    }
    return true;
}

bool CleaningOptionsRules::Apply(PrintParam& p, const CleaningValues& values) {
    StoreCleaningValues(p, values);
    // False covers both a machine that is not ready and refused timings. In either case the
    // settings have already been stored.
    if (gate_.MachineState() != machine::state::kReady)
        return false;
    return SendTimings(values.timings);
}

bool CleaningOptionsRules::WasherApply(PrintParam& p, const CleaningValues& values, CleaningValues& shown) {
    StoreCleaningValues(p, values);
    if (gate_.MachineState() != machine::state::kReady)
        return false;
    // The limits apply to what is sent and shown back; the settings were stored above as entered.
    // When the machine is not ready, shown is left untouched.
    const int on = std::clamp(values.washerOnSeconds, kWasherMinSeconds, kWasherMaxSeconds);
    const int off = std::clamp(values.washerOffSeconds, kWasherMinSeconds, kWasherMaxSeconds);
    Send(kCleaningItemCommand, kWasherOnItem, on);
    Sleep(kItemGapMs);
    Send(kCleaningItemCommand, kWasherOffItem, off);
    shown.washerOnSeconds = on;
    shown.washerOffSeconds = off;
    return true;
}

bool CleaningOptionsRules::Purge(PrintParam& p, const CleaningValues& values) {
    StoreCleaningValues(p, values);
    // Noted before the request, so the test below judges the machine as it stood before
    // requestOperation ran. The request is made whatever the noted state, and putting the state
    // test first would skip it on a machine that is not ready.
    const std::uint8_t noted = gate_.MachineState();
    if (!hooks_.requestOperation || !hooks_.requestOperation(machine::op::kPurge) ||
        noted != machine::state::kReady || !hooks_.purgeHeads)
        return false;
    purging_ = true;
    int resultCode = 0;
    // Only a return of 1 counts as success. The result code does not decide that; it merely picks
    // the suffix of the error text, and a code other than the two below leaves the text plain.
    const bool ok = hooks_.purgeHeads(resultCode) == 1;
    if (!ok) {
        std::string text = kPurgeErrorText;
        if (resultCode == machine::kPurgeStageFailed)
            text += kPurgeStageSuffix;
        else if (resultCode == machine::kPurgeMachineLost)
            text += kPurgeOfflineSuffix;
        platform::ShowMessageBox("", text);
    }
    // Cleared after the message box, so the purge still counts as running while the error is on
    // screen.
    purging_ = false;
    return ok;
}

void CleaningOptionsRules::WiperForward() {
    Send(kWiperForward);
}

void CleaningOptionsRules::WiperBackward() {
    Send(kWiperBackward);
}

// The flag chooses the lift's own command call or the general one; both are answered through the
// same event. Without a device it fails at once instead of waiting out the time.
bool CleaningOptionsRules::Ask(int code, bool lift) {
    auto* device = Device();
    if (!device)
        return false;
    machine::CommandReplyEvent.Reset();
    if (lift)
        device->SendLiftCommand(code, 0, kLiftUnit);
    else
        device->SendCommand(code, -1, -1, -1, -1, 0);
    return Wait(machine::CommandReplyEvent, kTravelQueryMs);
}

// The end of a carriage move: in slices, ended by the board's report, a lost machine or the limit.
bool CleaningOptionsRules::WaitMotion() {
    // Relies on the caller having reset MotionDoneEvent before sending the move. Reaching the
    // limit is logged, while a lost machine ends the wait without an entry.
    for (int waited = 0; waited < kMotionLimitMs; waited += kMotionSliceMs) {
        if (Wait(machine::MotionDoneEvent, kMotionSliceMs))
            return true;
        if (gate_.MachineState() <= machine::state::kConnecting)
            return false;
    }
    params::WriteLog(params::kCommandLog, "Cleaning options: carriage move not reported done within " +
                                              std::to_string(kMotionLimitMs) + " ms");
    return false;
}

bool CleaningOptionsRules::CarriageLeft() {
    if (!PacketBoards()) {
        Send(kCarriageLeftEnd);
        // True means only that the move was handed on, not that the carriage has arrived.
        return true;
    }
    if (!Ask(kQueryXTravel, false))
        return false;
    const std::int32_t travel =
        (hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest()).AxisValue[0];
    // Position 0 is the right end, as CarriageRight shows, so a travel of 0 would send the
    // carriage the wrong way.
    if (travel == 0)
        return false;
    // Reset after the query and right before the move, so that the end of an earlier move cannot
    // finish this wait early.
    machine::MotionDoneEvent.Reset();
    Send(kCarriageTo, travel);
    return WaitMotion();
}

// The right end is position 0, so no travel has to be asked for. Boards without the motion report
// return true as soon as the command is sent.
bool CleaningOptionsRules::CarriageRight() {
    const bool packet = PacketBoards();
    if (packet)
        machine::MotionDoneEvent.Reset();
    Send(kCarriageTo, 0);
    return !packet || WaitMotion();
}

// Lift positions count from the top: 0 is the top and the full travel the bottom, which is why
// only LiftBottom needs a query.
void CleaningOptionsRules::LiftTop() {
    if (auto* device = Device())
        device->SendLiftCommand(kLiftGoTo, 0, kLiftUnit);
}

bool CleaningOptionsRules::LiftBottom() {
    if (!Ask(kQueryLiftTravel, true))
        return false;
    const std::int32_t travel =
        (hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest()).LiftAxisValue;
    // a negative travel is no position within the lift
    if (travel < 0)
        return false;
    if (auto* device = Device())
        device->SendLiftCommand(kLiftGoTo, travel, kLiftUnit);
    // The end of the move is not awaited; true says that the travel was usable.
    return true;
}

bool CleaningOptionsRules::BeltRun(int speed, bool forward) {
    const std::uint8_t state = gate_.MachineState();
    // A running belt refuses a second start, so it has to be stopped before it can change
    // direction or speed.
    if (beltRunning_ || (state != machine::state::kReady && state != machine::state::kIdleFlashing))
        return false;
    // The speed goes out before the start command, so the belt does not set off at an earlier one.
    Send(kJogSpeed, kBeltAxis, speed);
    Send(forward ? kBeltForward : kBeltBackward);
    beltRunning_ = true;
    return true;
}

// Tests neither the machine state nor beltRunning_, so a stop can be sent at any time. Clearing
// the flag is what lets BeltRun start again.
void CleaningOptionsRules::BeltStop() {
    Send(kBeltStop);
    Send(kJogSpeed, kBeltAxis, -1);
    beltRunning_ = false;
}

void CleaningOptionsRules::Moisturise() {
    // As in Purge, the state is noted before the request, and the request is made even when the
    // machine is not ready.
    const std::uint8_t noted = gate_.MachineState();
    if (hooks_.requestOperation && hooks_.requestOperation(machine::op::kMoisturise) &&
        noted == machine::state::kReady)
        Send(kMoisturiseCode);
}

// Needs only the granted request; unlike Moisturise, it is not tied to the ready state.
void CleaningOptionsRules::ReturnFromMoisture() {
    if (hooks_.requestOperation && hooks_.requestOperation(machine::op::kReturnFromMoisture))
        Send(kMoistureReturnCode);
}

} // namespace maintenance
