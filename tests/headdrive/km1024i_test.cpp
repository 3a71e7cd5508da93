/*
 * Checks how the voltages of a pair of heads are read, turned into a byte block and stored back in
 * the print record. VoltagePairOf derives the block's slot and the left and right head from the
 * channel in VoltBit, and BuildVoltageBlock and StorePairVoltages both work from the same six
 * fields. Building checks the byte range, while storing checks that the lists are long enough. An
 * ink type adds a correction factor and offsets from its own table.
 */
#include "headdrive/km1024i.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hd = headdrive;

// Four colours of two heads (four pairs), KM1024i, every head at 1.00 and without stored voltages.
PrintParam Km1024i() {
    PrintParam p;
    p.MachineSettings.CurrentPrinter.HeadManufacturer = "KM1024i";
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = 4;
    h.GroupNo = 2;
    h.HeadArrayOrder = {"0,0", "0,1", "1,0", "1,1", "2,0", "2,1", "3,0", "3,1"};
    auto& v = p.MachineSettings.VoltageAndInk;
    v.Voltage.assign(8, 0);
    v.VoltageLowA.assign(8, 0);
    v.VoltageLowB.assign(8, 0);
    v.VoltCorrectionValue.assign(8, 1.0);
    v.VoltBit = {0, 1, 2, 3, 4, 5, 6, 7};
    return PrintParam(p); // the record copies only explicitly
}

// The six values are the left head's three followed by the right head's three, each in the order
// Voltage, VoltageLowA, VoltageLowB. They are tenths of a volt, so 125 is 12.5.
hd::PairVoltages Fields(std::array<int, 6> tenths, double left = 1.0, double right = 1.0) {
    return {tenths, left, right};
}

// Pair 1 consists of heads 2 and 3. Channel 6 gives slot 6 / 2 = 3, and being even it keeps head 2
// on the left. The block starts with the slot, followed by the six fields in order.
TEST(Km1024i, ApplyBuildsTheBlockAndStoresBothSides) {
    PrintParam p = Km1024i();
    p.MachineSettings.VoltageAndInk.VoltBit[2] = 6; // pair 1: slot 3, head 2 on the left
    const auto v = Fields({125, 60, 62, 120, 55, 58});
    const auto pair = hd::VoltagePairOf(p, 1);
    EXPECT_EQ(pair.slot, 3);
    const auto block = hd::BuildVoltageBlock(p, pair.slot, v, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, (std::vector<std::uint8_t>{3, 125, 60, 62, 120, 55, 58}));
    ASSERT_TRUE(hd::StorePairVoltages(p, 1, v, 0));
    const auto& stored = p.MachineSettings.VoltageAndInk;
    EXPECT_EQ(stored.Voltage[2], 125);
    EXPECT_EQ(stored.VoltageLowB[2], 62);
    EXPECT_EQ(stored.Voltage[3], 120);
    EXPECT_EQ(stored.VoltageLowA[3], 55);
}

// Channel 7 is in slot 3 as well, but its odd number puts head 3 on the left. The left fields,
// correction included, must therefore land in entry 3 of the lists and the right ones in entry 2.
TEST(Km1024i, AnOddChannelSwapsTheSides) {
    PrintParam p = Km1024i();
    p.MachineSettings.VoltageAndInk.VoltBit[2] = 7;
    const auto pair = hd::VoltagePairOf(p, 1);
    EXPECT_EQ(pair.slot, 3);
    EXPECT_EQ(pair.left, 3);
    EXPECT_EQ(pair.right, 2);
    ASSERT_TRUE(hd::StorePairVoltages(p, 1, Fields({125, 60, 62, 120, 55, 58}, 1.05, 0.95), 0));
    const auto& stored = p.MachineSettings.VoltageAndInk;
    EXPECT_EQ(stored.Voltage[3], 125);
    EXPECT_EQ(stored.Voltage[2], 120);
    EXPECT_DOUBLE_EQ(stored.VoltCorrectionValue[3], 1.05);
    EXPECT_DOUBLE_EQ(stored.VoltCorrectionValue[2], 0.95);
    EXPECT_EQ(hd::VoltagePairText(p, 1), "01  (C,1  C,0)");
}

TEST(Km1024i, AnInkTypeCorrectsAndOffsetsTheVoltages) {
    PrintParam p = Km1024i();
    // Ink type 1 uses list entry 0. Its first value is the correction factor; 0.5 and 0.2 are
    // offsets in volts, which add 5 and 2 tenths before the factor is applied.
    p.MachineSettings.VoltageAndInk.VCVForInkList[0] = {1.1, 1.0, 1.0, 1.0, 0.5, 0.2};
    const auto shown = hd::StoredPairVoltages(p, 0, 1);
    EXPECT_DOUBLE_EQ(shown.leftCorrection, 1.1);
    EXPECT_DOUBLE_EQ(shown.rightCorrection, 1.1);
    const auto block = hd::BuildVoltageBlock(p, 0, Fields({100, 60, 60, 100, 60, 60}, 1.1, 1.1), 1);
    ASSERT_TRUE(block);
    EXPECT_EQ((*block)[1], 116); // (100 + 5) x 1.1 + 0.5
    EXPECT_EQ((*block)[2], 68);  // (60 + 2) x 1.1 + 0.5
    // The factor 7 would show up in the record if it were stored. With an ink type chosen, only
    // the voltages and the type itself are written.
    ASSERT_TRUE(hd::StorePairVoltages(p, 0, Fields({100, 60, 60, 100, 60, 60}, 7, 7), 1));
    EXPECT_DOUBLE_EQ(p.MachineSettings.VoltageAndInk.VoltCorrectionValue[0], 1.0) << "kept for an ink type";
    EXPECT_EQ(p.MachineSettings.VoltageAndInk.InkType, 1);

    // a short table or one past the list: no offsets, 1.00 shown
    p.MachineSettings.VoltageAndInk.VCVForInkList[1] = {1.2, 1.0};
    EXPECT_DOUBLE_EQ(hd::StoredPairVoltages(p, 0, 2).leftCorrection, 1.0);
    EXPECT_DOUBLE_EQ(hd::StoredPairVoltages(p, 0, 25).leftCorrection, 1.0);
    EXPECT_EQ((*hd::BuildVoltageBlock(p, 0, Fields({100, 60, 60, 100, 60, 60}), 2))[1], 100);
}

// The limit applies to the corrected value: 250 x 1.1 is 275 and is refused although 250 alone
// would fit. The index of the first offending field comes back through the optional pointer, so a
// correction of -1, which spoils all three right fields, reports kVH2R.
TEST(Km1024i, BytesOutsideOneByteAreRefused) {
    const PrintParam p = Km1024i();
    int bad = -1;
    EXPECT_FALSE(hd::BuildVoltageBlock(p, 0, Fields({250, 60, 60, 100, 60, 60}, 1.1), 0, &bad));
    EXPECT_EQ(bad, hd::kVH2L);
    EXPECT_FALSE(hd::BuildVoltageBlock(p, 0, Fields({100, 60, 60, 100, -10, 60}), 0, &bad));
    EXPECT_EQ(bad, hd::kVH1RA);
    EXPECT_FALSE(hd::BuildVoltageBlock(p, 0, Fields({100, 60, 60, 100, 60, 60}, 1, -1), 0, &bad));
    EXPECT_EQ(bad, hd::kVH2R);
    EXPECT_TRUE(hd::BuildVoltageBlock(p, 0, Fields({255, 0, 0, 0, 0, 0}), 0));
}

TEST(Km1024i, ListsShorterThanTheHeadsAreNeitherReadNorWrittenPastTheirEnd) {
    PrintParam p = Km1024i();
    // Pair 2 is heads 4 and 5. Five entries cover head 4 but not head 5, so the missing value
    // reads as 0 and storing is refused as a whole, before head 4 is touched.
    p.MachineSettings.VoltageAndInk.VoltageLowB.resize(5);
    p.MachineSettings.VoltageAndInk.VoltBit.resize(4);
    EXPECT_EQ(hd::StoredPairVoltages(p, 2, 0).tenths[hd::kVH1RB], 0);
    EXPECT_FALSE(hd::StorePairVoltages(p, 2, Fields({1, 1, 1, 1, 1, 1}), 0));
    EXPECT_EQ(p.MachineSettings.VoltageAndInk.Voltage[4], 0) << "nothing stored";
    EXPECT_EQ(hd::VoltagePairOf(p, 2).slot, -1) << "no VoltBit entry: no slot";
    // the KM1024a heads have no VH1B
    p.MachineSettings.CurrentPrinter.HeadManufacturer = "KM1024a";
    // The same short VoltageLowB list no longer matters, since that value is not used for these
    // heads. The block drops the third and sixth field, 13 and 16, and shrinks to five bytes.
    EXPECT_TRUE(hd::StorePairVoltages(p, 2, Fields({1, 1, 1, 1, 1, 1}), 0));
    const auto block = hd::BuildVoltageBlock(p, 9, Fields({11, 12, 13, 14, 15, 16}), 0);
    EXPECT_EQ(*block, (std::vector<std::uint8_t>{9, 11, 12, 14, 15}));
}

TEST(Km1024i, PairsAndFieldSteps) {
    PrintParam p = Km1024i();
    EXPECT_EQ(hd::VoltagePairCount(p), 4);
    auto& h = p.MachineSettings.HeadArrangement;
    h.ColorNo = 8;
    h.WhiteColorNo = 4;
    h.GroupNo = 4;
    h.WhiteHeadVerPos = 2;
    // The pair count follows the length of this list, 32 / 2 = 16; the repeated "0,0" merely fills
    // it up.
    h.HeadArrayOrder.resize(32, "0,0");
    EXPECT_EQ(hd::VoltagePairCount(p), 12) << "sixteen pairs less the four of the white dummies";
    EXPECT_DOUBLE_EQ(hd::SteppedFieldVoltage(7.0, true), 7.1);
    EXPECT_DOUBLE_EQ(hd::SteppedFieldVoltage(0.0, false), 0.0);
    EXPECT_EQ(hd::FieldTenths(12.5), 125);
    EXPECT_EQ(hd::FieldTenths(6.2), 62);
}

} // namespace
