/*
 * Checks the texts exchanged with a head and the reading of its wave file. Numbers become
 * hexadecimal text of fixed width or are refused, answers are cut into fields by character
 * position, and a file is taken byte for byte unless it is too large or cannot be opened as a
 * plain file. The text functions depend on their argument alone; the file test works in the
 * fixture's folder.
 */
#include "headdrive/xaar382.h"

#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

namespace hd = headdrive;

TEST(Xaar382Texts, ChannelAndVtrimAreFormattedOrRefused) {
    struct Case {
        int value;
        std::optional<std::string> channel, vtrim;
    };
    // A channel is one hexadecimal digit, so 0 to 15. Vtrim is a signed byte written as two
    // digits, -128 to 127: -10 becomes 256 - 10 = 246, which is F6. An empty optional means
    // refused.
    const Case cases[] = {{0, "0", "00"},
                          {10, "A", "0A"},
                          {15, "F", "0F"},
                          {16, std::nullopt, "10"},
                          {-1, std::nullopt, "FF"},
                          {127, std::nullopt, "7F"},
                          {-128, std::nullopt, "80"},
                          {-10, std::nullopt, "F6"},
                          {128, std::nullopt, std::nullopt},
                          {-129, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(hd::XaarChannelText(c.value), c.channel) << c.value;
        EXPECT_EQ(hd::XaarVtrimText(c.value), c.vtrim) << c.value;
    }
    EXPECT_EQ(hd::XaarIndexText(1), "01");
    EXPECT_EQ(hd::XaarIndexText(3), "03");
}

TEST(Xaar382Texts, AnswersAreReadAtTheirCharacterPlaces) {
    const std::string header(24, '.');
    // After the 24 header characters come two digits, two blanks that are skipped, then fields of
    // 6, 4, 2 and four times 4 characters.
    const std::string info = header + "07  1234560107380001000200030004";
    EXPECT_EQ(hd::XaarHeadInfo(info),
              (std::array<std::string, 8>{"07", "123456", "0107", "38", "0001", "0002", "0003", "0004"}));
    const std::string status = header + "07  3502000000F600100577";
    EXPECT_EQ(hd::XaarHeadStatus(status),
              (std::array<std::string, 8>{"07", "35", "0200", "0000", "f6  -10", "0010", "05", "77"}));
    EXPECT_EQ(hd::XaarVtrimShown("7F"), "7f  127");
    EXPECT_EQ(hd::XaarVtrimShown("80"), "80  -128");
    EXPECT_EQ(hd::XaarVtrimShown("G1"), "g1  1"); // not a hexadecimal digit: 0
    EXPECT_TRUE(hd::XaarBankIsDual(header + "00  00"));
    EXPECT_FALSE(hd::XaarBankIsDual(header + "00  01"));
    // A single digit is too short for the field and does not count as 00.
    EXPECT_FALSE(hd::XaarBankIsDual(header + "00  0"));
    std::string channel = header;
    // The channel is a raw byte inside the header, not a digit after it: the value 10 is shown as
    // A.
    channel[21] = 10;
    EXPECT_EQ(hd::XaarChannelAnswer(channel), "A");
    // a short answer (the rest of the record is zero) leaves the later fields empty
    std::string cut = header + "07";
    cut.resize(64, '\0');
    EXPECT_EQ(hd::XaarHeadInfo(cut)[1], "");
    EXPECT_EQ(hd::XaarHeadInfo(cut)[0], "07");
    EXPECT_EQ(hd::XaarChannelAnswer("short"), "");
}

class Xaar382FileTest : public testsupport::ParamTest {};

TEST_F(Xaar382FileTest, WaveFilesAreReadExactlyAndLargeOnesRefused) {
    // The explicit length keeps the zero byte, which would otherwise end the string. The line
    // ending would show a conversion of text.
    const std::string bytes("\x01\x00\xFFwave\r\n", 9);
    folder.Write("w.txt", bytes);
    const auto file = hd::ReadXaarWaveFile(folder / "w.txt");
    ASSERT_EQ(file.status, hd::XaarWaveFile::Status::Ok);
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), bytes);
    folder.Write("big.txt", std::string(hd::kXaarMaxWaveFile + 1, 'x'));
    EXPECT_EQ(hd::ReadXaarWaveFile(folder / "big.txt").status, hd::XaarWaveFile::Status::TooLarge);
    // A file of exactly the limit is still taken; one byte more was refused above.
    folder.Write("limit.txt", std::string(hd::kXaarMaxWaveFile, 'x'));
    EXPECT_EQ(hd::ReadXaarWaveFile(folder / "limit.txt").bytes.size(), hd::kXaarMaxWaveFile);
    EXPECT_EQ(hd::ReadXaarWaveFile(folder / "none.txt").status, hd::XaarWaveFile::Status::CannotOpen);
    EXPECT_EQ(hd::ReadXaarWaveFile(folder.Path()).status, hd::XaarWaveFile::Status::CannotOpen);
    // Opening a pipe for reading normally blocks until a writer opens it, and none does here, so a
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.txt").c_str(), 0600), 0); // never waited on
    EXPECT_EQ(hd::ReadXaarWaveFile(folder / "pipe.txt").status, hd::XaarWaveFile::Status::CannotOpen);
}

} // namespace
