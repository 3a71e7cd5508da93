/*
 * Checks the conversion of a feed distance to motor pulses and the command that carries the count
 * to the device. The conversion returns a success flag, a count and the string identifier of a
 * refusal. Sending either issues one command with that count, or shows the refusal in a message
 * box and returns false. The second test takes both paths on one recording device, cleared in
 * between.
 */
#include "calibration/mediafeed.h"

#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FeedPulses, TruncatedTowardZeroAndRefusedWithoutAPulseLengthOrPastThe32BitCount) {
    struct Case {
        double mm, mmPerPulse;
        bool ok;
        int pulses;
        int refusal;
    };
    // NaN compares false with every number, so a check written as "length <= 0" would let it
    // through; it has to be refused like zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit applies to the quotient: 2147483647 still fits a signed 32-bit count, 2147483648
    // does not. A negative quotient and one that overflows to infinity get the same refusal.
    const Case cases[] = {
        {1.5, 0.01, true, 150, 0},
        {1.0, 0.003, true, 333, 0},
        {0.009, 0.01, true, 0, 0},
        {2147483647.0, 1.0, true, 2147483647, 0},
        {1.5, 0, false, 0, res::kFeedPulseLengthInvalid},
        {1.5, -0.01, false, 0, res::kFeedPulseLengthInvalid},
        {1.5, nan, false, 0, res::kFeedPulseLengthInvalid},
        {-1.5, 0.01, false, 0, res::kFeedDistanceTooLong},
        {2147483648.0, 1.0, false, 0, res::kFeedDistanceTooLong},
        {1e300, 1e-300, false, 0, res::kFeedDistanceTooLong},
    };
    for (const auto& c : cases) {
        const auto feed = calibration::FeedPulsesFor(c.mm, c.mmPerPulse);
        EXPECT_EQ(feed.ok, c.ok) << c.mm << " / " << c.mmPerPulse;
        EXPECT_EQ(feed.pulses, c.pulses) << c.mm << " / " << c.mmPerPulse;
        EXPECT_EQ(feed.refusal, c.refusal) << c.mm << " / " << c.mmPerPulse;
    }
}

class MediaFeedTest : public testsupport::ProgramFolderTest {};

TEST_F(MediaFeedTest, SendsDownAndUpWithoutWaitingOrRefusesAtTheCorrectedPulseLength) {
    PrintParam param;
    param.MachineSettings.MmPerPulseY = 0.01;
    testsupport::RecordingDevice device;
    EXPECT_TRUE(calibration::SendMediaFeed(device, param, 1.5, true));
    EXPECT_TRUE(calibration::SendMediaFeed(device, param, 1.5, false));
    const auto sent = device.Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 3050);
    EXPECT_EQ(sent[1].code, 3047);
    EXPECT_EQ(sent[0].p1, 150);
    EXPECT_EQ(sent[1].p1, 150);

    testsupport::MessageBoxRecorder boxes;
    device.Clear();
    param.MachineSettings.AjustForMmPerPulseY = 4000; // corrects the pulse length to 0
    EXPECT_FALSE(calibration::SendMediaFeed(device, param, 1.5, true));
    param.MachineSettings.AjustForMmPerPulseY = 0;
    param.MachineSettings.MmPerPulseY = 0;
    EXPECT_FALSE(calibration::SendMediaFeed(device, param, 1.5, false));
    EXPECT_TRUE(device.Commands().empty());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, res::LoadString(res::kFeedPulseLengthInvalid));
}

} // namespace
