/*
 * Pure calculations behind the preview view; nothing here draws or keeps state. Level bytes pass
 * through StoredInkLevel before they are kept, InkBars pairs them with ink names, and the label,
 * level and colour functions turn a bar into what is shown. The two blink steps take the previous
 * state and return the next, so the caller must keep the result and feed it back at the next tick,
 * after intervalMs. DecideInkPause works on the same bars, with InkPauseArmed supplying its start
 * condition.
 */
#include "app/previewrules.h"

#include "params/printparam.h"

#include <algorithm>

namespace app {

namespace {

constexpr int kSteadyMs = 2000;
constexpr int kBlinkFastMs = 500;
constexpr int kBlinkSlowMs = 1000;

bool Special(int level) {
    return level == kInkLevelError || level == kInkLevelNotReported;
}

} // namespace

// A reported 205 also becomes 100, so the "not reported" mark cannot come out of this function.
uint8_t StoredInkLevel(uint8_t reported) {
    if (reported <= 100 || reported == kInkLevelError)
        return reported;
    return 100;
}

PixelRect PreviewPlacement(int imageWidth, int imageHeight, int clientWidth, int clientHeight) {
    const int x = std::max(0, (clientWidth - imageWidth) / 2);
    const int y = std::max(0, (clientHeight - imageHeight) / 2);
    return {x, y, x + imageWidth, y + imageHeight};
}

PixelRect ProgressHatch(const PixelRect& image, double progress, int forcePrintYDir, int previewDir) {
    PixelRect r{image.left + 3, image.top + 3, image.right - 8, image.bottom - 8};
    // For an image 100 high at the origin the inset area runs from 3 to 92; at progress 0.5 that
    // gives 44 of 89 rows, the fraction being cut off. The clamp keeps the hatch inside the
    // picture.
    const int done = static_cast<int>((r.bottom - r.top) * std::clamp(progress, 0.0, 1.0));
    const bool fromTop = (forcePrintYDir == 0) == (previewDir == 0);
    if (fromTop)
        return {r.left, r.top, r.right, r.top + done};
    return {r.left, r.bottom - done, r.right, r.bottom};
}

std::vector<InkBar> InkBars(const PrintParam& settings, const std::array<uint8_t, kInkSlots>& levels) {
    std::vector<InkBar> bars;
    const auto& lists = settings.PrintModeLists;
    if (settings.MachineSettings.IfQueryMainTankInkLevel != 1)
        return bars;
    const std::size_t count =
        std::min({lists.InkLevelValidList.size(), lists.InkLevelBitList.size(), std::size_t{kInkSlots}});
    for (std::size_t i = 0; i < count; ++i) {
        const int slot = lists.InkLevelBitList[i];
        const int level = slot >= 0 && slot < kInkSlots ? levels[slot] : kInkLevelNotReported;
        bars.push_back({lists.InkLevelValidList[i], level});
    }
    return bars;
}

std::string InkLabel(const InkBar& bar) {
    if (bar.level == kInkLevelError)
        return "err";
    if (bar.level == kInkLevelNotReported)
        return "...";
    return bar.name;
}

int ShownInkLevel(int level) {
    return Special(level) ? 0 : std::clamp(level, 0, 100);
}

LabelColour InkLabelColour(int shownLevel) {
    if (shownLevel > 50)
        return LabelColour::Normal;
    if (shownLevel > 5)
        return LabelColour::Low;
    return LabelColour::Alarm;
}

InkBlink InkBlinkStep(const InkBlink& previous, std::span<const InkBar> bars) {
    InkBlink next = previous;
    next.intervalMs = kSteadyMs;
    if (bars.empty())
        return next;
    bool anyLow = false;
    // labelVisible has 16 entries; bars beyond that take no part in the blinking.
    for (std::size_t i = 0; i < bars.size() && i < kInkSlots; ++i) {
        const int level = bars[i].level;
        // The special bytes 205 and 255 land here too, so their labels stay steady.
        if (level > 10) {
            next.labelVisible[i] = 1;
            continue;
        }
        anyLow = true;
        // The lowest ink sets the pace: one bar at 4 makes the bars at 8 flip every 500 ms as
        // well.
        next.intervalMs = std::min(next.intervalMs, level <= 5 ? kBlinkFastMs : kBlinkSlowMs);
        next.labelVisible[i] = previous.labelVisible[i] ? 0 : 1;
    }
    if (anyLow) {
        next.tankLowOn = 1;
        next.tankLowPhase = previous.tankLowPhase ? 0 : 1;
    } else {
        next.tankLowOn = 0;
        next.tankLowPhase = 0;
        next.intervalMs = kSteadyMs;
    }
    return next;
}

AlarmBlink AlarmBlinkStep(const AlarmBlink& previous, bool pressRollerAlarm, bool waterFlowAlarm) {
    AlarmBlink next;
    next.pressRollerPhase = pressRollerAlarm ? 1 - previous.pressRollerPhase : 0;
    // With both alarms on, the two texts fall into step: a press roller phase of 1 forces the
    // water flow phase to 1, and both then drop to 0 together.
    if (waterFlowAlarm)
        next.waterFlowPhase = next.pressRollerPhase == 1 ? 1 : 1 - previous.waterFlowPhase;
    next.intervalMs = pressRollerAlarm || waterFlowAlarm ? kBlinkFastMs : kSteadyMs;
    return next;
}

bool InkPauseArmed(int shownStateText, int lackInkStopPrint, double printingSeconds, int inkLowPauseStage) {
    return shownStateText == 198 && lackInkStopPrint != 0 && printingSeconds > 6.0 && inkLowPauseStage == 0;
}

InkPauseDecision DecideInkPause(std::span<const InkBar> bars, bool armed) {
    InkPauseDecision decision;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (Special(bars[i].level)) {
            // shown as an empty bar, and no reason to pause
            decision.inkLow = true;
            armed = false;
            continue;
        }
        if (bars[i].level > 5)
            continue;
        decision.inkLow = true;
        // Disarming after the first hit makes pauseBar the first low bar, while the loop goes on
        // for inkLow.
        if (armed) {
            decision.pauseBar = static_cast<int>(i);
            armed = false;
        }
    }
    return decision;
}

} // namespace app
