/*
 * Corrects the pulse equivalents of the X and Y motors and runs the board sequences of the
 * calibration. The X run goes through gate, operator, edits, first count, carriage move and second
 * count, and turns the count difference into a new mmPerPulseX. The Y run stores the step length
 * and starts a test print. Values travel in an XyMotorValues owned by the caller, and the settings
 * change through StoreXyMotorValues or, for the Y step length, RunYPrint.
 */
#include "calibration/xymotor.h"

#include "device/deviceinterface.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "res/windowtexts.h"
#include "testprint/polarisfactory.h"
#include "testprint/testprintjob.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calibration {

namespace {

constexpr int kXyMotorDialog = 984;
// One count of the encoder strip, in millimetres, is this over the lines an inch.
constexpr double kInchMm = 25.4;
constexpr int kCountsPerLine = 4;

void Log(const std::string& text) {
    params::WriteLog(params::kCommandLog, "X-Y motor calibration: " + text);
}

// A NaN is not `<= 0`, so the finite check has to stand beside the range check to keep it out.
std::optional<double> Positive(double value) {
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// Clears the busy flag on every way out of the X calibration.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

} // namespace

XyMotorValues LoadXyMotorValues(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    XyMotorValues values;
    values.mmPerPulseX = m.MmPerPulseX;
    values.mmPerPulseY = m.MmPerPulseY;
    values.xMoveLength = m.XMotorMoveLength;
    values.yStepLength = m.YMotorMoveLength;
    values.yActualLength = m.YMotorMoveLength;
    values.xMoveDir = m.XMotorMoveDir == 0 ? 0 : 1;
    return values;
}

// Writes to `param` and saves nothing to disk itself. yActualLength is left out, so the next load
// starts it from the step length again.
void StoreXyMotorValues(PrintParam& param, const XyMotorValues& values) {
    auto& m = param.MachineSettings;
    m.XMotorMoveDir = values.xMoveDir == 0 ? 0 : 1;
    m.MmPerPulseX = values.mmPerPulseX;
    m.MmPerPulseY = values.mmPerPulseY;
    m.XMotorMoveLength = values.xMoveLength;
    m.YMotorMoveLength = values.yStepLength;
}

// A step of 100 mm that measures 101 mm at 0.01 mm a pulse gives 101 / 100 x 0.01 = 0.0101.
std::optional<double> CorrectedMmPerPulseY(const XyMotorValues& values) {
    if (values.yStepLength == 0)
        return std::nullopt;
    return Positive(values.yActualLength / values.yStepLength * values.mmPerPulseY);
}

std::optional<double> CorrectedMmPerPulseX(int rasterRes, std::int64_t count1, std::int64_t count2,
                                           const XyMotorValues& values) {
    if (rasterRes == 0 || values.xMoveLength == 0)
        return std::nullopt;
    // At 180 lines an inch a count is 25.4 / 720 = 0.03528 mm, so 2880 counts are 101.6 mm. For a
    // move meant as 100 mm at 0.01 mm a pulse the result is 0.01016.
    const double countMm = kInchMm / (kCountsPerLine * static_cast<double>(rasterRes));
    const double counted = static_cast<double>(count2 > count1 ? count2 - count1 : count1 - count2);
    return Positive(countMm * counted / values.xMoveLength * values.mmPerPulseX);
}

std::optional<std::uint32_t> XMovePulses(const XyMotorValues& values) {
    if (values.mmPerPulseX == 0)
        return std::nullopt;
    // Cutting off the fraction keeps the move within the distance: 100 mm at 0.03 mm a pulse is
    // 3333 pulses, not 3334. The range is checked while the number is still a double, because
    // converting one that does not fit is undefined.
    const double pulses = std::trunc(values.xMoveLength / values.mmPerPulseX);
    // the move command carries a 32-bit count; a negative, empty or wider move is no move at all
    if (!std::isfinite(pulses) || pulses < 1 || pulses > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(pulses);
}

int MoveWaitLimitMs(const PrintParam& param, double distanceMm) {
    int slowest = 0;
    for (int speed : param.MachineSettings.XSpeed)
        if (speed > 0 && (slowest == 0 || speed < slowest))
            slowest = speed;
    if (slowest == 0)
        slowest = kSlowestCarriageSpeedMmPerSecond;
    // 500 mm at a slowest speed of 100 mm/s gives 5000 + 10000 = 15000 ms. A result too large for
    // an int becomes the largest int, which avoids an undefined conversion.
    const double ms = std::abs(distanceMm) / slowest * 1000.0 + kMoveMarginMs;
    constexpr int kLongest = std::numeric_limits<int>::max();
    return std::isfinite(ms) && ms < kLongest ? static_cast<int>(ms) : kLongest;
}

// The refusal is added to the first static text id, so the order of XyRefusal has to follow the
// order of the dialog's texts.
std::string RefusalText(XyRefusal refusal) {
    return res::LoadString(res::DialogTextId(kXyMotorDialog, res::kStaticTexts + static_cast<int>(refusal)));
}

XyMotorCalibration::XyMotorCalibration(XyMotorHooks hooks) : hooks_(std::move(hooks)) {}

XCalibrationEnd XyMotorCalibration::RunXCalibration(const PrintParam& param, XyMotorValues& values) {
    // The `between` hook handles window messages during the move, so the button can be pressed
    // again inside the running call; this check turns that second call away.
    if (busy_)
        return XCalibrationEnd::Busy;
    BusyScope busy(busy_);
    return Calibrate(param, values);
}

XCalibrationEnd XyMotorCalibration::Calibrate(const PrintParam& param, XyMotorValues& values) {
    if (!hooks_.gate || hooks_.gate->MachineState() != machine::state::kReady) {
        platform::ShowMessageBox("", res::LoadString(kMachineNotReadyText));
        return XCalibrationEnd::NotReady;
    }
    if (platform::ShowMessageBox("", res::LoadString(kCarriageRoomText), platform::MessageButtons::YesNo) !=
        platform::MessageAnswer::Yes)
        return XCalibrationEnd::Declined;
    if (hooks_.readValues && !hooks_.readValues())
        return XCalibrationEnd::Refused;
    // every divisor is looked at before the carriage moves
    const int rasterRes = param.MachineSettings.RasterRes;
    const auto pulses = XMovePulses(values);
    // The distance is tested on its own because a negative distance over a negative mmPerPulseX
    // gives a positive pulse count.
    if (rasterRes <= 0 || !pulses || values.xMoveLength <= 0) {
        platform::ShowMessageBox("", RefusalText(rasterRes <= 0 ? XyRefusal::RasterRes : XyRefusal::XValues));
        return XCalibrationEnd::Refused;
    }

    const auto first = QueryEncoder();
    if (!first) {
        Log("no answer to the first counter query (3222)");
        return XCalibrationEnd::NoCount;
    }
    if (hooks_.sleep)
        hooks_.sleep(kSettleMs);
    // The reset comes before the send: a signal left from earlier would end the wait at once, and
    // a reset after the send could wipe out the end of a short move.
    machine::DataReceivedEvent.Reset();
    auto* device = hooks_.device ? hooks_.device() : nullptr;
    const int command = values.xMoveDir == 0 ? kCarriageLeftCommand : kCarriageRightCommand;
    if (!device || device->SendCommand(command, static_cast<int>(*pulses), -1, -1, -1, -1) <= 0) {
        Log("the carriage move could not be sent");
        return XCalibrationEnd::NotSent;
    }
    const int limitMs =
        hooks_.moveWaitLimitMs > 0 ? hooks_.moveWaitLimitMs : MoveWaitLimitMs(param, values.xMoveLength);
    switch (WaitForMove(limitMs)) {
    case machine::WaitEnd::Done:
        break;
    case machine::WaitEnd::MachineLost:
        Log("the machine went away during the carriage move");
        return XCalibrationEnd::MachineLost;
    default:
        Log("the carriage move did not end within " + std::to_string(limitMs) + " ms; X is unchanged");
        return XCalibrationEnd::MoveTimedOut;
    }
    if (hooks_.sleep)
        hooks_.sleep(kSettleMs);
    const auto second = QueryEncoder();
    if (!second) {
        Log("no answer to the second counter query (3222)");
        return XCalibrationEnd::NoCount;
    }
    // Uses the mmPerPulseX that the pulse count was made from, so nothing may change `values`
    // between the move and this line.
    const auto corrected = CorrectedMmPerPulseX(rasterRes, *first, *second, values);
    if (!corrected) {
        Log("counts " + std::to_string(*first) + " and " + std::to_string(*second) + " give no X value");
        platform::ShowMessageBox("", RefusalText(XyRefusal::XValues));
        return XCalibrationEnd::Refused;
    }
    values.mmPerPulseX = *corrected;
    return XCalibrationEnd::Calibrated;
}

// The count goes through a local that the read step fills. An empty result means that no reply
// came, which keeps it apart from a genuine count of 0.
std::optional<std::int32_t> XyMotorCalibration::QueryEncoder() {
    std::int32_t count = 0;
    machine::CommandTransaction transaction;
    transaction.send = [this] {
        auto* device = hooks_.device ? hooks_.device() : nullptr;
        return device ? device->SendCommand(kEncoderQueryCommand, -1, -1, -1, -1, -1) : 0;
    };
    transaction.timeoutMs = kEncoderReplyLimitMs;
    transaction.read = [this, &count] {
        count = hooks_.encoderCount ? hooks_.encoderCount() : machine::BoardReplies().Latest().Value346;
    };
    transaction.wait = hooks_.replyWait;
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied)
        return std::nullopt;
    return count;
}

// Relies on Calibrate having checked hooks_.gate, which the stop test uses directly. The wait runs
// in 200 ms slices so that messages are handled and a disconnect is noticed before the full limit.
machine::WaitEnd XyMotorCalibration::WaitForMove(int limitMs) {
    machine::WaitBounds bounds;
    bounds.limit = std::chrono::milliseconds(limitMs);
    bounds.slice = std::chrono::milliseconds(kMoveWaitSliceMs);
    bounds.between = hooks_.between;
    // only the disconnected state ends the wait: a board that restarts (state 1) still ends its move
    bounds.stop = [this] { return hooks_.gate->MachineState() == machine::state::kDisconnected; };
    const auto end = machine::WaitForEvent(machine::DataReceivedEvent, bounds);
    return end == machine::WaitEnd::Stopped ? machine::WaitEnd::MachineLost : end;
}

YPrintEnd XyMotorCalibration::RunYPrint(PrintParam& param, XyMotorValues& values) {
    if (!hooks_.gate || hooks_.gate->MachineState() != machine::state::kReady) {
        platform::ShowMessageBox("", res::LoadString(kMachineNotReadyText));
        return YPrintEnd::NotReady;
    }
    // the edits are taken before the gate moves the machine, so a refused value leaves it ready
    if (hooks_.readValues && !hooks_.readValues())
        return YPrintEnd::Refused;
    const bool granted = hooks_.cleanFlashReturn
                             ? hooks_.cleanFlashReturn(testprint::kTestPrintOperation)
                             : hooks_.gate->RequestOperation(testprint::kTestPrintOperation);
    if (!granted)
        return YPrintEnd::Refused;
    // Of the edits just the step length goes into the settings here; the others stay in `values`
    // until StoreXyMotorValues runs. It is set before the save so that the saved settings hold it.
    param.MachineSettings.YMotorMoveLength = values.yStepLength;
    if (hooks_.save) {
        hooks_.save();
    } else {
        SaveMachineParam();
        SaveParam();
    }
    auto job = std::make_unique<testprint::TestPrintJob>();
    job->TestCode = testprint::code::kYMotorCali;
    job->Factory = std::make_unique<testprint::CPolarisTestFactory>();
    if (!hooks_.startTestPrint) {
        // nobody to print it: the machine leaves the printing state the gate gave it
        Log("no test-print thread to start the Y test print");
        hooks_.gate->SetMachineState(machine::state::kReady, res::kStateReady);
        return YPrintEnd::NotStarted;
    }
    // Ownership of the job moves to the hook even when it answers false, so `job` must not be used
    // after this call.
    if (!hooks_.startTestPrint(std::move(job))) {
        Log("the Y test print did not start");
        return YPrintEnd::NotStarted;
    }
    return YPrintEnd::Started;
}

} // namespace calibration
