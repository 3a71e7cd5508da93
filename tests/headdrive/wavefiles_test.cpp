/*
 * Checks the readers of two waveform file formats, a text with one number a line and a binary file
 * of fixed-size records. A reader returns a status together with a byte block, or with the place
 * of the value that made it refuse the file, so the status is checked before the rest. The text
 * form is also written from a list of bytes and compared with one. The inputs are built in memory,
 * so no file or device is needed.
 */
#include "headdrive/wavefiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace hd = headdrive;

// Gives consecutive numbers, one a line: Lines(3, 5) holds 5, 6 and 7, with a newline after each.
std::string Lines(int count, int first = 0) {
    std::string text;
    for (int n = 0; n < count; ++n)
        text += std::to_string(first + n) + "\n";
    return text;
}

TEST(KyoceraWaveFile, TheFirst224LinesFillTheBlock) {
    auto read = hd::ReadKyoceraWave(Lines(224), 31, 2);
    ASSERT_EQ(read.status, hd::KyoceraWaveRead::Status::Ok);
    // Head and channel take the first two bytes, so the value of line n, counted from 0, lands at
    // 2 + n and the last of the 224 at 225.
    EXPECT_EQ(read.block[0], 31);
    EXPECT_EQ(read.block[1], 2);
    for (int n = 0; n < 224; ++n)
        EXPECT_EQ(read.block[2 + n], n);
    // 300 lines: the first 224 are used, the rest not even read
    std::string longer;
    // Leading blanks, a plus sign, trailing text and a carriage return do not disturb the 7. A 999
    // would be refused if it were read.
    for (int n = 0; n < 300; ++n)
        longer += n < 224 ? "  +7 volts\r\n" : "999\n";
    read = hd::ReadKyoceraWave(longer, 0, 1);
    ASSERT_EQ(read.status, hd::KyoceraWaveRead::Status::Ok);
    EXPECT_EQ(read.block[225], 7);
    EXPECT_EQ(hd::ReadKyoceraWave(Lines(223), 0, 1).status, hd::KyoceraWaveRead::Status::TooShort);
}

TEST(KyoceraWaveFile, AValueNoByteCarriesRefusesTheFileWithItsLine) {
    for (const char* bad : {"256", "letters", "-1", "", "300"}) {
        std::string text = Lines(224);
        const auto at = text.find("\n100\n") + 1;
        text.replace(at, 3, bad);
        const auto read = hd::ReadKyoceraWave(text, 0, 1);
        EXPECT_EQ(read.status, hd::KyoceraWaveRead::Status::BadValue) << bad;
        EXPECT_EQ(read.line, 101) << bad;
    }
}

TEST(KyoceraWaveFile, HeadsChannelsReadBackAndCompare) {
    EXPECT_TRUE(hd::KyoceraHeadAndChannelValid(31, 2));
    EXPECT_TRUE(hd::KyoceraHeadAndChannelValid(0, 1));
    EXPECT_FALSE(hd::KyoceraHeadAndChannelValid(32, 1));
    EXPECT_FALSE(hd::KyoceraHeadAndChannelValid(0, 0));
    EXPECT_FALSE(hd::KyoceraHeadAndChannelValid(0, 3));
    EXPECT_FALSE(hd::KyoceraHeadAndChannelValid(-1, 1));

    std::vector<std::uint8_t> values(224);
    for (int n = 0; n < 224; ++n)
        values[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
    EXPECT_TRUE(hd::KyoceraWaveSame(Lines(224), values));
    EXPECT_TRUE(hd::KyoceraWaveSame(Lines(224) + "17\n", values)); // more lines: still the same
    EXPECT_FALSE(hd::KyoceraWaveSame(Lines(100), values));
    // The numbers 1 to 224 still fit a byte, so it is the comparison that fails here, not the
    // reading.
    EXPECT_FALSE(hd::KyoceraWaveSame(Lines(224, 1), values));
    const std::string saved = hd::KyoceraReadbackText(values);
    EXPECT_EQ(saved, Lines(224));
    EXPECT_EQ(hd::ReadKyoceraWave(saved, 0, 1).status, hd::KyoceraWaveRead::Status::Ok);
}

std::vector<std::uint8_t> Dat(double level0) {
    // The file is five bytes longer than needed and is still accepted. Records that are not put
    // below stay zero.
    std::vector<std::uint8_t> bytes(hd::kRicohDatSize + 5);
    const std::int32_t words[6] = {170, 9, 25, 3, 0, 7};
    std::memcpy(bytes.data(), words, sizeof words);
    // After 24 bytes of header a record takes 20 bytes: time, level, flag. Record 1 starts at 44,
    // which is not aligned for a double, hence memcpy.
    auto put = [&](std::size_t e, double t, double v, std::int32_t flag) {
        std::memcpy(bytes.data() + 24 + 20 * e, &t, 8);
        std::memcpy(bytes.data() + 32 + 20 * e, &v, 8);
        std::memcpy(bytes.data() + 40 + 20 * e, &flag, 4);
    };
    put(0, 1.0, level0, 1);
    put(1, 2.0, 20.0, 0);
    put(2, 3.0, 15.0, 3); // only bit 0 counts
    return bytes;
}

TEST(RicohDatFile, RecordsBecomeTheBlockAndBadValuesRefuseIt) {
    const auto read = hd::ReadRicohDat(Dat(10.0));
    ASSERT_EQ(read.status, hd::RicohDatRead::Status::Ok);
    const std::vector<int> head(read.block.begin(), read.block.begin() + 19);
    // Times and levels come out in tenths. The third record ends in 200, 150, 30: the level 20.0
    // before it, its own 15.0 and its time 3.0.
    EXPECT_EQ(head,
              (std::vector<int>{1, 0, 3, 170, 9, 25, 7, 0, 100, 100, 10, 1, 100, 200, 20, 2, 200, 150, 30}));
    EXPECT_EQ(read.block[263], 5);
    // In tenths these are 300, 256 and -5, none of which a byte can hold. Records are counted from
    // 1 in the answer.
    for (double bad : {30.0, 25.6, -0.5}) {
        const auto refused = hd::ReadRicohDat(Dat(bad));
        EXPECT_EQ(refused.status, hd::RicohDatRead::Status::BadValue) << bad;
        EXPECT_EQ(refused.record, 1);
    }
    EXPECT_EQ(hd::ReadRicohDat(std::vector<std::uint8_t>(1303)).status, hd::RicohDatRead::Status::TooShort);
}

} // namespace
