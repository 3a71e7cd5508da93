#pragma once

// A small stand-in for the main window's feedback thread, for tests that run a job on the simulated
// machine: it reads the boards' messages through the device, sets the process-wide reply events and
// moves the machine state as the feedback thread does for a print. Replies reach the engine through it
// only, never inside the send that caused them.

#include "device/deviceinterface.h"
#include "machine/machinestate.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class FeedbackLoop {
public:
    FeedbackLoop(device::CZorVanDeviceInterface& device, machine::MachineGate& gate);
    ~FeedbackLoop();
    FeedbackLoop(const FeedbackLoop&) = delete;
    FeedbackLoop& operator=(const FeedbackLoop&) = delete;

    // Every reply code decoded so far, in order.
    std::vector<int> Replies();
    // True once `code` was decoded, within `timeoutMs`.
    bool AwaitReply(int code, int timeoutMs);

private:
    void Run();
    void Handle(int code);

    device::CZorVanDeviceInterface& device_;
    machine::MachineGate& gate_;
    device::BoardReplyState state_{};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<int> replies_;
    std::thread thread_;
};

} // namespace testsupport
