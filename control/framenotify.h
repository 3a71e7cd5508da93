#pragma once

// The frame's notifications: what each code that the workers and the dialogs post makes the main frame
// do. The table has no window: the frame gives it its actions and runs it on its own thread.

#include <cstdint>
#include <functional>
#include <string>

namespace control {

class MachineCommands;

struct FrameNotifyActions {
    // Runs a frame command as its menu item would.
    std::function<void(int command)> runCommand{};
    // Ticks or clears the tool bar's check box of a command.
    std::function<void(int command, bool checked)> setCheck{};
    // Keeps the window alive for the given milliseconds.
    std::function<void(int ms)> pause{};
    // Opens a raster file as a task (flag 1: the task to print).
    std::function<void(const std::string& path, int flag)> openRipFile{};
    // Removes the task of a file (1: and deletes the file).
    std::function<void(const std::string& path, int deleteFile)> deleteTaskByFile{};
    std::function<void()> detectMediaHeight{};
    std::function<void()> runCleaningSequence{};
    std::function<void()> startContinuousPrint{};
};

class FrameNotifyTable {
public:
    FrameNotifyTable(MachineCommands& commands, FrameNotifyActions actions);

    // Runs the notification's action; `path` is the file argument of the codes that name one. Unknown
    // codes are accepted and do nothing.
    void Run(int code, std::intptr_t argument, const std::string& path) const;

private:
    MachineCommands& commands_;
    FrameNotifyActions actions_;
};

} // namespace control
