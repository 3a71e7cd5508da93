/*
 * Checks the conversion of a 64-entry wave table, eight entries for each of eight waves, to the
 * byte block for the board and to CSV text, and back. Levels and times are carried in tenths
 * within one byte, so FirstValueOutOfRange finds the entries that do not fit. Reading a CSV
 * updates an existing table, which keeps what the text does not name. The graph scale likewise
 * falls back on a previous value when a group has no times.
 */
#include "headdrive/ricohwave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace hd = headdrive;

// Entry 8 x w + i belongs to wave w, counted from 0. The last entry is filled as well so that an
// error in the block's length or stride shows at its far end, and 25.5 is the largest value a byte
// of tenths can hold.
hd::RicohWaveTable KnownTable() {
    hd::RicohWaveTable table;
    table.V[0] = 10.0, table.T[0] = 1.0;
    table.V[1] = 20.0, table.T[1] = 2.0;
    table.V[2] = 15.0, table.T[2] = 3.0;
    table.NM[0] = 1, table.NM[2] = 1; // NM0 and NM2 of wave 1
    table.V[63] = 25.5, table.T[63] = 0.1;
    return table;
}

TEST(RicohWaveBlock, SegmentsHeaderAndFlagsTakeTheirBytes) {
    const auto block = hd::MakeRicohWaveBlock(
        KnownTable(), {.formal = false, .greyLevel = 3, .platformVoltage = 17.0, .startTime = 2.5});
    // A segment takes four bytes from offset 7: index, start level, end level, time. The start
    // level is the previous segment's end, so segment 1 runs from 100 to 200; segment 0 has no
    // predecessor and starts at its own level.
    const std::vector<int> segments(block.begin() + 7, block.begin() + 19);
    EXPECT_EQ(segments, (std::vector<int>{0, 100, 100, 10, 1, 100, 200, 20, 2, 200, 150, 30}));
    // The flag bytes follow the 64 segments, at 7 + 4 x 64 = 263, one for each wave with NM0 as
    // the lowest bit. NM0 and NM2 give 1 + 4 = 5.
    EXPECT_EQ(block[263], 5);
    EXPECT_EQ(block[0], 0); // test mode
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[3], 170);
    EXPECT_EQ(block[5], 25);
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[7 + 4 * 63], 63);
    EXPECT_EQ(block[9 + 4 * 63], 255);
    EXPECT_EQ(block[10 + 4 * 63], 1);
    EXPECT_EQ(hd::MakeRicohWaveBlock({}, {.formal = true})[0], 1);
    // a flag read from a file as 2 or -1 is its lowest bit: off, on
    auto odd = KnownTable();
    odd.NM[8] = 2, odd.NM[9] = -1;
    EXPECT_EQ(hd::MakeRicohWaveBlock(odd, {})[264], 2);

    // back from the board: the same table and header
    const auto table = hd::RicohWaveTableOf(block);
    EXPECT_EQ(hd::MakeRicohWaveBlock(table, hd::RicohWaveHeaderOf(block)), block);
    EXPECT_DOUBLE_EQ(table.V[1], 20.0);
    EXPECT_EQ(table.NM[2], 1);
    EXPECT_EQ(table.NM[1], 0);
}

TEST(RicohWaveBlock, ValuesAByteCannotCarryAreFound) {
    auto table = KnownTable();
    EXPECT_EQ(hd::FirstValueOutOfRange(table), std::nullopt); // 25.5 is the most
    struct Case {
        std::size_t entry;
        double level, time;
    };
    // NaN compares false with both limits, so a test for values below 0 or above 25.5 would let it
    // through.
    for (const Case& c : {Case{5, 25.6, 1}, Case{9, 1, 25.6}, Case{12, -0.1, 1}, Case{40, 30.0, 1},
                          Case{3, std::nan(""), 1}}) {
        auto bad = table;
        bad.V[c.entry] = c.level;
        bad.T[c.entry] = c.time;
        EXPECT_EQ(hd::FirstValueOutOfRange(bad), c.entry) << c.level << " " << c.time;
    }
}

TEST(RicohWaveCsv, RoundTripsAndReadsColumnsByName) {
    const auto table = KnownTable();
    const std::string text = hd::WriteRicohWaveCsv(table);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "T1,V1,T2,V2,T3,V3,T4,V4,T5,V5,T6,V6,T7,V7,T8,V8,NM0,NM1,NM2,NM3,NM4,NM5,NM6,NM7");
    hd::RicohWaveTable read;
    EXPECT_EQ(hd::ReadRicohWaveCsv(text, read).linesRead, 8);
    // Comparing the blocks compares levels and times in the tenths that are sent, free of
    // differences in the text form of a double.
    EXPECT_EQ(hd::MakeRicohWaveBlock(read, {}), hd::MakeRicohWaveBlock(table, {}));
    EXPECT_EQ(read.NM, table.NM);

    // any column order, names without case, a missing column keeps its values, a ninth line is ignored
    hd::RicohWaveTable kept;
    // Flags start at 1 and the file supplies 0, so a flag still at 1 shows that its column was
    // missing.
    kept.NM.fill(1);
    std::string csv = "nm0,v2,T1,nm1,NM2,NM3,NM4,NM6,NM7\r\n";
    for (int line = 0; line < 9; ++line)
        csv += "0,7.5,1.25,0,0,0,0,0,0\r\n";
    const auto result = hd::ReadRicohWaveCsv(csv, kept);
    EXPECT_EQ(result.linesRead, 8);
    EXPECT_EQ(result.linesIgnored, 1);
    // A line is one wave. T and V columns count from 1 but NM columns from 0, so V2 lands in entry
    // 8w + 1 and NM5 would land in 8w + 5.
    for (std::size_t w = 0; w < 8; ++w) {
        EXPECT_EQ(kept.NM[8 * w + 0], 0);
        EXPECT_EQ(kept.NM[8 * w + 5], 1) << w; // no NM5 column
        EXPECT_DOUBLE_EQ(kept.V[8 * w + 1], 7.5);
        EXPECT_DOUBLE_EQ(kept.T[8 * w], 1.25);
        EXPECT_DOUBLE_EQ(kept.T[8 * w + 1], 0.0); // no T2 column
    }
}

// Leading blanks, one sign and an exponent are accepted and text after the number is dropped. A
// field without a number at its start gives 0 instead of an error.
TEST(RicohWaveFields, TheLeadingNumberOfAFieldIsTaken) {
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {"  3.25us", 3.25}, {"+2", 2},   {"-1.5", -1.5}, {"abc", 0},
        {"", 0},        {"--1", 0},         {"1e1", 10},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(hd::LeadingReal(text), value) << text;
}

TEST(RicohWaveGraph, TheScaleFollowsTheGroupOrKeepsThePreviousOne) {
    hd::RicohWaveTable table;
    // Three different numbers, so that a field taken from the wrong place cannot pass as the kept
    // scale.
    const hd::RicohGraphScale previous{7, 8, 9};
    auto same = [](hd::RicohGraphScale a, hd::RicohGraphScale b) {
        return a.timeUnits == b.timeUnits && a.voltUnits == b.voltUnits && a.flagTimeUnits == b.flagTimeUnits;
    };
    EXPECT_TRUE(same(hd::RicohGraphScaleOf(table, 0, previous), previous)) << "no times";
    table.T[40] = 2.5; // wave 6 (group 1)
    table.T[41] = 3;
    table.V[41] = 17.5;
    EXPECT_TRUE(same(hd::RicohGraphScaleOf(table, 0, previous), previous)) << "group 0 is empty";
    EXPECT_TRUE(same(hd::RicohGraphScaleOf(table, 1, previous), {6, 21, 6}));
}

} // namespace
