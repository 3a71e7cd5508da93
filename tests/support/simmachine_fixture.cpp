#include "tests/support/simmachine_fixture.h"

#include "platform/usbtransport.h"

namespace testsupport {

SimulatedMachine::SimulatedMachine(sim::SimMachineConfig config) : machine_(std::move(config)) {
    platform::SetCardDriver(machine_.Driver());
    if (machine_.UsbLink())
        platform::SetUsbTransport(machine_.UsbLink());
}

SimulatedMachine::~SimulatedMachine() {
    if (machine_.UsbLink())
        platform::SetUsbTransport(nullptr);
    platform::SetCardDriver(nullptr);
}

sim::SimMachineConfig FastMachine(sim::SimConfig cards) {
    sim::SimMachineConfig config;
    config.cards = std::move(cards);
    config.boards.motionTimeScale = 0;
    config.boards.dataPacketIntervalMs = 0;
    config.cards.traceTransferBytes = 0;
    return config;
}

sim::SimMachineConfig FastUsbMachine() {
    auto config = FastMachine();
    config.usbLink = true;
    return config;
}

} // namespace testsupport
