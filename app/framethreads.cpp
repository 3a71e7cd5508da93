/*
 * Starts the frame's workers, decides whether the window may close, and at close stops the workers
 * and frees the device. StopAll asks one worker at a time to stop and waits for its end before
 * turning to the next. TeardownDevice belongs after it, since a layered print must be gone before
 * the device is.
 */
#include "app/framethreads.h"

#include "device/deviceinterface.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/slicedwait.h"
#include "res/strings.h"
#include "res/windowtexts.h"

namespace app {

std::string CloseRefusedText() {
    return res::LoadString(res::DialogTextId(res::kMainWindow, res::kStaticTexts + 30));
}

bool CloseAllowed(int machineState) {
    switch (machineState) {
    case 0:
    case 1:
    case 2:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

void FrameThreads::StartDeviceThreads(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    // The start is remembered, because StopAll waits only for a feedback thread that was really
    // started.
    if (m.Intercommunication > 0 && param.SystemSettings.OfflineDebugMode == 0 && feedback) {
        feedback.start();
        feedbackStarted_ = true;
    }
    if (hotFolder)
        hotFolder.start();
}

std::optional<LampIdleTimer> LampIdleTimerFor(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    // No timer unless UVLampCtrl is 1, and none for lamp type 1. The two V3 boards get id 1001
    // every 10 s, others id 1000 every second.
    if (m.UVLampCtrl != 1 || m.UvLampType == 1)
        return std::nullopt;
    if (m.OutputInterface == device::kBoardTypeUsbV3 || m.OutputInterface == device::kBoardTypePcieV3)
        return LampIdleTimer{1001, 10 * 1000};
    return LampIdleTimer{1000, 1000};
}

void FrameThreads::InstallHooks() {
    if (keyboardFilter.install)
        keyboardFilter.install();
    hooksInstalled_ = true;
}

void FrameThreads::StopAndWait(FrameWorker& worker, const std::function<void()>& pump) {
    if (!worker.requestStop)
        return;
    worker.requestStop();
    if (!worker.waitEnded)
        return;
    // Every wait of the workers watches its stop flag; one that does not end is still waited for (the
    // frame's objects it uses go after it), and the log tells. Short slices: a worker may be waiting for
    // this thread to run one of its requests, which the pump does.
    constexpr int kSliceMs = 20;
    int waitedMs = 0;
    const auto between = [&] {
        // Counts slices, not clock time, so the modulo meets the report period exactly: 500 slices
        // of 20 ms make 10000. Time spent in the pump is not included.
        waitedMs += kSliceMs;
        if (waitedMs % kStopReportMs == 0)
            params::WriteLog("command.log", "a worker thread has not stopped after " +
                                                std::to_string(waitedMs / 1000) + " s");
        if (pump)
            pump();
    };
    platform::WaitSliced([&worker](int ms) { return worker.waitEnded(ms); },
                         {.limit = platform::kNoWaitLimit,
                          .slice = std::chrono::milliseconds(kSliceMs),
                          .between = between,
                          .countSlices = true});
}

void FrameThreads::StopAll(const PrintParam& param, const std::function<void()>& pump) {
    if (hotFolder)
        StopAndWait(hotFolder, pump);
    StopAndWait(loopPrint, pump);
    StopAndWait(layeredPrint, pump);
    // Tests the same settings as the start did, so param must still have the values that allowed
    // it, or the feedback thread is not stopped here.
    if (param.MachineSettings.Intercommunication > 0 && param.SystemSettings.OfflineDebugMode == 0 &&
        feedbackStarted_) {
        StopAndWait(feedback, pump);
        feedbackStarted_ = false;
    }
    if (hooksInstalled_ && keyboardFilter.remove)
        keyboardFilter.remove();
    hooksInstalled_ = false;
}

void TeardownDevice(std::unique_ptr<device::CZorVanDeviceInterface>& device) {
    if (!device)
        return;
    // A throw from disconnecting skips the release, but the reset below still frees the object and
    // leaves the pointer empty.
    try {
        device->DisconnectDevice();
        device->ReleaseDevice();
    } catch (...) {
        params::WriteLog("command.log", "device teardown failed at close");
    }
    device.reset();
}

} // namespace app
