/*
 * Moves the motion page's values between the settings, the page and the motion boards.
 * LoadMotionPage and StoreMotionPage handle the settings; the query and set functions talk to the
 * boards. Those for compensation and speeds first require the ready state, then send through
 * Exchange, which waits for one reply, and read the answer from the reply record or the legacy
 * fields. V3 boards get numbered commands for X and Y, and the other cases use byte blocks under
 * 5010 and 5012. Lengths become 16-bit pulse counts on the way out and whole millimetres on the
 * way back.
 */
#include "settings/motioncontrol.h"

#include "device/deviceinterface.h"
#include "machine/command.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/slicedwait.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "settings/pagemessages.h"

#include <cmath>
#include <limits>
#include <span>

namespace settings {

namespace {

constexpr int kQueryBlock = 5010;
constexpr int kSetBlock = 5012;
constexpr int kCarriageMinHeightCommand = 352;

// The older blocks' sub-codes of the four axes, and of the two speed tables.
constexpr std::uint8_t kCompensationBlock[kMotionAxes] = {0x11, 0x13, 0x15, 0x17};
constexpr std::uint8_t kXSpeedBlock = 0x30;
constexpr std::uint8_t kYSpeedBlock = 0x31;

void PageMessage(int n) {
    Message(res::DialogTextId(kMotionPageId, res::kStaticTexts + n));
}

// Null when no hook is set or the hook has no device; the senders below then return 0 without
// sending.
device::CZorVanDeviceInterface* Device(const MotionBoardHooks& hooks) {
    return hooks.device ? hooks.device() : nullptr;
}

// A missing gate counts as not ready, so hooks without one can't start a query or set that begins
// with this check.
bool Ready(const MotionBoardHooks& hooks) {
    if (hooks.gate && hooks.gate->MachineState() == machine::state::kReady)
        return true;
    Message(kMotionNotReadyText);
    return false;
}

// One request and its reply on CommandReplyEvent; the event is reset before every request, the older
// blocks' included, so that a late answer to an earlier one cannot stand in for it.
struct Reply {
    // Starts as NoAnswer, so Exchange has to change it only for a reply or a lost machine.
    MotionEnd end = MotionEnd::NoAnswer;
    bool Came() const { return end == MotionEnd::Done; }
};

// RunCommand's result is tested only for Replied. The wait lambda therefore notes in lost whether
// the machine went away, which lets a failed exchange be told apart as Abandoned or NoAnswer.
Reply Exchange(const std::function<int()>& send, const MotionBoardHooks& hooks) {
    Reply reply;
    bool lost = false;
    machine::CommandTransaction transaction;
    transaction.send = send;
    transaction.timeoutMs = hooks.replyLimitMs;
    // The lambda refers to lost and hooks by reference, which is sound because the transaction is
    // a local that ends with this call.
    transaction.wait = [&](platform::AutoResetEvent& event, int ms) {
        machine::WaitBounds bounds;
        bounds.limit = std::chrono::milliseconds(ms);
        bounds.slice = std::chrono::milliseconds(hooks.sliceMs);
        bounds.gate = hooks.gate;
        bounds.between = hooks.between;
        const machine::WaitEnd end = machine::WaitForEvent(event, bounds);
        lost = end == machine::WaitEnd::MachineLost;
        return end == machine::WaitEnd::Done;
    };
    const machine::CommandResult result = machine::RunCommand(machine::CommandReplyEvent, transaction);
    if (result == machine::CommandResult::Replied)
        reply.end = MotionEnd::Done;
    else if (lost)
        reply.end = MotionEnd::Abandoned;
    return reply;
}

// The end of a request that got no reply, or one that cannot be read: the operator hears of a silent
// board, not of a lost machine.
MotionEnd Unanswered(const Reply& reply, const std::string& what) {
    // Abandoned leaves before the log line and the message, so a machine that went away brings up
    // no text here.
    if (reply.end == MotionEnd::Abandoned)
        return reply.end;
    Log(reply.Came() ? "Motion page: the answer to " + what + " cannot be read."
                     : "Motion page: no answer to " + what + " in time.");
    PageMessage(kMotionNoAnswerText);
    return MotionEnd::NoAnswer;
}

// The device is looked up when the command is sent, not when the function is built. Hooks are held
// by reference and must outlive the returned function; the callers hand it straight to Exchange.
// Parameters left out travel as -1.
std::function<int()> Command(const MotionBoardHooks& hooks, int code, int p1 = -1, int p2 = -1) {
    return [&hooks, code, p1, p2] {
        auto* device = Device(hooks);
        return device ? device->SendCommand(code, p1, p2, -1, -1, 0) : 0;
    };
}

std::function<int()> Block(const MotionBoardHooks& hooks, int code, std::vector<std::uint8_t> block) {
    // The lambda owns a copy of the bytes, so they stay valid until the send. It is mutable
    // because SendData takes a span of writable bytes.
    return [&hooks, code, block]() mutable {
        auto* device = Device(hooks);
        return device ? device->SendData(code, std::span<std::uint8_t>(block)) : 0;
    };
}

// Low byte first: 500 is 0x01F4 and goes out as F4, then 01.
void PutWord(std::vector<std::uint8_t>& block, std::uint16_t value) {
    block.push_back(static_cast<std::uint8_t>(value & 0xFF));
    block.push_back(static_cast<std::uint8_t>(value >> 8));
}

device::BoardReplyState Replies(const MotionBoardHooks& hooks) {
    return hooks.replies ? hooks.replies() : machine::BoardReplies().Latest();
}

// The legacy motion fields after a block's reply. Without a reader of the older boards' answers the
// reply event was set by some other reply, so the block counts as unanswered: a set is never reported
// done, nor a query shown as 0 mm, on an answer nobody read.
std::optional<LegacyMotionAnswer> Legacy(const Reply& reply, const MotionBoardHooks& hooks) {
    // An empty result covers both a reply that never came and a missing reader. Unanswered tells
    // the two apart by Reply::Came when it writes the log.
    if (!reply.Came() || !hooks.legacy)
        return std::nullopt;
    return hooks.legacy();
}

// X and Y go with the numbered commands on current boards; beam and carriage always with the blocks.
bool NumberedCommands(const PrintParam& param, MotionAxis axis) {
    // QueryCompensation and SetCompensation both choose their path here, so an axis is read and
    // written by the same kind of command.
    return IsV3Boards(param) && (axis == kAxisX || axis == kAxisY);
}

// Indexed by the xAxis flag: 0 is Y and 1 is X.
const char* const kSpeedNames[2] = {"Y", "X"};

} // namespace

int ComboSelection(int stored, int items, int otherwise) {
    return stored >= 0 && stored < items ? stored : otherwise;
}

// Fills a fresh set of page values without touching the settings or the boards. Numbers are copied
// as they stand, on/off settings count as on for anything but 0, and combo positions are checked
// against their item counts.
MotionPageValues LoadMotionPage(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    MotionPageValues v;
    const double pairs[kMotionAxes][2] = {{m.XCompensationLeft, m.XCompensationRight},
                                          {m.YCompensationFront, m.YCompensationBehind},
                                          {m.ZBeamCompensationUp, m.ZBeamCompensationDown},
                                          {m.ZCarrCompensationUp, m.ZCarrCompensationDown}};
    for (int axis = 0; axis < kMotionAxes; ++axis)
        for (int k = 0; k < 2; ++k) {
            const double mm = pairs[axis][k];
            // Converting a double outside int's range is undefined, so infinities, NaN and values
            // from 1e9 up in size become 0 before the cast. The fraction is cut: 12.7 mm shows as
            // 12, and storing the page writes 12 back.
            v.compensation[axis][k] = std::isfinite(mm) && std::fabs(mm) < 1e9 ? static_cast<int>(mm) : 0;
        }
    // Missing entries get the default and surplus ones are ignored, so the page has a full table
    // whatever the length of the stored list.
    for (std::size_t i = 0; i < v.xSpeed.size(); ++i)
        v.xSpeed[i] = i < m.XSpeed.size() ? m.XSpeed[i] : kDefaultSpeed;
    for (std::size_t i = 0; i < v.ySpeed.size(); ++i)
        v.ySpeed[i] = i < m.YSpeed.size() ? m.YSpeed[i] : kDefaultSpeed;
    v.savedXSpeed = v.xSpeed;
    v.savedYSpeed = v.ySpeed;
    // This combo falls back to its first item; the ones below fall back to -1, no selection.
    v.carriageDirection = ComboSelection(m.UMotorHandMoveDir, kCarriageDirections, 0);
    v.handSpeedY = m.HandSpeedY;
    v.handSpeedX = m.HandSpeedX;
    v.fastSpeedX = m.FastSpeedX;
    v.inkTest = m.InkTestIfUse != 0;
    v.inkTestBlankPass = m.InkTestBlankPass;
    v.inkTestStepLength = m.InkTestStepLength;
    v.bitsPerPixel = m.BitsPerPixel;
    v.stayPosition = ComboSelection(m.StayPosition, kStayPositions);
    v.multiOrigin = m.MultiOriginIfSupport != 0;
    v.uvLedType = ComboSelection(m.UVLedCtrlType, kLedTypes);
    v.ricohShift = m.RicohInternalShift != 0;
    v.tarsClean = m.TarsCleanIfInstall != 0;
    v.fullCpuMode = ComboSelection(param.SystemSettings.FullCPUMode, kFullCpuModes);
    v.alarmFeeding = m.AlarmFeedingMediaSW != 0;
    v.alarmWasteTank = m.AlarmWasteTankSensorSW != 0;
    v.alarmDoor = m.AlarmDoorSW != 0;
    v.alarmXGrating = m.AlarmXSafetyGratingGSW != 0;
    v.lackInkStop = m.lackInkStopPrint != 0;
    return v;
}

// Builds one list from independent rules, so an id may appear twice: a V3 board with a "VT"
// printer adds 1608 in both steps. Callers should treat the result as a set.
std::vector<int> MotionDisabledControls(const PrintParam& param, const std::string& printerName) {
    std::vector<int> off = {1635, 838, 1592};
    const auto add = [&off](std::initializer_list<int> ids) { off.insert(off.end(), ids); };
    // A name shorter than two letters gives a shorter prefix, which matches no case below.
    const std::string prefix = printerName.substr(0, 2);
    // An even PrintVer is decided first and the printer name is then not looked at. Its list
    // already holds the beam and carriage groups that the two name cases disable singly.
    if (param.MachineSettings.PrintVer % 2 == 0) {
        add({1173, 1606, 1639, 1209, 1607, 1608, 1609, 1640, 1641, 1610, 1611, 1642,
             1643, 1612, 1613, 1614, 1476, 1644, 1631, 1632, 1633, 1634, 1645, 1646});
    } else if (prefix == "VT") {
        add({1608, 1609, 1640, 1641});
    } else if (prefix == "WT" || prefix == "GV") {
        add({1610, 1611, 1642, 1643});
    }
    if (IsV3Boards(param)) {
        // the device sends nothing for the older blocks here, so these buttons would only wait
        add({1608, 1609, 1640, 1641, 1610, 1611, 1642, 1643, 1637, 1208, 1645, 1646});
        // Twenty consecutive ids, 1615 to 1634, as many as the 16 X and 4 Y speeds together.
        for (int id = 1615; id <= 1634; ++id)
            off.push_back(id);
    }
    return off;
}

// The manufacturer must match letter for letter; any other text leaves both buttons off.
WaveButtons WaveButtonStates(const PrintParam& param) {
    const std::string& head = param.MachineSettings.CurrentPrinter.HeadManufacturer;
    if (head == "Kyocera-KJ4A")
        return {true, false};
    if (head == "Ricoh Gen5" || head == "Ricoh Gen6")
        return {false, true};
    return {};
}

// Writes the page back field by field in the same axis and side order as LoadMotionPage; the two
// pointer tables must stay in step, or a left value would land in a right field. No range is
// checked here, and v changes only in its saved speed tables.
void StoreMotionPage(PrintParam& param, MotionPageValues& v, device::CZorVanDeviceInterface* device) {
    auto& m = param.MachineSettings;
    double* pairs[kMotionAxes][2] = {{&m.XCompensationLeft, &m.XCompensationRight},
                                     {&m.YCompensationFront, &m.YCompensationBehind},
                                     {&m.ZBeamCompensationUp, &m.ZBeamCompensationDown},
                                     {&m.ZCarrCompensationUp, &m.ZCarrCompensationDown}};
    for (int axis = 0; axis < kMotionAxes; ++axis)
        for (int k = 0; k < 2; ++k)
            *pairs[axis][k] = v.compensation[axis][k];
    // The saved table takes the edited values first and the settings are then filled from it. The
    // stored list ends up with the table's full 16 entries, even if it was shorter before.
    v.savedXSpeed = v.xSpeed;
    m.XSpeed.assign(v.savedXSpeed.begin(), v.savedXSpeed.end());
    v.savedYSpeed = v.ySpeed;
    m.YSpeed.assign(v.savedYSpeed.begin(), v.savedYSpeed.end());
    m.UMotorHandMoveDir = v.carriageDirection;
    m.HandSpeedY = v.handSpeedY;
    m.HandSpeedX = v.handSpeedX;
    m.FastSpeedX = v.fastSpeedX; // 3520 takes it from the settings
    // The sends come after the speed fields are assigned, because 3520 reads FastSpeedX from the
    // settings and would otherwise use the old value. Their results are not looked at, and a null
    // device just leaves the boards as they are.
    if (device) {
        device->SendCommand(3521, 6, m.HandSpeedY, -1, -1, 0);
        device->SendCommand(3520, 6, m.HandSpeedX, -1, -1, 0);
    }
    m.InkTestIfUse = v.inkTest ? 1 : 0;
    m.InkTestBlankPass = v.inkTestBlankPass;
    m.InkTestStepLength = v.inkTestStepLength;
    m.BitsPerPixel = v.bitsPerPixel;
    m.StayPosition = v.stayPosition;
    m.MultiOriginIfSupport = v.multiOrigin ? 1 : 0;
    m.TarsCleanIfInstall = v.tarsClean ? 1 : 0;
    m.UVLedCtrlType = v.uvLedType;
    m.RicohInternalShift = v.ricohShift ? 1 : 0;
    param.SystemSettings.FullCPUMode = v.fullCpuMode;
    m.AlarmFeedingMediaSW = v.alarmFeeding ? 1 : 0;
    m.AlarmWasteTankSensorSW = v.alarmWasteTank ? 1 : 0;
    m.AlarmDoorSW = v.alarmDoor ? 1 : 0;
    m.AlarmXSafetyGratingGSW = v.alarmXGrating ? 1 : 0;
    m.lackInkStopPrint = v.lackInkStop ? 1 : 0;
}

bool IsV3Boards(const PrintParam& param) {
    const std::string& type = param.MachineSettings.OutputInterface;
    return type == device::kBoardTypePcieV3 || type == device::kBoardTypeUsbV3;
}

double AxisMmPerPulse(const PrintParam& param, MotionAxis axis) {
    const auto& m = param.MachineSettings;
    switch (axis) {
    case kAxisX:
        return m.MmPerPulseX;
    case kAxisY:
        return m.MmPerPulseY;
    // Beam and carriage share the Z pulse size. SetCarriageMinHeight doesn't come through here; it
    // uses CarriageMmPerPulse.
    default:
        return m.MmPerPulseZ;
    }
}

std::optional<std::uint16_t> MmToPulses(double mm, double mmPerPulse) {
    // Written as "not greater than 0" so that NaN is refused too, since every ordered comparison
    // with NaN is false.
    if (!(mmPerPulse > 0) || !std::isfinite(mm))
        return std::nullopt;
    const double pulses = std::trunc(mm / mmPerPulse);
    // Tested before the cast, because converting an out-of-range double is undefined. At 0.25 mm
    // per pulse, 100 mm is 400 pulses and fits; at 0.001 it would be about 100000, above 65535,
    // and gives none.
    if (!(pulses >= 0 && pulses <= std::numeric_limits<std::uint16_t>::max()))
        return std::nullopt;
    return static_cast<std::uint16_t>(pulses);
}

// Both directions truncate, so a round trip can lose a millimetre: 10 mm at 0.3 mm per pulse is 33
// pulses, and 33 pulses are 9.9 mm, shown as 9. A product that is not finite or reaches 1e9 gives
// 0.
int PulsesToMm(std::uint32_t pulses, double mmPerPulse) {
    const double mm = std::trunc(pulses * mmPerPulse);
    return std::isfinite(mm) && std::fabs(mm) < 1e9 ? static_cast<int>(mm) : 0;
}

// The page values are written only after the answer has been read, so each early return leaves the
// old pair standing.
MotionEnd QueryCompensation(const PrintParam& param, MotionPageValues& values, MotionAxis axis,
                            const MotionBoardHooks& hooks) {
    if (!Ready(hooks))
        return MotionEnd::NotReady;
    std::array<std::uint32_t, 2> pulses{};
    if (NumberedCommands(param, axis)) {
        const Reply reply = Exchange(Command(hooks, axis == kAxisX ? 3620 : 3621), hooks);
        if (!reply.Came())
            return Unanswered(reply, axis == kAxisX ? "3620" : "3621");
        // Read right after the exchange, since the record holds the latest reply and a later one
        // may replace it.
        const auto pair = Replies(hooks).AxisPair30B;
        // X answers left at bytes 8-9; Y answers in the order it was set: front, back
        pulses = axis == kAxisX ? pair : std::array<std::uint32_t, 2>{pair[1], pair[0]};
    } else {
        const Reply reply = Exchange(Block(hooks, kQueryBlock, {kCompensationBlock[axis]}), hooks);
        const auto answer = Legacy(reply, hooks);
        if (!answer)
            return Unanswered(reply, "5010");
        const auto pair = answer->pairs[static_cast<std::size_t>(axis)];
        // The legacy fields are ints, and the cast keeps their low 16 bits as an unsigned count:
        // -15536 is read as 50000 pulses.
        pulses = {static_cast<std::uint16_t>(pair[0]), static_cast<std::uint16_t>(pair[1])};
    }
    const double mmPerPulse = AxisMmPerPulse(param, axis);
    for (int k = 0; k < 2; ++k)
        values.compensation[axis][k] = PulsesToMm(pulses[k], mmPerPulse);
    return MotionEnd::Done;
}

// Checks run from cheap to costly: ready state, millimetre range, pulse range, then the send. Both
// values are converted before anything goes out, so the board never gets half a pair from here.
MotionEnd SetCompensation(const PrintParam& param, MotionPageValues& values, MotionAxis axis,
                          const MotionBoardHooks& hooks) {
    if (!Ready(hooks))
        return MotionEnd::NotReady;
    auto& pair = values.compensation[axis];
    // Works on the page's own values by reference, so the zero is visible to the caller. It stops
    // at the first bad value; a second one is found at the next try.
    for (int& mm : pair) {
        if (mm < 0 || mm > kCompensationMax) {
            mm = 0;
            Message(kMotionBadValueText);
            return MotionEnd::BadValue;
        }
    }
    const double mmPerPulse = AxisMmPerPulse(param, axis);
    const auto first = MmToPulses(pair[0], mmPerPulse);
    const auto second = MmToPulses(pair[1], mmPerPulse);
    // A length within 0 to 100 mm can still fail here, through a pulse size that is zero, negative
    // or too small for 16 bits.
    if (!first || !second) {
        PageMessage(kMotionPulseRangeText);
        return MotionEnd::BadValue;
    }
    int status = 0;
    if (NumberedCommands(param, axis)) {
        const int code = axis == kAxisX ? 3525 : 3526;
        // The unsigned 16-bit counts widen to int, so even 65535 arrives as a positive number and
        // can't be confused with the -1 of an unused parameter.
        const Reply reply = Exchange(Command(hooks, code, *first, *second), hooks);
        if (!reply.Came())
            return Unanswered(reply, std::to_string(code));
        status = Replies(hooks).AxisStatus309;
    } else {
        // Five bytes: the axis sub-code, then the two counts in the order the page holds them. For
        // axis X with 400 and 0 pulses that is 11 90 01 00 00.
        std::vector<std::uint8_t> block = {kCompensationBlock[axis]};
        PutWord(block, *first);
        PutWord(block, *second);
        const Reply reply = Exchange(Block(hooks, kSetBlock, std::move(block)), hooks);
        const auto answer = Legacy(reply, hooks);
        if (!answer)
            return Unanswered(reply, "5012");
        status = answer->status;
    }
    // Both paths end in one status, where 0 alone means success; a refusal leaves the entered
    // values on the page.
    Message(status == 0 ? kMotionSetDoneText : kMotionSetFailedText);
    return status == 0 ? MotionEnd::Done : MotionEnd::Failed;
}

// Asks for one entry per exchange, by sub-code and index. The first missing answer ends the loop,
// so a silent board is not waited for at each remaining entry. Entries read before that keep their
// new values, the others their old ones.
MotionEnd QuerySpeeds(MotionPageValues& values, bool xAxis, const MotionBoardHooks& hooks) {
    if (!Ready(hooks))
        return MotionEnd::NotReady;
    std::span<int> table = xAxis ? std::span<int>(values.xSpeed) : std::span<int>(values.ySpeed);
    const std::uint8_t sub = xAxis ? kXSpeedBlock : kYSpeedBlock;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Reply reply = Exchange(Block(hooks, kQueryBlock, {sub, static_cast<std::uint8_t>(i)}), hooks);
        const auto answer = Legacy(reply, hooks);
        if (!answer)
            return Unanswered(reply, "5010");
        // For a speed query the status field carries the speed itself, so it is not tested against
        // 0 as after a set.
        table[i] = answer->status;
    }
    return MotionEnd::Done;
}

MotionEnd SetSpeeds(MotionPageValues& values, bool xAxis, const MotionBoardHooks& hooks, int& failedEntry) {
    // Reset before any return, so it stays -1 on every outcome except a refusal by the board.
    failedEntry = -1;
    if (!Ready(hooks))
        return MotionEnd::NotReady;
    std::span<int> table = xAxis ? std::span<int>(values.xSpeed) : std::span<int>(values.ySpeed);
    // The whole table is checked before the first send, so a bad speed can't leave the board with
    // part of the new table. The bad value stays in place, unlike in SetCompensation.
    for (int speed : table) {
        if (speed < kSpeedMin || speed > kSpeedMax) {
            Message(kMotionBadValueText);
            return MotionEnd::BadValue;
        }
    }
    const std::uint8_t sub = xAxis ? kXSpeedBlock : kYSpeedBlock;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::vector<std::uint8_t> block = {sub, static_cast<std::uint8_t>(i)};
        // The range check above keeps this cast exact: the largest speed, 1400, is 0x0578 and goes
        // out as 78, then 05.
        PutWord(block, static_cast<std::uint16_t>(table[i]));
        const Reply reply = Exchange(Block(hooks, kSetBlock, std::move(block)), hooks);
        const auto answer = Legacy(reply, hooks);
        if (!answer)
            return Unanswered(reply, "5012");
        // Entries before this one were already accepted and are not taken back, so the board then
        // holds a mix of new and old speeds.
        if (answer->status != 0) {
            failedEntry = static_cast<int>(i);
            // The number counts from 0, so the fourth X entry is reported as "X3".
            const std::string name = kSpeedNames[xAxis ? 1 : 0] + std::to_string(i);
            platform::ShowMessageBox("", name + res::LoadString(kMotionSetFailedText));
            return MotionEnd::Failed;
        }
    }
    Message(kMotionSetDoneText);
    return MotionEnd::Done;
}

// Differs from the other sets: it uses only the device from the hooks, waits on
// MotionSettingReplyEvent with its own limit, and leaves the transaction's wait unset. The reply's
// content is not read, so its arrival alone counts as success.
MotionEnd SetCarriageMinHeight(const PrintParam& param, double heightMm, const MotionBoardHooks& hooks) {
    // A height of -3 is sent as 0 pulses. NaN is not below 0, so it reaches MmToPulses and is
    // refused there.
    const auto pulses = MmToPulses(heightMm < 0 ? 0 : heightMm, param.MachineSettings.CarriageMmPerPulse);
    if (!pulses) {
        PageMessage(kMotionPulseRangeText);
        return MotionEnd::BadValue;
    }
    machine::CommandTransaction transaction;
    transaction.send = [&] {
        auto* device = Device(hooks);
        return device ? device->SendCommand(kCarriageMinHeightCommand, 4, 6, *pulses, -1, 0) : 0;
    };
    transaction.timeoutMs = kMinHeightWaitMs;
    const bool done =
        machine::RunCommand(machine::MotionSettingReplyEvent, transaction) == machine::CommandResult::Replied;
    platform::ShowMessageBox("", done ? "Success" : "Fail！Time Out");
    return done ? MotionEnd::Done : MotionEnd::NoAnswer;
}

// Returned as literals instead of string-table ids, chosen by the language of the settings.
std::pair<std::string, std::string> MinHeightQuestions(const PrintParam& param) {
    if (IsLanguageChs(param))
        return {"该参数仅在VY机型打印网孔布时有效！",
                "该参数由Zorvan调试人员设置，用户请勿随意设置该参数。错误的参数可能导致损坏UV灯和喷头！"};
    // clang-format off
    return {"This parameter is valid when printing mesh cloth for VY machine!",
            "This parameter is set by Zorvan debugging personnel. Users are not allowed to set this parameter at will. Incorrect parameters may cause damage to UV lamps and nozzles！"};
    // clang-format on
}

// Only joins the path; whether the file exists is for the caller to find out.
std::filesystem::path UpgradeBatchFile(const std::filesystem::path& programFolder) {
    return programFolder / "QnWrite.bat";
}

bool OnlineUpgradeAllowed(std::uint8_t machineState) {
    return machineState == machine::state::kDisconnected || machineState == machine::state::kReady;
}

} // namespace settings
