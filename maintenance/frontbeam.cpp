/*
 * Moves the front beam by numbered board commands and reads back where it stands. Every move goes
 * out through the shared sender; raising, lowering and both positioning methods then end in a
 * state query, which resets the shared reply event, sends the request, waits, and turns one byte
 * of the latest reply into a state. The settings fields are loaded, range-checked and stored
 * separately, and the positioning by thickness expects a value that has passed that check.
 */
#include "maintenance/frontbeam.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/replies.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "res/windowtexts.h"

#include <chrono>
#include <thread>

namespace maintenance {

namespace {

// These two start a move that lasts until kStop is sent; kRaise and kLower are sent without a stop
// after them.
constexpr int kHoldUp = 3055;
constexpr int kHoldDown = 3056;
constexpr int kStop = 3057;
constexpr int kRaise = 3058;
constexpr int kLower = 3059;
constexpr int kQuery = 3060;
constexpr int kPosition = 3061;
constexpr int kManualPositionText = 262;

} // namespace

std::string FrontBeamText(int text) {
    return res::LoadString(res::DialogTextId(kFrontBeamDialog, res::kStaticTexts + text));
}

// Only three byte values have a meaning: 254 gives Initial, while 7, for example, gives Unknown
// just as a missing answer does.
BeamState BeamStateOf(std::uint8_t stateByte) {
    switch (stateByte) {
    case 0:
        return BeamState::Down;
    case 255:
        return BeamState::Up;
    case 254:
        return BeamState::Initial;
    default:
        return BeamState::Unknown;
    }
}

int BeamStateStringId(BeamState state) {
    switch (state) {
    case BeamState::Down:
        return 25;
    case BeamState::Up:
        return 258;
    case BeamState::Initial:
        return 261;
    case BeamState::Unknown:
        break;
    }
    return 260;
}

FrontBeamFields LoadFrontBeam(const PrintParam& p) {
    const auto& m = p.MachineSettings;
    // The values are listed in the declaration order of FrontBeamFields, so reordering that struct
    // would silently mix up the settings.
    return {m.MediaPly, m.IfAutoControl != 0, m.DisBetweenBeamAndMedia, m.DisBeforePrint};
}

// Both bounds are allowed values. The chain stops at the first bad field, so several wrong fields
// still bring up a single message.
std::optional<BeamField> CheckFrontBeam(const FrontBeamFields& f) {
    std::optional<BeamField> bad;
    if (f.mediaPly < 0 || f.mediaPly > 40)
        bad = BeamField::Thickness;
    else if (f.disBetweenBeamAndMedia < 0 || f.disBetweenBeamAndMedia > 500)
        bad = BeamField::LowerDistance;
    else if (f.disBeforePrint < 0 || f.disBeforePrint > 800)
        bad = BeamField::StepBefore;
    if (bad)
        platform::ShowMessageBox("", FrontBeamText(kOutOfRangeText));
    return bad;
}

std::optional<int> BeamPulses(const PrintParam& p, int thicknessMm) {
    const auto& m = p.MachineSettings;
    // Widened before subtracting so that extreme settings cannot overflow. With a wheel height of
    // 50 and a thickness of 4, 40 mm remain; with a height of 9, -1 remains and there is no
    // result. Exactly 0 is accepted.
    const long long mm = static_cast<long long>(m.HeightBetweenWheelAndFlat) - thicknessMm - kBeamClearanceMm;
    if (mm < 0)
        return std::nullopt;
    return TruncatedPulses(static_cast<double>(mm), m.MmPerPulseBeam);
}

// The sender is built from the member because the parameter has already been moved from; this
// relies on hooks_ being declared before talk_.
FrontBeamRules::FrontBeamRules(PrintParam& param, FrontBeamHooks hooks)
    : param_(param), hooks_(std::move(hooks)), talk_(hooks_.board) {}

bool FrontBeamRules::Legacy() const {
    return param_.MachineSettings.OutputInterface == device::kBoardTypeUsb;
}

BeamState FrontBeamRules::QueryState() {
    auto* device = hooks_.board.device ? hooks_.board.device() : nullptr;
    if (busy_ || !device || !Legacy())
        return BeamState::Unknown;
    // A wait hook may let other code run; a second query made meanwhile returns Unknown instead of
    // resetting the event the first one waits for.
    busy_ = true;
    auto& event = machine::CommandReplyEvent;
    // Must come before the send: a signal left from an earlier command would otherwise be taken
    // for this answer.
    event.Reset();
    device->SendCommand(kQuery, -1, -1, -1, -1, 0);
    auto done = [&event] { return event.Wait(0); };
    bool came = false;
    if (hooks_.board.waitUntil) {
        came = hooks_.board.waitUntil(done, kBeamQueryMs);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBeamQueryMs);
        // The event is polled before the clock is checked, so a reply that arrives during the last
        // sleep still counts.
        while (!(came = done()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    busy_ = false;
    if (!came)
        return BeamState::Unknown;
    // Read only after the event came, since the record may still hold an older answer until then.
    const auto reply = hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest();
    return BeamStateOf(reply.FrontBeamState);
}

void FrontBeamRules::HoldDown(int controlId) {
    if (controlId == kBeamUpButton)
        talk_.Send(kHoldUp);
    else if (controlId == kBeamDownButton)
        talk_.Send(kHoldDown);
}

void FrontBeamRules::Release() {
    talk_.Send(kStop);
}

BeamState FrontBeamRules::Raise() {
    talk_.Send(kRaise);
    return QueryState();
}

BeamState FrontBeamRules::Lower() {
    talk_.Send(kLower);
    return QueryState();
}

std::optional<BeamState> FrontBeamRules::AutoPosition(int thicknessMm) {
    // Stored and saved ahead of the checks, so the thickness is kept even when the move is
    // refused.
    param_.MachineSettings.MediaPly = thicknessMm;
    SaveParam();
    // Zero or negative lengths are turned away here, before BeamPulses uses the length to convert
    // millimetres.
    if (!(param_.MachineSettings.MmPerPulseBeam > 0)) {
        platform::ShowMessageBox("", FrontBeamText(kBeamPulseUnsetText));
        return std::nullopt;
    }
    const auto pulses = BeamPulses(param_, thicknessMm);
    if (!pulses) {
        platform::ShowMessageBox("", FrontBeamText(kBeamTooThickText));
        return std::nullopt;
    }
    talk_.Send(kPosition, *pulses);
    return QueryState();
}

BeamState FrontBeamRules::ManualPosition() {
    const BeamState state = QueryState();
    // An unanswered query gives Unknown and so also ends here with the message; the beam is raised
    // only from a confirmed Down.
    if (state != BeamState::Down) {
        platform::ShowMessageBox("", res::LoadString(kManualPositionText));
        return state;
    }
    talk_.Send(kRaise);
    return QueryState();
}

void FrontBeamRules::Store(const FrontBeamFields& f) {
    auto& m = param_.MachineSettings;
    m.MediaPly = f.mediaPly;
    m.IfAutoControl = f.ifAutoControl ? 1 : 0;
    m.DisBetweenBeamAndMedia = f.disBetweenBeamAndMedia;
    m.DisBeforePrint = f.disBeforePrint;
    SaveParam();
}

} // namespace maintenance
