#pragma once

// The X-Y motor calibration without its window: the five values the dialog edits, the two corrections
// of the pulse equivalents, what the dialog stores, and the two board sequences: the automatic X
// calibration (the carriage moves a known distance while the firing board counts the encoder strip) and
// the Y test print. Lengths in millimetres, pulse equivalents in millimetres a pulse.

#include "machine/command.h"
#include "machine/slicedwait.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}
namespace machine {
class MachineGate;
}
namespace testprint {
struct TestPrintJob;
}

namespace calibration {

// String-table texts.
inline constexpr int kCarriageRoomText = 4150; // "请确保小车移动方向上有足够的移动距离!\n是否继续?"
inline constexpr int kMachineNotReadyText = 4151; // "请确保当前打印机处于就绪状态"

// The board commands of the X calibration.
inline constexpr int kEncoderQueryCommand = 3222;
inline constexpr int kCarriageLeftCommand = 3053;
inline constexpr int kCarriageRightCommand = 3054;
inline constexpr int kEncoderReplyLimitMs = 1000;
inline constexpr int kMoveWaitSliceMs = 200;
// Before each counter query the carriage settles.
inline constexpr int kSettleMs = 100;
// The move's wait: its distance at the slowest carriage speed the settings know, and this much more.
inline constexpr int kMoveMarginMs = 10000;
inline constexpr int kSlowestCarriageSpeedMmPerSecond = 25;

struct XyMotorValues {
    double mmPerPulseX = 0;   // 838
    double mmPerPulseY = 0;   // 1335
    double xMoveLength = 0;   // 1535
    double yStepLength = 0;   // 1076
    double yActualLength = 0; // 1220
    int xMoveDir = 0;         // 0 leftward (1533), 1 rightward (1534)
};

// The dialog's start: both pulse equivalents, the X move and, for both Y edits, the Y step length.
XyMotorValues LoadXyMotorValues(const PrintParam& param);
// The store step of Apply and OK: direction, pulse equivalents and both lengths into the settings, then
// the machine keys and the printer keys saved.
void StoreXyMotorValues(PrintParam& param, const XyMotorValues& values);

// The corrected Y value: actual / step x Y. None when the step is 0 or the result is not finite and
// positive (the settings would take it as it is).
std::optional<double> CorrectedMmPerPulseY(const XyMotorValues& values);
// The corrected X value: one strip count (25.4 / (4 x rasterRes) mm) x |count2 - count1| / distance x X.
// None when `rasterRes` or the distance is 0 or the result is not finite and positive.
std::optional<double> CorrectedMmPerPulseX(int rasterRes, std::int64_t count1, std::int64_t count2,
                                           const XyMotorValues& values);
// The carriage pulses of the X test move: trunc(distance / X). None when X is 0 or the count is not a
// positive 32-bit number.
std::optional<std::uint32_t> XMovePulses(const XyMotorValues& values);
// How long the X calibration waits for the end of its move.
int MoveWaitLimitMs(const PrintParam& param, double distanceMm);

// Shown for a value the formulas refuse (the three texts of dialog 984).
enum class XyRefusal { RasterRes, XValues, YValues };
std::string RefusalText(XyRefusal refusal);

struct XyMotorHooks {
    // Takes the edits into the values the sequence was given; false when one was refused (told).
    std::function<bool()> readValues{};
    std::function<device::CZorVanDeviceInterface*()> device{};
    machine::MachineGate* gate = nullptr;
    // The encoder count of the last 3224 reply; empty: the feedback thread's record.
    std::function<std::int32_t()> encoderCount{};
    // The wait for a counter reply; empty: the event's own wait.
    machine::ReplyWait replyWait{};
    // Between the slices of the move's wait: the dialog's window messages, the operator's input included.
    std::function<void()> between{};
    std::function<void(int ms)> sleep{};
    // The main frame's pre-print check of a test print (door, idle flashing, gate); empty: the gate.
    std::function<bool(std::uint8_t type)> cleanFlashReturn{};
    // Hands the job to the test-print thread; false when it did not start.
    std::function<bool(std::unique_ptr<testprint::TestPrintJob> job)> startTestPrint{};
    // SaveMachineParam, then SaveParam; empty: the settings files.
    std::function<void()> save{};
    // The X calibration's limits; 0: the rules above.
    int moveWaitLimitMs = 0;
};

enum class XCalibrationEnd {
    Busy,         // a calibration of this object is running: nothing done
    NotReady,     // text 4151
    Declined,     // the operator answered No to text 4150
    Refused,      // a value the formulas cannot use (the operator is told)
    NoCount,      // no counter reply within 1000 ms
    NotSent,      // the move could not be sent
    MachineLost,  // the machine went away during the move
    MoveTimedOut, // the move did not end within its bound
    Calibrated,   // the X value is corrected
};

enum class YPrintEnd { NotReady, Refused, NotStarted, Started };

class XyMotorCalibration {
public:
    explicit XyMotorCalibration(XyMotorHooks hooks);

    // True while the X calibration runs.
    bool Busy() const { return busy_; }
    XyMotorHooks& Hooks() { return hooks_; }

    // Button 1536. `values` are the dialog's members, which readValues fills after the operator agreed.
    // On Calibrated `values.mmPerPulseX` holds the corrected value; on every other end it is as it was.
    // Nothing is stored in the settings.
    XCalibrationEnd RunXCalibration(const PrintParam& param, XyMotorValues& values);
    // Button 1208: the step length stored and saved, then test code 16 of the Polaris family.
    YPrintEnd RunYPrint(PrintParam& param, XyMotorValues& values);

private:
    XCalibrationEnd Calibrate(const PrintParam& param, XyMotorValues& values);
    std::optional<std::int32_t> QueryEncoder();
    machine::WaitEnd WaitForMove(int limitMs);

    XyMotorHooks hooks_;
    bool busy_ = false;
};

} // namespace calibration
