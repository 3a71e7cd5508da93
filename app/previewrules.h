#pragma once

// The rules of the preview view apart from the window: where the picture goes, how much of it the
// progress hatch covers, the ink bars' levels, labels and blinking, the alarm texts' blinking and when
// a low ink pauses the print.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PrintParam;

namespace app {

inline constexpr int kInkSlots = 16;
inline constexpr uint8_t kInkLevelError = 255;       // the boards report an error
inline constexpr uint8_t kInkLevelNotReported = 205; // no report yet

// An ink level byte of the boards' report as the document keeps it: 0..100 and 255 as they are,
// anything else 100.
uint8_t StoredInkLevel(uint8_t reported);

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

// The picture's top-left corner: centred in the client area, never left of or above its origin.
PixelRect PreviewPlacement(int imageWidth, int imageHeight, int clientWidth, int clientHeight);
// The printed part of the picture at `image`: inset by 3 at the top left and 8 at the bottom right,
// growing from the top unless exactly one of the two direction settings is set.
PixelRect ProgressHatch(const PixelRect& image, double progress, int forcePrintYDir, int previewDir);

// One bar: the ink's name and the raw level byte of its slot.
struct InkBar {
    std::string name;
    int level = 0;
};
// The bars the settings ask for (none unless IfQueryMainTankInkLevel is 1): one per name of
// InkLevelValidList that has a slot in InkLevelBitList, at most 16; a slot outside 0..15 reads as not
// reported.
std::vector<InkBar> InkBars(const PrintParam& settings, const std::array<uint8_t, kInkSlots>& levels);

// What a bar shows: "err" and "..." with an empty bar for the two special bytes, else the name.
std::string InkLabel(const InkBar& bar);
int ShownInkLevel(int level);
enum class LabelColour { Normal, Low, Alarm };
LabelColour InkLabelColour(int shownLevel);

// The ink blink timer's state: which labels are drawn, the main-tank text and the next interval.
struct InkBlink {
    std::array<int, kInkSlots> labelVisible{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int tankLowOn = 0;
    int tankLowPhase = 0;
    int intervalMs = 2000;
};
// One tick: labels of bars at 10 or less flip (every 500 ms at 5 or less, 1000 ms from 6 to 10).
InkBlink InkBlinkStep(const InkBlink& previous, std::span<const InkBar> bars);

struct AlarmBlink {
    int pressRollerPhase = 0;
    int waterFlowPhase = 0;
    int intervalMs = 2000;
};
AlarmBlink AlarmBlinkStep(const AlarmBlink& previous, bool pressRollerAlarm, bool waterFlowAlarm);

// The low-ink pause may happen: the printing text shows, the setting asks for it, the print has run
// more than 6 s and it has not paused for ink yet.
bool InkPauseArmed(int shownStateText, int lackInkStopPrint, double printingSeconds, int inkLowPauseStage);
struct InkPauseDecision {
    bool inkLow = false; // some bar is at 5 % or less
    int pauseBar = -1;   // the bar that pauses the print, or -1
};
// Bars in order: an error or unreported bar disarms the pause for the bars after it.
InkPauseDecision DecideInkPause(std::span<const InkBar> bars, bool armed);

} // namespace app
