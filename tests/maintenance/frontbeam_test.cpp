// The front beam's rules on an older "UV_USB" machine, by the frames its simulated USB link received.

#include "maintenance/frontbeam.h"

#include "device/usbdevice.h"
#include "machine/events.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Frames = std::vector<std::vector<std::uint8_t>>;

class FrontBeamTest : public testsupport::ParamTest {
protected:
    // Can be called again within a test once the earlier objects are released. The default
    // clearance of 100 and 0.01 per pulse are the figures behind the positioning tests, and the
    // caller's keys override them.
    void Make(const Keys& keys = {}) {
        Keys all = {
            {"OutputInterface", "UV_USB"}, {"HeightBetweenWheelAndFlat", "100"}, {"MmPerPulseBeam", "0.01"}};
        for (const auto& [key, value] : keys)
            all[key] = value;
        LoadWith(all);
        usb = std::make_unique<testsupport::SimulatedMachine>(testsupport::FastUsbMachine());
        device = std::make_unique<device::CVqUSB>();
        mt::FrontBeamHooks hooks;
        hooks.board.device = [this] { return device.get(); };
        // the boards' answer to a state query, when there is one, stands ready as the wait begins
        hooks.board.waitUntil = [this](const std::function<bool()>& done, int ms) {
            waits.push_back(ms);
            // The event is set before done() is evaluated, so an answer counts as having arrived
            // during the wait. Without one, done() is still asked once, and no real time passes.
            if (answer)
                machine::CommandReplyEvent.Set();
            return done();
        };
        hooks.replies = [this] {
            device::BoardReplyState reply;
            // A missing answer leaves 0 here, the same byte as a lowered beam. The rules can tell
            // the two apart only by the result of the wait.
            reply.FrontBeamState = answer.value_or(0);
            return reply;
        };
        rules = std::make_unique<mt::FrontBeamRules>(*GetPrintParam(), hooks);
    }
    void TearDown() override {
        // Released in reverse order of creation: the rules use the device, and the device uses the
        // simulated link.
        rules.reset();
        device.reset();
        usb.reset();
        ParamTest::TearDown();
    }
    Frames Written() {
        Frames out;
        for (const auto& w : usb->UsbLink().Writes())
            out.push_back(w.frame);
        // Clearing makes each call return only the frames written since the last one.
        usb->UsbLink().ClearWrites();
        return out;
    }

    std::unique_ptr<testsupport::SimulatedMachine> usb;
    std::unique_ptr<device::CVqUSB> device;
    std::unique_ptr<mt::FrontBeamRules> rules;
    testsupport::MessageBoxRecorder boxes;
    std::optional<std::uint8_t> answer;
    std::vector<int> waits;
};

TEST(FrontBeamChecks, EachFieldWithinItsRangeInTheDialogsOrder) {
    testsupport::MessageBoxRecorder boxes;
    using F = mt::BeamField;
    // 40, 500 and 800 are the highest values accepted, and one more fails. With all three too
    // high, as in {41, false, 501, 801}, the first field alone is reported.
    const struct {
        mt::FrontBeamFields fields;
        std::optional<F> bad;
    } cases[] = {
        {{40, false, 500, 800}, std::nullopt},  {{0, true, 0, 0}, std::nullopt},
        {{41, false, 0, 0}, F::Thickness},      {{-1, false, 0, 0}, F::Thickness},
        {{41, false, 501, 801}, F::Thickness},  {{10, false, 501, 801}, F::LowerDistance},
        {{10, false, 500, 801}, F::StepBefore},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mt::CheckFrontBeam(c.fields), c.bad);
        const auto shown = boxes.Shown();
        // Exactly one box for a bad set of fields, however many of them are wrong.
        ASSERT_EQ(shown.size(), c.bad ? 1u : 0u);
        if (c.bad) {
            EXPECT_EQ(shown[0].text, "Out of range!");
        }
        boxes.Clear();
    }
}

TEST_F(FrontBeamTest, HeldButtonsMoveAndEveryReleaseStops) {
    Make();
    rules->HoldDown(mt::kBeamUpButton);
    rules->Release();
    rules->HoldDown(mt::kBeamDownButton);
    rules->HoldDown(1217); // another control's notice
    rules->Release();
    rules->Release(); // a release anywhere, nothing held
    // Up sends 0x72, down 0x73 and every release 0x74. The unknown id 1217 adds no frame, while
    // the final release with nothing held still sends a stop.
    EXPECT_EQ(Written(), (Frames{{0x72}, {0x74}, {0x73}, {0x74}, {0x74}}));
    EXPECT_TRUE(waits.empty()) << "held moves do not ask for the state";
}

// 0 and no answer put the same byte in the reply but must give Down and Unknown. A byte outside
// the three known ones, such as 7, is Unknown too.
TEST_F(FrontBeamTest, TheStateByteNamesTheState) {
    Make();
    const struct {
        std::optional<std::uint8_t> answer;
        mt::BeamState state;
        int text;
    } cases[] = {
        {0, mt::BeamState::Down, 25},
        {255, mt::BeamState::Up, 258},
        {254, mt::BeamState::Initial, 261},
        {7, mt::BeamState::Unknown, 260},
        {std::nullopt, mt::BeamState::Unknown, 260},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        EXPECT_EQ(rules->QueryState(), c.state);
        EXPECT_EQ(mt::BeamStateStringId(c.state), c.text);
    }
    EXPECT_EQ(res::LoadString(260), "未知");
    // One query frame and one wait per call, with no second try after silence.
    EXPECT_EQ(waits, std::vector<int>(5, mt::kBeamQueryMs));
    EXPECT_EQ(Written(), Frames(5, {0x77}));
    EXPECT_FALSE(rules->Busy());
}

TEST_F(FrontBeamTest, RaiseLowerAndAutomaticPositioningEndWithTheState) {
    Make();
    answer = 255;
    EXPECT_EQ(rules->Raise(), mt::BeamState::Up);
    answer = 0;
    EXPECT_EQ(rules->Lower(), mt::BeamState::Down);
    EXPECT_EQ(rules->AutoPosition(10), mt::BeamState::Down);
    // Each move is followed by a state query, whose answer is the returned state. The pulse count
    // travels as three bytes, lowest first: 8400 is 0x20D0, hence D0 20 00.
    EXPECT_EQ(Written(), (Frames{{0x75}, {0x77}, {0x76}, {0x77}, {0x78, 0xD0, 0x20, 0x00}, {0x77}}))
        << "(100 - 10 - 6) / 0.01 = 8400 pulses";
    EXPECT_EQ(Load().MachineSettings.MediaPly, 10) << "the thickness is saved";
}

TEST_F(FrontBeamTest, PositioningRefusesUnusablePulsesAndTooThickMedia) {
    // The first case has a zero pulse size with usable media; the second has a good pulse size but
    // 100 - 95 - 6 = -1, below zero. The thickness also tells the loop which text to expect.
    for (const auto& [keys, thickness] :
         std::vector<std::pair<Keys, int>>{{{{"MmPerPulseBeam", "0"}}, 10}, {{}, 95}}) {
        Make(keys);
        EXPECT_EQ(rules->AutoPosition(thickness), std::nullopt);
        EXPECT_EQ(Written(), Frames{});
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
                  mt::FrontBeamText(thickness == 10 ? mt::kBeamPulseUnsetText : mt::kBeamTooThickText));
        boxes.Clear();
        // The old objects must go before the next Make, which replaces the simulated link first
        // and would otherwise take it from under the old device.
        rules.reset();
        device.reset();
        usb.reset();
    }
    // The parameters of the last pass are still loaded, so 100 - 94 - 6 = 0, which is a valid
    // count and not a refusal.
    EXPECT_EQ(mt::BeamPulses(*GetPrintParam(), 94), 0) << "exactly the clearance: the beam on the media";
}

TEST_F(FrontBeamTest, ManualPositioningRaisesOnlyALoweredBeam) {
    Make();
    answer = 0;
    rules->ManualPosition();
    // A lowered beam is asked for its state, raised and asked again. With 255 the first query is
    // enough, and a message takes the place of the move.
    EXPECT_EQ(Written(), (Frames{{0x77}, {0x75}, {0x77}}));
    answer = 255;
    rules->ManualPosition();
    EXPECT_EQ(Written(), Frames{{0x77}});
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, res::LoadString(262));
}

TEST_F(FrontBeamTest, PacketBoardsGetNothingAndTheStateIsUnknownAtOnce) {
    Make({{"OutputInterface", "UV_USB_V3"}});
    // An answer stands ready that would read as Down, so Unknown shows that the board was never
    // asked.
    answer = 0;
    EXPECT_EQ(rules->QueryState(), mt::BeamState::Unknown);
    EXPECT_EQ(rules->Raise(), mt::BeamState::Unknown);
    rules->HoldDown(mt::kBeamUpButton);
    rules->Release();
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(Written(), Frames{});
}

TEST_F(FrontBeamTest, OkStoresTheFourSettings) {
    Make();
    // The values all differ, so a swapped pair of fields would be noticed.
    rules->Store({12, true, 300, 700});
    const auto& m = Load().MachineSettings;
    EXPECT_EQ(m.MediaPly, 12);
    EXPECT_EQ(m.IfAutoControl, 1);
    EXPECT_EQ(m.DisBetweenBeamAndMedia, 300);
    EXPECT_EQ(m.DisBeforePrint, 700);
}

} // namespace
