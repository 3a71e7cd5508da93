// The device object of USB boards on the simulated USB link: the legacy opcode frames of "UV_USB"
// machines byte for byte, the packets of "UV_USB_V3" machines where they differ from the PCIe ones,
// the time-outs the frames carry, and what a short or impossible write makes of each operation.

#include "device/usbdevice.h"

#include "params/headlayout.h"
#include "platform/events.h"
#include "platform/usbtransport.h"
#include "tests/device/device_fixture.h"
#include "tests/device/golden_packets.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>

namespace {

using namespace device;
using devicetest::Golden;
using devicetest::RollToFlat;
using devicetest::WhiteAhead;
using devicetest::With32;
using Bytes = std::vector<std::uint8_t>;
using FrameList = std::vector<Bytes>;

// Packets as the link must carry them: whole, check byte included.
FrameList PacketFrames(const std::vector<Golden>& packets) {
    // Comparing such a list with Written() checks the number of packets, their order and each byte
    // at once.
    FrameList out;
    for (const auto& g : packets)
        out.push_back(devicetest::Expected(g));
    return out;
}

// Shortens the tables below: a packet on card 0 for the motion board, with its command word and
// data.
Golden ToMcb(std::uint16_t word, Bytes data) {
    return {0, MCB, word, std::move(data)};
}

class UsbDevice : public devicetest::DeviceTest {
protected:
    // The base class comes first, as the parameters changed here are its own. The simulated
    // machine is built before the device object that writes to its link.
    void SetUp() override {
        DeviceTest::SetUp();
        auto& m = Machine();
        m.OutputInterface = "UV_USB";
        m.CommandTimeout = 60000;
        // The two data time-outs differ, so a recorded write shows which one was chosen.
        m.DataTimeoutUnbidi = 140000;
        m.DataTimeoutBidi = 90000;
        m.RasterRes = 1440;
        usbMachine = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastUsbMachine());
        usb = std::make_unique<CVqUSB>(devicetest::FastWaits());
    }
    void TearDown() override {
        // The reverse of the set-up: the device goes before the machine whose link it uses, and
        // the parameters go last.
        usb.reset();
        usbMachine.reset();
        DeviceTest::TearDown();
    }

    sim::SimUsbLink& Link() { return usbMachine->UsbLink(); }
    // The frames handed to the link since the last call, whether they went out or not.
    FrameList Written() {
        // Collects and then clears, so each call sees only the frames since the previous one. A
        // test that needs the time-outs must read Link().Writes() before calling this.
        FrameList out;
        for (const auto& w : Link().Writes())
            out.push_back(w.frame);
        Link().ClearWrites();
        return out;
    }
    // Selects the alternative firmware's opcodes. The language is set to 1 in both cases, so only
    // the version switch differs between them.
    void Alternative(bool on) {
        GetPrintParam()->SystemSettings.Language = 1;
        GetPrintParam()->SystemSettings.VersionSwitch = on ? 1 : 0;
    }
    // Lets `skip` writes pass and then spoils exactly one; later writes succeed again.
    void Fail(sim::UsbFaultKind kind, int skip = 0) { Link().InjectFault({kind, skip, 1}); }

    std::unique_ptr<testsupport::SimulatedMachine> usbMachine;
    std::unique_ptr<CVqUSB> usb;
};

// ---- legacy frames ----

TEST_F(UsbDevice, LegacyCommandFrames) {
    // A frame is the opcode followed by the low bytes of the value, lowest first: 100000 is
    // 0x0186A0 and goes out as A0 86 01. Values too wide for their field are cut, so 0x1FF becomes
    // FF. A value of -1 is refused by 3012, 3047 and 3222, but 3048 and 3050 send it as FF bytes.
    struct Case {
        int code;
        int p1;
        bool alternative;
        FrameList frames;
        int result;
    } cases[] = {
        {3012, 100000, false, {{0x91, 0xA0, 0x86, 0x01}}, 0},
        {3012, -1, false, {}, -1},
        {3000, -1, true, {{0x20}}, 1},
        {3000, -1, false, {{0x80}}, 1},
        {3099, -1, true, {{0x80}}, 1},
        {3053, 0x123456, true, {{0x2A, 0x56, 0x34, 0x12}}, 0},
        {3054, 0x123456, false, {{0x8B, 0x56, 0x34, 0x12}}, 0},
        {3034, 0x1FF, false, {{0xA8, 0xFF}}, 0},
        {3069, 7, false, {{0xAD, 7}}, 0},
        {3048, -1, false, {{0x96, 0xFF}}, 0},
        {3050, -1, false, {{0x8C, 0xFF, 0xFF, 0xFF}}, 0},
        {3047, -1, false, {}, -1},
        {3222, 0, false, {{0xE3, 0x01}}, 0},
        {3222, -1, false, {}, -1},
        {3123, -2, false, {{0x4F, 0xFE, 0xFF, 0xFF}}, 0},
        {836, 5, false, {}, 0},
        {3550, 5, false, {}, 0},
    };
    // Written() empties the record after each case, so a code without a frame must yield an empty
    // list and cannot pass on leftovers.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " with " + std::to_string(c.p1));
        Alternative(c.alternative);
        EXPECT_EQ(usb->SendCommand(c.code, c.p1, -1, -1, -1, -1), c.result);
        EXPECT_EQ(Written(), c.frames);
    }
    for (const auto& w : Link().Writes())
        EXPECT_EQ(w.timeoutMs, 30000) << "the command time-out as limited";
}

class UsbCalibration : public UsbDevice {
protected:
    // Sets up colours x groups heads and two passes. The calibration block takes two bytes for
    // each head and each pass, so 4 x 1 heads give (4 + 2) x 2 = 12 bytes.
    void Layout(int colours, int groups) {
        auto& p = *GetPrintParam();
        p.MachineSettings.HeadArrangement.ColorNo = colours;
        p.MachineSettings.HeadArrangement.GroupNo = groups;
        p.PrintModeLists.SpeedDisplayList = {"1"};
        p.PrintModeLists.HoriPrintResolutionList = {"720"};
        p.PrintModeLists.ToTalPassList = {"2", "4"};
        p.MachineSettings.Calibration.StepPass = {5, 6};
        p.MachineSettings.Calibration.StepPassMicro = {7, 8};
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(UsbCalibration, BlockAndLengthFramesCarryTheBlockAsItIsLaidOut) {
    Layout(4, 1);
    Bytes block(510);
    // The length goes in as the room in the buffer, 510 bytes, and comes back as the bytes used,
    // 12.
    int length = static_cast<int>(block.size());
    ASSERT_TRUE(BuildCaliDataPacket(block.data(), length));
    ASSERT_EQ(length, 12);
    block.resize(12);
    // The pass steps close the block: first both values of StepPass, then both of StepPassMicro.
    EXPECT_EQ(Bytes(block.end() - 4, block.end()), (Bytes{5, 6, 7, 8}));

    // 3041 sends the opcode, the length byte and the whole block; 3043 sends only its opcode and
    // the same length.
    Bytes frame{0xAF, 12};
    frame.insert(frame.end(), block.begin(), block.end());
    EXPECT_EQ(usb->SendCommand(3041, 0, -1, -1, -1, -1), 0);
    EXPECT_EQ(usb->SendCommand(3043, 0, -1, -1, -1, -1), 0);
    EXPECT_EQ(Written(), (FrameList{frame, {0xB2, 12}}));

    Fail(sim::UsbFaultKind::Short);
    EXPECT_EQ(usb->SendCommand(3041, 0, -1, -1, -1, -1), -1);
    // A failed write is reported by the result alone; the message box is kept for blocks that
    // cannot be sent.
    EXPECT_TRUE(boxes.Shown().empty());
}

// The frames carry the length in one byte: a longer block is refused rather than sent with a wrong one.
TEST_F(UsbCalibration, BlockLongerThanItsLengthByteIsRefusedWithAMessage) {
    Layout(16, 8); // (128 heads + 2 passes) x 2 = 260 bytes
    // 260 does not fit a byte, which ends at 255. Both codes must refuse, even though 3043 would
    // send no more than the length.
    EXPECT_EQ(usb->SendCommand(3041, 0, -1, -1, -1, -1), -1);
    EXPECT_EQ(usb->SendCommand(3043, 0, -1, -1, -1, -1), -1);
    EXPECT_TRUE(Written().empty());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    // The message has to name the actual length, so that the user can see how far the layout is
    // over the limit.
    EXPECT_NE(boxes.Shown()[0].text.find("260"), std::string::npos) << boxes.Shown()[0].text;

    // a block that does not even fit its buffer: the layout's own message, and 3041 reports nothing sent
    boxes.Clear();
    // 256 heads and 2 passes need (256 + 2) x 2 = 516 bytes. This fails while the block is being
    // built, earlier than the check of the length byte, and the two codes then give different
    // results.
    Layout(16, 16);
    EXPECT_EQ(usb->SendCommand(3041, 0, -1, -1, -1, -1), 0);
    EXPECT_EQ(usb->SendCommand(3043, 0, -1, -1, -1, -1), -1);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

// Follows the job's parameters and one pass record into legacy frames, then changes one condition
// at a time to see which opcodes depend on it.
TEST_F(UsbDevice, LegacyPrintParametersAndPassFrames) {
    auto& job = usb->JobSettings();
    job = {};
    job.PrintResolutionX = 720;
    job.FlashFrequency = 30;
    job.PurgeFrequency = 40;
    job.Unidirectional = 1;
    job.CarriageSpeed = 7;
    job.FeedSpeed = 4;
    EXPECT_EQ(usb->SendPrintParam(), 1);
    // The order of the frames is part of the check: resolution, flash frequency, purge frequency,
    // direction mode, carriage speed, feed speed. The direction mode is an opcode without data,
    // 0x94 for one direction and 0x93 for both.
    EXPECT_EQ(Written(), (FrameList{{0xE8, 8, 0}, {0x96, 30}, {0xE4, 40}, {0x94}, {0x88, 7}, {0x89, 4}}));
    job.Unidirectional = 0;
    usb->SendPrintParam();
    EXPECT_EQ(Written()[3], Bytes{0x93});
    // A resolution of 0 is refused before the first frame, so the boards never get half a set of
    // parameters.
    job.PrintResolutionX = 0;
    EXPECT_EQ(usb->SendPrintParam(), -1);
    EXPECT_TRUE(Written().empty());

    SetDebugLog(true);
    PassCommandRecord r;
    r.PassIndex = 3;
    r.ForwardStroke = 0;
    // The start column has only two bytes in its frame, so 0x012345 goes out as 45 23 without its
    // top byte. The width has three and arrives whole.
    r.StartColumn = 0x012345;
    r.PassWidth = 0x0A0B0C;
    r.DotBits = 2;
    r.TravelPulses = 1000;
    r.FireShift = 0x1FF;
    r.LineFeedPulses = 500;
    EXPECT_EQ(usb->SendPassLineCommands(&r), 1);
    EXPECT_EQ(Written(), (FrameList{{0xB0, 0x45, 0x23},
                                    {0x95, 0x0C, 0x0B, 0x0A},
                                    {0x8B, 0xE8, 0x03, 0x00},
                                    {0xB5, 0xFF},
                                    {0x8C, 0xF4, 0x01, 0x00}}));
    EXPECT_EQ(r.PassWidth, 0x0A0B0C) << "legacy boards take the width as it is";
    auto log = RawCommandLog();
    ASSERT_GE(log.size(), 2u);
    // The start and end lines stand next to each other in the log: the legacy frames between them
    // leave no lines of their own.
    EXPECT_EQ(log[log.size() - 2],
              "----------------------- 3 Pass, Line command start .-----------------------");
    EXPECT_EQ(log.back(), "----------------------- 3 Pass, Line command end !-----------------------");

    // a pass against the forward direction, the alternative firmware, the white heads ahead
    r.ForwardStroke = 1;
    Alternative(true);
    WhiteAhead(Machine());
    usb->SendPassLineCommands(&r);
    // Only the opcodes that change are compared: the travel frame goes from 0x8B to 0x2A and the
    // line feed frame from 0x8C to 0xE1.
    auto frames = Written();
    EXPECT_EQ(frames[2][0], 0x2A);
    EXPECT_EQ(frames[4][0], 0xE1);
}

TEST_F(UsbDevice, LegacyMovesAndLiftFrames) {
    // A null record in the calls below means this one, the device's own.
    auto& own = usb->PassRecord();
    own.ReturnTravelPulses = 0x020100;
    own.FeedPulses = 0x0A0B0C;
    own.ArcAnglePulses = 0x030201;
    own.ZDirection = 0;
    own.ZPulses = 1000;
    EXPECT_EQ(usb->SendCarriageMove(nullptr), 4);
    // -1 takes the feed from the own record, 0x0A0B0C, while 300 is used as given. Both go out
    // with opcode 0x8C, whatever the reverse flag says.
    EXPECT_EQ(usb->SendFeedStep(-1, 1), 4);
    EXPECT_EQ(usb->SendFeedStep(300, 0), 4);
    // This one call writes two frames, the arc angle and then the Z pulses, and so returns 1 for
    // success instead of a byte count.
    EXPECT_EQ(usb->SendPassZMove(nullptr), 1);
    EXPECT_EQ(usb->SendFeedStepLegacy(nullptr), 4);
    EXPECT_EQ(Written(), (FrameList{{0x8B, 0x00, 0x01, 0x02},
                                    {0x8C, 0x0C, 0x0B, 0x0A},
                                    {0x8C, 0x2C, 0x01, 0x00},
                                    {0x4F, 0x01, 0x02, 0x03},
                                    {0x34, 0xE8, 0x03, 0x00},
                                    {0x8C, 0x0C, 0x0B, 0x0A}}));
    Alternative(true);
    WhiteAhead(Machine());
    usb->SendCarriageMove(nullptr);
    usb->SendFeedStep(-1, 0);
    auto frames = Written();
    EXPECT_EQ(frames[0][0], 0x2B);
    EXPECT_EQ(frames[1][0], 0xE1);

    // The result is the number of bytes written: 3243 with 300 gives opcode, selector and three
    // value bytes, 5 in all. 3240 ignores its value and sends 2. A code without a frame gives 0.
    struct Lift {
        int code, value, result;
        FrameList frames;
    } lifts[] = {
        {3243, 300, 5, {{0x4F, 0x04, 0x2C, 0x01, 0x00}}},
        {3240, 300, 2, {{0x4F, 0x01}}},
        {3257, 0x10203, 5, {{0x4F, 0x12, 0x03, 0x02, 0x01}}},
        {3321, 0, 2, {{0x4E, 0x02}}},
        {3246, 300, 0, {}},
    };
    for (const auto& l : lifts) {
        SCOPED_TRACE(l.code);
        EXPECT_EQ(usb->SendLiftCommand(l.code, l.value, 0), l.result);
        EXPECT_EQ(Written(), l.frames);
    }
}

TEST_F(UsbDevice, LegacyDataFramesAndPassDataGoOutWhole) {
    Bytes three{1, 2, 3};
    Bytes table(64, 0x11);
    // 2005 puts an opcode before the data, so three bytes count as 4; 1002 sends them bare and
    // counts 3.
    EXPECT_EQ(usb->SendData(2005, three), 4);
    EXPECT_EQ(usb->SendData(1002, three), 3);
    EXPECT_EQ(usb->SendData(3084, table), 65) << "the link takes frames longer than a packet";
    // An unknown code is refused without a write, which is why only three frames are expected.
    EXPECT_EQ(usb->SendData(9999, three), -1);
    auto frames = Written();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Bytes{0x5C, 1, 2, 3}));
    EXPECT_EQ(frames[1], three);
    EXPECT_EQ(frames[2].size(), 65u);
    EXPECT_EQ(frames[2][0], 0xA8);

    const Bytes pass(5000, 0x5A);
    // The job's direction mode picks the time-out of the pass data: 140000 ms in one direction,
    // 90000 ms in both. The result counts the data of the first buffer only.
    usb->JobSettings().Unidirectional = 1;
    EXPECT_EQ(usb->SendPassData(pass, pass), 5000);
    usb->JobSettings().Unidirectional = 0;
    EXPECT_EQ(usb->SendPassData(pass, {}), 5000);
    auto writes = Link().Writes();
    ASSERT_EQ(writes.size(), 2u) << "one write per pass; the second card's buffer is not used";
    EXPECT_EQ(writes[0].timeoutMs, 140000);
    EXPECT_EQ(writes[1].timeoutMs, 90000);
}

// These frames have their own framing and must be the same on legacy and packet boards, so both
// types run through the same checks.
TEST_F(UsbDevice, XaarFramesGoOutWholeOnEveryBoardType) {
    for (const char* type : {"UV_USB", "UV_USB_V3"}) {
        SCOPED_TRACE(type);
        Machine().OutputInterface = type;
        const Bytes two{0x31, 0x32};
        EXPECT_EQ(usb->SendXaarCommand(3203, two, {}), 16);
        // 40 bytes are split into 32 and 8. Each part gets 6 bytes of framing, which makes frames
        // of 38 and 14 bytes, and the result is their sum, 52.
        Bytes data(40);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i);
        std::vector<int> progress;
        EXPECT_EQ(usb->SendXaarCommand(3207, data, [&](int p) { progress.push_back(p); }), 38 + 14);
        auto frames = Written();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].back(), 0x0D) << "no check byte in place of the closing cr";
        EXPECT_EQ(frames[1].size(), 38u);
        EXPECT_EQ(frames[2], (Bytes{0xEE, 0x02, 11, 1, 0, 32, 33, 34, 35, 36, 37, 38, 39, 0xAA}));
        // Progress is reported after each part as a share of the data: 32 of 40 bytes are 80 per
        // cent.
        EXPECT_EQ(progress, (std::vector<int>{80, 100}));
    }
}

// ---- what a write that comes back short or cannot be made does ----

TEST_F(UsbDevice, ShortWritesEndTheOperationAndImpossibleOnesReportNothingSent) {
    auto& job = usb->JobSettings();
    // Without a resolution SendPrintParam would refuse before its first frame, and the case with
    // the fault in the third frame would never reach it.
    job.PrintResolutionX = 720;
    // `skip` is the number of good frames before the fault, and `writes` counts the failed one
    // too. Thus a fault with skip 2 must leave 3 writes: nothing may follow the failure. In
    // general a short write gives -1 and one that sent nothing gives 0, but a lift command returns
    // the bytes that went out, 4 of its 5.
    struct Case {
        std::string name;
        sim::UsbFaultKind fault;
        int skip;
        std::function<int()> send;
        int result;
        std::size_t writes;
    } cases[] = {
        {"four-byte command, short", sim::UsbFaultKind::Short, 0,
         [&] { return usb->SendCommand(3012, 5, -1, -1, -1, -1); }, -1, 1},
        {"four-byte command, not written", sim::UsbFaultKind::Nothing, 0,
         [&] { return usb->SendCommand(3012, 5, -1, -1, -1, -1); }, 0, 1},
        {"print parameters, third frame short", sim::UsbFaultKind::Short, 2,
         [&] { return usb->SendPrintParam(); }, -1, 3},
        {"pass frames, first not written", sim::UsbFaultKind::Nothing, 0,
         [&] { return usb->SendPassLineCommands(nullptr); }, 0, 1},
        {"beam move, second frame short", sim::UsbFaultKind::Short, 1,
         [&] { return usb->SendPassZMove(nullptr); }, -1, 2},
        {"data frame, short", sim::UsbFaultKind::Short, 0,
         [&] {
             Bytes b{1, 2};
             return usb->SendData(2006, b);
         },
         -1, 1},
        {"carriage, short", sim::UsbFaultKind::Short, 0, [&] { return usb->SendCarriageMove(nullptr); }, -1,
         1},
        {"lift: the bytes that went out", sim::UsbFaultKind::Short, 0,
         [&] { return usb->SendLiftCommand(3243, 300, 0); }, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a fault that an earlier case may have left unused, so that it cannot hit this
        // one.
        Link().ClearFaults();
        Fail(c.fault, c.skip);
        EXPECT_EQ(c.send(), c.result);
        EXPECT_EQ(Written().size(), c.writes);
    }

    // without a transport nothing can be written at all
    platform::SetUsbTransport(nullptr);
    EXPECT_EQ(usb->SendCommand(3012, 5, -1, -1, -1, -1), 0);
    EXPECT_EQ(usb->SendPrintParam(), 0);
    EXPECT_EQ(usb->SendPassData(Bytes(100), {}), 0);
    // The packet path must report the same as the legacy path when there is no transport.
    Machine().OutputInterface = "UV_USB_V3";
    EXPECT_EQ(usb->SendCommand(3000, -1, -1, -1, -1, -1), 0);
    EXPECT_TRUE(Link().Writes().empty());
}

// ---- packets of USB boards ----

class UsbPackets : public UsbDevice {
protected:
    // Turns the device into a packet board. The directions, hand speeds and card numbers are set
    // to values that the expected packets do not follow, so a command that wrongly took them over
    // would be noticed.
    void SetUp() override {
        UsbDevice::SetUp();
        auto& m = Machine();
        m.OutputInterface = "UV_USB_V3";
        m.YMotorHandMoveDir = 1;
        m.UMotorHandMoveDir = 1;
        m.YMotorAutoMoveDir = 2;
        m.HandSpeedX = 3;
        m.HandSpeedY = 2;
        m.FastSpeedX = 9;
        m.CurrentPrinter.HeadManufacturer = "Ricoh Gen5";
        m.OutputCardNum = 2;
        m.MoveCardNum = 2;
    }
};

TEST_F(UsbPackets, CommandsDifferFromThePcieOnesWhereTheirBoardsDo) {
    // The top hex digit of a command word is the number of data bytes: 0x2312 carries 2 and 0x6313
    // carries 6, two selector bytes and a 32-bit distance. A case without a name belongs to the
    // group above it. A packet that went out gives 16, its whole size.
    struct Case {
        std::string name;
        int code;
        CommandParams p;
        std::vector<Golden> packets;
        int result = 16;
    } cases[] = {
        {"board reset as on PCIe", 3000, {}, {ToMcb(0x0100, {})}},
        {"feed hand moves: fixed directions", 3003, {}, {ToMcb(0x2312, {1, 1})}},
        {"", 3004, {}, {ToMcb(0x2312, {1, 0})}},
        {"feed moves by a distance", 3047, {500}, {ToMcb(0x6313, With32({1, 0}, 500))}},
        {"", 3050, {500}, {ToMcb(0x6313, With32({1, 1}, 500))}},
        {"beam moves the other way round", 3074, {7}, {ToMcb(0x6313, With32({2, 1}, 7))}},
        {"", 3075, {7}, {ToMcb(0x6313, With32({2, 0}, 7))}},
        {"", 3076, {}, {ToMcb(0x2312, {2, 1})}},
        {"", 3077, {}, {ToMcb(0x2312, {2, 0})}},
        {"carriage lift", 3240, {}, {ToMcb(0x2312, {3, 1})}},
        {"", 3241, {}, {ToMcb(0x2312, {3, 0})}},
        {"", 3243, {300}, {ToMcb(0x6313, With32({3, 1}, 300))}},
        {"", 3244, {300}, {ToMcb(0x6313, With32({3, 0}, 300))}},
        {"carriage speeds: hand speed 6", 3520, {5, 4}, {ToMcb(0x4307, {0, 6, 5, 9})}},
        {"feed speeds: 6 and 8", 3521, {5, 4}, {ToMcb(0x4307, {1, 6, 5, 8})}},
        {"", 3082, {5, -1}, {ToMcb(0x4307, {1, 6, 5, 8})}},
        {"head codes: the one head board, no head rule", 3545, {4, 20, 21}, {{0, CB, 0x3500, {4, 20, 21}}}},
        {"", 3546, {4}, {{0, CB, 0x1501, {4}}}},
        {"", 3542, {40, 45}, {{0, CB, 0x2503, {40, 45}}}},
        {"", 3543, {40}, {{0, CB, 0x1504, {40}}}},
        {"flash: one packet with the caller's values", 3553, {0, 5, 7}, {{0, MB_FIRE, 0x3700, {0, 5, 7}}}},
        {"print start: one card, one head board",
         3013,
         {},
         {{0, MB_FIRE, 0x0390, {}}, ToMcb(0x0390, {}), {0, CB, 0x0390, {}}}},
        {"", 3017, {}, {{0, MB_FIRE, 0x0713, {}}, {0, CB, 0x0713, {}}, ToMcb(0x0714, {})}},
        {"", 3556, {}, {{0, MB_FIRE, 0x0712, {}}, {0, CB, 0x0712, {}}}},
        {"outside their list", 3048, {100, 5}, {}, 0},
        {"", 836, {}, {}, 0},
        {"", 3019, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.name);
        EXPECT_EQ(usb->SendCommand(c.code, c.p.p1, c.p.p2, c.p.p3, c.p.p4, c.p.p5), c.result);
        // Comparing the full list also fixes the order of the boards: 3013 starts the fire board
        // before the motion and head boards, and 3017 reaches the motion board last.
        EXPECT_EQ(Written(), PacketFrames(c.packets));
    }
}

TEST_F(UsbPackets, PrintParametersWithoutMultiOriginAndWithFixedHandSpeeds) {
    auto& m = Machine();
    // Multi-origin is supported and in use here, yet no packet for it may appear among those
    // expected below.
    m.MultiOriginIfSupport = 1;
    m.MultioriginIfInUse = 1;
    auto& job = usb->JobSettings();
    job = {};
    job.PrintResolutionX = 720;
    job.Unidirectional = 1;
    job.CarriageSpeed = 7;
    job.FeedSpeed = 4;
    job.FifthAxisSpeed = 5;
    EXPECT_EQ(usb->SendPrintParam(), 1);
    // The speed packets hold the axis, the hand speed 6, the job's speed and the fast speed. The
    // carriage gives 0, 6, 7, 9, where 9 comes from FastSpeedX; the feed gives 1, 6, 4, 8. The
    // configured hand speeds 3 and 2 are not used.
    EXPECT_EQ(Written(), PacketFrames({{0, MB_FIRE, 0x1342, {8}},
                                       ToMcb(0x1342, {8}),
                                       {0, MB_FIRE, 0x1380, {0}},
                                       ToMcb(0x1380, {0}),
                                       ToMcb(0x4307, {0, 6, 7, 9}),
                                       ToMcb(0x4307, {1, 6, 4, 8})}));
    RollToFlat(m);
    usb->SendPrintParam();
    // A roll-to-flat machine gets one more speed packet at the end, whose third byte is the job's
    // FifthAxisSpeed.
    EXPECT_EQ(Written().back(), devicetest::Expected(ToMcb(0x4307, {4, 2, 5, 2})));
}

TEST_F(UsbPackets, PassLinesKeepTheRecordAndFeedByTheHeadLayout) {
    auto& m = Machine();
    m.IfSpacePrint = 1;
    m.SpaceBeforePic = 25;
    m.UVLampExtendDis = 25;
    SetDebugLog(true);
    auto& job = usb->JobSettings();
    job = {};
    job.JitterEnabled = 1; // USB boards get no jitter
    // The fields hold different values, so that two exchanged ones would show in the packets.
    PassCommandRecord r;
    r.PassIndex = 2;
    r.ForwardStroke = 0;
    r.DotBits = 2;
    r.HeadLineBytes = 100;
    r.PassWidth = 5000;
    r.StartColumn = 12;
    r.TravelPulses = 9000;
    r.FireShift = 3;
    r.LineFeedPulses = 400;
    r.ResolutionX = 720;
    EXPECT_EQ(usb->SendPassLineCommands(&r), 1);
    // The two boards get different widths: the fire board the record's 5000, the motion board 800.
    // The caller's record must still hold its own values afterwards, because the same record is
    // sent again in the loop below.
    EXPECT_EQ(Written(), PacketFrames({{0, MB_FIRE, 0x4340, With32({}, 12)},
                                       {0, MB_FIRE, 0x4341, With32({}, 5000)},
                                       ToMcb(0x4341, With32({}, 800)),
                                       ToMcb(0x6313, With32({0, 1}, 9000)),
                                       {0, MB_FIRE, 0x1343, {3}},
                                       ToMcb(0x6313, With32({1, 1}, 400))}));
    EXPECT_EQ(r.PassWidth, 5000);
    EXPECT_EQ(r.FireShift, 3);
    EXPECT_EQ(r.LineFeedPulses, 400);
    EXPECT_EQ(RawCommandLog().back(),
              "----------------------- 2 Pass, Line command end !-----------------------");

    // `head` is the pair of selector bytes before the feed distance. The plain layout above gives
    // 1, 1. White heads ahead turn the second byte round, and roll-to-flat changes the first to 4
    // with the opposite direction, so both together give 4, 1.
    struct Feed {
        bool whiteAhead, rollToFlat;
        Bytes head;
    } feeds[] = {{true, false, {1, 0}}, {false, true, {4, 0}}, {true, true, {4, 1}}};
    for (const auto& f : feeds) {
        // Undoes the previous layout, since otherwise the second case would still have the white
        // heads ahead.
        m.HeadArrangement.IfPrintWhite = 0;
        m.RollerFlatIfInstall = 0;
        if (f.whiteAhead)
            WhiteAhead(m);
        if (f.rollToFlat)
            RollToFlat(m);
        usb->SendPassLineCommands(&r);
        // The feed is the last packet of a pass, and Written() also clears the others before the
        // single feed step is checked.
        EXPECT_EQ(Written().back(), devicetest::Expected(ToMcb(0x6313, With32(f.head, 400))));
        EXPECT_EQ(usb->SendFeedStep(77, 1), 16) << "the reverse flag is not used";
        EXPECT_EQ(Written(), PacketFrames({ToMcb(0x6313, With32(f.head, 77))}));
    }
}

TEST_F(UsbPackets, MovesLiftsAndVoltageTables) {
    auto& own = usb->PassRecord();
    own.ReturnTravelPulses = 1234;
    own.FeedPulses = 55;
    EXPECT_EQ(usb->SendCarriageMove(nullptr), 16);
    EXPECT_EQ(usb->SendFeedStep(-1, 0), 16);
    EXPECT_EQ(usb->SendLiftCommand(3243, 300, 0), 16);
    EXPECT_EQ(usb->SendLiftCommand(3320, -1, 0), 16);
    // A code outside the list writes nothing and gives 0, so four packets are expected for the
    // five calls.
    EXPECT_EQ(usb->SendLiftCommand(3255, 1, 0), 0) << "not a lift code of USB boards";
    EXPECT_EQ(Written(), PacketFrames({ToMcb(0x6313, With32({0, 1}, 1234)), ToMcb(0x6313, With32({1, 1}, 55)),
                                       ToMcb(0x6313, With32({3, 1}, 300)), ToMcb(0x0780, {})}));

    Bytes seven{20, 1, 2, 3, 4, 5, 6};
    // The voltage table sets the command word by its length: seven bytes go out under 0x7500, ten
    // under 0xA500.
    EXPECT_EQ(usb->SendData(3545, seven), 16);
    EXPECT_EQ(seven[0], 20) << "no head board index to rewrite";
    Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(usb->SendData(3545, ten), 16);
    auto frames = Written();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], devicetest::Expected(ToMcb(0x7500, seven)));
    // The word stands at bytes 2 and 3, low byte first, so 0xA500 reads 00 A5. Ten data bytes fill
    // positions 5 to 14 and leave only the check byte at 15.
    EXPECT_EQ(Bytes(frames[1].begin() + 2, frames[1].begin() + 4), (Bytes{0x00, 0xA5}));
    EXPECT_EQ(Bytes(frames[1].begin() + 5, frames[1].begin() + 15), ten);
    // The decoder takes a frame of fixed size, so the recorded bytes are copied into one before
    // the check byte is verified.
    sim::Frame whole{};
    std::copy(frames[1].begin(), frames[1].end(), whole.begin());
    EXPECT_TRUE(sim::DecodeFrame(whole).crcOk);

    // Ten bytes are the most that one packet holds, so eleven are refused rather than split or
    // cut.
    Bytes eleven(11), lamps(8);
    EXPECT_EQ(usb->SendData(3545, eleven), -1) << "more than a packet carries";
    EXPECT_EQ(usb->SendData(3665, lamps), -1);
    EXPECT_EQ(usb->SendWaveBlock(384, Bytes(271), 0, 0), 0);
    EXPECT_TRUE(Written().empty());
}

TEST_F(UsbPackets, SeriesStopAtTheFirstFailedPacket) {
    // 3013 is a series of three packets; the second one fails, so the third must not be sent.
    Fail(sim::UsbFaultKind::Short, 1);
    EXPECT_EQ(usb->SendCommand(3013, -1, -1, -1, -1, -1), -1);
    EXPECT_EQ(Written().size(), 2u);
    usb->JobSettings().PrintResolutionX = 720;
    // Each fault is used up by the operation after it, so the next one starts without leftovers.
    // When the very first packet sends nothing, the result is 0 instead of -1.
    Fail(sim::UsbFaultKind::Nothing, 0);
    EXPECT_EQ(usb->SendPrintParam(), 0);
    EXPECT_EQ(Written().size(), 1u);
    Fail(sim::UsbFaultKind::Short, 2);
    EXPECT_EQ(usb->SendPassLineCommands(nullptr), -1);
    EXPECT_EQ(Written().size(), 3u);
}

TEST_F(UsbPackets, ReachTheSimulatedBoardsWhichAnswerOverTheLink) {
    // The version is set on the simulated board first, so the three bytes in the reply can only
    // come from there.
    usbMachine->Boards().SetVersion(0, MCB, {3, 1, 2});
    EXPECT_EQ(usb->SendCommand(2900, MCB, -1, -1, -1, 0), 16);
    sim::Frame reply{};
    // The reply is taken from the link itself, because the device object does not read USB
    // replies, as the last two checks confirm.
    ASSERT_EQ(Link().Read(reply, 2000), 16);
    auto decoded = sim::DecodeFrame(reply);
    EXPECT_TRUE(decoded.crcOk);
    EXPECT_EQ(decoded.source, MCB);
    EXPECT_EQ(decoded.identifier, 0x103);
    EXPECT_EQ(Bytes(decoded.data.begin(), decoded.data.begin() + 3), (Bytes{3, 1, 2}));
    BoardReplyState state;
    int length = -1;
    EXPECT_EQ(usb->ReadDeviceMessage(state, nullptr, length), 0) << "USB replies are read elsewhere";
    EXPECT_EQ(usb->DecodeBoardMessage(state, nullptr, length), 0);
}

// A link whose first write hangs until released, as a frame stuck on the wire.
class StuckLink : public platform::UsbTransport {
public:
    explicit StuckLink(std::shared_ptr<platform::UsbTransport> inner) : inner_(std::move(inner)) {}
    int Write(std::span<const std::uint8_t> frame, int timeoutMs) override {
        // exchange() lets exactly one caller see false, even when two threads write at the same
        // moment. Every later write goes straight through to the inner link.
        if (!stuck_.exchange(true)) {
            // Signals before it blocks, so the test can wait until the command is really inside
            // the link.
            writing.Set();
            // The wait is bounded by the frame's own time-out, so the writer comes free even if
            // nobody releases it. The frame is then still passed on.
            release.Wait(timeoutMs);
        }
        return inner_->Write(frame, timeoutMs);
    }
    int Read(std::span<std::uint8_t> message, int timeoutMs) override {
        return inner_->Read(message, timeoutMs);
    }
    platform::ManualResetEvent writing, release;

private:
    std::shared_ptr<platform::UsbTransport> inner_;
    std::atomic<bool> stuck_{false};
};

TEST_F(UsbDevice, ResetAndPrintStopDoNotQueueBehindAStuckCommand) {
    for (const char* board : {"UV_USB", "UV_USB_V3"}) {
        SCOPED_TRACE(board);
        Machine().OutputInterface = board;
        // Kept so that it can be put back at the end of each round. The next round then wraps the
        // plain link in a new StuckLink whose first write hangs again.
        const auto original = platform::GetUsbTransport();
        auto link = std::make_shared<StuckLink>(original);
        platform::SetUsbTransport(link);
        // launch::async is needed for a second thread; a deferred call would run only at get() and
        // never be stuck while the others are sent.
        auto moving =
            std::async(std::launch::async, [&] { return usb->SendCommand(3012, 100000, -1, -1, -1, -1); });
        // Without this wait the reset could be the first write and get stuck itself.
        ASSERT_TRUE(link->writing.Wait(5000));
        const auto start = std::chrono::steady_clock::now();
        // Only a positive result is asked for, because success is 1 on legacy boards and 16 on
        // packet boards.
        EXPECT_GT(usb->SendCommand(3000, -1, -1, -1, -1, -1), 0);
        EXPECT_GT(usb->SendCommand(3002, -1, -1, -1, -1, -1), 0);
        // The move is still held at this point, so finishing within 2 seconds shows that neither
        // command waited for it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // The release comes before get(), which would otherwise block until the stuck write times
        // out. The old transport returns only after the move has ended.
        link->release.Set();
        moving.get();
        platform::SetUsbTransport(original);
    }
}

} // namespace
