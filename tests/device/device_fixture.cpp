/*
 * Builds the surroundings of a device test: a loaded printer, simulated cards, a card list and a
 * PCIe device bound to that list. SetUp only loads the settings; a test then calls MakeDevice, or
 * Connect for a connected device with an empty trace. The parts depend on each other in that
 * order, so they are released in reverse before new ones are built. Results are read back from the
 * driver's trace or from the command log on disk.
 */
#include "tests/device/device_fixture.h"

#include "params/logwriter.h"

#include <filesystem>
#include <fstream>

namespace devicetest {

device::DeviceWaits FastWaits() {
    device::DeviceWaits w;
    w.highWaterPoll = std::chrono::milliseconds(200);
    w.messageRetry = std::chrono::milliseconds(2);
    w.busyPoll = std::chrono::milliseconds(2);
    w.busyLimit = std::chrono::milliseconds(300);
    w.resetPulse = std::chrono::milliseconds(1);
    w.flushSettle = std::chrono::milliseconds(1);
    w.headInterfaceSettle = std::chrono::milliseconds(1);
    w.xaarFrameGap = std::chrono::milliseconds(0);
    return w;
}

// The system file has to exist before Load reads it.
void DeviceTest::SetUp() {
    WriteSystemFile({BasicPrinter("P1")});
    Load();
}

// May be called repeatedly in one test. References to the earlier device, and other devices bound
// to the old list, must be gone before the call.
device::CVqPCIE& DeviceTest::MakeDevice(sim::SimConfig config) {
    device.reset();
    list.reset();
    cards.reset(); // the old driver's removal must not follow the new one's installation
    cards = std::make_unique<testsupport::SimulatedCards>(std::move(config));
    list = std::make_unique<device::CPcieDeviceList>();
    device = std::make_unique<device::CVqPCIE>(*list, FastWaits());
    return *device;
}

device::CVqPCIE& DeviceTest::Connect(sim::SimConfig config) {
    MakeDevice(std::move(config));
    device->ReconnectDevice();
    Sim().ClearTrace();
    return *device;
}

std::vector<sim::TraceEntry> DeviceTest::OfKind(sim::TraceKind kind) {
    std::vector<sim::TraceEntry> out;
    for (auto& e : Sim().Trace())
        if (e.kind == kind)
            out.push_back(std::move(e));
    return out;
}

std::vector<std::string> ReadRawCommandLog(const std::filesystem::path& folder) {
    // Writes out pending lines first, so that the files hold everything logged so far.
    params::FlushLog();
    std::vector<std::string> lines;
    auto dir = folder / "test";
    // Without a log folder the result is empty; the directory iterator would throw.
    if (!std::filesystem::exists(dir))
        return lines;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.path().filename().string().ends_with("_command.log"))
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ReadCommandLog(const std::filesystem::path& folder) {
    constexpr std::size_t kStamp = 20; // "YYYY/MM/DD HH:MM:SS "
    auto lines = ReadRawCommandLog(folder);
    for (auto& line : lines)
        line = line.size() >= kStamp ? line.substr(kStamp) : line;
    return lines;
}

std::vector<std::string> DeviceTest::RawCommandLog() {
    return ReadRawCommandLog(folder.Path());
}

std::vector<std::string> DeviceTest::CommandLog() {
    return ReadCommandLog(folder.Path());
}

// Matches whole lines without their time stamp, and reads the files again on each call.
bool DeviceTest::Logged(const std::string& line) {
    for (const auto& l : CommandLog())
        if (l == line)
            return true;
    return false;
}

sim::SimConfig TwoCards(std::uint32_t index0, std::uint32_t index1) {
    auto config = testsupport::CardsAt({0, 1});
    config.cards[0].cardIndex = index0;
    config.cards[1].cardIndex = index1;
    return config;
}

} // namespace devicetest
