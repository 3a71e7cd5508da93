// The debug dialog's rules without a window: typed values, packets, loops, command files, pulse timing,
// saved settings, and the patterns and file names of the transfer tests.

#include "devicewin/pciedebug.h"
#include "devicewin/pcietransfertests.h"
#include "tests/devicewin/servicedialog_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace devicewin;
using device::PacketBytes;
using devicewintest::WithCheck;

// Blanks around the text, a 0x prefix and zeros in front are allowed and empty text counts as 0,
// but nine significant digits, a sign, or 0x with no digit after it are refused with the value 0.
TEST(HexToInt, ReadsHexadecimalTextAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"1A", true, 0x1A},         {"1a", true, 0x1A},      {"0x1A", true, 0x1A},
        {"  ff ", true, 0xFF},      {"", true, 0},           {"FFFFFFFF", true, 0xFFFFFFFF},
        {"000000001A", true, 0x1A}, {"1G", false, 0},        {"12 34", false, 0},
        {"xyz", false, 0},          {"123456789", false, 0}, {"-1", false, 0},
        {"0x", false, 0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a HexToInt that left the flag
        // untouched would fail.
        bool valid = !c.valid;
        EXPECT_EQ(HexToInt(c.text, valid), c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
}

// This reader has no way to refuse: it keeps the digits before the first bad character, gives 0
// for none, and stays at FFFFFFFF when the number needs more than 32 bits.
TEST(ReadHexField, StopsAtTheFirstCharacterThatIsNoDigit) {
    EXPECT_EQ(ReadHexField("20"), 0x20u);
    EXPECT_EQ(ReadHexField("0xF0"), 0xF0u);
    EXPECT_EQ(ReadHexField("31g3"), 0x31u);
    EXPECT_EQ(ReadHexField(""), 0u);
    EXPECT_EQ(ReadHexField("123456789ABC"), 0xFFFFFFFFu);
}

// Identifier 313 with DLC 6 splits into 0x13 in byte 2 and 0x63 in byte 3: the DLC is the high
// nibble, identifier bits 8 to 10 the low one. The source follows in byte 4 and the data from byte
// 5.
TEST(BuildHandBuiltPacket, FieldsGoWhereTheBoardsReadThem) {
    auto p = BuildHandBuiltPacket({"20", "F0", "313", "6", "1 e8 3 0 0 0"});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, WithCheck({0x55, 0x20, 0x13, 0x63, 0xF0, 0x01, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0}));

    // DLC 2 limits the data to 01 02; the third token is left out, and the double blank does not
    // count as an empty value.
    p = BuildHandBuiltPacket({"20", "F0", "313", "2", "1  2 3"});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, WithCheck({0x55, 0x20, 0x13, 0x23, 0xF0, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    p = BuildHandBuiltPacket({"10", "F0", "fff", "f", "1 2 3 4 5 6 7 8 9 A B C"});
    ASSERT_TRUE(p);
    // Identifier FFF gives 0xFF and, from its upper bits, only 7, so byte 3 is 0xF7. Bytes 5 to 14
    // take ten values, so B and C are dropped while the DLC nibble stays F.
    EXPECT_EQ(*p, WithCheck({0x55, 0x10, 0xFF, 0xF7, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0}))
        << "ten data bytes at most; bit 11 of the identifier stays 0";

    // A bad token within the DLC refuses the whole packet; nothing is sent with a zero in its
    // place.
    EXPECT_FALSE(BuildHandBuiltPacket({"20", "F0", "313", "3", "1 zz 3"}));
    EXPECT_TRUE(BuildHandBuiltPacket({"20", "F0", "313", "2", "1 2 zz"})) << "tokens past DLC are not read";
}

// Each call writes the present number and then steps it, so two calls from 0 leave 1 in the
// packet. Byte 13 is the low half of the running number, byte 14 the high half; mode 1 also fills
// bytes 5 to 12 with the counter.
TEST(NextLoopPacket, RunningNumberAndCounter) {
    PacketBytes p = IncValCmdPacket();
    EXPECT_EQ(p, WithCheck({0x55, 0x10, 0x10, 0x81, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::uint16_t c = 0;
    std::uint8_t k = 0;
    NextLoopPacket(p, 1, c, k);
    NextLoopPacket(p, 1, c, k);
    EXPECT_EQ(p, WithCheck({0x55, 0x10, 0x10, 0x81, 0xF0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));

    PacketBytes q{0x55, 0x20};
    c = 0xFFFF;
    NextLoopPacket(q, 0, c, k);
    EXPECT_EQ(q[13], 0xFF);
    EXPECT_EQ(q[14], 0xFF);
    NextLoopPacket(q, 0, c, k);
    EXPECT_EQ(q[13], 0);
    EXPECT_EQ(q[14], 0) << "wraps to 0";
    EXPECT_EQ(q[5], 0) << "mode 0 leaves the data alone";
}

TEST(ReadCommandFile, OnePacketALineAndShortLinesSkippedAndNamed) {
    std::istringstream file("55 20 13 63 f0 1 0 0 0 0 0 0 0 0 0\r\n"
                            "55 20 13 f0\n"                      // fewer than 15 characters: skipped
                            "55 20 13 63 f0 1 0 0 0 0 0 0 0 0\n" // 14 numbers
                            "0x55 0x11 0x90 0x03 0xf0 0 0 0 0 0 0 0 0 1 2 extra\n"
                            "55 20 13 63 f0 1 0 0 0 0 0 0 0 zz 0\n"); // stops at zz
    auto contents = ReadCommandFile(file);
    ASSERT_EQ(contents.packets.size(), 2u);
    EXPECT_EQ(contents.packets[0],
              WithCheck({0x55, 0x20, 0x13, 0x63, 0xF0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(contents.packets[1],
              WithCheck({0x55, 0x11, 0x90, 0x03, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0}));
    EXPECT_EQ(contents.shortLines, (std::vector<int>{3, 5}));
    EXPECT_FALSE(contents.readFailed);
    EXPECT_EQ(ShortLinesMessage(contents.shortLines), "Lines skipped, fewer than 15 numbers: 3 5");
}

// The first nibble is the high one: 0xA and 0xB give 10 * 16 + 11 = 171. A register that reads as
// all ones gives no value at all.
TEST(PulseTiming, ShownFromNibblesAndTypedAsZeroTo255) {
    EXPECT_EQ(PulseTimingValue(0xA, 0xB), 171);
    EXPECT_EQ(PulseTimingValue(0x1A, 0x3), 0xA3) << "only the low eight bits";
    EXPECT_FALSE(PulseTimingValue(0xFFFFFFFF, 0));
    EXPECT_FALSE(PulseTimingValue(0, 0xFFFFFFFF));
    EXPECT_EQ(ParsePulseTiming("171"), 171);
    EXPECT_EQ(ParsePulseTiming(" 0 "), 0);
    EXPECT_EQ(ParsePulseTiming("255"), 255);
    for (const char* bad : {"256", "-1", "abc", "12x", "99999999999"})
        EXPECT_FALSE(ParsePulseTiming(bad)) << bad;
}

// The list holds the loop flag, the count and then the data. The count is decimal text and the
// data hexadecimal, so 0x1A shows as 1A but 100 as 100; a list of one element is too short to
// show.
TEST(TestDexData, ShownAndRebuilt) {
    EXPECT_FALSE(TestDexDataTexts({1}));
    auto texts = TestDexDataTexts({1, 100, 0x1A, 255, 0});
    ASSERT_TRUE(texts);
    EXPECT_TRUE(texts->loop);
    EXPECT_EQ(texts->count, "100");
    EXPECT_EQ(texts->data, "1A FF 0");
    // The count is read as far as its digits go, 12abc giving 12 and x giving 0, while one bad
    // data token refuses the whole list.
    EXPECT_EQ(BuildTestDexDataList({false, "12abc", "1a  FF"}), (IntList{0, 12, 0x1A, 0xFF}));
    EXPECT_EQ(BuildTestDexDataList({true, "x", ""}), (IntList{1, 0}));
    EXPECT_FALSE(BuildTestDexDataList({true, "1", "1 g"}));
}

TEST(DmaTestOutputPath, TheTagGoesBeforeTheFileNamesExtensionOnly) {
    EXPECT_EQ(DmaTestOutputPath("/w/img.prn", "_dmatest"), "/w/img_dmatest.prn");
    // The dot in the folder name must not be taken for the start of an extension, or the tag would
    // land inside v1.2.
    EXPECT_EQ(DmaTestOutputPath("/w/v1.2/img", "_dmatest"), "/w/v1.2/img_dmatest");
    EXPECT_EQ(DmaTestOutputPath("/w/v1.2/a.b.prn", "_dmatest_vice"), "/w/v1.2/a.b_dmatest_vice.prn");
}

TEST(TransferPatterns, CountingGroupsAndBlockTypes) {
    // 1028 bytes are 257 groups of four, just enough to see the group after value 255 start again
    // at 0.
    std::vector<std::uint8_t> b(1028);
    FillCountingGroups(b);
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin(), b.begin() + 9)),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(b[1023], 255);
    EXPECT_EQ(b[1024], 0) << "wraps after 255";
    FillBlockPattern(b, BlockDataType::Increase);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[2], 0x02);
    // The block patterns step at every byte, not every fourth: 257 modulo 256 is 1, and decreasing
    // that is 255 - 1 = 0xFE.
    EXPECT_EQ(b[257], 0x01);
    FillBlockPattern(b, BlockDataType::Decrease);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[2], 0xFD);
    EXPECT_EQ(b[257], 0xFE);
}

} // namespace
