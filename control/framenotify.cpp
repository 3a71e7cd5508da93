/*
 * Turns a notification code into calls on the frame's actions or on MachineCommands. Codes that
 * stand for a menu command are looked up in a small table first, and the rest go through a switch.
 * Each action is optional: an unset one is skipped, and the remaining steps of the same code still
 * run.
 */
#include "control/framenotify.h"

#include "control/machinecommands.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"

#include <utility>

namespace control {

namespace {

// Notification codes the frame acts on.
enum : int {
    kOpenRipFile = 1427,
    kNextPrint = 1428,
    kPause = 1429,
    kContinue = 1430,
    kCancel = 1431,
    kReset = 1432,
    kQueryInk = 1440,
    kShowInk = 1441,
    kQuerySystemAlarm = 1442,
    kDetectHeight = 1443,
    kDeleteTaskAndFile = 1444,
    kDeleteTask = 1445,
    kOpenTaskToPrint = 1446,
    kCalibration = 1447,
    kFeedStepCalibration = 1448,
    kCalibrationSets = 1449,
    kCleaning = 1450,
    kContinuousPrint = 1451,
    kBoardAlarm = 1452,
    kQueryInk2 = 1456,
    kShowInk2 = 1457,
};

// Notifications that run a frame command as its menu item would.
constexpr std::pair<int, int> kNotifiedCommands[] = {
    {kPause, 32829},           {kContinue, 32830},    {kCancel, 32779},
    {kReset, 32784},           {kCalibration, 32789}, {kFeedStepCalibration, 32788},
    {kCalibrationSets, 32967},
};

void RunIfSet(const std::function<void()>& action) {
    if (action)
        action();
}

} // namespace

FrameNotifyTable::FrameNotifyTable(MachineCommands& commands, FrameNotifyActions actions)
    : commands_(commands), actions_(std::move(actions)) {}

void FrameNotifyTable::Run(int code, std::intptr_t argument, const std::string& path) const {
    const auto runCommand = [this](int command) {
        if (actions_.runCommand)
            actions_.runCommand(command);
    };
    // A match returns at once, so the codes in this table never reach the switch. Another code
    // that only runs a command needs just a new pair.
    for (const auto& [notification, command] : kNotifiedCommands) {
        if (code == notification) {
            runCommand(command);
            return;
        }
    }
    switch (code) {
    case kOpenRipFile:
    case kOpenTaskToPrint:
        // Both codes share one action: 1446 passes flag 1 and 1427 passes flag 0.
        if (actions_.openRipFile)
            actions_.openRipFile(path, code == kOpenTaskToPrint ? 1 : 0);
        break;
    case kNextPrint: {
        // While the loop runs, the event is all that is sent: the station choice and command 32778
        // below are skipped, so no second start is requested.
        if (machine::LoopRunningFlag != 0) {
            machine::NextTaskEvent.Set();
            break;
        }
        const std::uint8_t station = machine::BoardReplies().Latest().Flag106;
        // Reply value 0 ticks and runs 32956, value 1 does so with 32957. Any other value leaves
        // the station selection alone, and 32778 still follows.
        if (station == 0 || station == 1) {
            const int command = station == 0 ? 32956 : 32957;
            if (actions_.setCheck)
                actions_.setCheck(command, true);
            runCommand(command);
        }
        if (actions_.pause)
            actions_.pause(30);
        runCommand(32778);
        break;
    }
    case kQueryInk:
        commands_.QueryInkLevels();
        break;
    case kShowInk:
        commands_.ShowInkLevels();
        break;
    case kQuerySystemAlarm:
        commands_.QuerySystemAlarm();
        break;
    case kDetectHeight:
        RunIfSet(actions_.detectMediaHeight);
        break;
    case kDeleteTaskAndFile:
    case kDeleteTask:
        // 1444 passes 1, so the file goes too; 1445 passes 0 and removes only the task.
        if (actions_.deleteTaskByFile)
            actions_.deleteTaskByFile(path, code == kDeleteTaskAndFile ? 1 : 0);
        break;
    case kCleaning:
        RunIfSet(actions_.runCleaningSequence);
        break;
    case kContinuousPrint:
        RunIfSet(actions_.startContinuousPrint);
        break;
    case kBoardAlarm:
        commands_.ShowBoardAlarm(static_cast<int>(argument));
        break;
    case kQueryInk2:
        commands_.QueryInkLevels2();
        break;
    case kShowInk2:
        commands_.ShowInkLevels2();
        break;
    default: // 1433-1439 and 1453-1455 among them: accepted, nothing to do
        break;
    }
}

} // namespace control
