// The packets the print engine's records turn into: print parameters once per job, the line commands
// before each pass (two-bit halving, spaces and lamp run-out, jitter), and the carriage, feed and
// carriage-lift moves, each compared byte for byte on the simulated card.

#include "device/jobpackets.h"

#include "tests/device/device_fixture.h"
#include "tests/device/golden_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace {

using namespace device;
using devicetest::DeviceTest;
using devicetest::Golden;
using devicetest::RollToFlat;
using devicetest::WhiteAhead;
using devicetest::With32;

using JobChange = std::function<void(MachineSettingsRecord&, JobPrintSettings&, PassCommandRecord&)>;

// Runs table-driven cases on a fresh device each, starting from one saved set of machine settings
// so that a change made for one case can't leak into the next.
class JobPackets : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        auto& m = Machine();
        m.RasterRes = 1440;
        m.HandSpeedX = 3;
        m.FastSpeedX = 9;
        m.HandSpeedY = 2;
        m.UMotorHandMoveDir = 1;
        // The copy is taken after the base set-up and the values above, so that Prepare can
        // restore exactly this state.
        loaded = m;
    }

    // A connected device on the loaded settings changed by `change`, and a fresh pass record.
    CVqPCIE& Prepare(const JobChange& change, bool twoCards = false) {
        // The settings are restored before connecting, so the new device is not built on what the
        // previous case left behind.
        Machine() = loaded;
        auto& dev = Connect(twoCards ? devicetest::TwoCards(1, 0) : testsupport::CardsAt({0}));
        auto& job = dev.JobSettings();
        job = {};
        job.Unidirectional = 1;
        job.CarriageSpeed = 5;
        job.FeedSpeed = 4;
        job.FifthAxisSpeed = 6;
        job.PrintResolutionX = 720;
        record = {};
        record.DotBits = 1;
        record.ResolutionX = 720;
        // The case's change runs last so that it can override the defaults above. The device is
        // already connected by then, so a case can only alter settings that are read when sending,
        // not those used during construction.
        change(Machine(), job, record);
        return dev;
    }

    std::vector<std::string> PassLogLines() {
        std::vector<std::string> lines;
        // Only the pass lines are kept, so other entries in the command log don't disturb an exact
        // comparison.
        for (const auto& line : RawCommandLog())
            if (line.find("Pass, Line command") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    MachineSettingsRecord loaded;
    PassCommandRecord record;
};

// A job is refused with -1 before the first packet when it has no X resolution. The 0x1342 value
// varies inversely with that resolution: 8 at 720 and 16 at 360. The 0x4307 packets carry the axis
// number first, then the hand speed and the job's speed, such as 0, 3, 5 for the carriage.
TEST_F(JobPackets, PrintParameters) {
    struct Case {
        std::string name;
        JobChange change;
        std::vector<Golden> packets;
        int result = 1;
        bool twoCards = false;
    } cases[] = {
        {"unidirectional job; a second origin that is not in use",
         [](auto& m, auto&, auto&) { m.MultiOriginIfSupport = 1; },
         {{0, MB_FIRE, 0x1342, {8}},
          {0, MCB, 0x1342, {8}},
          {0, MB_FIRE, 0x1380, {0}},
          {0, MCB, 0x1380, {0}},
          {0, MCB, 0x4307, {0, 3, 5, 9}},
          {0, MCB, 0x4307, {1, 2, 4, 8}}}},
        {"bidirectional on two cards, second origin, roll-to-flat feeding",
         [](auto& m, auto& job, auto&) {
             m.OutputCardNum = 2;
             // The 0x1384 packets need both origin flags. The first case sets only the support
             // flag and gets none, while here index 1 goes out as 2.
             m.MultiOriginIfSupport = 1;
             m.MultioriginIfInUse = 1;
             m.MultiOriginIndex = 1;
             // Roll-to-flat feeding moves the second speed packet from axis 1 to axis 4 and takes
             // the job's speed from FifthAxisSpeed, 6, instead of FeedSpeed, 4. Even with two
             // cards, the packets go through the primary card.
             RollToFlat(m);
             job.Unidirectional = 0;
             job.PrintResolutionX = 360;
         },
         {{0, MCB, 0x1384, {2}},
          {0, KB, 0x1384, {2}},
          {0, MB_FIRE, 0x1342, {16}},
          {0, MCB, 0x1342, {16}},
          {0, MB_FIRE, 0x1380, {1}},
          {0, MCB, 0x1380, {1}},
          {0, MCB, 0x4307, {0, 3, 5, 9}},
          {0, MCB, 0x4307, {4, 2, 6, 2}}},
         1,
         true},
        {"no X resolution: refused", [](auto&, auto& job, auto&) { job.PrintResolutionX = 0; }, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& dev = Prepare(c.change, c.twoCards);
        EXPECT_EQ(dev.SendPrintParam(), c.result);
        devicetest::ExpectPackets(Frames(), c.packets);
    }
    EXPECT_TRUE(Logged("SendPrintParam: PrintResolutionX is 0, the print parameters are not sent"));
}

// Each pass is a fixed series of six packets: start column, width, extra dots, fire shift,
// carriage travel and line feed. The order matters, because the comparison is made packet by
// packet.
TEST_F(JobPackets, PassLineCommands) {
    struct Case {
        std::string name;
        JobChange change;
        std::vector<Golden> packets;
        std::int32_t pixelsLeft;
    } cases[] = {
        {"two-bit bidirectional pass with spaces and lamp run-out",
         [](auto& m, auto& job, auto& r) {
             // The extra dots are 400 + 283 + 566 = 1249. Each part is cut to a whole number
             // before adding; rounding the exact sum of 1250.39 would give 1250 and a different
             // packet.
             m.IfSpacePrint = 1;
             m.SpaceBeforePic = 4;
             m.SpaceAfterPic = 6;    // 10 mm at 720 dpi: 283.46 dots
             m.UVLampExtendDis = 20; // 566.93 dots
             job.Unidirectional = 0;
             r.DotBits = 2;
             r.HeadLineBytes = 100; // 800 dots, 400 for two-bit data
             // Two-bit data uses two bits per dot, so 5000 becomes 2500 before it is sent.
             r.PassWidth = 5000;
             r.StartColumn = 0x010203;
             // Only the low byte of the shift fits the packet, so 0x1FF goes out as 0xFF.
             r.FireShift = 0x1FF;
             r.ForwardStroke = 0;
             r.TravelPulses = 20000;
             r.LineFeedPulses = 3000;
         },
         {{0, MB_FIRE, 0x4340, With32({}, 0x010203)},
          {0, MB_FIRE, 0x4341, With32({}, 2500)},
          {0, MCB, 0x4341, With32({}, 1249)},
          {0, MB_FIRE, 0x1343, {0xFF}},
          {0, MCB, 0x6313, With32({0, 1}, 20000)},
          {0, MCB, 0x6313, With32({1, 1}, 3000)}},
         2500},
        {"one-bit reverse pass, spaces off, feed motor turned round",
         [](auto& m, auto& job, auto& r) {
             // IfSpacePrint is left alone here, so this distance adds nothing and the extra dots
             // are just the head's 100 * 8 = 800.
             m.SpaceBeforePic = 4;
             // This value turns the feed direction from 1 to 0, as the last packet shows. The
             // carriage direction does not depend on it; that is 0 here because ForwardStroke is 1
             // in a bidirectional job.
             m.YMotorAutoMoveDir = 2;
             job.Unidirectional = 0;
             r.HeadLineBytes = 100;
             r.PassWidth = 5000;
             r.ForwardStroke = 1;
             r.TravelPulses = 20000;
             r.LineFeedPulses = 3000;
         },
         {{0, MB_FIRE, 0x4340, With32({}, 0)},
          {0, MB_FIRE, 0x4341, With32({}, 5000)},
          {0, MCB, 0x4341, With32({}, 800)},
          {0, MB_FIRE, 0x1343, {0}},
          {0, MCB, 0x6313, With32({0, 0}, 20000)},
          {0, MCB, 0x6313, With32({1, 0}, 3000)}},
         5000},
        {"unidirectional roll-to-flat job with white ahead",
         [](auto& m, auto&, auto& r) {
             RollToFlat(m);
             WhiteAhead(m);
             r.PassWidth = 64;
             r.TravelPulses = 1000;
             r.LineFeedPulses = 10;
         },
         {{0, MB_FIRE, 0x4340, With32({}, 0)},
          {0, MB_FIRE, 0x4341, With32({}, 64)},
          {0, MCB, 0x4341, With32({}, 0)},
          {0, MB_FIRE, 0x1343, {0}},
          {0, MCB, 0x6313, With32({0, 0}, 1000)},
          {0, MCB, 0x6313, With32({4, 1}, 10)}},
         64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& dev = Prepare(c.change);
        EXPECT_EQ(dev.SendPassLineCommands(&record), 1);
        devicetest::ExpectPackets(Frames(), c.packets);
        // Sending changes the caller's record: the two-bit case goes in with 5000 and comes out
        // with 2500. Code that uses the record afterwards must not expect the original width.
        EXPECT_EQ(record.PassWidth, c.pixelsLeft) << "the record keeps what was sent";
    }
}

// The first draw is reduced modulo 255 and added to the fire shift: 300 gives 45, so 5 becomes 50.
// The second is reduced modulo 61 and lowered by 30, giving -30 to 30: 100 gives 39 - 30 = 9, so a
// feed of 100 becomes 109. A draw of 0 on a feed of 10 would give -20 and is held at 0.
TEST_F(JobPackets, JitterOnlyWhenTheJobAsksForIt) {
    struct Case {
        // Suppression wins over enabling: with both set, the record stays as it is and no number
        // is drawn.
        std::uint8_t suppressed, enabled;
        std::deque<int> draws;
        std::int32_t feed;
        std::int32_t shiftAfter, feedAfter;
    } cases[] = {
        {0, 1, {300, 100}, 100, 5 + 45, 100 + 39 - 30},
        {0, 1, {254, 0}, 10, 5 + 254, 0}, // the feed never goes below 0
        {0, 0, {}, 100, 5, 100},
        {1, 1, {}, 100, 5, 100},
    };
    for (const auto& c : cases) {
        JobPrintSettings job;
        job.JitterSuppressed = c.suppressed;
        job.JitterEnabled = c.enabled;
        PassCommandRecord r;
        r.FireShift = 5;
        r.LineFeedPulses = c.feed;
        // The generator consumes its numbers, so it works on a copy and leaves the table
        // untouched.
        auto draws = c.draws;
        ApplyPassJitter(r, job, [&draws] {
            EXPECT_FALSE(draws.empty()) << "drawn once too often";
            // Calling front() on an empty deque is undefined, so an unexpected extra draw fails
            // the check above and then continues with 0.
            int v = draws.empty() ? 0 : draws.front();
            if (!draws.empty())
                draws.pop_front();
            return v;
        });
        EXPECT_EQ(r.FireShift, c.shiftAfter);
        EXPECT_EQ(r.LineFeedPulses, c.feedAfter);
        // Leftover numbers would mean that too few were drawn. Together with the check inside the
        // generator, this fixes the number of draws exactly.
        EXPECT_TRUE(draws.empty());
    }

    // through the device: random, but within its bounds, and what is sent is what the record keeps
    auto& dev = Prepare([](auto&, auto& job, auto& r) {
        job.JitterEnabled = 1;
        // The start values are far enough from 0 that the lower limit can't interfere: the shift
        // may reach 1000 + 254 and the feed 500 - 30 or 500 + 30.
        r.FireShift = 1000;
        r.LineFeedPulses = 500;
    });
    dev.SendPassLineCommands(&record);
    EXPECT_GE(record.FireShift, 1000);
    EXPECT_LE(record.FireShift, 1254);
    EXPECT_GE(record.LineFeedPulses, 470);
    EXPECT_LE(record.LineFeedPulses, 530);
    auto frames = Frames();
    // The test stops here on a wrong count, because the indexes below rely on the series having
    // six packets.
    ASSERT_EQ(frames.size(), 6u);
    // Packet 3 carries the fire shift, and its first data byte is at offset 5, behind the header.
    // Only the low byte can be compared: a shift of 1000, 0x3E8, would show as 0xE8.
    EXPECT_EQ(frames[3].data[5], static_cast<std::uint8_t>(record.FireShift));
    EXPECT_EQ(frames[5].data,
              devicetest::Expected(
                  {0, MCB, 0x6313, With32({1, 1}, static_cast<std::uint32_t>(record.LineFeedPulses))}));
}

// The first data byte of a move names the axis: 0 carriage, 1 feed, 3 lift and 4 roll-to-flat
// feed. The next one gives the direction, so lift down is 3, 0 and lift up is 3, 1. A move to a
// position has no direction byte. Stop and query ignore the distance of 7 passed to them.
TEST_F(JobPackets, CarriageFeedAndLiftMoves) {
    struct Case {
        std::string name;
        JobChange change;
        std::function<int(CVqPCIE&)> send;
        std::vector<Golden> packets;
        // A move that goes out returns the 16 bytes of its frame. Lift codes that are not handled
        // return 0 and send nothing.
        int result = 16;
    } cases[] = {
        {"carriage over the printed columns of the device's own record",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) {
             // A null record makes the call use the device's own one. The value 70000 needs more
             // than 16 bits, so a shortened distance would be noticed.
             d.PassRecord().ReturnTravelPulses = 70000;
             return d.SendCarriageMove(nullptr);
         },
         {{0, MCB, 0x6313, With32({0, 1}, 70000)}}},
        {"feed by the record's step, turned round, feed motor turned round",
         [](auto& m, auto&, auto&) { m.YMotorAutoMoveDir = 2; },
         [](CVqPCIE& d) {
             d.PassRecord().FeedPulses = 1234;
             // A distance of -1 selects the record's FeedPulses. The reversal argument and the
             // turned motor cancel out, so the direction is 1 here but 0 in the next case, where
             // only the motor is turned.
             return d.SendFeedStep(-1, 1);
         },
         {{0, MCB, 0x6313, With32({1, 1}, 1234)}}},
        {"feed by a distance, feed motor turned round",
         [](auto& m, auto&, auto&) { m.YMotorAutoMoveDir = 2; },
         [](CVqPCIE& d) { return d.SendFeedStep(500, 0); },
         {{0, MCB, 0x6313, With32({1, 0}, 500)}}},
        {"roll-to-flat feed",
         [](auto& m, auto&, auto&) { RollToFlat(m); },
         [](CVqPCIE& d) { return d.SendFeedStep(500, 0); },
         {{0, MCB, 0x6313, With32({4, 0}, 500)}}},
        {"roll-to-flat feed with white ahead, turned round",
         [](auto& m, auto&, auto&) {
             RollToFlat(m);
             // White ahead gives the line feed of a pass direction 1 on this axis. Here the
             // reversal argument brings it back to 0.
             WhiteAhead(m);
         },
         [](CVqPCIE& d) { return d.SendFeedStep(500, 1); },
         {{0, MCB, 0x6313, With32({4, 0}, 500)}}},
        {"lift down by a distance",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3243, 300, 0); },
         {{0, MCB, 0x6313, With32({3, 0}, 300)}}},
        {"lift up by a distance",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3244, 300, 0); },
         {{0, MCB, 0x6313, With32({3, 1}, 300)}}},
        {"lift to a position",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3253, 5000, 0); },
         {{0, MCB, 0x5314, With32({3}, 5000)}}},
        {"lift stop",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3242, 7, 0); },
         {{0, MCB, 0x2312, {3, 0x80}}}},
        {"lift position query",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3245, 7, 0); },
         {{0, MCB, 0x1300, {3}}}},
        {"height detection start",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3320, 0, 0); },
         {{0, MCB, 0x0780, {}}}},
        {"height detection, second form",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3321, 0, 0); },
         {{0, MCB, 0x0781, {}}}},
        {"a gap in the lift codes",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3246, 300, 0); },
         {},
         0},
        {"not a lift code",
         [](auto&, auto&, auto&) {},
         [](CVqPCIE& d) { return d.SendLiftCommand(3000, 0, 0); },
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& dev = Prepare(c.change);
        EXPECT_EQ(c.send(dev), c.result);
        devicetest::ExpectPackets(Frames(), c.packets);
    }
}

// The return values differ without a card: the two series still report 1, the carriage and feed
// moves give -1 and the lift gives 0. A result of 1 from a series is therefore no proof that
// packets reached a board.
TEST_F(JobPackets, WithoutACardTheSeriesSendNothing) {
    Machine() = loaded;
    auto& dev = MakeDevice();
    // Without a resolution, SendPrintParam would return -1 for that reason and the missing card
    // would not be tested.
    dev.JobSettings().PrintResolutionX = 720;
    EXPECT_EQ(dev.SendPrintParam(), 1);
    EXPECT_EQ(dev.SendPassLineCommands(nullptr), 1);
    EXPECT_EQ(dev.SendCarriageMove(nullptr), -1);
    EXPECT_EQ(dev.SendFeedStep(100, 0), -1);
    EXPECT_EQ(dev.SendLiftCommand(3243, 300, 0), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(JobPackets, PassLinesAreLoggedOnlyInDebugWithACard) {
    auto pass = [](auto&, auto&, auto& r) {
        r.PassIndex = 7;
        r.DotBits = 2;
        r.PassWidth = 5000;
    };
    Prepare(pass).SendPassLineCommands(&record);
    EXPECT_TRUE(CommandLog().empty()) << "IsDebug 0 logs nothing";

    SetDebugLog(true);
    // MakeDevice does not reconnect, so this device has no card even though logging is on.
    MakeDevice().SendPassLineCommands(&record);
    EXPECT_TRUE(PassLogLines().empty()) << "no card bound";

    // Prepare fills the record afresh, so the width starts at 5000 again and not at the value kept
    // from an earlier send. The closing line reports the width after halving, 2500.
    Prepare(pass).SendPassLineCommands(&record);
    EXPECT_EQ(PassLogLines(),
              (std::vector<std::string>{
                  "----------------------- 7 Pass, Line command start .-----------------------",
                  "----------------------- 7 Pass, Line command end !--------------Pixels 2500"}));
}

} // namespace
