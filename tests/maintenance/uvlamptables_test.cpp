/*
 * Checks the conversions between lamp settings and the bytes, percents and texts that stand for
 * them, with plain calls and no board. Where a conversion has an opposite, the same values are
 * sent both ways, so the two tables cannot drift apart unnoticed. Values past the ends of a table
 * are included, to pin what they fall back to.
 */
#include "maintenance/uvlamptables.h"

#include "control/uvlamps.h"

#include <gtest/gtest.h>

namespace {

namespace mt = maintenance;

TEST(UvLampTables, ShutterModesAndThePacketBoardsShutterByteBothWays) {
    struct Case {
        int mode;
        int interval;
        int byte;
    };
    // Mode 5 carries its interval in the byte: 1 gives 5 and 10 gives 14, while 0 and 11 fall back
    // to 5. Modes 6 and -1 get the byte of mode 0.
    for (const Case& c :
         {Case{0, 1, 1}, Case{1, 1, 2}, Case{2, 1, 0}, Case{3, 1, 3}, Case{4, 1, 4}, Case{5, 1, 5},
          Case{5, 10, 14}, Case{5, 0, 5}, Case{5, 11, 5}, Case{6, 1, 1}, Case{-1, 1, 1}}) {
        EXPECT_EQ(control::GetLightDoorCode(c.mode, c.interval), c.byte) << c.mode << " " << c.interval;
        // An out-of-range mode has no way back: mode 6 gives byte 1, which reads as mode 0.
        if (c.mode >= 0 && c.mode < mt::kShutterModes) {
            EXPECT_EQ(mt::ShutterModeOfByte(c.byte), c.mode) << c.byte;
        }
    }
    EXPECT_EQ(mt::ShutterModeOfByte(255), 5);
    EXPECT_EQ(mt::LimitIntervalPass(0), 1);
    EXPECT_EQ(mt::LimitIntervalPass(11), 10);
    EXPECT_EQ(mt::LimitIntervalPass(10), 10);
}

TEST(UvLampTables, LevelsByPercentAndBack) {
    EXPECT_EQ(mt::PercentOfLevel(0, 1), 40);
    EXPECT_EQ(mt::PercentOfLevel(0, 3), 100);
    EXPECT_EQ(mt::PercentOfLevel(1, 4), 85);
    EXPECT_EQ(mt::PercentOfLevel(0, 4), 0) << "past the three levels";
    // The first argument picks the table: 50 is a level in table 1 but none in table 0.
    EXPECT_EQ(mt::LevelOfPercent(1, 70), 3);
    EXPECT_EQ(mt::LevelOfPercent(0, 50), 0) << "a percent of no level reads as off";
    EXPECT_EQ(mt::LevelStatusText(0, 2), "60% POWER");
    EXPECT_EQ(mt::LevelStatusText(1, 9), "OFF");
    EXPECT_EQ(mt::LevelListText(1, 1), "50%");
}

TEST(UvLampTables, LegacyLampByteOfThreeLevels) {
    struct Case {
        int left, right, shutter;
        std::uint8_t byte;
    };
    // The lamps take alternate bits, left 0, 2, 4 and right 1, 3, 5, one more per level, with the
    // shutter in the top two. Left 3, right 2, shutter 1 is 0x15 | 0x0A | 0x40 = 0x5F. Shutter 4
    // leaves no bit in the byte.
    for (const Case& c : {Case{1, 0, 0, 0x01}, Case{2, 0, 0, 0x05}, Case{3, 0, 0, 0x15}, Case{0, 1, 0, 0x02},
                          Case{0, 2, 0, 0x0A}, Case{0, 3, 0, 0x2A}, Case{3, 2, 1, 0x5F}, Case{1, 1, 2, 0x83},
                          Case{0, 0, 4, 0x00}}) {
        EXPECT_EQ(mt::LegacyLampByte(0, c.left, c.right, c.shutter), c.byte)
            << c.left << c.right << c.shutter;
        const auto lamps = mt::DecodeLegacyLampByte(0, c.byte);
        EXPECT_EQ(lamps.left, c.left);
        EXPECT_EQ(lamps.right, c.right);
    }
    // a lamp whose first bit is clear is off; a combination of no level is off too
    EXPECT_EQ(mt::DecodeLegacyLampByte(0, 0x14).left, 0);
    EXPECT_EQ(mt::DecodeLegacyLampByte(0, 0x11).left, 0);
    EXPECT_EQ(mt::DecodeLegacyLampByte(0, 0x28).right, 0);
    // the three-level read-out takes the shutter bits as they are and shows 1x as closed
    EXPECT_EQ(mt::DecodeLegacyLampByte(0, 0xC0).shutter, 3);
    EXPECT_EQ(mt::LegacyShutterShown(3), 2);
    EXPECT_EQ(mt::LegacyShutterShown(1), 1);
}

TEST(UvLampTables, LegacyLampByteOfFiveLevels) {
    EXPECT_EQ(mt::LegacyLampByte(1, 5, 3, 1), 0x40 | 3 << 3 | 5);
    for (int bits = 0; bits < 8; ++bits) {
        // Both lamps get the same three bits, so one loop covers both fields; 6 and 7 are past
        // level 5 and read as off.
        const auto lamps = mt::DecodeLegacyLampByte(1, static_cast<std::uint8_t>(bits | bits << 3));
        EXPECT_EQ(lamps.left, bits <= 5 ? bits : 0) << bits;
        EXPECT_EQ(lamps.right, bits <= 5 ? bits : 0) << bits;
    }
    EXPECT_EQ(mt::DecodeLegacyLampByte(1, 0x40).shutter, 1);
    EXPECT_EQ(mt::DecodeLegacyLampByte(1, 0x80).shutter, 2);
    EXPECT_EQ(mt::DecodeLegacyLampByte(1, 0xC0).shutter, 0);
    // the codes the print start reads back
    EXPECT_EQ(mt::LegacyLevelCode(1, 5, true), 40);
    EXPECT_EQ(mt::LegacyLevelCode(0, 3, true), 0x2A);
}

TEST(UvLampTables, LampTypeCodes) {
    struct Case {
        int lampType, ledCtrlType, uvVersion, code, legacy;
    };
    // Lamp type 0 ignores the control type and gives 1 plus the version. Type 1 gives 3 to 7 for
    // control types 0 to 4, and past those falls back to 1 plus the version.
    for (const Case& c : {Case{0, 0, 0, 1, 1}, Case{0, 3, 1, 2, 2}, Case{1, 0, 0, 3, 0}, Case{1, 1, 1, 4, 0},
                          Case{1, 2, 0, 5, 0}, Case{1, 3, 0, 6, 0}, Case{1, 4, 1, 7, 0}, Case{1, 5, 0, 1, 0},
                          Case{1, 9, 1, 2, 0}}) {
        EXPECT_EQ(mt::LampTypeCode(c.lampType, c.ledCtrlType, c.uvVersion), c.code)
            << c.lampType << " " << c.ledCtrlType << " " << c.uvVersion;
        EXPECT_EQ(mt::LegacyLampTypeCode(c.lampType, c.uvVersion), c.legacy);
    }
}

} // namespace
