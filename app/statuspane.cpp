/*
 * Maps machine states to stop hints and to whether a job is under way, and turns time and pass
 * counts into displayable values. The functions keep no state and depend on their arguments alone.
 */
#include "app/statuspane.h"

#include "machine/machinestate.h"

#include <algorithm>
#include <cstdio>

namespace app {

// Pause and cancel requests fall to the default and give 0, although JobUnderWay counts both as
// part of a job; a new state has to be considered in both switches.
int StopHintOf(int machineState) {
    namespace st = machine::state;
    switch (machineState) {
    case st::kPrinting:
    case st::kContinueRequested:
        return kStopByCancel;
    case st::kBoardPaused:
        return kContinueOrCancel;
    case st::kIdleFlashing:
        return kStopByBack;
    case st::kCleaning:
        return kStopByEndCleaning;
    case st::kMoving:
        return kStopByRelease;
    // states that leave only Reset open
    case st::kFlashing:
    case st::kClean17FromReady:
    case st::kClean17WhilePrinting:
    case st::kBoardCleanFromReady:
    case st::kBoardCleanWhilePrinting:
    case st::kScraping:
    case st::kPurging:
    case st::kPurgingWhilePrinting:
    case st::kMoisturising:
    case st::kBlankSkip:
        return kStopByReset;
    default:
        return 0;
    }
}

bool JobUnderWay(int machineState) {
    namespace st = machine::state;
    switch (machineState) {
    case st::kPrinting:
    case st::kPauseRequested:
    case st::kContinueRequested:
    case st::kCancelRequested:
    case st::kClean17WhilePrinting:
    case st::kBoardCleanWhilePrinting:
    case st::kBoardPaused:
    case st::kPurgingWhilePrinting:
    case st::kBlankSkip:
        return true;
    default:
        return false;
    }
}

std::string FormatTimeLeft(long long seconds) {
    seconds = std::max(seconds, 0LL);
    char text[32];
    // Hours are not wrapped: 90061 seconds give "25:01:01". Even the largest long long needs only
    // 16 digits of hours, so the text fits the buffer.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

int PassPercent(int pass, int totalPasses) {
    // Guards the division below; without a total there is no progress.
    if (totalPasses <= 0)
        return 0;
    // The long long factor keeps 100 * pass from overflowing an int. Pass 1 of 3 gives 33, and
    // pass 9 of 8 gives 112, held to 100.
    return static_cast<int>(std::clamp(100LL * pass / totalPasses, 0LL, 100LL));
}

} // namespace app
