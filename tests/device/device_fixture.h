#pragma once

// A loaded printer, simulated cards and a PCIe device object on its own card list, with the device's
// waits shortened so that tests stay fast.

#include "device/vqpcie.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simcards_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace devicetest {

// The machine's waits cut short; the high-water step stays long enough to see an abort cut it.
device::DeviceWaits FastWaits();

class DeviceTest : public testsupport::ParamTest {
protected:
    void SetUp() override;

    MachineSettingsRecord& Machine() { return GetPrintParam()->MachineSettings; }
    // Published at once: the device's sending threads read the published settings.
    void SetDebugLog(bool on) {
        GetPrintParam()->SystemSettings.IsDebug = on ? 1 : 0;
        PublishPrintParam();
    }

    // Installs the cards and builds a device object on them (not yet connected).
    device::CVqPCIE& MakeDevice(sim::SimConfig config = testsupport::CardsAt({0}));
    // The same, connected, with an empty trace.
    device::CVqPCIE& Connect(sim::SimConfig config = testsupport::CardsAt({0}));
    sim::SimPcieDriver& Sim() { return cards->Driver(); }

    // The trace entries of one kind, in order.
    std::vector<sim::TraceEntry> OfKind(sim::TraceKind kind);
    // The packets the boards received, as they read them.
    std::vector<sim::TraceEntry> Frames() { return OfKind(sim::TraceKind::CommandFrame); }
    // The lines of today's "command.log" as written, and without their time stamps.
    std::vector<std::string> RawCommandLog();
    std::vector<std::string> CommandLog();
    bool Logged(const std::string& line);

    std::unique_ptr<testsupport::SimulatedCards> cards;
    std::unique_ptr<device::CPcieDeviceList> list;
    std::unique_ptr<device::CVqPCIE> device;
};

// The lines of today's "command.log" in the program folder `folder`, without their time stamps.
// The command log lines of the program folder, as written and without their time stamps.
std::vector<std::string> ReadRawCommandLog(const std::filesystem::path& folder);
std::vector<std::string> ReadCommandLog(const std::filesystem::path& folder);

// A sim configuration of two cards at 0 and 1 that report the given CARD_INDEX values.
sim::SimConfig TwoCards(std::uint32_t index0 = 1, std::uint32_t index1 = 0);

// `n` bytes from `seed` on in steps of 7: data that shows where each byte went.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

// `head` followed by the four bytes of `v`, low byte first.
inline std::vector<std::uint8_t> With32(std::vector<std::uint8_t> head, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        head.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return head;
}

// The white heads print ahead of the colour heads.
inline void WhiteAhead(MachineSettingsRecord& m) {
    m.HeadArrangement.IfPrintWhite = 1;
    m.HeadArrangement.WhiteHeadPrintStyle = 1;
    m.HeadArrangement.WhiteHeadVerPos = 3;
}

// The media moves roll to flat.
inline void RollToFlat(MachineSettingsRecord& m) {
    m.RollerFlatIfInstall = 1;
    m.RollerFlatMode = 1;
}

} // namespace devicetest
