#pragma once

// The workers the main frame starts when it is created and stops when it closes: the device feedback
// thread, the hot-folder thread, a running loop print, the keyboard filter and the lamp idle timers. Each
// arrives with its own subsystem and plugs in here; the frame owns only their order.

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct PrintParam;

namespace device {
class CZorVanDeviceInterface;
}

namespace app {

// A worker thread of the frame. RequestStop raises its stop flag (and wakes it); WaitEnded waits for its
// end event up to the given time.
struct FrameWorker {
    std::function<void()> start;
    std::function<void()> requestStop;
    std::function<bool(int timeoutMs)> waitEnded;
    explicit operator bool() const { return static_cast<bool>(start); }
};

// The frame's UV-lamp idle timer: its id and period, when the program switches the lamps itself.
struct LampIdleTimer {
    int id;
    int periodMs;
};
std::optional<LampIdleTimer> LampIdleTimerFor(const PrintParam& param);

// Something installed at creation and removed at close (keyboard filter, lamp timers).
struct FrameHook {
    std::function<void()> install;
    std::function<void()> remove;
};

// The machine states in which the program may close: disconnected, connecting, ready and the two
// moisturising states.
bool CloseAllowed(int machineState);

// The text shown when a close is refused, in the current language.
std::string CloseRefusedText();

class FrameThreads {
public:
    // How often a worker that does not stop at close is reported in the log.
    static constexpr int kStopReportMs = 10000;

    FrameWorker feedback;
    FrameWorker hotFolder;
    FrameWorker loopPrint;    // stopped at close when it runs; never started here
    FrameWorker layeredPrint; // the same; it must be gone before the device goes
    FrameHook keyboardFilter;
    // Runs on each tick of the lamp idle timer with the timer's id (the lamp subsystem's handler).
    std::function<void(int timerId)> lampTimerTick;

    // Creation: the feedback thread when boards are talked to and the program is not in offline debug
    // mode, then always the hot-folder thread.
    void StartDeviceThreads(const PrintParam& param);
    // The keyboard filter.
    void InstallHooks();

    // Close: the hot-folder thread, a running loop or layered print and the feedback thread, in this order,
    // each waited for in 1000 ms slices with `pump` run between slices (windows stay alive and a thread that
    // waits on them can end). Then the hooks go.
    void StopAll(const PrintParam& param, const std::function<void()>& pump);

    bool FeedbackStarted() const { return feedbackStarted_; }

private:
    static void StopAndWait(FrameWorker& worker, const std::function<void()>& pump);
    bool feedbackStarted_ = false;
    bool hooksInstalled_ = false;
};

// The device teardown at close: disconnect, release, free. Each step is guarded: an exception skips the
// remaining steps and the close goes on; the device is gone afterwards either way.
void TeardownDevice(std::unique_ptr<device::CZorVanDeviceInterface>& device);

} // namespace app
