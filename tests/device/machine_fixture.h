#pragma once

// A loaded printer, the whole simulated machine (cards and boards, every board answering at once) and a
// connected PCIe device object on it, with helpers that decode the boards' messages by bounded polling.

#include "device/vqpcie.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace devicetest {

// The device's waits cut short for the decoder and the transfers; a read-back may pause long.
device::DeviceWaits MachineWaits();

// Two cards at 0 and 1; card 0 reports CARD_INDEX 1 and is the primary card.
sim::SimConfig TwoMachineCards();

class MachineDeviceTest : public testsupport::ParamTest {
protected:
    static constexpr int kSecondCard = 1; // device number of the second card of TwoMachineCards

    void SetUp() override;
    void TearDown() override;

    MachineSettingsRecord& Machine() { return GetPrintParam()->MachineSettings; }
    void SetHeads(const char* headType, int outputCards = 1, int moveCards = 1);

    // Builds the machine on `cards` (two when OutputCardNum is 2 and none are given) and a connected
    // device; the card trace starts empty.
    device::CVqPCIE& Connect(device::DeviceWaits waits = MachineWaits());
    device::CVqPCIE& Connect(sim::SimConfig cards, device::DeviceWaits waits = MachineWaits());

    // The reply code of the next message the decoder takes, or -1 when none comes within `timeoutMs`.
    int Next(int timeoutMs = 2000);
    // Decodes until `code` comes back (bounded); every non-zero code seen, `code` last when it came.
    std::vector<int> DecodeUntil(int code, int timeoutMs = 2000);
    // A message that a board sends on its own, decoded: its reply code (-1 when none came).
    int InjectAndDecode(std::uint8_t source, std::uint16_t identifier, std::vector<std::uint8_t> data,
                        int card = 0);

    // True when a line of today's "command.log" holds `text`.
    bool Logged(const std::string& text);
    // The packets the boards received, as they read them, in order.
    std::vector<sim::TraceEntry> Frames();

    sim::SimBoards& Boards() { return machine->Boards(); }
    sim::SimPcieDriver& Driver() { return machine->Driver(); }

    device::BoardReplyState state{};
    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> list;
    std::unique_ptr<device::CVqPCIE> device;
};

} // namespace devicetest
