/*
 * Checks the pass snapshot code from raw card words to saved picture files. The small helpers
 * build a head layout, pack a channel table through the real word packer and draw the result, so
 * the drawing tests compare pixels with dots set by channel, nozzle slot and column. Other tests
 * call the rule functions directly for nozzle rows, column scale, worker count, file names, member
 * choice, size limit and bit tests. The fixture tests work in a program folder and look at the
 * files and log lines left behind. Drawing takes two steps: the geometry is measured first, then
 * passed to the draw call.
 */
#include "engine/passsnapshot.h"
#include "engine/pipeline.h"
#include "headdata/headwords.h"
#include "params/logwriter.h"
#include "tasks/taskrecord.h"
#include "tests/support/idle_engine.h"
#include "tests/support/print_peer.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::PassSnapshotInput;
using engine::SnapMember;
using imaging::Rgb;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A head layout of `channels` colour rows and `groups` groups, head (c, g) on word bit c (plus
// `bitOffset` per group), levels 0.
PrintParam& Layout(PrintParam& p, int bitWidth, int channels, int groups, int holes, int bitOffset = 0) {
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    m.OutputBitWidth = bitWidth;
    m.OutputCardNum = 1;
    h.ColorNo = channels;
    h.GroupNo = groups;
    h.HeadHoleNo = holes;
    // The lists are emptied first because Layout may be called again on the same settings, and
    // appended heads would otherwise pile up behind the old ones.
    h.HeadArrayOrder.clear();
    h.MergeBit.clear();
    // Groups form the outer loop, so head (c, g) has index g * channels + c. Tests that write
    // HeadLevelList or HeadPrintInkOrder by hand rely on this order.
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < channels; ++c) {
            h.HeadArrayOrder.push_back(std::to_string(c) + "," + std::to_string(g));
            // Each head takes two MergeBit entries, and the word bit is the second. Head k's bit
            // is therefore at MergeBit[2 * k + 1], the index that tests use when they move or
            // remove a head's bit.
            h.MergeBit.push_back(-1);
            h.MergeBit.push_back(c + g * bitOffset);
        }
    h.HeadLevelList.assign(static_cast<std::size_t>(channels * groups), 0);
    p.SystemSettings.LogImageType = 1; // BMP and no doubling of the column scale
    return p;
}

PassSnapshotInput Input(const PrintParam& p, SnapMember member, int channels,
                        const std::vector<std::uint8_t>& card, std::int64_t words) {
    PassSnapshotInput in;
    // Only a pointer is stored, so the settings must outlive the input.
    in.param = &p;
    in.member = member;
    in.channels = channels;
    // Tests that keep this index find their files under the number 03.
    in.passIndex = 3;
    in.sendWords = words;
    in.firstCard = card;
    return in;
}

// Measures, then draws. If measuring fails, the test is marked as failed and an undrawn image
// comes back, so pixel checks after that say nothing about the drawing.
imaging::Image Draw(const PassSnapshotInput& in) {
    imaging::Image picture;
    const auto geometry = engine::MeasureSnapshot(in);
    EXPECT_TRUE(geometry.has_value());
    if (geometry) {
        EXPECT_TRUE(engine::DrawPassSnapshot(in, *geometry, picture));
    }
    return picture;
}

// Picture row R counts from the bottom line.
Rgb At(const imaging::Image& picture, int x, int row) {
    return picture.Pixel(x, picture.Height() - 1 - row);
}

// A channel table of one card: S slots x W channels, rows of `rowBytes`.
struct Table {
    int bitWidth;
    std::int64_t slots;
    std::int64_t rowBytes;
    std::vector<std::uint8_t> data;
    Table(int w, std::int64_t s, std::int64_t r)
        : bitWidth(w), slots(s), rowBytes(r), data(static_cast<std::size_t>(s * w * r)) {}
    // Bits run from the most significant end of each byte. With 16 channels and 2-byte rows,
    // Set(3, 1, 9) picks row 3 * 16 + 1 = 49, byte 49 * 2 + 1 = 99 and mask 0x80 >> 1 = 0x40. Dots
    // are or-ed in, so earlier ones in the same byte survive.
    void Set(std::int64_t slot, int channel, std::int64_t column) {
        data[static_cast<std::size_t>((slot * bitWidth + channel) * rowBytes + column / 8)] |=
            static_cast<std::uint8_t>(0x80u >> (column % 8));
    }
    // Packs the table as the packer does; returns the output and its word count.
    std::vector<std::uint8_t> Pack(std::int64_t passWidth, int bitsPerPixel, bool pixelPairs,
                                   std::int64_t& words) {
        headdata::HeadWordLayout layout;
        layout.bitWidth = bitWidth;
        layout.tableSlots = slots;
        // Packed and table slot counts are equal, so the whole table goes out in the single call
        // below, from slot 0 to the last.
        layout.packedSlots = slots;
        layout.rowBytes = rowBytes;
        layout.passWidth = passWidth;
        layout.bitsPerPixel = bitsPerPixel;
        layout.pixelPairs = pixelPairs;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(headdata::OutputBytesNeeded(layout)));
        PassChannelTable t{data.data(), static_cast<std::int64_t>(data.size())};
        EXPECT_TRUE(
            headdata::PackHeadWords(layout, t, 0, slots, out.data(), static_cast<std::int64_t>(out.size())));
        // A word is bitWidth / 8 bytes, so 24-bit output counts 3 bytes per word, not 4.
        words = static_cast<std::int64_t>(out.size()) / (bitWidth / 8);
        return out;
    }
};

TEST(PassSnapshot, KnownSixteenBitPassDecodesToInkColoursWithWhitePadding) {
    PrintParam p;
    Layout(p, 16, 4, 1, 4);
    // Two-byte rows hold 16 columns, while the pass uses only the first 10.
    Table table(16, 4, 2);
    table.Set(0, 0, 0); // black at nozzle 0, column 0
    table.Set(1, 1, 2); // cyan
    table.Set(2, 2, 4); // magenta and yellow make red
    table.Set(2, 3, 4);
    table.Set(3, 1, 9); // cyan at the last column of a 10-column pass
    std::int64_t words = 0;
    auto out = table.Pack(10, 1, false, words);
    // The pass loop counts the pass's own columns.
    auto picture = Draw(Input(p, SnapMember::Word16, 4, out, 10 * 4));
    // 40 words over 4 nozzles give 10 columns, and the picture is widened to 16. The 6 added
    // columns must stay white, which the loop at the end checks.
    ASSERT_EQ(picture.Width(), 16);
    ASSERT_EQ(picture.Height(), 4);
    EXPECT_EQ(At(picture, 0, 0), kBlack);
    EXPECT_EQ(At(picture, 2, 1), (Rgb{0, 255, 255}));
    EXPECT_EQ(At(picture, 4, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(picture, 9, 3), (Rgb{0, 255, 255}));
    EXPECT_EQ(At(picture, 1, 0), kWhite);
    for (int x = 10; x < 16; ++x)
        EXPECT_EQ(At(picture, x, 3), kWhite) << x;
}

TEST(PassSnapshot, LevelsStackGroupsAndSixteenBitInksGoToTheirInkRow) {
    // Two groups of two nozzles: group 0's black at nozzle 0, group 1's at nozzle 1.
    PrintParam p;
    // Group 1 sits 4 bits above group 0, so its black head is on word bit 4. That is the channel
    // set in the table below.
    Layout(p, 16, 4, 2, 2, 4);
    auto& h = p.MachineSettings.HeadArrangement;
    // Packs the same two dots at either word width: group 0's black at slot 0, column 0, and group
    // 1's black at slot 1, column 1.
    const auto pack = [](int bitWidth, std::int64_t& words) {
        Table table(bitWidth, 2, 1);
        table.Set(0, 0, 0);
        table.Set(1, 4, 1);
        return table.Pack(8, 1, false, words);
    };
    std::int64_t words = 0;

    // Group 1 on level 1: its rows follow group 0's (rows 2 and 3) instead of interleaving.
    h.HeadLevelList = {0, 0, 0, 0, 1, 1, 1, 1};
    auto out = pack(24, words);
    auto levels = Draw(Input(p, SnapMember::Word24, 4, out, words));
    EXPECT_EQ(At(levels, 0, 0), kBlack);
    // Group 1 starts after the two rows of group 0, so its nozzle 1 is on row 2 + 1 = 3.
    EXPECT_EQ(At(levels, 1, 3), kBlack);
    EXPECT_EQ(At(levels, 1, 2), kWhite);

    // One level, ink orders swapped: the 16-bit member draws each group's inks on its ink-order row.
    h.HeadLevelList.assign(8, 0);
    // Entry 0 is group 0's black head and entry 4 is group 1's, so the two black heads have orders
    // 1 and 0. With two groups the row is nozzle * 2 + order: group 0's nozzle 0 goes to row 1 and
    // group 1's nozzle 1 to row 2 + 0 = 2.
    h.HeadPrintInkOrder = {1, 0, 0, 0, 0, 0, 0, 0};
    out = pack(16, words);
    auto inks = Draw(Input(p, SnapMember::Word16, 4, out, words));
    EXPECT_EQ(At(inks, 0, 1), kBlack);
    EXPECT_EQ(At(inks, 0, 0), kWhite);
    EXPECT_EQ(At(inks, 1, 2), kBlack);
}

TEST(PassSnapshot, ThreadedMembersReadPixelPairsAndEveryGroupAsThePackerWritesThem) {
    // Seven groups take two workers; every group shows its own black nozzle.
    PrintParam p;
    Layout(p, 32, 4, 7, 2, 4);
    // One byte per row gives 8 bit columns, which are four pixels at two bits each.
    Table table(32, 2, 1);
    for (int g = 0; g < 7; ++g)
        table.Set(g % 2, 4 * g, g); // group g's black head: bit 4g, at nozzle g mod 2 and bit column g
    std::int64_t words = 0;
    auto out = table.Pack(8, 2, true, words);
    auto in = Input(p, SnapMember::Word32, 4, out, words);
    // Must match the depth given to Pack, because Input leaves this field alone.
    in.bitsPerPixel = 2;
    auto picture = Draw(in);
    ASSERT_EQ(picture.Height(), 14);
    ASSERT_EQ(picture.Width(), 8);
    for (int g = 0; g < 7; ++g) {
        // Picture row n x Z + g; a pixel's two bit columns show as its even and odd drawn columns, the
        // second bit column first.
        const int row = (g % 2) * 7 + g;
        // Group 3 as an example: its dot is at nozzle 1, bit column 3, so it is drawn on row 7 + 3
        // = 10 at x = 2. Column 3 of that row stays white, which shows that the pair was swapped
        // and not just widened.
        const int x = g % 2 == 0 ? g + 1 : g - 1;
        EXPECT_EQ(At(picture, x, row), kBlack) << "group " << g;
        EXPECT_EQ(At(picture, g, row), kWhite) << "group " << g;
    }
    // These counters are shared engine state, so they must be read before another draw changes
    // them. Equal values show that both workers had finished when the draw returned.
    EXPECT_EQ(engine::PreviewWorkersDone, 2);
    EXPECT_EQ(engine::PreviewWorkerCount, 2);
}

TEST(PassSnapshot, DualCardMembersTakeHighBitsFromTheSecondCard) {
    PrintParam p;
    Layout(p, 32, 8, 1, 1);
    auto& mb = p.MachineSettings.HeadArrangement.MergeBit;
    // Bits from 32 up belong to the second card, so 36 means its bit 36 - 32 = 4. That is 0x10 in
    // the first byte of the second buffer. The first card stays all zero, so the colour can come
    // only from the second.
    mb[2 * 4 + 1] = 36; // channel 4 on the second card's bit 4
    std::vector<std::uint8_t> first(4, 0), second(4, 0);
    second[0] = 0x10;
    auto in = Input(p, SnapMember::Word32EightColor, 8, first, 1);
    in.secondCard = second;
    EXPECT_EQ(At(Draw(in), 0, 0), (Rgb{0, 0, 255})); // channel 4 of eight colours: blue
}

// The table rows fill these fields by position, so their order matters. `set` lists the channels
// whose bits are on, and `tweak` may be null when the plain layout is enough.
struct ColourCase {
    const char* name;
    SnapMember member;
    int channels;
    std::vector<int> set;
    void (*tweak)(PrintParam&);
    Rgb expected;
};

class SnapColours : public ::testing::TestWithParam<ColourCase> {};

// Builds one word for one nozzle and one column, then reads the single pixel it produces. Layout
// puts channel c on bit c, so channel numbers can be used directly as bit numbers.
TEST_P(SnapColours, ChannelsMakeTheMembersColour) {
    const ColourCase& c = GetParam();
    PrintParam p;
    const int bits = engine::SnapWordBits(c.member);
    Layout(p, bits, c.channels, 1, 1);
    // The tweak must follow Layout, which would overwrite a changed MergeBit list or colour count.
    if (c.tweak)
        c.tweak(p);
    // The word is filled from its low byte up: channel 11 becomes bit 3 of byte 1.
    std::vector<std::uint8_t> word(static_cast<std::size_t>(bits / 8), 0);
    for (int ch : c.set)
        word[static_cast<std::size_t>(ch / 8)] |= static_cast<std::uint8_t>(1u << (ch % 8));
    EXPECT_EQ(At(Draw(Input(p, c.member, c.channels, word, 1)), 0, 0), c.expected);
}

void WhiteTwo(PrintParam& p) {
    p.MachineSettings.HeadArrangement.WhiteColorNo = 2;
}
void Special(PrintParam& p) {
    p.MachineSettings.SpecialEightColor = 1;
}
void Glass(PrintParam& p) {
    p.MachineSettings.GlassSixColor = 1;
}
void EightWhite(PrintParam& p) {
    p.MachineSettings.HeadArrangement.EightWhiteFlag = 1;
}
// Entry 1 is the word bit of head 0. The test still sets bit 0 in the word, and the pixel must
// stay white because no head is mapped to it.
void NoMergeBitForBlack(PrintParam& p) {
    p.MachineSettings.HeadArrangement.MergeBit[1] = -1;
}
// With six colours and two of them white, channels 4 and 5 are the white rows. The 16-bit case
// sets channel 4, the first of the two.
void SixMinusTwoWhite(PrintParam& p) {
    p.MachineSettings.HeadArrangement.ColorNo = 6;
    p.MachineSettings.HeadArrangement.WhiteColorNo = 2;
}

const Rgb kGrey{192, 192, 192};
const Rgb kPurple{192, 0, 192};

// Several rows use the same channel with different members, because the colour depends on both.
// Channel 4 of five is purple for Word64 but leaves white for Word32KJ4A. Light cyan alone takes
// half of the red, 255 - 128 = 127, and together with full cyan the sum is capped, so red ends at
// 0. Names become test names, so they must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, SnapColours,
    ::testing::Values(
        ColourCase{"NothingIsWhite", SnapMember::Word16, 4, {}, nullptr, kWhite},
        ColourCase{"BlackAloneIsBlack", SnapMember::Word16, 4, {0}, nullptr, kBlack},
        ColourCase{"MagentaAndYellowAreRed", SnapMember::Word48, 4, {2, 3}, nullptr, {255, 0, 0}},
        ColourCase{"CyanAndLightCyanCapAtFull", SnapMember::Word24, 6, {1, 4}, nullptr, {0, 255, 255}},
        ColourCase{"LightCyanAloneIsHalf", SnapMember::Word24, 6, {4}, nullptr, {127, 255, 255}},
        ColourCase{"WhiteRowsAreGrey", SnapMember::Word24, 6, {5}, WhiteTwo, kGrey},
        ColourCase{"SixteenBitWhiteRowsAreGrey", SnapMember::Word16, 6, {4}, SixMinusTwoWhite, kGrey},
        ColourCase{"SevenChannelsThirtyTwoPurple", SnapMember::Word32, 7, {6}, nullptr, kPurple},
        ColourCase{"SevenChannelsSixtyFourGrey", SnapMember::Word64, 7, {6}, nullptr, kGrey},
        ColourCase{"FiveChannelsSixtyFourPurple", SnapMember::Word64, 5, {4}, nullptr, kPurple},
        ColourCase{"FiveChannelsKj4aFormula", SnapMember::Word32KJ4A, 5, {4}, nullptr, kWhite},
        ColourCase{"GlassSixColourGreen", SnapMember::Word32, 6, {4}, Glass, {0, 255, 0}},
        ColourCase{"EightColoursMidGrey", SnapMember::Word32, 8, {5}, nullptr, {128, 128, 128}},
        ColourCase{"SpecialEightColoursGreen", SnapMember::Word32, 8, {5}, Special, {0, 255, 0}},
        ColourCase{"EightColoursOrange", SnapMember::Word64, 8, {7}, nullptr, {255, 153, 0}},
        ColourCase{"AltEightColoursFormula", SnapMember::Word32Alt, 8, {7}, nullptr, kWhite},
        ColourCase{"TwelveEightWhitePurple", SnapMember::Word32, 12, {11}, EightWhite, kPurple},
        ColourCase{"HeadWithoutMergeBitNeverShows", SnapMember::Word16, 4, {0}, NoMergeBitForBlack, kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks both halves of the nozzle mapping: the row that each rule computes, and the rule picked
// for a member and head model.
TEST(PassSnapshot, DataRowRulesPlaceNozzlesByHeadModel) {
    using engine::DataRowRule;
    struct Case {
        DataRowRule rule;
        std::int64_t n, g, d, row;
    };
    // In the rows here, RO moves group 1 by half of d (2 + 10 / 2 = 7), while RE moves group 0 by
    // the same amount. SW swaps neighbours before adding the half: nozzle 3 of group 1 becomes 2 +
    // 5 = 7. A sends odd nozzles to the second half, 3 / 2 + 256 = 257. K starts again at row 0
    // from nozzle 664, half of 1328, so 663 and 664 test both sides of that edge.
    const Case cases[] = {
        {DataRowRule::P, 3, 0, 512, 5},    {DataRowRule::P, 128, 0, 512, 2},
        {DataRowRule::P, 129, 0, 512, 3},  {DataRowRule::RO, 2, 1, 10, 7},
        {DataRowRule::RO, 2, 0, 10, 2},    {DataRowRule::RE, 2, 0, 10, 7},
        {DataRowRule::SW, 2, 0, 10, 3},    {DataRowRule::SW, 3, 1, 10, 7},
        {DataRowRule::A, 3, 0, 512, 257},  {DataRowRule::A, 4, 0, 512, 2},
        {DataRowRule::K, 664, 0, 1328, 0}, {DataRowRule::K, 663, 0, 1328, 663},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::SnapDataRow(c.rule, c.n, c.g, c.d), c.row)
            << static_cast<int>(c.rule) << " n=" << c.n << " g=" << c.g;
    // The model name alone does not decide the rule: KM512i gets three different rules from three
    // members.
    EXPECT_EQ(engine::SnapDataRowRule(SnapMember::Word32, "KM512i"), DataRowRule::RE);
    EXPECT_EQ(engine::SnapDataRowRule(SnapMember::Word64, "KM512i"), DataRowRule::I);
    EXPECT_EQ(engine::SnapDataRowRule(SnapMember::Word32EightColor, "KM512i"), DataRowRule::RO);
    EXPECT_EQ(engine::SnapDataRowRule(SnapMember::Word32Alt, "Polaris512"), DataRowRule::P);
    EXPECT_EQ(engine::SnapDataRowRule(SnapMember::Word16, "km512"), DataRowRule::I);
}

TEST(PassSnapshot, ColumnScaleWorkersAndNames) {
    struct Scale {
        std::int64_t columns;
        bool testPrint;
        int type, density, scale;
    };
    // For 16000 columns, type 1 keeps scale 1, type 0 doubles it to 2, and density 1 doubles that
    // to 4. The rows with 16000 and 16384 columns differ only in width and lie on either side of
    // the step from 1 to 2.
    const Scale scales[] = {{40000, false, 0, 0, 8}, {40000, true, 0, 0, 2},  {16000, false, 1, 0, 1},
                            {16000, false, 0, 0, 2}, {16000, false, 0, 1, 4}, {131071, false, 1, 0, 12},
                            {131071, true, 0, 1, 4}, {16384, false, 1, 0, 2}};
    for (const Scale& s : scales)
        EXPECT_EQ(engine::SnapColumnScale(s.columns, s.testPrint, s.type, s.density), s.scale) << s.columns;

    // Two groups stay on one worker for Word32 but are split for Word64, and twelve groups still
    // get only two.
    EXPECT_EQ(engine::SnapWorkerCount(7, SnapMember::Word32), 2);
    EXPECT_EQ(engine::SnapWorkerCount(2, SnapMember::Word32), 1);
    EXPECT_EQ(engine::SnapWorkerCount(2, SnapMember::Word64), 2);
    EXPECT_EQ(engine::SnapWorkerCount(12, SnapMember::Word64), 2);

    // Pass numbers are padded to two digits but never cut, so 123 stays whole. Scale 1 adds no
    // tag.
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word16, 3, 1, false), "TestSnapOutput03.jpg");
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word16, 123, 1, false), "TestSnapOutput123.jpg");
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word24, 3, 1, false), "TestSnapOutput_24bit_03.jpg");
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word48, 3, 1, false), "TestSnapOutput_48bit_03.jpg");
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word32, 3, 8, false), "TestSnapOutput(Scale8)03.jpg");
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word64, 3, 1, true), "TestSnapOutput03.bmp");
    // This member gets a .bmp name although the flag is false, and scale 4 leaves no mark in the
    // name.
    EXPECT_EQ(engine::SnapFileName(SnapMember::Word32KJ4A, 3, 4, false), "TestSnapOutput03.bmp");
}

// The steps share one settings object, so each builds on the changes before it. The last one keeps
// the KJ4A printer and changes only the width to 8, which shows that an unsupported width wins
// over the head model.
TEST(PassSnapshot, MembersFollowWidthHeadModelAndEngine) {
    PrintParam p;
    auto& m = p.MachineSettings;
    m.HeadArrangement.ColorNo = 8;
    m.OutputBitWidth = 32;
    EXPECT_EQ(engine::ChooseSnapMember(p, true, 1), SnapMember::Word32EightColor);
    EXPECT_EQ(engine::ChooseSnapMember(p, false, 1), SnapMember::Word32);
    m.CurrentPrinter.HeadManufacturer = "Ricoh Gen6";
    EXPECT_EQ(engine::ChooseSnapMember(p, true, 2), SnapMember::Word32);
    m.CurrentPrinter.HeadManufacturer = "Kyocera-KJ4A";
    EXPECT_EQ(engine::ChooseSnapMember(p, false, 1), SnapMember::Word32KJ4A);
    m.OutputBitWidth = 8;
    EXPECT_EQ(engine::ChooseSnapMember(p, false, 1), std::nullopt);
}

TEST(PassSnapshot, SizeLimitIsTwoToTheThirtyBytesWithoutOverflow) {
    engine::SnapGeometry g;
    g.groups = 1;
    g.width = 8;
    // The division gives 44,739,242 rows, or 1,073,741,808 bytes at 24 bytes a row, 16 below the
    // limit. One more row adds 24 bytes and crosses it.
    g.height = (std::int64_t{1} << 30) / 24; // 8 x H x 3 just within the limit
    EXPECT_TRUE(engine::SnapshotSizeAllowed(g, 4));
    ++g.height;
    EXPECT_FALSE(engine::SnapshotSizeAllowed(g, 4));

    // Settings and a pass length that multiply past 64 bits are refused, not wrapped.
    PrintParam p;
    auto& h = p.MachineSettings.HeadArrangement;
    h.GroupNo = INT32_MAX;
    h.HeadHoleNo = INT32_MAX;
    h.PreBlankHoleNo = INT32_MAX;
    h.PostBlankHoleNo = INT32_MAX;
    auto in = Input(p, SnapMember::Word16, 4, {}, INT64_MAX);
    const auto geometry = engine::MeasureSnapshot(in);
    // Measuring still has to return a geometry for these values. The refusal belongs to the size
    // check, and the draw call must refuse by itself as well, leaving the picture invalid.
    ASSERT_TRUE(geometry.has_value());
    EXPECT_FALSE(engine::SnapshotSizeAllowed(*geometry, 4));
    imaging::Image picture;
    EXPECT_FALSE(engine::DrawPassSnapshot(in, *geometry, picture));
    EXPECT_FALSE(picture.IsValid());
}

// The GRF folder is created only when a test calls MakeGrf, so a test can also exercise a save
// into a folder that does not exist.
class SnapFiles : public testsupport::ProgramFolderTest {
protected:
    std::filesystem::path Grf() const { return folder.Path() / "GRF"; }
    void MakeGrf() const { std::filesystem::create_directories(Grf()); }
    // Flushes first, because lines still waiting in the log writer would be absent from the files.
    // All matching files are joined, and a missing log folder gives an empty string, so a search
    // for text that was never logged simply finds nothing.
    std::string CommandLog() const {
        params::FlushLog();
        std::string all;
        if (std::filesystem::exists(folder.Path() / "test"))
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "test"))
                if (entry.path().filename().string().ends_with("_command.log"))
                    all += testsupport::ReadFile(entry.path());
        return all;
    }
};

TEST_F(SnapFiles, WidePassesAreScaledAndNamedByScale) {
    MakeGrf();
    PrintParam p;
    Layout(p, 32, 4, 1, 4);
    p.SystemSettings.LogImageType = 0; // JPEG: the scale doubles
    // 40000 columns of 4 nozzles at 4 bytes per word. Scale 8 brings the width down to 40000 / 8 =
    // 5000, while the height keeps all 4 rows.
    std::vector<std::uint8_t> card(40000 * 4 * 4, 0);
    auto in = Input(p, SnapMember::Word32, 4, card, 40000 * 4);
    EXPECT_EQ(engine::TakePassSnapshot(in, folder.Path()), engine::SnapOutcome::Saved);
    imaging::Image saved;
    ASSERT_TRUE(saved.Load(Grf() / "TestSnapOutput(Scale8)03.jpg"));
    EXPECT_EQ(saved.Width(), 5000);
    EXPECT_EQ(saved.Height(), 4);

    // The same pass as a test print gets scale 2. The scale is part of the name, so this save does
    // not replace the first file.
    in.testPrint = true;
    EXPECT_EQ(engine::TakePassSnapshot(in, folder.Path()), engine::SnapOutcome::Saved);
    EXPECT_TRUE(std::filesystem::exists(Grf() / "TestSnapOutput(Scale2)03.jpg"));
}

// JPEG cannot store a side longer than 65535 pixels, so the 70000-column pass needs the other
// format. The image type setting is the same for both widths, so here the width decides the
// extension.
TEST_F(SnapFiles, EightColourPassesWiderThan65535AreSavedAsBmp) {
    MakeGrf();
    PrintParam p;
    Layout(p, 32, 8, 1, 1);
    for (std::int64_t columns : {70000, 60000}) {
        std::vector<std::uint8_t> card(static_cast<std::size_t>(columns) * 4, 0);
        auto in = Input(p, SnapMember::Word32EightColor, 8, card, columns);
        // Separate pass numbers give each width its own file name.
        in.passIndex = columns == 70000 ? 1 : 2;
        EXPECT_EQ(engine::TakePassSnapshot(in, folder.Path()), engine::SnapOutcome::Saved);
    }
    EXPECT_TRUE(std::filesystem::exists(Grf() / "TestSnapOutput01.bmp"));
    EXPECT_TRUE(std::filesystem::exists(Grf() / "TestSnapOutput02.jpg"));
}

TEST_F(SnapFiles, TooLargeOrUnsavedPicturesAreLoggedByTheMembersThatLogThem) {
    PrintParam p;
    Layout(p, 32, 4, 8, 1000);
    // 200,000 columns of a test print: scale 4, 50,000 x 8,000 pixels, past the limit; nothing is
    // allocated for the pass length alone.
    auto in = Input(p, SnapMember::Word32, 4, {}, 200000LL * 1000);
    in.testPrint = true;
    EXPECT_EQ(engine::TakePassSnapshot(in, folder.Path()), engine::SnapOutcome::TooLarge);
    EXPECT_NE(CommandLog().find("The preview image is too large!"), std::string::npos);
    // The 16-bit member refuses the same picture without logging. Searching again from just past
    // the first match proves that the log still holds one message only.
    in.member = SnapMember::Word16;
    EXPECT_EQ(engine::TakePassSnapshot(in, folder.Path()), engine::SnapOutcome::TooLarge);
    EXPECT_EQ(CommandLog().find("too large!", CommandLog().find("too large!") + 1), std::string::npos);

    // No GRF folder: the save fails and is not made possible by creating the folder.
    Layout(p, 32, 4, 1, 1);
    // 16 bytes are four 32-bit words, one nozzle high, so size cannot be the reason for this
    // failure.
    std::vector<std::uint8_t> card(16, 0);
    auto small = Input(p, SnapMember::Word32, 4, card, 4);
    EXPECT_EQ(engine::TakePassSnapshot(small, folder.Path()), engine::SnapOutcome::SaveFailed);
    EXPECT_FALSE(std::filesystem::exists(Grf()));
    EXPECT_NE(CommandLog().find("cannot write"), std::string::npos);
}

// Runs the engine's own entry point twice on one buffer: with logging off it only pauses, with
// logging on it writes the picture.
TEST_F(SnapFiles, PassLoopsSnapOnlyWithIsMakeLog) {
    MakeGrf();
    PrintParam p;
    Layout(p, 16, 4, 1, 4);
    TaskRecord task;
    task.GreyBits = 1;
    testsupport::IdleEngine engine(nullptr, nullptr, &task, 0, 0, 0, p);
    // The buffer at index 1 is filled to match the send index set next: 8 columns of 4 nozzles at
    // 2 bytes each. The word count must agree with that size.
    engine::CPrintTestPeer::Out16(engine)[1].assign(8 * 4 * 2, 0xFF);
    engine::CPrintTestPeer::SendIndex(engine) = 1;
    engine::CPrintTestPeer::SendWords(engine) = 8 * 4;

    const auto start = std::chrono::steady_clock::now();
    engine.SnapPassOrPause(4, 3, engine::CPrint::SnapCaller::TaskList);
    // With logging off the call must still take at least 200 ms. The folder has to exist for the
    // emptiness check, since is_empty throws on a missing path.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(std::filesystem::is_empty(Grf()));

    // The engine is not rebuilt, so it has to see this change through the settings object it was
    // given.
    p.SystemSettings.IsMakeLog = 1;
    engine.SnapPassOrPause(4, 3, engine::CPrint::SnapCaller::TaskList);
    imaging::Image saved;
    ASSERT_TRUE(saved.Load(Grf() / "TestSnapOutput03.jpg"));
    EXPECT_EQ(saved.Width(), 8);
    EXPECT_LT(saved.Pixel(0, 0).r, 40); // every channel set: black, give or take JPEG
}

// Covers the last valid bit and the first one outside for several word sizes. Shifting a value by
// its full width or by a negative count is undefined in C++, so such indexes must be answered with
// false before a shift happens.
TEST(PassSnapshot, BitTestsStayInsideTheirWords) {
    // The set bits are 0, 23 (top of byte 2) and 47 (top of byte 5). The array is only 6 bytes
    // long, so a test of bit 47 that loaded 8 bytes would read past its end.
    const std::uint8_t word[6] = {0x01, 0, 0x80, 0, 0, 0x80};
    EXPECT_TRUE(engine::CPrint::TestBitAt32(word, 0));
    EXPECT_TRUE(engine::CPrint::TestBitAt32(word, 23));
    EXPECT_FALSE(engine::CPrint::TestBitAt32(word, 24));
    EXPECT_TRUE(engine::CPrint::TestBitAt64(word, 47));
    EXPECT_FALSE(engine::CPrint::TestBitAt64(word, -1));
    EXPECT_FALSE(engine::CPrint::TestBit16(0xFFFF, 16));
    EXPECT_TRUE(engine::TestBit64(std::uint64_t{1} << 63, 63));
    EXPECT_FALSE(engine::TestBit32(0xFFFFFFFFu, 32));
}

} // namespace
