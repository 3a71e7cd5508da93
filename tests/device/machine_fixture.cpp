/*
 * Builds and takes down the simulated machine on which a PCIe device object is tested, and reads
 * the boards' messages through that device. A test first adjusts the loaded settings, then calls
 * Connect, and only then uses the decoding helpers, which all work on the same device and reply
 * state. Waiting is done by polling against a steady clock, so a missing message ends in a result
 * the test can check and not in a hang.
 */
#include "tests/device/machine_fixture.h"

#include "tests/device/device_fixture.h"
#include "tests/support/simcards_fixture.h"

#include <chrono>
#include <thread>

namespace devicetest {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

device::DeviceWaits MachineWaits() {
    device::DeviceWaits w = FastWaits();
    w.secondCardRead = std::chrono::milliseconds(0);
    w.restartRouterSettle = std::chrono::milliseconds(0);
    w.restartBoardSettle = std::chrono::milliseconds(0);
    w.readBackPause = std::chrono::milliseconds(10000);
    return w;
}

sim::SimConfig TwoMachineCards() {
    auto cards = testsupport::CardsAt({0, 1});
    cards.cards[0].cardIndex = 1;
    return cards;
}

void MachineDeviceTest::SetUp() {
    // The printer file has to be written before Load, which is to find it.
    WriteSystemFile({BasicPrinter("P1")});
    Load();
}

void MachineDeviceTest::TearDown() {
    // The device was built on the list, so it goes first; the simulated machine goes last, after
    // both of its users.
    device.reset();
    list.reset();
    machine.reset();
    ParamTest::TearDown();
}

void MachineDeviceTest::SetHeads(const char* headType, int outputCards, int moveCards) {
    Machine().CurrentPrinter.HeadManufacturer = headType;
    Machine().OutputCardNum = outputCards;
    Machine().MoveCardNum = moveCards;
}

device::CVqPCIE& MachineDeviceTest::Connect(device::DeviceWaits waits) {
    // The number of cards follows the settings at this moment, so SetHeads has to be called before
    // Connect.
    return Connect(Machine().OutputCardNum == 2 ? TwoMachineCards() : testsupport::CardsAt({0}), waits);
}

device::CVqPCIE& MachineDeviceTest::Connect(sim::SimConfig cards, device::DeviceWaits waits) {
    device.reset();
    list.reset();
    machine.reset(); // the old driver's removal must not follow the new one's installation
    machine = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastMachine(std::move(cards)));
    list = std::make_unique<device::CPcieDeviceList>();
    device = std::make_unique<device::CVqPCIE>(*list, waits);
    device->ReconnectDevice();
    // Clearing the trace after reconnecting keeps the connection's own frames out of what Frames
    // returns.
    Driver().ClearTrace();
    return *device;
}

int MachineDeviceTest::Next(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        device::PacketBytes copy{};
        int length = 0;
        int code = device->DecodeBoardMessage(state, &copy, length);
        // The length, not the code, tells that a message was taken, so a message whose code is 0
        // is returned too. The loop body runs at least once, even with a time-out of 0.
        if (length == 16)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < end);
    return -1;
}

std::vector<int> MachineDeviceTest::DecodeUntil(int code, int timeoutMs) {
    std::vector<int> seen;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        int length = 0;
        int got = device->DecodeBoardMessage(state, nullptr, length);
        if (got != 0)
            seen.push_back(got);
        if (got == code)
            break;
        // It pauses only when nothing was reported, so waiting messages are decoded without delay.
        if (got == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < end);
    return seen;
}

int MachineDeviceTest::InjectAndDecode(std::uint8_t source, std::uint16_t identifier,
                                       std::vector<std::uint8_t> data, int card) {
    Boards().Inject(card, source, identifier, data);
    // Next takes whichever message comes first, so one already waiting would be returned in place
    // of the injected one.
    return Next();
}

bool MachineDeviceTest::Logged(const std::string& text) {
    for (const auto& line : ReadCommandLog(folder.Path()))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<sim::TraceEntry> MachineDeviceTest::Frames() {
    std::vector<sim::TraceEntry> out;
    for (auto& e : Driver().Trace())
        if (e.kind == sim::TraceKind::CommandFrame)
            out.push_back(std::move(e));
    return out;
}

} // namespace devicetest
