/*
 * Moves the origin and media settings between PrintParam and an OriginPageValues, and runs the
 * board exchanges that measure the media, the X and Y position and the skew. LoadFromParams fills
 * the values, the measuring and correction functions change them, and StoreToParams checks them
 * and writes them back. An exchange builds a sender with Command or LegacyBlock, hands it to
 * Exchanged, and waits in slices on CommandReplyEvent before the answer is read through the hooks.
 * The board functions ask the gate first, and a refusal leaves the values untouched. With pins on,
 * x and y are held without the pin offsets, while PrintParam holds them with the offsets included.
 */
#include "settings/originpage.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "settings/pagemessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <tuple>

namespace settings {

namespace {

constexpr int kMeasureStartCommand = 3563;
constexpr int kMeasureReadCommand = 3565;
// Carries two bytes: 1 and the media count start a measurement, 4 and a medium number counted from
// 1 ask for one medium.
constexpr int kLegacyMeasureBlock = 5008;
constexpr int kXPositionCommand = 3011;
constexpr int kYPositionCommand = 3072;
constexpr int kSkewCommand = 3019;
constexpr int kFeedCommand = 3050;
// Older boards' status of a measurement start.
constexpr int kLegacyMeasured = 2;
constexpr int kLegacyNoMedia = 259;
constexpr int kLegacyMismatch = 515;

// The settings' lists may be shorter than the six slots; a missing entry reads as 0, which the
// page treats as no medium. k must not be negative.
int Entry(const IntList& list, int k) {
    return k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : 0;
}

// A slot counts as filled when both its position and its width are non-zero.
void RefreshLinks(OriginPageValues& values) {
    for (int k = 0; k < kMediaSlots; ++k)
        values.linkEnabled[k] = values.position[k] != 0 && values.width[k] != 0;
}

device::BoardReplyState Replies(const OriginBoardHooks& hooks) {
    return hooks.replies ? hooks.replies() : machine::BoardReplies().Latest();
}

device::CZorVanDeviceInterface* Device(const OriginBoardHooks& hooks) {
    return hooks.device ? hooks.device() : nullptr;
}

void Save(const OriginBoardHooks& hooks) {
    if (hooks.save)
        hooks.save();
    else
        SaveParam();
}

// One command and its reply on CommandReplyEvent, waited for in slices that keep the window alive and
// end when the machine goes away. `more` runs after the reply, still inside the transaction (older
// boards answer some commands twice); false from it counts as no reply.
struct CommandExchange {
    // These defaults stand if the wait never runs, so a command that was not sent is neither
    // Replied nor Lost.
    machine::CommandResult result = machine::CommandResult::NotSent;
    machine::WaitEnd end = machine::WaitEnd::TimedOut;

    bool Replied() const { return result == machine::CommandResult::Replied; }
    bool Lost() const { return end == machine::WaitEnd::MachineLost; }
};

machine::WaitEnd SlicedWait(platform::AutoResetEvent& event, int limitMs, const OriginBoardHooks& hooks) {
    machine::WaitBounds bounds;
    bounds.limit = std::chrono::milliseconds(limitMs);
    bounds.slice = std::chrono::milliseconds(hooks.sliceMs);
    bounds.gate = hooks.gate;
    bounds.between = hooks.between;
    return machine::WaitForEvent(event, bounds);
}

// The wait callback records why the wait ended, which RunCommand's result alone does not tell;
// callers test Lost() before Replied() where a vanished machine must not be reported as a missing
// answer.
CommandExchange Exchanged(const std::function<int()>& send, int limitMs, const OriginBoardHooks& hooks,
                          const std::function<bool()>& more = {}) {
    CommandExchange exchange;
    machine::CommandTransaction transaction;
    transaction.send = send;
    transaction.timeoutMs = limitMs;
    // Captures the local exchange by reference, which holds because it is used within the
    // RunCommand call below.
    transaction.wait = [&](platform::AutoResetEvent& event, int ms) {
        exchange.end = SlicedWait(event, ms, hooks);
        if (exchange.end == machine::WaitEnd::Done && more && !more()) {
            exchange.end = machine::WaitEnd::TimedOut;
            return false;
        }
        return exchange.end == machine::WaitEnd::Done;
    };
    exchange.result = machine::RunCommand(machine::CommandReplyEvent, transaction);
    return exchange;
}

// The returned sender keeps a reference to hooks, so it must not outlive them; callers pass it
// straight to Exchanged. The device is looked up at the moment of sending, and without one the
// sender returns 0.
std::function<int()> Command(const OriginBoardHooks& hooks, int code, int p1 = -1) {
    return [&hooks, code, p1] {
        auto* device = Device(hooks);
        return device ? device->SendCommand(code, p1, -1, -1, -1, -1) : 0;
    };
}

std::function<int()> LegacyBlock(const OriginBoardHooks& hooks, std::uint8_t first, std::uint8_t second) {
    return [&hooks, first, second] {
        auto* device = Device(hooks);
        std::uint8_t data[2] = {first, second};
        return device ? device->SendData(kLegacyMeasureBlock, std::span<std::uint8_t>(data)) : 0;
    };
}

// A measurement that got no answer: the operator is told, and the measuring state that the gate set
// ends, since no reply will end it.
MeasureEnd NoAnswer(const OriginBoardHooks& hooks, const char* what) {
    Log(std::string("Media measurement: no answer to ") + what + " in time.");
    if (hooks.gate)
        hooks.gate->ChangeState([](std::uint8_t current) -> std::optional<machine::MachineGate::StateChange> {
            // The state may have moved on while the wait ran; anything other than measuring is
            // left as it is.
            if (current != machine::state::kMeasuring)
                return std::nullopt;
            return machine::MachineGate::StateChange{machine::state::kReady, res::kStateReady};
        });
    Message(kSkewNoReplyText);
    return MeasureEnd::TimedOut;
}

// position and width are copies, so the clip changes what is stored and not the caller's numbers.
// With MaxOrigin 10, a medium at 4 and 100 wide is stored at 10 and 94 wide. The saved pair gets
// the same numbers, before MeasureCurrent adds its corrections to the displayed pair.
void TakeMedium(const PrintParam& param, OriginPageValues& values, int i, int position, int width) {
    if (ClipAtMaxOrigin(param.MachineSettings.MaxOrigin, position, width))
        Message(kMediaClippedText);
    values.savedPosition[i] = values.position[i] = position;
    values.savedWidth[i] = values.width[i] = width;
}

// Starts the measurement once, reads the media one by one, then applies the stored left and right
// corrections to the displayed values. A lost machine or a missing answer returns early, without
// corrections or a save, and leaves the media read so far in values.
MeasureEnd MeasureCurrent(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    // The count indexes the six slots and the reply arrays, so it is held to 0 to 6 whatever the
    // list gave.
    const int count = std::clamp(values.mediaCount, 0, kMediaSlots);
    std::uint32_t status = 0;
    // The lambda copies the status out and then yields true through the comma operator, so that
    // the reply counts as received whatever the status is.
    CommandExchange start = Exchanged(Command(hooks, kMeasureStartCommand, count), hooks.measureStartLimitMs,
                                      hooks, [&] { return status = Replies(hooks).Value793, true; });
    if (start.Lost())
        return MeasureEnd::Abandoned;
    if (!start.Replied())
        return NoAnswer(hooks, "3563");
    MeasureEnd end = MeasureEnd::Measured;
    if (status != 0) {
        Message(kNoMediaText);
        end = MeasureEnd::NoMedia;
    } else {
        for (int i = 0; i < count; ++i) {
            device::BoardReplyState reply;
            // The whole reply is copied while the transaction is still open; position and width
            // come from two arrays of that one copy, so they belong to the same answer.
            CommandExchange read = Exchanged(Command(hooks, kMeasureReadCommand, i), hooks.measureReadLimitMs,
                                             hooks, [&] { return reply = Replies(hooks), true; });
            if (read.Lost())
                return MeasureEnd::Abandoned;
            if (!read.Replied())
                return NoAnswer(hooks, "3565");
            TakeMedium(param, values, i,
                       MediaPositionMm(param, reply.Values795B[static_cast<std::size_t>(i)]),
                       MediaWidthMm(param, reply.Values795A[static_cast<std::size_t>(i)]));
        }
    }
    for (int k = 0; k < kMediaSlots; ++k) {
        // Decided on the measured numbers, before the corrections: a correction that brings a
        // value down to 0 does not switch the link off, and an empty slot is not turned into a
        // medium by its correction.
        values.linkEnabled[k] = values.position[k] != 0 && values.width[k] != 0;
        if (!values.linkEnabled[k])
            continue;
        // k + 1 runs from 1 to 6, the range in which neither function returns null.
        const int left = *AdjustLeft(param, k + 1), right = *AdjustRight(param, k + 1);
        // The right correction shifts the start and the left one moves the far edge. With left 5
        // and right 2, a medium at 100 and 500 wide becomes 102 and 503, so its far edge goes from
        // 600 to 605. The sums are made in long long so they cannot overflow before they are
        // saturated.
        values.position[k] =
            std::max(0, platform::Saturate32(static_cast<long long>(values.position[k]) + right));
        values.width[k] =
            std::max(0, platform::Saturate32(static_cast<long long>(values.width[k]) + left - right));
    }
    Save(hooks);
    return end;
}

std::int64_t LegacyValue(const OriginBoardHooks& hooks) {
    return hooks.legacyValue ? hooks.legacyValue() : 0;
}

// The exchange for boards other than the two named in MeasureMedia. Unlike MeasureCurrent it
// leaves the links disabled and sets the corrections to 0 instead of applying them.
MeasureEnd MeasureOlder(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    const int count = std::clamp(values.mediaCount, 0, kMediaSlots);
    // Cleared before the first command, so the links are off on the early returns as well.
    values.linkEnabled.fill(false);
    CommandExchange start =
        Exchanged(LegacyBlock(hooks, 1, static_cast<std::uint8_t>(count)), hooks.measureStartLimitMs, hooks);
    if (start.Lost())
        return MeasureEnd::Abandoned;
    if (!start.Replied())
        return NoAnswer(hooks, "5008");
    // The start's reply event carries no verdict by itself; the status is fetched separately once
    // the event has come.
    const int status = hooks.legacyStatus ? hooks.legacyStatus() : 0;
    MeasureEnd end = MeasureEnd::Measured;
    if (status == kLegacyNoMedia) {
        Message(kNoMediaText);
        end = MeasureEnd::NoMedia;
    } else if (status == kLegacyMismatch) {
        Message(kMediaCountMismatchText);
        end = MeasureEnd::Mismatch;
    } else if (status == kLegacyMeasured) {
        for (int i = 0; i < count; ++i) {
            std::int64_t position = 0;
            // the position and the width come as two answers to one request
            CommandExchange read =
                Exchanged(LegacyBlock(hooks, 4, static_cast<std::uint8_t>(i + 1)), hooks.measureReadLimitMs,
                          hooks, [&] {
                              // The first answer has to be taken before waiting for the second;
                              // after that wait LegacyValue is called again for the width.
                              position = LegacyValue(hooks);
                              return SlicedWait(machine::CommandReplyEvent, hooks.measureReadLimitMs,
                                                hooks) == machine::WaitEnd::Done;
                          });
            if (read.Lost())
                return MeasureEnd::Abandoned;
            if (!read.Replied())
                return NoAnswer(hooks, "5008");
            TakeMedium(param, values, i, MediaPositionMm(param, static_cast<std::uint32_t>(position)),
                       MediaWidthMm(param, static_cast<std::uint32_t>(LegacyValue(hooks))));
        }
    }
    // Also reached when no media or a wrong count was reported, but not after a lost machine or a
    // missing answer, which return above with the corrections kept.
    for (int k = 1; k <= kMediaSlots; ++k)
        *AdjustLeft(param, k) = *AdjustRight(param, k) = 0;
    Save(hooks);
    return end;
}

// A position read from the machine, less the offsets; a negative one is refused and changes nothing.
PositionEnd Take(double value, float& target) {
    // Phrased as a negated comparison so that a NaN is refused too.
    if (!(value >= 0)) {
        Message(kOutOfRangeText);
        return PositionEnd::OutOfRange;
    }
    target = static_cast<float>(value);
    return PositionEnd::Taken;
}

} // namespace

// Not a pure read: it also sets MeasuredMediaCount and may raise OriginPos in the settings.
OriginPageValues LoadFromParams(PrintParam& param) {
    auto& m = param.MachineSettings;
    OriginPageValues v;
    v.pinModeAtLoad = m.IfUseLocatPins == 1;
    v.originType = m.OriginPrintStyle;
    v.mediaCount = std::clamp(m.NumOfPaper, 0, kMediaSlots);
    MeasuredMediaCount = v.mediaCount;
    for (int k = 0; k < kMediaSlots; ++k) {
        // The displayed and the saved pair start out equal; they part when a measurement is
        // corrected and meet again in StoreToParams.
        v.position[k] = v.savedPosition[k] = Entry(m.PaperPosList, k);
        v.width[k] = v.savedWidth[k] = Entry(m.PaperWidthList, k);
    }
    RefreshLinks(v);
    // Two settings make one list position: IfTypeset other than 1 means the edge whatever
    // TypesetStyle holds, and with IfTypeset 1 the style decides, -1 for custom and 1 for centred.
    // StoreToParams writes the reverse mapping.
    if (m.IfTypeset != 1)
        v.placement = kPlaceAtEdge;
    else
        v.placement = m.TypesetStyle == -1  ? kPlaceCustom
                      : m.TypesetStyle == 1 ? kPlaceCentred
                                            : kPlaceAtEdge;
    v.rightMargin = m.CustomRigthMargin;
    // Must come before x is derived. With MaxOrigin 50, OriginPos 30 and a pin offset of 20,
    // OriginPos becomes 50 and x shows 30.
    if (m.OriginPos < m.MaxOrigin)
        m.OriginPos = m.MaxOrigin;
    v.x = static_cast<float>(v.pinModeAtLoad ? m.OriginPos - m.XLocatPins : m.OriginPos);
    v.y = static_cast<float>(v.pinModeAtLoad ? m.OriginPosY - m.YLocatPins : m.OriginPosY);
    v.originX = m.OriginX != 0;
    v.originY = m.OriginY != 0;
    v.mediaLimit = m.MediaLimit != 0;
    v.redDot = m.IfUseRedDot != 0;
    v.pins = m.IfUseLocatPins != 0;
    v.mediaLength = m.MediaLength;
    return v;
}

std::pair<std::string, std::string> MinimumLabels(bool pinMode, int maxOrigin) {
    if (pinMode)
        return {"0)", "0)"};
    // A 32-bit int needs at most 11 characters, so the bracket and the terminator fit easily.
    char text[24];
    std::snprintf(text, sizeof text, "%d)", maxOrigin);
    return {text, "0)"};
}

// Machine abilities come from param and the page's current choices from values, so it has to be
// called again after a change of origin type, media count, placement or pins.
OriginControlStates ControlStates(const PrintParam& param, const OriginPageValues& values) {
    const auto& m = param.MachineSettings;
    OriginControlStates s;
    // Any other origin type leaves mode empty.
    if (values.originType == kCarriageOrigin)
        s.mode = OriginControlStates::Mode{true, false, false, false};
    else if (values.originType == kMediaOrigin)
        s.mode =
            OriginControlStates::Mode{false, true, values.mediaCount != 0, values.placement == kPlaceCustom};
    s.redDotShown = m.PrintVer == 5;
    s.yGroupShown = m.PrintVer == 5;
    s.typeEnabled = m.PrintVer != 6;
    s.multiOriginShown = m.MultiOriginIfSupport == 1;
    // Follows the pin box as it stands now, not pinModeAtLoad.
    std::tie(s.xMinimum, s.yMinimum) = MinimumLabels(values.pins, m.MaxOrigin);
    return s;
}

// Cuts off after the third decimal rather than rounding to nearest: 12.3457 gives 12.345. The
// small addition lifts a float that lies just under its decimal value, so 0.29, held as
// 0.28999999, stays 0.29 and does not drop to 0.289.
float ThreeDecimals(float value) {
    return static_cast<float>(std::trunc((static_cast<double>(value) + 0.00005) * 1000) / 1000);
}

std::optional<int> StoreToParams(PrintParam& param, OriginPageValues& values) {
    auto& m = param.MachineSettings;
    // Done before the checks, so the values are changed even when the store is refused.
    values.x = ThreeDecimals(values.x);
    values.y = ThreeDecimals(values.y);
    // The limits apply to the machine position, so the pin offsets that the page leaves out are
    // added back first. With pins on, an x of 100 and an offset of 20 are checked and stored as
    // 120.
    const double x = values.x + (values.pins ? m.XLocatPins : 0.0);
    const double y = values.y + (values.pins ? m.YLocatPins : 0.0);
    // Added as double so that two large ints cannot overflow. MaxOrigin 50 and MaxPrintWidth 1000
    // allow x from 50 to 1050, both ends included.
    const double lowest = m.MaxOrigin, highest = static_cast<double>(m.MaxOrigin) + m.MaxPrintWidth;
    // written so that a value that is no number fails too
    if (!(x >= lowest && x <= highest && x >= 0 && y >= 0))
        return kOutOfRangeText;
    if (m.PrintVer == 5 && !(values.y >= 0 && values.y <= m.MaxVerticalLength))
        return kOutOfRangeText;

    // From here on nothing can refuse, so the settings are written as a whole.
    m.OriginPrintStyle = values.originType;
    m.NumOfPaper = values.mediaCount;
    values.savedPosition = values.position;
    values.savedWidth = values.width;
    m.MultiTaskGapHoriList.assign(kMediaSlots, 0);
    for (int k = 1; k < kMediaSlots; ++k) {
        // Free space between the far edge of the previous medium and the start of this one: media
        // at 100 (500 wide) and 650 give 50. Overlapping media give 0, and entry 0 stays 0 because
        // no medium comes before it.
        const long long gap =
            static_cast<long long>(values.position[k]) - values.width[k - 1] - values.position[k - 1];
        m.MultiTaskGapHoriList[static_cast<std::size_t>(k)] = std::max(0, platform::Saturate32(gap));
    }
    m.PaperPosList.assign(values.savedPosition.begin(), values.savedPosition.end());
    m.PaperWidthList.assign(values.savedWidth.begin(), values.savedWidth.end());
    // Edge stores 0 and 0, centred 1 and 1, custom 1 and -1, which LoadFromParams reads back as
    // the same choice.
    m.IfTypeset = values.placement == kPlaceAtEdge ? 0 : 1;
    m.TypesetStyle = values.placement == kPlaceCentred ? 1 : values.placement == kPlaceCustom ? -1 : 0;
    m.CustomRigthMargin = values.rightMargin;
    m.OriginPos = x;
    m.MediaPos = values.position[0];
    if (m.PrintVer == 5)
        m.OriginPosY = y;
    // The order of the steps down to the media origin test matters, since later ones override
    // Origin. With PrintVer other than 5 and just originY ticked, Origin is first set to 1, then
    // OriginY is cleared, and with both flags 0 Origin goes back to 0.
    m.OriginY = values.originY ? 1 : 0;
    m.OriginX = values.originX ? 1 : 0;
    if (m.OriginY == 1 || m.OriginX == 1)
        m.Origin = 1;
    if (m.PrintVer != 5)
        m.OriginY = 0;
    if (m.OriginX == 0 && m.OriginY == 0)
        m.Origin = 0;
    m.IfUseRedDot = values.redDot ? 1 : 0;
    m.IfUseLocatPins = values.pins ? 1 : 0;
    // Has to come last: a media origin needs Origin 1 even when both flags are 0.
    if (values.originType == kMediaOrigin)
        m.Origin = 1;
    return std::nullopt;
}

// Call it once per change of the box, as each call moves x and y again. The floor at 0 loses
// information: with an offset of 20, an x of 5 becomes 0 when ticked and 20 when cleared.
void ToggleLocatingPins(const PrintParam& param, OriginPageValues& values, bool ticked) {
    const auto& m = param.MachineSettings;
    values.pins = ticked;
    if (ticked) {
        values.x = static_cast<float>(values.x - m.XLocatPins);
        values.y = static_cast<float>(values.y - m.YLocatPins);
        // The negated test turns a NaN into 0 as well.
        if (!(values.x > 0))
            values.x = 0;
        if (!(values.y > 0))
            values.y = 0;
    } else {
        values.x = static_cast<float>(values.x + m.XLocatPins);
        values.y = static_cast<float>(values.y + m.YLocatPins);
    }
}

int* AdjustLeft(PrintParam& param, int slot) {
    auto& m = param.MachineSettings;
    // Maps the six separately named settings to a slot number. The result points into param, so
    // writing through it changes the settings directly and it is valid no longer than param is.
    int* keys[] = {&m.AdjustLeft,  &m.AdjustLeft2, &m.AdjustLeft3,
                   &m.AdjustLeft4, &m.AdjustLeft5, &m.AdjustLeft6};
    return slot >= 1 && slot <= kMediaSlots ? keys[slot - 1] : nullptr;
}

int* AdjustRight(PrintParam& param, int slot) {
    auto& m = param.MachineSettings;
    int* keys[] = {&m.AdjustRight,  &m.AdjustRight2, &m.AdjustRight3,
                   &m.AdjustRight4, &m.AdjustRight5, &m.AdjustRight6};
    return slot >= 1 && slot <= kMediaSlots ? keys[slot - 1] : nullptr;
}

// param must already hold the new corrections, as StoreCorrection leaves them, with the former
// ones passed in; just the difference is applied, because the values already include the old ones.
// Right from 2 to 5 and left from 0 to 4 move a medium at 100, 500 wide, to 103 and 501.
bool ApplyCorrection(PrintParam& param, OriginPageValues& values, int slot, int oldLeft, int oldRight) {
    if (slot < 1 || slot > kMediaSlots)
        return false;
    const long long dR = static_cast<long long>(*AdjustRight(param, slot)) - oldRight;
    const long long dL = static_cast<long long>(*AdjustLeft(param, slot)) - oldLeft;
    // References into values, so the clip at the end works on the page's own numbers.
    int& position = values.position[slot - 1];
    int& width = values.width[slot - 1];
    position = std::max(0, platform::Saturate32(position + dR));
    width = std::max(0, platform::Saturate32(width + dL - dR));
    return ClipAtMaxOrigin(param.MachineSettings.MaxOrigin, position, width);
}

bool ClipAtMaxOrigin(int maxOrigin, int& position, int& width) {
    if (position >= maxOrigin)
        return false;
    // Must run before position is overwritten, since it needs the old start to keep the far edge.
    width = platform::Saturate32(static_cast<long long>(width) + position - maxOrigin);
    position = maxOrigin;
    return true;
}

int MediaPositionMm(const PrintParam& param, std::uint32_t pulses) {
    const auto& m = param.MachineSettings;
    // The pulses become whole millimetres first, then the sensor distances shift them: 200 pulses
    // of 0.5 mm with distances 30 and 50 give 100 + 30 - 50 = 80.
    return platform::Saturate32(static_cast<long long>(platform::Saturate32(pulses * m.MmPerPulseX)) +
                                m.SensorToUvDist - m.MediaSensorToUvDist);
}

int MediaWidthMm(const PrintParam& param, std::uint32_t pulses) {
    // A width is a difference of two positions, so the sensor distances have no part in it.
    return platform::Saturate32(pulses * param.MachineSettings.MmPerPulseX);
}

bool StoreCorrection(PrintParam& param, int slot, int& left, int& right) {
    auto within = [](int v) { return v >= -kCorrectionLimit && v <= kCorrectionLimit; };
    const bool accepted = within(left) && within(right);
    // One bad value resets both: 60 and 3 are stored as 0 and 0. The limits themselves, -50 and
    // 50, are accepted. left and right are references, so the caller sees the zeros.
    if (!accepted) {
        Message(kCorrectionRangeText);
        left = right = 0;
    }
    // Both functions test the slot alike, so a non-null left pointer means the right one is valid
    // too.
    if (int* l = AdjustLeft(param, slot)) {
        *l = left;
        *AdjustRight(param, slot) = right;
    }
    SaveParam();
    return accepted;
}

MeasureEnd MeasureMedia(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    // Asked before anything is cleared, so a refused measurement keeps the values on the page.
    // Without a gate nothing is measured.
    if (!hooks.gate || !hooks.gate->RequestOperation(machine::op::kMeasureMedia))
        return MeasureEnd::Refused;
    // Slots past the count, and media not reached before a failure, therefore end as 0. The saved
    // pair is not cleared here.
    values.position.fill(0);
    values.width.fill(0);
    MeasuredMediaCount = values.mediaCount;
    const std::string& board = param.MachineSettings.OutputInterface;
    // The interface name picks the protocol; any other name takes the older exchange.
    if (board == "UV_USB_V3" || board == "UV_PCIE_V3")
        return MeasureCurrent(param, values, hooks);
    return MeasureOlder(param, values, hooks);
}

PositionEnd GetXPosition(const PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    const auto& m = param.MachineSettings;
    if (!hooks.gate || !hooks.gate->RequestOperation(machine::op::kNeedsReady))
        return PositionEnd::Refused;
    std::uint32_t pulses = 0;
    CommandExchange x = Exchanged(Command(hooks, kXPositionCommand), hooks.positionLimitMs, hooks, [&] {
        return pulses = static_cast<std::uint32_t>(Replies(hooks).XPosition), true;
    });
    // Covers a lost machine and an unsent command as well as a timeout; the operator gets no
    // message, just the log line.
    if (!x.Replied()) {
        Log("Get X position: no answer to 3011 in time; nothing changed.");
        return PositionEnd::NoAnswer;
    }
    double value = pulses * m.MmPerPulseX + m.SensorToUvDist;
    // The range is tested on the machine position, before the red dot and pin offsets come off.
    // 400 pulses of 0.5 mm plus a sensor distance of 30 are tested as 230; offsets of 10 and 20
    // then leave 200 for the page.
    if (!(value >= m.MaxOrigin && value <= static_cast<double>(m.MaxOrigin) + m.MaxPrintWidth)) {
        Message(kOutOfRangeText);
        return PositionEnd::OutOfRange;
    }
    if (m.PrintVer == 5) {
        if (values.redDot)
            value -= m.XRedDotPos;
        if (values.pins)
            value -= m.XLocatPins;
    }
    return Take(value, values.x);
}

PositionEnd GetYPosition(const PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    const auto& m = param.MachineSettings;
    // PrintVer is tested first, so on other machines the gate is not asked for an operation at
    // all.
    if (m.PrintVer != 5 || !hooks.gate || !hooks.gate->RequestOperation(machine::op::kNeedsReady))
        return PositionEnd::Refused;
    std::uint32_t pulses = 0;
    CommandExchange y = Exchanged(Command(hooks, kYPositionCommand), hooks.positionLimitMs, hooks, [&] {
        return pulses = static_cast<std::uint32_t>(Replies(hooks).YPosition), true;
    });
    if (!y.Replied()) {
        Log("Get Y position: no answer to 3072 in time; nothing changed.");
        return PositionEnd::NoAnswer;
    }
    // No upper limit is tested here; Take refuses a negative result.
    double value = pulses * GetAdjustedMmPerPulseY(param);
    // WhiteForwardFlag selects which of two red dot offsets applies.
    if (values.redDot)
        value -= m.WhiteForwardFlag == 1 ? m.YRedDotPosForW : m.YRedDotPos;
    if (values.pins)
        value -= m.YLocatPins;
    return Take(value, values.y);
}

// Measures, feeds the medium by SlopeLength, measures again and compares. values is written after
// both measurements have succeeded, so an early return leaves it as it was.
SkewEnd SkewCheck(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks) {
    const auto& m = param.MachineSettings;
    if (!hooks.gate || !hooks.gate->RequestOperation(machine::op::kNeedsReady))
        return SkewEnd::Refused;
    // one request, two answers: the media start, then its width
    auto measure = [&](std::int64_t& start, std::int64_t& width) {
        CommandExchange e = Exchanged(Command(hooks, kSkewCommand), hooks.skewLimitMs, hooks, [&] {
            // Read before the second wait, because the width arrives as a separate answer to the
            // same command.
            start = LegacyValue(hooks);
            if (SlicedWait(machine::CommandReplyEvent, hooks.skewLimitMs, hooks) != machine::WaitEnd::Done)
                return false;
            width = LegacyValue(hooks);
            return true;
        });
        if (!e.Replied()) {
            Message(kSkewNoReplyText);
            return SkewEnd::NoAnswer;
        }
        // A zero in either answer ends the check without a message, unlike a missing answer.
        return start == 0 || width == 0 ? SkewEnd::ZeroValue : SkewEnd::Measured;
    };
    std::int64_t p1 = 0, w1 = 0, p2 = 0, w2 = 0;
    if (SkewEnd end = measure(p1, w1); end != SkewEnd::Measured)
        return end;
    const double perPulse = GetAdjustedMmPerPulseY(param);
    // Guards the division below; the negated form also stops a NaN. It stands before the feed, so
    // nothing moves on a bad pulse length.
    if (!(perPulse > 0)) {
        Log("Skew check: the feed's mm per pulse is 0 or less; no feed.");
        Message(res::kFeedPulseLengthInvalid);
        return SkewEnd::FeedRefused;
    }
    // The length is turned into pulses: 500 mm at 0.5 mm per pulse is 1000.
    if (auto* device = Device(hooks))
        device->SendCommand(kFeedCommand, platform::Saturate32(m.SlopeLength / perPulse), -1, -1, -1, -1);
    if (SkewEnd end = measure(p2, w2); end != SkewEnd::Measured)
        return end;
    // Slot 1 gets the first measurement, without clipping or corrections.
    values.position[0] = MediaPositionMm(param, static_cast<std::uint32_t>(p1));
    values.width[0] = MediaWidthMm(param, static_cast<std::uint32_t>(w1));
    // Subtracted as signed 64-bit numbers, so movement to either side is kept until the sign is
    // dropped for display: starts of 2000 and 2040 at 0.5 mm per pulse are 20 mm apart.
    const int skew = platform::Saturate32(static_cast<double>(p2 - p1) * m.MmPerPulseX);
    const int change = platform::Saturate32(static_cast<double>(w2 - w1) * m.MmPerPulseX);
    if (m.IfSlope == 1) {
        // the int range's lowest value has no positive counterpart
        const int skewMm = std::abs(std::max(skew, -std::numeric_limits<int>::max()));
        const int changeMm = std::abs(std::max(change, -std::numeric_limits<int>::max()));
        char numbers[2][32];
        std::snprintf(numbers[0], sizeof numbers[0], "%d mm\n", skewMm);
        std::snprintf(numbers[1], sizeof numbers[1], "%d mm\n", changeMm);
        // A skew equal to SlopeRefuseWidth already counts as beyond. The width change is shown but
        // does not affect the verdict.
        const int verdict = skewMm >= m.SlopeRefuseWidth ? kSkewBeyondText : kSkewWithinText;
        platform::ShowMessageBox("", res::LoadString(kSkewText) + numbers[0] +
                                         res::LoadString(kWidthChangeText) + numbers[1] +
                                         res::LoadString(verdict));
    }
    return SkewEnd::Measured;
}

} // namespace settings
