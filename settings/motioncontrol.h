#pragma once

// The motion-control page of the SYSTEM sheet (`CSystemSettingMotionControl`) without its window: what it
// shows from the settings and which controls it disables, what OK stores, the length compensation of the
// four axes and the speed tables kept in the motion board, the carriage minimum height and the online
// upgrade's batch file. Lengths are millimetres; pulse counts and speeds travel as unsigned 16 bits.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace machine {
class MachineGate;
}

namespace settings {

inline constexpr int kMotionPageId = 32;

// String-table texts of the page.
inline constexpr int kMotionNotReadyText = 4156;  // "只有在就绪状态下可以查询和设置参数!"
inline constexpr int kMotionBadValueText = 4157;  // "参数设置有误，请重新输入！"
inline constexpr int kMotionSetDoneText = 4158;   // "参数设置成功!"
inline constexpr int kMotionSetFailedText = 4159; // "设置失败,请重新设置!"
inline constexpr int kCompensationTipText = 4160;
inline constexpr int kSpeedTipText = 4161;
inline constexpr int kOnlineUpgradeText = 4206;
// The page's own texts (static texts of its template): no answer within the bound; a length that the
// axis's pulse size cannot carry.
inline constexpr int kMotionNoAnswerText = 10;
inline constexpr int kMotionPulseRangeText = 11;

enum MotionAxis { kAxisX = 0, kAxisY = 1, kAxisBeam = 2, kAxisCarriage = 3 };
inline constexpr int kMotionAxes = 4;
inline constexpr int kXSpeeds = 16;
inline constexpr int kYSpeeds = 4;
inline constexpr int kCompensationMax = 100;
inline constexpr int kSpeedMin = 25;
inline constexpr int kSpeedMax = 1400;
inline constexpr int kDefaultSpeed = 25;

// The page's members (options of the combo boxes: the selected position, -1 for none).
struct MotionPageValues {
    // By MotionAxis: X left/right, Y front/back, beam up/down, carriage up/down; whole mm.
    std::array<std::array<int, 2>, kMotionAxes> compensation{};
    std::array<int, kXSpeeds> xSpeed{};
    std::array<int, kXSpeeds> savedXSpeed{};
    std::array<int, kYSpeeds> ySpeed{};
    std::array<int, kYSpeeds> savedYSpeed{};
    int handSpeedY = 0;
    int handSpeedX = 0;
    int fastSpeedX = 0;
    int carriageDirection = 0; // combo 848
    // the machine options
    bool inkTest = false; // 1746
    int inkTestBlankPass = 0;
    int inkTestStepLength = 0;
    int bitsPerPixel = 0;
    int stayPosition = 0; // combo 1755
    bool multiOrigin = false;
    int uvLedType = 0; // combo 1702
    bool ricohShift = false;
    bool tarsClean = false;
    int fullCpuMode = 0; // combo 1993
    bool alarmFeeding = false;
    bool alarmWasteTank = false;
    bool alarmDoor = false;
    bool alarmXGrating = false;
    bool lackInkStop = false; // 1975
};

// The items of the option combo boxes.
inline constexpr int kCarriageDirections = 3; // 848
inline constexpr int kStayPositions = 3;      // 1755
inline constexpr int kLedTypes = 5;           // 1702
inline constexpr int kFullCpuModes = 4;       // 1993

// A stored value as a combo selection: the position when the list has it, else `otherwise`.
int ComboSelection(int stored, int items, int otherwise = -1);

// The page's members from the settings; a speed list shorter than its table is completed with 25.
MotionPageValues LoadMotionPage(const PrintParam& param);
// The controls the loader disables: the pulse sizes always; by `PrintVer` and the first two letters of
// `printerName` the compensation groups; on "UV_USB_V3" and "UV_PCIE_V3" boards, which have no commands
// for them, the beam and carriage compensation and both speed tables.
std::vector<int> MotionDisabledControls(const PrintParam& param, const std::string& printerName);
// "KyoWave" (1776) and "RicohWave" (1777) by `HeadManufacturer`.
struct WaveButtons {
    bool kyocera = false;
    bool ricoh = false;
};
WaveButtons WaveButtonStates(const PrintParam& param);

// OK: the members into the settings (nothing saved), then the hand speeds to the boards (3521, 3520)
// when there is a device.
void StoreMotionPage(PrintParam& param, MotionPageValues& values, device::CZorVanDeviceInterface* device);

// The boards speak the numbered commands ("UV_USB_V3", "UV_PCIE_V3").
bool IsV3Boards(const PrintParam& param);
// The axis's millimetres per pulse: X, Y and Z (beam and carriage both).
double AxisMmPerPulse(const PrintParam& param, MotionAxis axis);
// Millimetres to pulses truncated toward zero; none when `mmPerPulse` is 0 or less (or not a number) or
// the result does not fit an unsigned 16-bit field.
std::optional<std::uint16_t> MmToPulses(double mm, double mmPerPulse);
// Pulses to whole millimetres, truncated toward zero.
int PulsesToMm(std::uint32_t pulses, double mmPerPulse);

// ---- board commands ----

// Each reply is waited for in slices (the machine's: 200 ms) that keep the window alive and end when the
// machine goes away, and for at most this long.
inline constexpr int kMotionReplySliceMs = 200;
inline constexpr int kMotionReplyLimitMs = 3000;

// What the older boards leave in the legacy motion fields (no decoder of this system fills them).
struct LegacyMotionAnswer {
    int status = 0; // 0 after a good set; the speed after a speed query
    std::array<std::array<int, 2>, kMotionAxes> pairs{};
};

struct MotionBoardHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    machine::MachineGate* gate = nullptr;
    // Runs between the wait slices: the page's window stays alive.
    std::function<void()> between{};
    // The boards' last reply data; empty: the shared record of the feedback thread.
    std::function<device::BoardReplyState()> replies{};
    // The legacy motion fields after a reply to 5010 or 5012; empty: the answers cannot be read, and
    // every block ends as unanswered.
    std::function<LegacyMotionAnswer()> legacy{};
    int replyLimitMs = kMotionReplyLimitMs;
    // Between two looks for the reply, with `between` run after each.
    int sliceMs = kMotionReplySliceMs;
};

enum class MotionEnd {
    NotReady,  // text 4156, nothing sent
    BadValue,  // text 4157 (or the pulse range text), nothing sent
    Done,      // the values were read, or text 4158
    Failed,    // text 4159 (a speed entry: its name before it)
    NoAnswer,  // the bounded wait ran out: the no-answer text
    Abandoned, // the machine went away during a wait: nothing shown
};

// The query buttons 1636, 1639, 1640, 1642: the axis's two values in whole mm into `values`.
MotionEnd QueryCompensation(const PrintParam& param, MotionPageValues& values, MotionAxis axis,
                            const MotionBoardHooks& hooks);
// The set buttons 1125, 1209, 1641, 1643: a value outside 0-100 mm becomes 0 in `values`.
MotionEnd SetCompensation(const PrintParam& param, MotionPageValues& values, MotionAxis axis,
                          const MotionBoardHooks& hooks);
// The speed-table buttons (X: 1637 query, 1208 set; Y: 1645, 1646). A query fills the table entry by
// entry; a set stops at the first entry the board refuses, whose position `failedEntry` gets.
MotionEnd QuerySpeeds(MotionPageValues& values, bool xAxis, const MotionBoardHooks& hooks);
MotionEnd SetSpeeds(MotionPageValues& values, bool xAxis, const MotionBoardHooks& hooks, int& failedEntry);

// "设置高度" (1990), after the operator's two confirmations: the height (negative counts as 0) in
// `CarriageMmPerPulse` pulses with 352 (4, 6, pulses), waited for 500 ms on the reply 61792. "Success"
// or "Fail！Time Out" are shown; BadValue when the pulses do not fit (nothing sent).
inline constexpr int kMinHeightWaitMs = 500;
MotionEnd SetCarriageMinHeight(const PrintParam& param, double heightMm, const MotionBoardHooks& hooks);
// The two confirmation texts of "设置高度" by the "CHS" rule.
std::pair<std::string, std::string> MinHeightQuestions(const PrintParam& param);

// The online upgrade's batch file "QnWrite.bat" beside the program.
std::filesystem::path UpgradeBatchFile(const std::filesystem::path& programFolder);
// The online upgrade may start only while disconnected or ready.
bool OnlineUpgradeAllowed(std::uint8_t machineState);

} // namespace settings
