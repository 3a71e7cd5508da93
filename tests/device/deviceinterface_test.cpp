// The device object as the rest of the program sees it: which class a board type gets, the forwarding
// by board type at every call, the time-out limits written back into the settings and the legacy frames
// that every PCIe machine takes.

#include "device/devicefactory.h"
#include "device/usbdevice.h"
#include "device/vqpcie.h"
#include "params/printparam.h"

#include "tests/device/device_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace device;
using devicetest::DeviceTest;

class DeviceObject : public DeviceTest {};

// The match is exact and case-sensitive: "uv_pcie_v3" differs from a known type only in case, yet
// it gives a null pointer, as does an empty type. Both USB names lead to the same class. A caller
// therefore has to check the result before using it.
TEST_F(DeviceObject, BoardTypeChoosesTheClassExactly) {
    EXPECT_NE(dynamic_cast<CVqPCIE*>(CreateDevice("UV_PCIE_V3").get()), nullptr);
    EXPECT_NE(dynamic_cast<CVqUSB*>(CreateDevice("UV_USB_V3").get()), nullptr);
    EXPECT_NE(dynamic_cast<CVqUSB*>(CreateDevice("UV_USB").get()), nullptr);
    EXPECT_EQ(CreateDevice("uv_pcie_v3"), nullptr);
    EXPECT_EQ(CreateDevice(""), nullptr);
}

// Until ReconnectDevice binds a card, the send calls return 0 and the read returns kReplyNoCard,
// with no command frame or DMA write in the trace. Afterwards the same command returns 16, the
// length in bytes of the one frame that went out.
TEST_F(DeviceObject, NewPcieDeviceHasNoCardUntilItReconnects) {
    auto& dev = MakeDevice();
    BoardReplyState state;
    int length = -1;
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceAbsent);
    EXPECT_EQ(dev.SendCommand(3000, -1, -1, -1, -1, -1), 0);
    EXPECT_EQ(dev.ReadDeviceMessage(state, nullptr, length), kReplyNoCard);
    EXPECT_EQ(dev.SendPassData(std::vector<std::uint8_t>(1024), {}), 0);
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(OfKind(sim::TraceKind::DmaWrite).empty());

    dev.ReconnectDevice();
    EXPECT_EQ(dev.GetDeviceStatus(), kDeviceBound);
    EXPECT_EQ(dev.SendCommand(3000, -1, -1, -1, -1, -1), 16);
    EXPECT_EQ(Frames().size(), 1u);
}

// The board type is read from the settings at each call, not fixed when the device is built. With
// another type the return values alone don't show that nothing was sent: commands and packet
// series give 1, while moves and reads give 0.
TEST_F(DeviceObject, AnotherBoardTypeAtRunTimeSendsNothingThroughThePcieDevice) {
    auto& dev = Connect();
    Machine().OutputInterface = "UV_USB";
    BoardReplyState state;
    int length = -1;
    EXPECT_EQ(dev.SendCommand(3000, -1, -1, -1, -1, -1), 1);
    EXPECT_EQ(dev.SendCommand(3019, -1, -1, -1, -1, -1), 1);
    EXPECT_EQ(dev.SendPrintParam(), 1);
    EXPECT_EQ(dev.SendPassLineCommands(nullptr), 1);
    EXPECT_EQ(dev.SendFeedStep(100, 0), 0);
    EXPECT_EQ(dev.SendCarriageMove(nullptr), 0);
    EXPECT_EQ(dev.SendLiftCommand(3243, 300, 0), 0);
    EXPECT_EQ(dev.ReadDeviceMessage(state, nullptr, length), 0);
    EXPECT_TRUE(Frames().empty());
    // The expected value is a value-initialised array, so a receive under another board type has
    // to return a whole block of zeros.
    EXPECT_EQ(dev.ReceiveBlock(), (std::array<std::uint8_t, CZorVanDeviceInterface::kReceiveBlockSize>{}));

    // Restoring the type is enough to make the same object send again; no reconnection is needed.
    Machine().OutputInterface = "UV_PCIE_V3";
    EXPECT_EQ(dev.SendCommand(3000, -1, -1, -1, -1, -1), 16);
}

// Constructing a device clamps the three time-outs and writes the results back. On PCIe a command
// time-out of 100 rises to 5000 and 900000 falls to 80000, while 6000 lies inside the range and
// stays. USB has lower ceilings: 60000 becomes 30000 for commands, and 200000 becomes 150000
// one-way or 120000 two-way.
TEST_F(DeviceObject, TimeoutsAreLimitedInTheSettings) {
    struct Case {
        bool pcie;
        std::int32_t command, unbidi, bidi;
        DeviceTimeouts expected;
    } cases[] = {
        {true, 100, 50000, 50000, {5000, 100000, 80000}},
        {true, 900000, 800000, 800000, {80000, 720000, 720000}},
        {true, 6000, 200000, 90000, {6000, 200000, 90000}},
        {false, 60000, 50000, 200000, {30000, 100000, 120000}},
        {false, 100, 200000, 50000, {5000, 150000, 80000}},
    };
    for (const auto& c : cases) {
        // The raw values go in before the device is built, because the constructor does the
        // limiting. They are set anew for each case since the previous constructor has overwritten
        // them.
        auto& m = Machine();
        m.CommandTimeout = c.command;
        m.DataTimeoutUnbidi = c.unbidi;
        m.DataTimeoutBidi = c.bidi;
        std::unique_ptr<CZorVanDeviceInterface> dev;
        if (c.pcie)
            dev = std::make_unique<CVqPCIE>();
        else
            dev = std::make_unique<CVqUSB>();
        const DeviceTimeouts& kept = dev->Timeouts();
        EXPECT_EQ(m.CommandTimeout, c.expected.CommandTimeout) << c.command;
        EXPECT_EQ(m.DataTimeoutUnbidi, c.expected.DataTimeoutUnbidi) << c.unbidi;
        EXPECT_EQ(m.DataTimeoutBidi, c.expected.DataTimeoutBidi) << c.bidi;
        EXPECT_EQ(kept.CommandTimeout, m.CommandTimeout);
        EXPECT_EQ(kept.DataTimeoutUnbidi, m.DataTimeoutUnbidi);
        EXPECT_EQ(kept.DataTimeoutBidi, m.DataTimeoutBidi);
    }
}

// A device object built on a worker thread must not write into the record the owner thread is using;
// it still works with the limited values.
TEST_F(DeviceObject, DeviceBuiltOffTheOwnerThreadLeavesTheSettingsAlone) {
    Machine().CommandTimeout = 100;
    PublishPrintParam();
    std::unique_ptr<CVqUSB> dev;
    // Joining the thread before either value is read keeps the checks from racing with the
    // construction. The device then works with 5000 while the settings still hold 100.
    std::thread([&] { dev = std::make_unique<CVqUSB>(); }).join();
    EXPECT_EQ(dev->Timeouts().CommandTimeout, 5000);
    EXPECT_EQ(Machine().CommandTimeout, 100);
}

TEST_F(DeviceObject, ReservedAndReleaseDoNothing) {
    auto& pcie = Connect();
    CVqUSB usb;
    for (CZorVanDeviceInterface* dev :
         {static_cast<CZorVanDeviceInterface*>(&pcie), static_cast<CZorVanDeviceInterface*>(&usb)}) {
        dev->ReleaseDevice();
        EXPECT_EQ(dev->ReservedOperation1(), 0);
        EXPECT_EQ(dev->ReservedOperation2(), 0);
    }
    // ReleaseDevice does not let go of the card: the trace stays empty and the PCIe device still
    // reports itself bound.
    EXPECT_TRUE(Sim().Trace().empty());
    EXPECT_EQ(pcie.GetDeviceStatus(), kDeviceBound);
    EXPECT_EQ(usb.GetDeviceStatus(), 0);
    EXPECT_EQ(usb.OpenDevice(), 1);
}

TEST_F(DeviceObject, OwnPassRecordStartsWithOneBitDotsZUpAndForwardStroke) {
    auto& dev = MakeDevice();
    // This is the record that the senders fall back on when they are given a null pointer, so
    // these values hold until a caller fills it in.
    const auto& r = dev.PassRecord();
    EXPECT_EQ(r.DotBits, 1);
    EXPECT_EQ(r.ZDirection, 1);
    EXPECT_EQ(r.ForwardStroke, 1);
    EXPECT_EQ(r.PassWidth, 0);
    EXPECT_EQ(r.FeedPulses, 0);
    EXPECT_EQ(r.FireShift, 0);
}

TEST_F(DeviceObject, BeamAndFeedLegacyFramesGoToEveryPcieMachine) {
    Machine().OutputInterface = "UV_USB"; // these frames do not look at the board type
    auto& dev = Connect();
    auto& r = dev.PassRecord();
    r.ArcAnglePulses = 0x030201;
    r.ZDirection = 0;
    r.ZPulses = 1000;
    r.FeedPulses = 0x0A0B0C;
    EXPECT_EQ(dev.SendPassZMove(nullptr), 1);
    // The Z move sends two frames, arc angle first and then Z, but returns 1; the feed step sends
    // one and returns 4. That makes the three frames expected below.
    EXPECT_EQ(dev.SendFeedStepLegacy(nullptr), 4);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    // The first four bytes hold an operation byte and a 24-bit value, low byte first. For example,
    // 1000 is 0x0003E8 and goes out as E8 03 00.
    auto head = [](const sim::TraceEntry& e) {
        return std::vector<std::uint8_t>(e.data.begin(), e.data.begin() + 4);
    };
    EXPECT_EQ(head(frames[0]), (std::vector<std::uint8_t>{0x4F, 0x01, 0x02, 0x03}));
    EXPECT_EQ(head(frames[1]), (std::vector<std::uint8_t>{0x34, 0xE8, 0x03, 0x00}));
    EXPECT_EQ(head(frames[2]), (std::vector<std::uint8_t>{0x8C, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(frames[2].data[15], 0) << "no check byte on a legacy frame";

    // A record passed in takes the place of the device's own one, whose ZDirection is still 0.
    // Direction 1 changes the operation byte from 0x34 to 0x35.
    PassCommandRecord up;
    up.ZDirection = 1;
    EXPECT_EQ(dev.SendPassZMove(&up), 1);
    EXPECT_EQ(Frames().back().data[0], 0x35);

    Sim().RemoveCard(0);
    EXPECT_EQ(dev.SendPassZMove(nullptr), -1);
    EXPECT_EQ(dev.SendFeedStepLegacy(nullptr), -1);
}

TEST_F(DeviceObject, JobSettingsComeFromTheJobAndTheSettingsWithoutJitter) {
    auto& m = Machine();
    m.SpeedY = 4;
    m.SpeedS = 5;
    m.FlashFrequency = 30;
    m.FlashAlternation = 2;
    m.PurgeFrequency = 40;
    m.PurgeAlternation = 3;
    JobPrintSettings settings;
    // Jitter is switched on beforehand so that the final check proves it is overwritten with 0,
    // not merely left at a default.
    settings.JitterEnabled = 1;
    FillJobPrintSettings(settings, *GetPrintParam(), {1, 7, 360, 0});
    EXPECT_EQ(settings.Unidirectional, 1);
    EXPECT_EQ(settings.CarriageSpeed, 7);
    EXPECT_EQ(settings.FeedSpeed, 4);
    EXPECT_EQ(settings.FifthAxisSpeed, 5);
    EXPECT_EQ(settings.PrintResolutionX, 360);
    EXPECT_EQ(settings.FlashFrequency, 30);
    EXPECT_EQ(settings.FlashAlternation, 2);
    EXPECT_EQ(settings.PurgeFrequency, 40);
    EXPECT_EQ(settings.PurgeAlternation, 3);
    EXPECT_EQ(settings.JitterEnabled, 0);
}

} // namespace
