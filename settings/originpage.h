#pragma once

// The origin page of the Setup sheet (`CPrintSettingOrigin`) without its window: what it shows from the
// settings, which controls each origin type enables, what OK stores, how the locating-pin offsets and the
// media corrections move the values, and the board commands of measuring the media and reading the
// carriage's X and Y position. Lengths are millimetres.

#include "machine/command.h"
#include "machine/slicedwait.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace machine {
class MachineGate;
}

namespace settings {

inline constexpr int kMediaSlots = 6;

// String-table texts of the page.
inline constexpr int kNoMediaText = 9;      // "未检测到介质!"
inline constexpr int kSkewNoReplyText = 12; // "测料错误,没有返回值"
inline constexpr int kSkewText = 13;        // "介质倾斜:"
inline constexpr int kWidthChangeText = 14; // "介质宽度变化:"
inline constexpr int kMediaCountMismatchText = 21;
inline constexpr int kSkewBeyondText = 23;
inline constexpr int kSkewWithinText = 24;
inline constexpr int kOutOfRangeText = 209;       // "打印作业的宽度越界 ！"
inline constexpr int kMeasureReminderText = 4148; // label 1509
inline constexpr int kMediaClippedText = 4149;

// The number of media the page measures (list 848, taken at load and at each measurement), and the
// media slot (1 to 6) whose correction dialog is open. User-interface thread only.
inline int MeasuredMediaCount = 0;
inline int CorrectionSlot = 0;

// The positions of list 1188 (image placement).
enum ImagePlacement { kPlaceAtEdge = 0, kPlaceCentred = 1, kPlaceCustom = 2 };
// The origin types of list 1130.
inline constexpr int kCarriageOrigin = 0;
inline constexpr int kMediaOrigin = 1;

// The page's members and the states of its check boxes and lists.
struct OriginPageValues {
    std::array<int, kMediaSlots> position{};
    std::array<int, kMediaSlots> width{};
    // What the settings' lists keep; refreshed by a measurement, written back on OK.
    std::array<int, kMediaSlots> savedPosition{};
    std::array<int, kMediaSlots> savedWidth{};
    std::array<bool, kMediaSlots> linkEnabled{};
    // Single precision, as the page holds them.
    float x = 0;
    float y = 0;
    int rightMargin = 0;
    int mediaLength = 0;
    int originType = kCarriageOrigin; // list 1130
    int mediaCount = 0;               // list 848
    int placement = kPlaceAtEdge;     // list 1188
    bool originX = false;             // 1371
    bool originY = false;             // 1370
    bool mediaLimit = false;          // 1132 (hidden)
    bool redDot = false;              // 821
    bool pins = false;                // 1521
    bool pinModeAtLoad = false;
};

// Which controls the page enables and shows.
struct OriginControlStates {
    // The origin type's table; none for a type the table does not know (the controls stay as they are).
    struct Mode {
        bool carriage;    // 1126, 1133, 354, 1372, 1371, 1370
        bool media;       // 1509, 1193, 1192, 1188, 1501, the twelve edits; the six links shown
        bool measure;     // 1118
        bool rightMargin; // 1502
    };
    std::optional<Mode> mode;
    bool redDotShown = false;      // 821, 1604
    bool yGroupShown = false;      // 1370, 1373, 354, 1372, 1481
    bool typeEnabled = true;       // 1130
    bool multiOriginShown = false; // 1752
    std::string xMinimum;          // label 1480
    std::string yMinimum;          // label 1481
};

// The page's values from the settings; `OriginPos` below `MaxOrigin` is raised to it in the settings.
OriginPageValues LoadFromParams(PrintParam& param);
OriginControlStates ControlStates(const PrintParam& param, const OriginPageValues& values);
// The minimum labels: "0)" for both in pin mode, else `MaxOrigin` with "%d)" and "0)".
std::pair<std::string, std::string> MinimumLabels(bool pinMode, int maxOrigin);

// Three decimals, as the page rounds X and Y before storing.
float ThreeDecimals(float value);
// OK and Apply: every value is checked before anything is stored, so a refusal leaves the settings as
// they were. The id of the refusal's text (209), or none when stored. X and Y are rounded first (the
// page shows them back).
std::optional<int> StoreToParams(PrintParam& param, OriginPageValues& values);

// Box 1521 ticked or cleared: the pin offsets leave X and Y (not below 0) or come back.
void ToggleLocatingPins(const PrintParam& param, OriginPageValues& values, bool ticked);

// `AdjustLeft`k and `AdjustRight`k (k from 1); null for a slot outside 1 to 6.
int* AdjustLeft(PrintParam& param, int slot);
int* AdjustRight(PrintParam& param, int slot);

// After the correction dialog of slot k (from 1): the position moves by the change of the right
// correction, the width by the change of the left less that of the right, neither below 0; a position
// then below `MaxOrigin` is clipped to it keeping the far edge. True when it was clipped (text 4149).
bool ApplyCorrection(PrintParam& param, OriginPageValues& values, int slot, int oldLeft, int oldRight);

// A media start below `MaxOrigin` moves to it keeping its far edge; true when it did.
bool ClipAtMaxOrigin(int maxOrigin, int& position, int& width);
// Pulses from the boards in whole millimetres of the print origin.
int MediaPositionMm(const PrintParam& param, std::uint32_t pulses);
int MediaWidthMm(const PrintParam& param, std::uint32_t pulses);

// ---- the correction dialog (`CMeasureAdjust`) ----

inline constexpr int kCorrectionRangeText = 26; // "设定的值超出了修正的范围!"
inline constexpr int kCorrectionLimit = 50;

// OK of the correction dialog for `slot` (1 to 6; another slot stores nothing): both values within
// -50 to 50 are stored, otherwise text 26 and both become 0 (written back). Saved in every case; false
// when the values were reset.
bool StoreCorrection(PrintParam& param, int slot, int& left, int& right);

// ---- board commands ----

// How long the measurement waits for the boards: the carriage crosses the whole table for the start
// (3563), then each read (3565) is a plain answer.
inline constexpr int kMeasureStartLimitMs = 120000;
inline constexpr int kMeasureReadLimitMs = 10000;
inline constexpr int kMeasureSliceMs = 200;
// The get-position commands wait this long for their answer, then end without a change.
inline constexpr int kPositionLimitMs = 2000;
// The skew check's waits.
inline constexpr int kSkewLimitMs = 30000;

struct OriginBoardHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    machine::MachineGate* gate = nullptr;
    // Runs between the wait slices: the page's window stays alive.
    std::function<void()> between{};
    // The boards' last reply data; empty: the shared record of the feedback thread.
    std::function<device::BoardReplyState()> replies{};
    // The older boards' answers to 5008 and 3019 (status, then values); empty: none came.
    std::function<int()> legacyStatus{};
    std::function<std::int64_t()> legacyValue{};
    // SaveParam; empty: the settings files.
    std::function<void()> save{};
    int measureStartLimitMs = kMeasureStartLimitMs;
    int measureReadLimitMs = kMeasureReadLimitMs;
    int positionLimitMs = kPositionLimitMs;
    int skewLimitMs = kSkewLimitMs;
    // Between two looks for an answer, with `between` run after each.
    int sliceMs = kMeasureSliceMs;
};

enum class MeasureEnd {
    Refused,   // the gate refused operation 1
    Measured,  // the media of the count were read (none for a count of 0)
    NoMedia,   // text 9
    Mismatch,  // text 21 (older boards)
    Abandoned, // the machine went away during a wait
    TimedOut,  // no answer within the bound: text 12, the machine back to ready
};

// Button 1118. `values.mediaCount` is the count to measure.
MeasureEnd MeasureMedia(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks);

enum class PositionEnd { Refused, Taken, OutOfRange, NoAnswer };
// Buttons 1126 and 1372: the carriage's X, or (`PrintVer` 5) the Y position, into `values`.
PositionEnd GetXPosition(const PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks);
PositionEnd GetYPosition(const PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks);

enum class SkewEnd { Refused, NoAnswer, ZeroValue, FeedRefused, Measured };
// Button 1193 (hidden): media 1 measured twice, a slope length apart.
SkewEnd SkewCheck(PrintParam& param, OriginPageValues& values, const OriginBoardHooks& hooks);

} // namespace settings
