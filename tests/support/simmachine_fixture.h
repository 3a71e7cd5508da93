#pragma once

#include "sim/simmachine.h"

namespace testsupport {

// The default machine on the given cards, with every wait of the boards at zero. The driver's trace
// keeps only the length of a DMA transfer, not its bytes: prints need not copy every pass into it.
sim::SimMachineConfig FastMachine(sim::SimConfig cards = {});
// The same machine with its boards on a USB link.
sim::SimMachineConfig FastUsbMachine();

// Installs a whole simulated machine (cards and boards) as the process's card driver while it lives, and
// its USB link, when it has one, as the process's USB transport.
// Board latencies, motion time and the data-packet spacing start at zero, as unit tests want them.
class SimulatedMachine {
public:
    explicit SimulatedMachine(sim::SimMachineConfig config = FastMachine());
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    sim::SimPcieDriver& Driver() { return *machine_.Driver(); }
    sim::SimBoards& Boards() { return machine_.Boards(); }
    sim::SimUsbLink& UsbLink() { return *machine_.UsbLink(); }
    // Until the boards threw away a message of the silent board at `address` (its answer to what the
    // program asked, which the program now waits for); false after `timeoutMs`.
    bool AwaitDroppedMessage(std::uint8_t address, int timeoutMs);

private:
    sim::SimMachine machine_;
};

} // namespace testsupport
