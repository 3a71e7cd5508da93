/*
 * Sends the beam's jog, move, home and height commands and, for the last two, waits for the
 * board's answer. Distances pass through CheckedPulses, which tells the user why a value is
 * refused before anything is sent. Home and DetectHeight hold busy_ while WaitUntil runs, and the
 * moves, homing and measuring refuse to start during that time. A jog lasts from HoldDown until
 * Release sends the stop command, so the two must be paired.
 */
#include "maintenance/zaxiscontrol.h"

#include "machine/events.h"
#include "machine/replies.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <chrono>
#include <thread>

namespace maintenance {

namespace {

constexpr int kZJogUp = 3077;
constexpr int kZJogDown = 3076;
constexpr int kZJogStop = 3078;
constexpr int kZMoveUp = 3075;
constexpr int kZMoveDown = 3074;
constexpr int kMoveTo = 3079;
constexpr int kHome = 3081;
constexpr int kHeightDetect = 3320;
constexpr int kHeightReply = 3562;
using device::kLiftUnit;

// Keeps a wait from being started again from within itself (the window stays alive while it waits).
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    // Clears the flag on every way out, exceptions included. It does not restore an earlier value,
    // so callers test the flag before making a scope.
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

} // namespace

// This function hides the enum of the same name, whose enumerators convert to the int taken here.
std::string ZAxisText(int text) {
    return res::LoadString(res::DialogTextId(kZAxisDialog, res::kStaticTexts + text));
}

std::optional<int> ZPulses(double mm, double mmPerPulse) {
    return TruncatedPulses(mm, mmPerPulse);
}

// hooks_ is declared before talk_, so the copy is made before the parameter is moved from.
ZAxisRules::ZAxisRules(const PrintParam& param, BoardHooks hooks, std::function<bool(int)> requestOperation)
    : param_(param), hooks_(hooks), talk_(std::move(hooks)), requestOperation_(std::move(requestOperation)) {}

void ZAxisRules::HoldDown(int controlId) {
    if (controlId == kZDownButton)
        talk_.Send(kZJogDown);
    else if (controlId == kZUpButton)
        talk_.Send(kZJogUp);
}

void ZAxisRules::Release() {
    talk_.Send(kZJogStop);
}

std::optional<int> ZAxisRules::CheckedPulses(double mm) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. 0 and
    // 30 are accepted.
    if (!(mm >= 0 && mm <= kZDistanceMax)) {
        platform::ShowMessageBox("", ZAxisText(kZRangeText));
        return std::nullopt;
    }
    auto pulses = ZPulses(mm, param_.MachineSettings.MmPerPulseZ);
    if (!pulses)
        platform::ShowMessageBox("", ZAxisText(kZPulseUnsetText));
    return pulses;
}

bool ZAxisRules::MoveBy(bool up, double mm) {
    // busy_ is tested first, so the gate, which shows its own refusal, is not asked during a wait.
    if (busy_ || !requestOperation_(kZGateOperation))
        return false;
    auto pulses = CheckedPulses(mm);
    if (!pulses)
        return false;
    talk_.Send(up ? kZMoveUp : kZMoveDown, *pulses);
    return true;
}

bool ZAxisRules::SetForThickness(double mm) {
    if (busy_ || !requestOperation_(kZGateOperation))
        return false;
    auto pulses = CheckedPulses(mm);
    if (!pulses)
        return false;
    talk_.Send(kMoveTo, *pulses);
    return true;
}

bool ZAxisRules::Home() {
    if (busy_ || !requestOperation_(kZGateOperation))
        return false;
    BusyScope scope(busy_);
    auto& event = machine::ZAxisHomeEvent;
    // Reset comes before the command: an old signal cannot count as this homing, and a quick
    // answer is not wiped out.
    event.Reset();
    talk_.Send(kHome);
    return WaitUntil([&event] { return event.Wait(0); }, kZHomeMs);
}

bool ZAxisRules::DetectHeight() {
    if (busy_)
        return false;
    auto* device = Device();
    if (!device)
        return false;
    BusyScope scope(busy_);
    auto& replies = machine::BoardReplies();
    machine::HeightDetectEvent.Reset();
    // Taken before sending, so that only reports newer than this number are accepted, however fast
    // the board answers.
    const std::uint64_t after = replies.LastSequence();
    device->SendLiftCommand(kHeightDetect, 0, kLiftUnit);
    // The measurement's own report carries its result; a later one cannot stand in for it.
    std::optional<device::BoardReplyState> answer;
    const bool came = WaitUntil(
        [&] {
            if (auto delivery = replies.WaitFor(kHeightReply, after, std::chrono::milliseconds(0)))
                answer = std::move(delivery->state);
            return answer.has_value();
        },
        kHeightDetectMs);
    // A failed measurement is told here but still returns true, because the board did answer;
    // false means no answer in time or no start.
    if (came && answer->HeightDetectOk == 0)
        platform::ShowMessageBox("", ZAxisText(kDetectErrorText));
    return came;
}

bool ZAxisRules::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (hooks_.waitUntil)
        return hooks_.waitUntil(done, timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so even a timeout of 0 checks it once.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace maintenance
