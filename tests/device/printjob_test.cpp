// A print job end to end on the simulated machine: the boards start and are restarted, the head boards
// are set up, the head interface and the job's parameters go out, one pass of line commands prints with
// its DMA data, and the job's end is reported.

#include "device/boardsetup.h"
#include "device/vqpcie.h"
#include "params/printparam.h"
#include "platform/cardregisters.h"
#include "tests/device/device_fixture.h"
#include "tests/device/machine_fixture.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace device;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBytesPerColumn = 4;

class SimulatedJob : public testsupport::ParamTest {
protected:
    void SetUp() override {
        WriteSystemFile({BasicPrinter("P1")});
        auto& m = Load().MachineSettings;
        m.CurrentPrinter.HeadManufacturer = "KM512i";
        m.HeadArrangement.ColorNo = 4;
        m.HeadArrangement.GroupNo = 1;
        m.HeadArrangement.HeadArrayOrder = {"0,0", "1,0", "2,0", "3,0"};
        m.HeadArrangement.JetTemp = {0, 1, 2, 3};
        m.Temperature = {40, 41, 42, 43, 44, 45, 46, 47};
        m.UVLampCtrl = 1;
        m.VoltageAndInk.VoltBit = {0, 1, 2, 3};
        m.VoltageAndInk.Voltage = {10, 11, 12, 13};
        m.RasterRes = 1440;
        m.BitsPerPixel = 2;

        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = kBytesPerColumn;
        machine = std::make_unique<testsupport::SimulatedMachine>(config);
        list = std::make_unique<CPcieDeviceList>();
        device = std::make_unique<CVqPCIE>(*list, devicetest::MachineWaits());
        ASSERT_EQ(device->ReconnectDevice(), 1);
    }

    void TearDown() override {
        device.reset();
        list.reset();
        machine.reset();
        ParamTest::TearDown();
    }

    // Decodes the boards' messages as the feedback thread does until one gives `code`; at most a few
    // seconds.
    bool AwaitReply(int code) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            int length = 0;
            int reply = device->DecodeBoardMessage(state, nullptr, length);
            if (reply == code)
                return true;
            if (reply == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int CommandsTo(std::uint8_t board, std::uint16_t identifier) {
        int n = 0;
        for (const auto& e : machine->Boards().Trace())
            n += e.kind == sim::BoardTraceKind::Command && e.board == board && e.identifier == identifier;
        return n;
    }

    std::uint64_t DataTaken() {
        std::uint64_t n = 0;
        for (const auto& e : machine->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::DataTaken)
                n += e.length;
        return n;
    }

    // 256 dot columns of two-bit dots: two words a nozzle slot
    static constexpr std::size_t kPassBytes = 256 * kBytesPerColumn * 2;
    static std::vector<std::uint8_t> PassData() { return std::vector<std::uint8_t>(kPassBytes, 0x5A); }

    void StartBoards() {
        machine->Boards().PowerOn();
        ASSERT_TRUE(AwaitReply(4011)) << "the boards report their start, and the decoder restarts them";
        EXPECT_EQ(CommandsTo(MB_FIRE, 0x100), 1);
        device->ResetDevicePipe();
    }

    // Head interface, job parameters, the move to the start and print start; the pass record filled.
    void StartJob() {
        device->ConfigureHeadInterface(-1);
        device->SetReverseBit(0);
        EXPECT_EQ(device->SendCommand(2902, 3, 1, -1, -1, 0), 16); // report every printed pass
        ASSERT_TRUE(AwaitReply(2903));
        FillJobPrintSettings(device->JobSettings(), *GetPrintParam(),
                             {.unidirectional = 1, .carriageSpeed = 5, .printResolutionX = 720});
        EXPECT_EQ(device->SendPrintParam(), 1);
        EXPECT_EQ(device->SendCommand(3012, 100000, -1, -1, -1, 0), 16); // to the start position
        ASSERT_TRUE(AwaitReply(4022)) << "the start move ends";
        EXPECT_EQ(device->SendCommand(3013, -1, -1, -1, -1, 0), 16); // print start

        auto& pass = device->PassRecord();
        pass.PassIndex = 1;
        pass.DotBits = 2;
        pass.PassWidth = 512; // 256 columns of two-bit data
        pass.ResolutionX = 720;
        pass.TravelPulses = 20000;
        pass.LineFeedPulses = 3000;
    }

    // A whole job of one pass, to its reported end.
    void PrintOnePass() {
        StartJob();
        EXPECT_EQ(device->SendPassLineCommands(nullptr), 1);
        const auto data = PassData();
        EXPECT_EQ(device->SendPassData(data, {}), static_cast<int>(data.size()));
        ASSERT_TRUE(AwaitReply(4031)) << "the pass took its data";
        ASSERT_TRUE(AwaitReply(4009)) << "the pass was printed";
        ASSERT_TRUE(AwaitReply(4022)) << "the feed after the pass ends";
        EXPECT_EQ(device->SendCommand(3018, -1, -1, -1, -1, 0), 16); // print end
        EXPECT_TRUE(AwaitReply(4030)) << "the job's end is reported";
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<CPcieDeviceList> list;
    std::unique_ptr<CVqPCIE> device;
    BoardReplyState state{};
};

TEST_F(SimulatedJob, OnePassFromPowerOnToTheEndOfTheJob) {
    StartBoards();
    const BoardSetupWaits noWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                  std::chrono::milliseconds(0)};
    EXPECT_TRUE(SendBoardSetup(*device, noWaits));
    EXPECT_EQ(CommandsTo(CB, 0x503), 4) << "a temperature per head";
    EXPECT_EQ(CommandsTo(CB, 0x500), 2) << "voltages in pairs";
    EXPECT_EQ(CommandsTo(MCB, 0x344), 1) << "the raster resolution";
    PrintOnePass();
    EXPECT_EQ(DataTaken(), kPassBytes);
    std::uint32_t left = 1;
    ASSERT_TRUE(device->PrimaryCard()->ReadRegister(platform::cardreg::CUR_MARK, left));
    EXPECT_EQ(left, 0u) << "the card's buffer is empty";
}

// A job whose pass data fail half-way is given up as the program does it: by a print stop, or by the
// boards' reset and a reconnection. The motion board must not go on waiting for the rest of that pass:
// the next job prints.
TEST_F(SimulatedJob, AJobAfterAFailedJobPrints) {
    StartBoards();
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset and reconnect" : "print stop");
        // half the pass goes, then the card fails
        machine->Driver().InjectFault(
            0, {.kind = sim::FaultKind::DmaWrite, .skip = 0, .count = 1, .shortLength = kPassBytes / 2});
        machine->Driver().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .skip = 1, .count = 1});
        StartJob();
        ASSERT_EQ(device->SendPassLineCommands(nullptr), 1);
        EXPECT_EQ(device->SendPassData(PassData(), {}), static_cast<int>(kPassBytes / 2));
        if (reset) {
            EXPECT_EQ(device->SendCommand(3000, -1, -1, -1, -1, 0), 16);
            ASSERT_EQ(device->ReconnectDevice(), 1);
            ASSERT_TRUE(AwaitReply(kReplyBoardsStarted)) << "the motion board answers the reset";
        } else {
            EXPECT_EQ(device->SendCommand(3002, -1, -1, -1, -1, 0), 16);
        }
        device->ResetDevicePipe();
        PrintOnePass();
    }
}

} // namespace
