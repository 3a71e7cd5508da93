#include "tests/support/simmachine_fixture.h"

namespace testsupport {

SimulatedMachine::SimulatedMachine(sim::SimMachineConfig config) : machine_(std::move(config)) {
    platform::SetCardDriver(machine_.Driver());
}

SimulatedMachine::~SimulatedMachine() {
    platform::SetCardDriver(nullptr);
}

sim::SimMachineConfig FastMachine(sim::SimConfig cards) {
    sim::SimMachineConfig config;
    config.cards = std::move(cards);
    config.boards.motionTimeScale = 0;
    config.boards.dataPacketIntervalMs = 0;
    return config;
}

} // namespace testsupport
