/*
 * Registers a simulated machine's driver and optional USB link with the platform for the object's
 * lifetime, and builds configurations with motion time and packet spacing at zero.
 */
#include "tests/support/simmachine_fixture.h"

#include "platform/usbtransport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

SimulatedMachine::SimulatedMachine(sim::SimMachineConfig config) : machine_(std::move(config)) {
    platform::SetCardDriver(machine_.Driver());
    if (machine_.UsbLink())
        platform::SetUsbTransport(machine_.UsbLink());
}

SimulatedMachine::~SimulatedMachine() {
    // Cleared under the same condition as it was set, so a transport registered by other code
    // stays when this machine has no link.
    if (machine_.UsbLink())
        platform::SetUsbTransport(nullptr);
    platform::SetCardDriver(nullptr);
}

bool SimulatedMachine::AwaitDroppedMessage(std::uint8_t address, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The trace is searched before the clock is checked, so a timeout of 0 still gets one
        // look.
        const auto trace = Boards().Trace();
        if (std::any_of(trace.begin(), trace.end(), [address](const sim::BoardTraceEntry& e) {
                return e.kind == sim::BoardTraceKind::Dropped && e.board == address;
            }))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

sim::SimMachineConfig FastMachine(sim::SimConfig cards) {
    sim::SimMachineConfig config;
    config.cards = std::move(cards);
    config.boards.motionTimeScale = 0;
    config.boards.dataPacketIntervalMs = 0;
    // Must follow the assignment of `cards` above, which would overwrite it.
    config.cards.traceTransferBytes = 0;
    return config;
}

sim::SimMachineConfig FastUsbMachine() {
    auto config = FastMachine();
    config.usbLink = true;
    return config;
}

} // namespace testsupport
