/*
 * Exercises the head layout helpers on a record built in memory and, in the last two tests, on the
 * loaded record. A HeadLayoutTest case shapes its own PrintParam, passes it to a helper and
 * compares the answer. Grid has to run before Merge, because it fills the head order that Merge
 * searches and sizes the MergeBit list that Merge writes. The LayoutTest cases call overloads
 * without a PrintParam, which read what LoadWith has loaded and find nothing when no load took
 * place.
 */
#include "params/headlayout.h"
#include "tests/params/layout_fixture.h"

#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using testsupport::GridOrder;
using testsupport::LayoutTest;
using testsupport::MergeBits;

namespace {

// A record built in memory; the head grid is rows x groups with no merges.
class HeadLayoutTest : public testsupport::ProgramFolderTest {
protected:
    // Must stay declared before h: members are initialised in declaration order, and h binds to a
    // part of p.
    PrintParam p;
    HeadArrangementRecord& h = p.MachineSettings.HeadArrangement;

    // Puts head (row, group) at index row * groups + group, which later tests count on: (6,0) with
    // 6 groups is head 36. MergeBit holds two entries per head, and -1 stands for no merge.
    // Calling it again drops earlier merges and order edits.
    void Grid(int rows, int whites, int groups) {
        h.ColorNo = rows;
        h.WhiteColorNo = whites;
        h.GroupNo = groups;
        SplitToStringList(h.HeadArrayOrder, GridOrder(rows, groups), "&");
        h.MergeBit.assign(2 * static_cast<size_t>(rows) * static_cast<size_t>(groups), -1);
    }
    // Writes the second entry of the head's MergeBit pair. A failed ASSERT_GE leaves only this
    // helper, so the calling test still runs on.
    void Merge(int row, int group, int partner) {
        int head = GetHeadIndex(p, row, group);
        ASSERT_GE(head, 0);
        h.MergeBit[2 * static_cast<size_t>(head) + 1] = partner;
    }
};

TEST_F(HeadLayoutTest, HeadsAreFoundByCoordinateInsideTheLayoutOnly) {
    h.ColorNo = 2;
    h.GroupNo = 2;
    // The third entry writes row 1 as "01", so a text search for "1,0" would miss it.
    SplitToStringList(h.HeadArrayOrder, "0,0&0,1&01,0&1,1", "&");
    EXPECT_EQ(GetHeadIndex(p, 1, 0), 2); // compared as numbers
    EXPECT_EQ(GetHeadIndex(p, 2, 0), -1);

    // a coordinate outside the rows or groups, or an entry past the head count, is no head
    SplitToStringList(h.HeadArrayOrder, "0,0&5,0&0,-1&1,0&1,1", "&");
    // Entry 1 does read "5,0", but row 5 lies outside the 2 rows, so being listed is not enough.
    EXPECT_EQ(GetHeadIndex(p, 5, 0), -1);
    EXPECT_EQ(GetHeadIndex(p, 0, -1), -1);
    EXPECT_EQ(GetHeadIndex(p, 1, 0), 3);
    EXPECT_EQ(GetHeadIndex(p, 1, 1), -1); // position 4 of a 4-head layout
    // The 9 already in the vector shows that heads are appended and nothing is cleared. Group 0
    // adds entries 0 and 3; entry 1 also names group 0 but sits on row 5.
    std::vector<uint8_t> heads = {9};
    EXPECT_TRUE(FindHeadsInGroup(p, 0, heads));
    EXPECT_EQ(heads, (std::vector<uint8_t>{9, 0, 3}));
}

TEST_F(HeadLayoutTest, ColourWhiteColourWhiteRowsRunFromGroupTwo) {
    h.ColorNo = 5;
    h.WhiteColorNo = 1;
    h.GroupNo = 2;
    // Entries 5, 8 and 9 name groups 2 and 3, although GroupNo is 2. Without the mode those groups
    // are out of range. With it, the white row 4 uses groups 2 and 3 in place of 0 and 1, so group
    // 4 is still refused.
    SplitToStringList(h.HeadArrayOrder, "0,0&0,1&1,0&1,1&2,0&3,2&3,0&3,1&4,2&4,3", "&");
    EXPECT_EQ(GetHeadIndex(p, 4, 2), -1);
    h.PrintHeadRowCWCMode = 1;
    EXPECT_EQ(GetHeadIndex(p, 4, 2), 8);
    EXPECT_EQ(GetHeadIndex(p, 4, 3), 9);
    EXPECT_EQ(GetHeadIndex(p, 3, 2), -1) << "colour rows keep their groups";
    EXPECT_EQ(GetHeadIndex(p, 4, 4), -1);
}

TEST_F(HeadLayoutTest, VerticalErrorIsTakenRelativeToTheGroup) {
    Grid(3, 0, 1);
    p.MachineSettings.Calibration.VerErr = {3, -2, 5};
    p.MachineSettings.Calibration.VerOffset = {4, 5, 6};
    // The smallest error of the group, -2, counts as zero: 3 - (-2) = 5 and 5 - (-2) = 7.
    EXPECT_EQ(GetRelativeVerErr(p, 0, 0), 5);
    EXPECT_EQ(GetRelativeVerErr(p, 1, 0), 0);
    EXPECT_EQ(GetRelativeVerErr(p, 2, 0), 7);
    // With the flag set, the distance is measured down from the largest error, 5: row 1 gives 5 -
    // (-2) = 7 and row 2 gives 0.
    p.MachineSettings.WhiteForwardFlag = 1;
    EXPECT_EQ(GetRelativeVerErr(p, 1, 0), 7);
    EXPECT_EQ(GetRelativeVerErr(p, 2, 0), 0);

    EXPECT_EQ(GetHeadVerOffset(p, 1, 0), 5);
    // Row 7 is no head of this three-row grid, so its offset is 0 and the list is not indexed with
    // -1.
    EXPECT_EQ(GetHeadVerOffset(p, 7, 0), 0);
    p.MachineSettings.Calibration.VerOffset = {4}; // shorter than the heads
    EXPECT_EQ(GetHeadVerOffset(p, 2, 0), 0);
}

TEST_F(HeadLayoutTest, ChannelLabelsAndCoordinates) {
    struct Case {
        int colours, whites, specialEight;
        const char* label;
        const char* coord;     // ConvertColorLabelToCoord(label)
        const char* backCoord; // coordinate converted back
        const char* backLabel;
    } cases[] = {
        {5, 1, 0, "w,3", "4,3", "4,3", "W,3"},
        {5, 1, 0, "lc,1", "16,1", "5,0", "?,0"},
        {5, 0, 0, "gr,1", "4,1", "4,1", "Gr,1"},
        {5, 0, 0, "Gr,1", "4,1", "0,2", "K,2"},
        {8, 0, 1, "br,0", "7,0", "7,0", "Br,0"},
        {8, 0, 0, "o,2", "7,2", "7,2", "O,2"},
        {10, 2, 0, "w1,0", "16,0", "4,0", "B,0"}, // eight colour rows name no white and no "?"
        {10, 2, 0, "w2,0", "16,0", "8,0", ",0"},
        {6, 2, 0, "w2,5", "5,5", "5,1", "W2,1"},
        {12, 8, 0, "w8,0", "11,0", "9,0", "W6,0"},
        {7, 2, 0, "?,0", "7,0", "6,1", "W2,1"}, // slots after the white names up to 9 hold "?"
        {7, 0, 0, "k,0", "16,0", "6,0", ",0"},  // seven colours have no names
    };
    // ColorNo includes the white rows, so whites start at ColorNo - WhiteColorNo: with 12 and 8,
    // W8 is row 4 + 7 = 11. Names are found in either case and come back in their stored spelling.
    // Row 16 is the answer for a name that no slot holds.
    for (const auto& c : cases) {
        h.ColorNo = c.colours;
        h.WhiteColorNo = c.whites;
        p.MachineSettings.SpecialEightColor = c.specialEight;
        EXPECT_EQ(ConvertColorLabelToCoord(p, c.label), c.coord)
            << c.colours << "/" << c.whites << " " << c.label;
        EXPECT_EQ(ConvertCoordToColorLabel(p, c.backCoord), c.backLabel)
            << c.colours << "/" << c.whites << " " << c.backCoord;
    }
    h.ColorNo = 4;
    h.WhiteColorNo = 0;
    EXPECT_EQ(ChannelNameToRow(p, ""), 4); // the first unfilled slot
    EXPECT_EQ(ChannelRowToName(p, -1), "?");
    EXPECT_EQ(ChannelRowToName(p, 3), "Y");
}

TEST_F(HeadLayoutTest, TwoWhiteRowLayouts) {
    struct Case {
        int colours, groups;
        bool layout, layout8;
    } cases[] = {
        {8, 6, true, false}, {6, 6, true, false}, {8, 12, true, false}, {6, 12, true, false},
        {8, 8, false, true}, {6, 8, false, true}, {7, 6, false, false}, {8, 4, false, false},
    };
    // The first test accepts 6 or 8 rows with 6 or 12 groups, the second the same rows with 8
    // groups. The flag asks for the white heads to be free of merges as well.
    for (const auto& c : cases) {
        Grid(c.colours, 2, c.groups);
        EXPECT_EQ(IsTwoWhiteRowLayout(p, true), c.layout) << c.colours << "x" << c.groups;
        EXPECT_EQ(IsTwoWhiteRowLayout8(p, true), c.layout8) << c.colours << "x" << c.groups;
    }

    Grid(8, 2, 6);
    // Row 6 is the first white row of 8. Its merge matters with the flag true and is ignored with
    // false.
    Merge(6, 4, 3);
    EXPECT_FALSE(IsTwoWhiteRowLayout(p, true));
    EXPECT_TRUE(IsTwoWhiteRowLayout(p, false));
    Merge(6, 4, 99); // a merge bit outside the data word is no partner
    EXPECT_TRUE(IsTwoWhiteRowLayout(p, true));
    // Index 36 is 6 * 6 + 0. Overwriting its coordinate makes the lookup of (6,0) fail.
    h.HeadArrayOrder[36] = "9,9"; // head (6,0) is not listed: not free
    EXPECT_FALSE(IsTwoWhiteRowLayout(p, true));

    Grid(8, 2, 8);
    Merge(7, 6, 1);
    EXPECT_FALSE(IsTwoWhiteRowLayout8(p, true));
    EXPECT_TRUE(IsTwoWhiteRowLayout8(p, false));

    // every test needs the white rows level with the colour rows
    Grid(8, 2, 6);
    // The flag is false from here on, so a refusal can only come from the vertical position and
    // not from merges.
    h.WhiteHeadVerPos = 5;
    EXPECT_FALSE(IsTwoWhiteRowLayout(p, false));
    // Put back to 0 so that the offset of head 1 is the sole reason for the next refusal.
    h.WhiteHeadVerPos = 0;
    p.MachineSettings.Calibration.VerOffset = {0, 1};
    EXPECT_FALSE(IsTwoWhiteRowLayout(p, false));
}

// Heads (7,6) and (7,7) have to be merged, while the colour rows and the rest of row 7 have to be
// free. A plain grid therefore fails.
TEST_F(HeadLayoutTest, EdgeLayoutMergesTheLastTwoGroupsOfTheLastRowOnly) {
    Grid(8, 2, 8);
    EXPECT_FALSE(IsTwoWhiteRowEdgeLayout8(p));
    Merge(7, 6, 2);
    Merge(7, 7, 3);
    EXPECT_TRUE(IsTwoWhiteRowEdgeLayout8(p));
    Merge(6, 6, 4); // the first white row is not examined
    EXPECT_TRUE(IsTwoWhiteRowEdgeLayout8(p));
    Merge(2, 7, 1);
    EXPECT_FALSE(IsTwoWhiteRowEdgeLayout8(p));
    // Undoes the colour-row merge, which leaves (7,0) as the only head that breaks the pattern.
    Merge(2, 7, -1);
    Merge(7, 0, 5);
    EXPECT_FALSE(IsTwoWhiteRowEdgeLayout8(p));
}

TEST_F(HeadLayoutTest, OverlapMaximaAndFeedScale) {
    h.HeadHoleNo = 256;
    h.GroupNo = 4;
    // One colour spans 256 holes * 4 groups = 1024 rows. A shift by the whole 1024, or none, gives
    // mode 0; a shift one row shorter gives 1 when positive and 2 when negative.
    for (auto [pos, mode] : {std::pair{1024, 0}, {1023, 1}, {-1023, 2}, {-1024, 0}, {0, 0}}) {
        h.WhiteHeadVerPos = pos;
        EXPECT_EQ(GetWhiteOverlapMode(p), mode) << pos;
    }

    h.ColorNo = 1; // four heads
    EXPECT_EQ(GetMaxHeadLevel(p), 0);
    EXPECT_EQ(GetMaxHeadHoriPos(p), 0.0);
    h.HeadLevelList = {1, 99999, 3, -4, 3000};
    EXPECT_EQ(GetMaxHeadLevel(p), 3); // a level past the heads names none; the fifth entry is no head
    // Both listed orders are negative, yet the maximum is 0 and not -1.
    h.HeadPrintInkOrder = {-3, -1};
    EXPECT_EQ(GetMaxInkOrder(p), 0);
    h.HeadHoriPosList = {-1.5, 2.5, 1.0};
    EXPECT_EQ(GetMaxHeadHoriPos(p), 2.5);
    // The comparison is signed, so -9 does not win by its size.
    p.MachineSettings.Calibration.VerOffset = {2, 7, -9};
    EXPECT_EQ(GetMaxVerOffset(p), 7);

    p.MachineSettings.MmPerPulseY = 0.02;
    // A positive adjustment shortens the pulse: 400 takes 0.02 down by 0.002.
    p.MachineSettings.AjustForMmPerPulseY = 400;
    EXPECT_DOUBLE_EQ(GetAdjustedMmPerPulseY(p), 0.018);
}

// 8 * 4 = 32 heads times 3 speeds * 2 resolutions make 192 bytes per table. The negative table
// starts at 0, the positive one at 192, StepPass at 384 and StepPassMicro at 389, five bytes each,
// so 394 in all. Within a table the byte is head * 6 + combination.
TEST_F(HeadLayoutTest, CalibrationPacketLayout) {
    h.ColorNo = 8;
    h.GroupNo = 4;
    SplitToStringList(p.PrintModeLists.SpeedDisplayList, "a&b&c", "&");
    SplitToStringList(p.PrintModeLists.HoriPrintResolutionList, "360&720", "&");
    SplitToStringList(p.PrintModeLists.ToTalPassList, "1&2&3&4&6", "&");
    auto& c = p.MachineSettings.Calibration;
    c.HoriNagetiveErr[1] = {0, 0, -3};
    c.HoriPositiveErr[0] = {300};
    c.StepPass = {0, 0, 0, 0, -200};
    c.StepPassMicro = {7};

    std::vector<uint8_t> buffer(510, 0xAA);
    // Goes in as the room in the buffer and comes back as the bytes used.
    int length = 510;
    ASSERT_TRUE(BuildCaliDataPacket(p, buffer.data(), length));
    EXPECT_EQ(length, 394);
    EXPECT_EQ(buffer[2 * 6 + 1], 0xFD); // negative table: head 2, combination 1
    EXPECT_EQ(buffer[192], 127);        // positive table, head 0: 300 clamped, not wrapped to 44
    EXPECT_EQ(buffer[384 + 4], 0x80);   // StepPass entry 4: -200 clamped to -128
    EXPECT_EQ(buffer[389], 7);          // StepPassMicro entry 0
    // The last StepPassMicro entry is absent from the list and is sent as 0, while byte 394 keeps
    // its 0xAA because it lies past the packet.
    EXPECT_EQ(buffer[393], 0);
    EXPECT_EQ(buffer[394], 0xAA);
}

TEST_F(HeadLayoutTest, CalibrationPacketTooLongForTheBufferIsRefused) {
    testsupport::MessageBoxRecorder messages;
    h.ColorNo = 8;
    h.GroupNo = 12;
    SplitToStringList(p.PrintModeLists.SpeedDisplayList, "a&b&c", "&");
    SplitToStringList(p.PrintModeLists.HoriPrintResolutionList, "360&720", "&");
    SplitToStringList(p.PrintModeLists.ToTalPassList, "1&2&3&4&6", "&");
    std::vector<uint8_t> buffer(510, 0xAA);
    int length = 510;
    // 96 heads * 6 * 2 tables + 10 = 1162 bytes do not fit in 510. The refusal comes before any
    // write, so length and buffer stay as they were.
    EXPECT_FALSE(BuildCaliDataPacket(p, buffer.data(), length));
    EXPECT_EQ(length, 510);
    EXPECT_EQ(buffer, std::vector<uint8_t>(510, 0xAA));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, "校准参数超长，保存失败！");

    // An exact fit is accepted.
    length = 1162;
    buffer.resize(1162);
    EXPECT_TRUE(BuildCaliDataPacket(p, buffer.data(), length));
    EXPECT_EQ(length, 1162);
}

TEST_F(LayoutTest, TwoWhiteRowLayoutPrintsColourWhiteColour) {
    // The file asks for style 1. Loading turns it into 4 when the layout qualifies, and a merged
    // white head or an uneven VerOffset leaves it at 1.
    Keys layout = {{"ColorNo", "8"}, {"WhiteColorNo", "2"}, {"GroupNo", "6"}, {"WhiteHeadPrintStyle", "1"}};
    EXPECT_EQ(LoadWith(layout, {{"HeadArrayOrder", GridOrder(8, 6)}, {"MergeBit", MergeBits(48)}})
                  .MachineSettings.HeadArrangement.WhiteHeadPrintStyle,
              4);
    EXPECT_EQ(GetHeadIndex(6, 0), 36);
    EXPECT_EQ(LoadWith(layout, {{"HeadArrayOrder", GridOrder(8, 6)}, {"MergeBit", MergeBits(48, 36)}})
                  .MachineSettings.HeadArrangement.WhiteHeadPrintStyle,
              1);
    EXPECT_EQ(LoadWith(layout, {{"HeadArrayOrder", GridOrder(8, 6)}, {"VerOffset", "0,3"}})
                  .MachineSettings.HeadArrangement.WhiteHeadPrintStyle,
              1);
}

TEST_F(LayoutTest, HelpersWithoutARecordFindNothing) {
    std::vector<uint8_t> heads;
    EXPECT_EQ(GetHeadIndex(0, 0), -1);
    // Finding no heads still counts as success here, unlike the packet below, which cannot be
    // built without a record.
    EXPECT_TRUE(FindHeadsInGroup(0, heads));
    EXPECT_TRUE(heads.empty());
    EXPECT_EQ(ChannelRowToName(0), "?");
    int length = 510;
    uint8_t buffer[510];
    EXPECT_FALSE(BuildCaliDataPacket(buffer, length));
}

} // namespace
