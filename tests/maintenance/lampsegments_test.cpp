/*
 * Checks the segmented lamp's arithmetic and its store step: row counts from lengths, integers
 * from edit text, then values written through StoreLampSegments and read back with Load. The store
 * depends on the row count, since only rows the length covers are written.
 */
#include "maintenance/lampsegments.h"

#include "params/printparam.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace mt = maintenance;

TEST(LampSegmentRows, TheLengthCoversCeilOfItsSegmentsAtMostThirty) {
    struct Case {
        double length, segment;
        int rows;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 301 / 15 is just over 20 and needs 21 rows; 451 / 15 would need 31 and is capped. A negative
    // length, a zero segment or NaN gives the full 30, while a plain zero length gives none.
    for (const Case& c :
         {Case{300, 15, 20}, Case{301, 15, 21}, Case{450, 15, 30}, Case{451, 15, 30}, Case{0, 15, 0},
          Case{-20, 15, 30}, Case{100, 0, 30}, Case{0, 0, 30}, Case{nan, 15, 30}})
        EXPECT_EQ(mt::SegmentRowCount(c.length, c.segment), c.rows) << c.length << " / " << c.segment;
}

TEST(LampSegmentRows, EditsReadAsTheirLeadingInteger) {
    EXPECT_EQ(mt::LeadingInteger(" 80"), 80);
    EXPECT_EQ(mt::LeadingInteger("55%"), 55);
    EXPECT_EQ(mt::LeadingInteger("abc"), 0);
    // Too large a number stops at the largest int instead of wrapping.
    EXPECT_EQ(mt::LeadingInteger("99999999999"), 2147483647);
}

class LampSegmentStoreTest : public testsupport::ParamTest {};

TEST_F(LampSegmentStoreTest, ApplyStoresTheCoveredRowsWithinTheirPowerRange) {
    PrintParam& p = LoadWith({{"SegUVOneSegLength", "15"}, {"SegUVLength", "450"}},
                             {{"SegUVPowerList_L", "50,50,50,50,50"}, {"SegUVSwitchList_L", "1,1,1,1,1"}});
    mt::LampSegmentValues v = mt::LampSegmentValuesOf(p);
    // 45 / 15 covers rows 0 to 2. Powers are held within 10 to 100, so 500 becomes 100 and 5
    // becomes 10.
    v.length = 45; // three segments
    v.excess = 12;
    v.leftPower[0] = 500;
    v.leftPower[1] = 5;
    v.leftOn[2] = false;
    v.rightOn[0] = true;
    ASSERT_TRUE(mt::StoreLampSegments(p, v));
    const auto& s = Load().MachineSettings.LampSegments;
    EXPECT_EQ(s.SegUVLength, 45);
    EXPECT_EQ(s.SegUVExcessLength, 12);
    EXPECT_EQ(s.SegUVPowerList_L[0], 100);
    EXPECT_EQ(s.SegUVPowerList_L[1], 10);
    EXPECT_EQ(s.SegUVSwitchList_L[2], 0);
    EXPECT_EQ(s.SegUVSwitchList_R[0], 1);
    EXPECT_EQ(s.SegUVSwitchList_L[3], 1) << "rows past the length keep their values";
    EXPECT_EQ(s.SegUVPowerList_L[4], 50);
}

TEST_F(LampSegmentStoreTest, ALampOfMoreThanThirtySegmentsIsRefused) {
    PrintParam& p = LoadWith({{"SegUVOneSegLength", "15"}, {"SegUVLength", "300"}});
    mt::LampSegmentValues v = mt::LampSegmentValuesOf(p);
    v.autoCtrl = true;
    // 451 mm needs a 31st segment. SegmentRowCount returns 30 for 450 and 451 alike, so the
    // refusal cannot rest on that count.
    v.length = 451;
    v.leftOn.fill(true);
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(mt::StoreLampSegments(p, v));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "UV lamp too long!");
    EXPECT_EQ(p.MachineSettings.LampSegments.SegUVLength, 300);
    EXPECT_EQ(p.MachineSettings.LampSegments.SegUVSwitchList_L[0], 0);
    EXPECT_EQ(p.MachineSettings.LampSegments.SegUVAutoCtrl, 1) << "taken before the length is checked";
    v.length = 450;
    EXPECT_TRUE(mt::StoreLampSegments(p, v));
    EXPECT_EQ(p.MachineSettings.LampSegments.SegUVSwitchList_L[29], 1);
}

} // namespace
