/*
 * Assembles a simulated machine in order of dependency, from boards to feedback loop, and takes it
 * down in reverse.
 */
#include "tests/support/printstation.h"

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "machine/machinestate.h"
#include "tests/support/devicewaits.h"

namespace testsupport {

namespace {
constexpr int kPowerOnReply = 4011;
constexpr int kPowerOnWaitMs = 5000;
} // namespace

PrintStation::PrintStation(sim::SimMachineConfig config) {
    machine_ = std::make_unique<SimulatedMachine>(std::move(config));
    list_ = std::make_unique<device::CPcieDeviceList>();
    device_ = std::make_unique<device::CVqPCIE>(*list_, SimulatedDeviceWaits());
    // Without a connection there is no loop and Ready() stays false.
    if (device_->ReconnectDevice() != 1)
        return;
    frame.device = device_.get();
    // The loop must exist before power-on, because it is what awaits the boards' reply.
    loop_ = std::make_unique<FeedbackLoop>(*device_, frame.gate);
    machine_->Boards().PowerOn();
    ready_ = loop_->AwaitReply(kPowerOnReply, kPowerOnWaitMs);
    frame.gate.SetMachineState(machine::state::kPrinting);
}

PrintStation::~PrintStation() {
    // The loop refers to the device and the device to the list, so users go first.
    loop_.reset();
    device_.reset();
    list_.reset();
    machine_.reset();
}

} // namespace testsupport
