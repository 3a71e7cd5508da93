/*
 * Checks the 48-byte header of raster files, the checks made on it and the writer that puts it on
 * disk. Headers are parsed from raw bytes or built by MakeRipHeader, then tested for faults, body
 * size and plausible file length. The writer tests read the finished file back and compare bytes
 * at computed offsets. Those offsets rest on one layout: the header, then for each line its planes
 * in turn, each BytesPerLine long.
 */
#include "tasks/ripfileheader.h"
#include "tasks/ripfilewriter.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Binary mode keeps the bytes and their count exact; text mode on Windows would translate line
// ends found in the raster data.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// At one bit, 100 pixels need 12.5 bytes and so round up to 13. The four spare bits are why a
// width of 104 still passes the check below.
RipFileHeader Good() {
    return MakeRipHeader({.Colours = 4, .Width = 100, .Lines = 10, .BitsPerPixel = 1});
}

} // namespace

TEST(RipFileHeader, FieldsAreLittleEndianInt32AtTheirOffsetsAndUnreadWordsSurvive) {
    // Each byte holds its own index, so a field read from a wrong offset or in the wrong byte
    // order shows in its value: offset 8 must give 0x0B0A0908.
    std::array<uint8_t, 48> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    bytes[4] = 0xD0; // X resolution 720 = 0x2D0
    bytes[5] = 0x02;
    bytes[6] = bytes[7] = 0;
    bytes[16] = 0xFF; // lines -1
    bytes[17] = bytes[18] = bytes[19] = 0xFF;
    RipFileHeader h = RipFileHeader::Parse(bytes);
    EXPECT_EQ(h.FirstWord, 0x03020100);
    EXPECT_EQ(h.XResolution, 720);
    EXPECT_EQ(h.YResolution, 0x0B0A0908);
    EXPECT_EQ(h.BytesPerLine, 0x0F0E0D0C);
    EXPECT_EQ(h.Lines, -1);
    EXPECT_EQ(h.Width, 0x17161514);
    EXPECT_EQ(h.SixthWord, 0x1B1A1918);
    EXPECT_EQ(h.Colours, 0x1F1E1D1C);
    EXPECT_EQ(h.BitsPerPixel, 0x23222120);
    // The reserved bytes start at offset 36 and fill the header to its end. They and the words
    // without a meaningful name must come back unchanged, which the comparison of the whole array
    // proves.
    EXPECT_EQ(h.Reserved[0], 36);
    EXPECT_EQ(h.Serialise(), bytes);
}

TEST(RipFileHeader, BitsPerPixelTwoStaysEverythingElseIsOne) {
    // Zero, negative and larger values fall back to 1 instead of being reported as a fault.
    for (auto [given, want] : {std::pair{2, 2}, {0, 1}, {1, 1}, {3, 1}, {-1, 1}, {8, 1}})
        EXPECT_EQ(NormaliseBitsPerPixel(given), want) << given;
}

// Every case changes a sound header just far enough to cause one fault, so the result can be
// traced to that change. Limits are tested on both sides, such as 8 and 9 colours or widths of 104
// and 105.
TEST(RipFileHeader, CheckRefusesEveryFieldThatWouldSizeIndexOrDivideWrongly) {
    struct Case {
        const char* name;
        void (*change)(RipFileHeader&);
        RipHeaderFault fault;
    };
    const Case cases[] = {
        {"good", [](RipFileHeader&) {}, RipHeaderFault::None},
        {"x resolution 0", [](RipFileHeader& h) { h.XResolution = 0; }, RipHeaderFault::Resolution},
        {"y resolution negative", [](RipFileHeader& h) { h.YResolution = -720; }, RipHeaderFault::Resolution},
        {"no colours", [](RipFileHeader& h) { h.Colours = 0; }, RipHeaderFault::Colours},
        {"nine colours", [](RipFileHeader& h) { h.Colours = 9; }, RipHeaderFault::Colours},
        {"eight colours", [](RipFileHeader& h) { h.Colours = 8; }, RipHeaderFault::None},
        {"bytes per line negative", [](RipFileHeader& h) { h.BytesPerLine = -13; },
         RipHeaderFault::BytesPerLine},
        {"lines 0", [](RipFileHeader& h) { h.Lines = 0; }, RipHeaderFault::Lines},
        {"width 0", [](RipFileHeader& h) { h.Width = 0; }, RipHeaderFault::Width},
        // 13 bytes hold 104 pixels at one bit, 52 at two.
        {"width fills the bytes", [](RipFileHeader& h) { h.Width = 104; }, RipHeaderFault::None},
        {"width beyond the bytes", [](RipFileHeader& h) { h.Width = 105; }, RipHeaderFault::Width},
        {"two bits beyond the bytes",
         [](RipFileHeader& h) {
             h.BitsPerPixel = 2;
             h.Width = 53;
         },
         RipHeaderFault::Width},
        {"huge bytes per line", [](RipFileHeader& h) { h.BytesPerLine = INT32_MAX; },
         RipHeaderFault::LineTooLong},
    };
    for (const Case& c : cases) {
        // The header is built anew for each case, so no change carries over into the next.
        RipFileHeader h = Good(); // 13 bytes per line
        c.change(h);
        // The second argument is the limit that the INT32_MAX case exceeds; lines of 13 bytes stay
        // far below it.
        EXPECT_EQ(CheckRipHeader(h, 1 << 20), c.fault) << c.name;
    }
}

TEST(RipFileHeader, LengthWindowIsOneMebibyteEitherSideInSixtyFourBits) {
    RipFileHeader h = Good(); // body 4 x 13 x 10 = 520 bytes
    const int64_t exact = 48 + 520;
    EXPECT_TRUE(RipLengthWithinWindow(h, exact));
    EXPECT_TRUE(RipLengthWithinWindow(h, exact + (1 << 20)));
    EXPECT_FALSE(RipLengthWithinWindow(h, exact + (1 << 20) + 1));
    // The lower limit would be 568 bytes less 1 MiB, which is negative, so even an empty length
    // passes.
    EXPECT_TRUE(RipLengthWithinWindow(h, 0)); // no lower bound for a body under 1 MiB

    h.Colours = 8;
    h.BytesPerLine = 1 << 20;
    h.Lines = 4;
    // The body is now 8 planes x 1 MiB x 4 lines = 32 MiB, large enough for the lower limit to
    // take effect.
    const int64_t big = 48 + (int64_t{32} << 20);
    EXPECT_TRUE(RipLengthWithinWindow(h, big - (1 << 20)));
    EXPECT_FALSE(RipLengthWithinWindow(h, big - (1 << 20) - 1));

    // Products past 32 bits are exact; past 64 bits no file length can match.
    h.BytesPerLine = INT32_MAX;
    h.Lines = INT32_MAX;
    h.Colours = 2;
    // Twice the square of INT32_MAX is just under 2 to the power 63 and still fits. Eight planes
    // make it four times larger, which is reported as -1 instead of a wrapped product.
    EXPECT_EQ(RipBodyBytes(h), int64_t{2} * INT32_MAX * INT32_MAX);
    h.Colours = 8;
    EXPECT_EQ(RipBodyBytes(h), -1);
    // The -1 must not be used as a size: even the largest possible length is refused.
    EXPECT_FALSE(RipLengthWithinWindow(h, INT64_MAX));
}

TEST(RipFileHeader, PlaneOrderTablesAndUnknownModeLeavesTheTable) {
    std::array<int32_t, 8> table{};
    EXPECT_EQ(InitColorPlaneOrder(table, 0), 0);
    EXPECT_EQ(table, (std::array<int32_t, 8>{3, 2, 1, 0, 4, 5, 6, 7}));
    InitColorPlaneOrder(table, 1);
    EXPECT_EQ(table, (std::array<int32_t, 8>{3, 2, 1, 0, 4, 6, 5, 7}));
    // Modes 0 and 1 differ only in entries 5 and 6, which are swapped. Trying the unknown mode on
    // the table of mode 1 shows that it does not fall back to mode 0.
    InitColorPlaneOrder(table, 7);
    EXPECT_EQ(table, (std::array<int32_t, 8>{3, 2, 1, 0, 4, 6, 5, 7}));
}

TEST(RipFileWriter, WritesHeaderThenEveryLinesPlanesWithPatternAndPaddingBitsClear) {
    testsupport::ProgramFolder folder;
    auto path = folder / "job.prn";
    // Three planes of 10 pixels at two bits: 3 bytes a plane, the last four bits padding.
    RipFileHeader h = MakeRipHeader({.Colours = 3, .Width = 10, .Lines = 2, .BitsPerPixel = 2});
    ASSERT_EQ(h.BytesPerLine, 3);
    ASSERT_TRUE(WriteRipFile(path, h, RipPatternFiller(RipPattern::Solid, h)));
    auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 48u + 3 * 3 * 2);
    // The size assertion above has to come first, because a span of 48 bytes over a shorter vector
    // would read past its end.
    auto parsed = RipFileHeader::Parse(std::span<const uint8_t, 48>(bytes.data(), 48));
    EXPECT_EQ(parsed.Serialise(), h.Serialise());
    // Three planes on two lines make six runs of 3 bytes. Ten pixels at two bits use 20 bits, so
    // the last byte is 0xF0.
    for (size_t plane = 0; plane < 6; ++plane)
        EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 48 + plane * 3, bytes.begin() + 48 + plane * 3 + 3)),
                  (std::vector<uint8_t>{0xFF, 0xFF, 0xF0}));

    // Given content: plane p of line n gets the byte 16 n + p; one bit a pixel, first pixel the top bit.
    h = MakeRipHeader({.Colours = 2, .Width = 9, .Lines = 3});
    ASSERT_TRUE(WriteRipFile(path, h, [](int32_t line, int32_t plane, std::span<uint8_t> b) {
        b[0] = static_cast<uint8_t>(16 * line + plane);
        SetRipPixel(b, 8, 1, 1);
    }));
    bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 48u + 2 * 2 * 3);
    EXPECT_EQ(bytes[48 + (2 * 2 + 1) * 2], 0x21); // line 2, plane 1
    EXPECT_EQ(bytes[48 + (2 * 2 + 1) * 2 + 1], 0x80);

    // Bars: plane p inks the p-th band of columns.
    h = MakeRipHeader({.Colours = 2, .Width = 16, .Lines = 1});
    // The last argument lengthens the file by 5 bytes beyond its body without changing the header.
    ASSERT_TRUE(WriteRipFile(path, h, RipPatternFiller(RipPattern::Bars, h), 5));
    bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 48u + 4 + 5);
    // Plane 0 inks columns 0 to 7 and plane 1 columns 8 to 15, one byte each.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 48, bytes.begin() + 52)),
              (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
}
